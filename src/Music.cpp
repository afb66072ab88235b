// The tune's patch set, found or made when the game starts: the one allegro.cfg
// names, or an index of Debian's freepats patches kept in the user's cache.
#include "Music.h"

#include <allegro.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

constexpr char indexName[] = "patches.cfg";

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool IsReadableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsProgramNumber(const std::string& word) {
  if (word.empty() || word.size() > 3) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  return std::atoi(word.c_str()) < 128;
}

// TiMidity looks a relative patch name up in each "dir", the latest first,
// and adds ".pat" when the name has none.
std::string FindPatch(const std::string& name, const std::vector<std::string>& dirs) {
  std::vector<std::string> places;
  if (name[0] == '/') {
    places.push_back(name);
  } else {
    for (auto dir = dirs.rbegin(); dir != dirs.rend(); ++dir) places.push_back(*dir + "/" + name);
  }
  for (const std::string& place : places)
    for (const std::string& path : {place, place + ".pat"})
      if (IsReadableFile(path)) return path;
  return "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Through a new file renamed over the old one, so that a game starting at
// the same moment reads the old index or the new one, never half of one.
bool WriteIfChanged(const std::string& path, const std::string& text) {
  if (IsReadableFile(path) && ReadFile(path) == text) return true;
  std::string fresh = path + ".new." + std::to_string(getpid());
  std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out || std::rename(fresh.c_str(), path.c_str()) != 0) {
    std::remove(fresh.c_str());
    return false;
  }
  return true;
}

// Creates DIR and its missing parents as the XDG directories are made:
// private to the user.
bool MakeDirectories(const std::string& dir) {
  size_t at = 0;
  do {
    at = dir.find('/', at + 1);
    if (mkdir(dir.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
  } while (at != std::string::npos);
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An absolute path from the environment; XDG says to ignore relative ones.
std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

std::string CacheDirectory() {
  std::string cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
  if (!cache.empty()) return cache + "/subwave";
  std::string home = AbsoluteFromEnvironment("HOME");
  return home.empty() ? "" : home + "/.cache/subwave";
}

// The fallback directory of this run, once made.
std::string temporaryDirectory;

void RemoveTemporaryDirectory() {
  std::remove((temporaryDirectory + "/" + indexName).c_str());
  rmdir(temporaryDirectory.c_str());
}

std::string MakeTemporaryDirectory() {
  if (!temporaryDirectory.empty()) return temporaryDirectory;
  std::string base = AbsoluteFromEnvironment("TMPDIR");
  std::string name = (base.empty() ? std::string("/tmp") : base) + "/subwave-XXXXXX";
  if (!mkdtemp(name.data())) return "";
  temporaryDirectory = name;
  std::atexit(RemoveTemporaryDirectory);
  return name;
}

}  // namespace

std::string MakePatchIndex(const std::string& timidityConfig) {
  std::ifstream in(timidityConfig);
  if (!in) return "";
  std::vector<std::string> dirs = {DirectoryOf(timidityConfig)};
  std::map<int, std::string> tones, drums;
  // Until a "bank" or "drumset" line, TiMidity fills bank 0.
  std::map<int, std::string>* section = &tones;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string first, second;
    if (!(words >> first >> second)) continue;
    if (first == "dir") {
      dirs.push_back(second);
    } else if (first == "bank" || first == "drumset") {
      section = second != "0" ? nullptr : first == "bank" ? &tones : &drums;
    } else if (section && IsProgramNumber(first)) {
      std::string path = FindPatch(second, dirs);
      if (!path.empty()) (*section)[std::atoi(first.c_str())] = path;
    }
  }
  if (tones.empty() && drums.empty()) return "";

  // TiMidity counts programs from 0 and lists the drums under "drumset 0";
  // DIGMID counts programs from 1 and wants the drums of General MIDI's
  // channel 10 between "129 begin_multipatch" and "end_multipatch".
  std::ostringstream index;
  index << "# The patches of " << timidityConfig << ", numbered for Allegro's DIGMID synth.\n";
  for (const auto& [program, path] : tones) index << program + 1 << ' ' << path << '\n';
  if (!drums.empty()) {
    index << "129 begin_multipatch\n";
    for (const auto& [note, path] : drums) index << note << ' ' << path << '\n';
    index << "end_multipatch\n";
  }
  return index.str();
}

std::string StorePatchIndex(const std::string& index) {
  std::string cache = CacheDirectory();
  if (!cache.empty() && MakeDirectories(cache) && WriteIfChanged(cache + "/" + indexName, index))
    return cache + "/" + indexName;
  std::string temporary = MakeTemporaryDirectory();
  if (!temporary.empty() && WriteIfChanged(temporary + "/" + indexName, index))
    return temporary + "/" + indexName;
  return "";
}

MusicSetup ConfigureMusic() { return ConfigureMusic(SUBWAVE_FREEPATS_CFG); }

MusicSetup ConfigureMusic(const std::string& timidityConfig) {
  // The changes go into an override, which stays in memory: the library
  // writes a changed allegro.cfg back to its file at exit, and the game's
  // must stay as it was installed.
  override_config_data("", 0);
  int card = get_config_id("sound", "midi_card", MIDI_AUTODETECT);
  if (card != MIDI_AUTODETECT && card != MIDI_DIGMID) return {MusicSetup::Source::otherSynth, ""};

  const char* named = get_config_string("sound", "patches", nullptr);
  MusicSetup setup{MusicSetup::Source::configured, named ? named : ""};
  if (setup.patches.empty() || !Exists(setup.patches)) {
    std::string index = MakePatchIndex(timidityConfig);
    setup = {MusicSetup::Source::made, index.empty() ? "" : StorePatchIndex(index)};
  }
  if (setup.patches.empty()) {
    // DIGMID chosen without patches fails to install, and takes the sound
    // effects down with it.
    set_config_id("sound", "midi_card", MIDI_NONE);
    return {MusicSetup::Source::none, ""};
  }
  set_config_string("sound", "patches", setup.patches.c_str());
  set_config_id("sound", "midi_card", MIDI_DIGMID);
  return setup;
}
