// The tune's patch set, found or made when the game starts: the one allegro.cfg
// names, or an index of Debian's freepats patches kept in the user's cache.
#include "Music.h"

#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The index as it is, when it is a file of the player's own and not a link
// to somewhere else.
bool ReadOwnFile(const std::string& path, std::string& text) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool own = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
  text.clear();
  char buffer[4096];
  ssize_t got;
  while (own && (got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) own = false;
    if (got > 0) text.append(buffer, std::size_t(got));
  }
  close(fd);
  return own;
}

// A fresh unguessable file renamed over the old one: no planted link is followed, and a
// game starting meanwhile reads the old index or the new, never half of one.
bool WriteIfChanged(const std::string& path, const std::string& text) {
  std::string old;
  if (ReadOwnFile(path, old) && old == text) return true;
  std::string fresh = path + ".XXXXXX";
  int fd = mkstemp(fresh.data());
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += std::size_t(put);
  }
  bool written = done == text.size() && fchmod(fd, 0644) == 0;
  if (close(fd) != 0) written = false;
  if (!written || std::rename(fresh.c_str(), path.c_str()) != 0) {
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

// A directory, not a link, of the player's own, where nobody else could swap the file.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st;
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Private folders under base; a home or cache that is not there is not the game's to make.
bool MakeOwnFolders(const std::string& base, const std::vector<std::string>& names) {
  struct stat st;
  if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string dir = base;
  for (const std::string& name : names) {
    dir += "/" + name;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return IsPrivateDirectory(dir);
}

// An absolute path from the environment; XDG says to ignore relative ones.
std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

// The cache's subwave/ folder, made when its base exists; empty otherwise.
std::string CacheDirectory() {
  std::string cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
  if (!cache.empty()) return MakeOwnFolders(cache, {"subwave"}) ? cache + "/subwave" : "";
  std::string home = AbsoluteFromEnvironment("HOME");
  if (home.empty()) return "";
  return MakeOwnFolders(home, {".cache", "subwave"}) ? home + "/.cache/subwave" : "";
}

// The fallback directory of this run, once made.
std::string temporaryDirectory;
// Why the last index could be kept nowhere, and why no temporary directory
// could be made.
std::string unkeptBecause;
std::string temporaryTrouble;

void RemoveTemporaryDirectory() { RemoveTemporaryPatchIndex(); }

// For a signal handler, where a std::string may be half-written.
char hastyIndex[4096];
char hastyDirectory[4096];

void NoteForHaste(const std::string& dir) {
  hastyIndex[0] = hastyDirectory[0] = '\0';
  std::string index = dir + "/" + indexName;
  if (dir.empty() || index.size() >= sizeof hastyIndex) return;
  std::memcpy(hastyIndex, index.c_str(), index.size() + 1);
  std::memcpy(hastyDirectory, dir.c_str(), dir.size() + 1);
}

std::string MakeTemporaryDirectory() {
  if (!temporaryDirectory.empty() && IsPrivateDirectory(temporaryDirectory))
    return temporaryDirectory;
  std::string base = AbsoluteFromEnvironment("TMPDIR");
  // As the C library's own temporary paths: a TMPDIR that is not a directory
  // is passed over for /tmp.
  struct stat st;
  if (base.empty() || stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) base = "/tmp";
  std::string name = base + "/subwave-XXXXXX";
  if (!mkdtemp(name.data())) {
    temporaryTrouble = base + ": " + std::strerror(errno);
    return "";
  }
  temporaryDirectory = name;
  NoteForHaste(name);
  static bool atExit = std::atexit(RemoveTemporaryDirectory) == 0;
  (void)atExit;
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

  // DIGMID counts programs from 1, TiMidity from 0, and wants the drums as patch 129.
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
  if (!cache.empty() && WriteIfChanged(cache + "/" + indexName, index))
    return cache + "/" + indexName;
  // Said when nowhere would do: the cache's trouble, then the temporary one's.
  const char* home = std::getenv("HOME");
  std::string cacheTrouble = !cache.empty() ? cache + " cannot be written"
                             : !AbsoluteFromEnvironment("XDG_CACHE_HOME").empty()
                                 ? "XDG_CACHE_HOME is not a folder of the player's"
                             : home && home[0] == '/' ? std::string("no cache folder in ") + home
                                                      : "no home";
  temporaryTrouble.clear();
  std::string temporary = MakeTemporaryDirectory();
  if (!temporary.empty() && WriteIfChanged(temporary + "/" + indexName, index))
    return temporary + "/" + indexName;
  if (!temporary.empty()) temporaryTrouble = temporary + " cannot be written";
  unkeptBecause = cacheTrouble + ", and " + temporaryTrouble;
  return "";
}

const std::string& WhyUnkept() { return unkeptBecause; }

void RemoveTemporaryPatchIndexInHaste() {
  if (hastyDirectory[0] == '\0') return;
  unlink(hastyIndex);
  rmdir(hastyDirectory);
}

void RemoveTemporaryPatchIndex() {
  if (temporaryDirectory.empty()) return;
  unlink((temporaryDirectory + "/" + indexName).c_str());
  rmdir(temporaryDirectory.c_str());
  NoteForHaste("");
  temporaryDirectory.clear();
}

MusicSetup ConfigureMusic() { return ConfigureMusic(SUBWAVE_FREEPATS_CFG); }

MusicSetup ConfigureMusic(const std::string& timidityConfig) {
  // An override stays in memory: the library would write a changed allegro.cfg back at exit.
  override_config_data("", 0);
  int card = get_config_id("sound", "midi_card", MIDI_AUTODETECT);
  if (card != MIDI_AUTODETECT && card != MIDI_DIGMID) return {MusicSetup::Source::otherSynth, ""};

  const char* named = get_config_string("sound", "patches", nullptr);
  MusicSetup setup{MusicSetup::Source::configured, named ? named : ""};
  if (setup.patches.empty() || !Exists(setup.patches)) {
    std::string index = MakePatchIndex(timidityConfig);
    std::string stored = index.empty() ? "" : StorePatchIndex(index);
    setup = {index.empty()    ? MusicSetup::Source::none
             : stored.empty() ? MusicSetup::Source::unkept
                              : MusicSetup::Source::made,
             stored};
  }
  if (setup.patches.empty()) {
    // DIGMID without patches fails to install and takes the sound effects down with it.
    set_config_id("sound", "midi_card", MIDI_NONE);
    return {setup.source, ""};
  }
  set_config_string("sound", "patches", setup.patches.c_str());
  set_config_id("sound", "midi_card", MIDI_DIGMID);
  return setup;
}
