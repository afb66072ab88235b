// The tune's patch set as the game finds or makes it at start: freepats'
// TiMidity lists turned into DIGMID's index, the index kept in the user's
// cache, and the choice written into the library's configuration.
#include "Music.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The index without its first line, which only says where it came from.
std::string Entries(const std::string& index) {
  return index.empty() ? index : index.substr(index.find('\n') + 1);
}

// A patch set on disk: a piano and a kick drum under patches/, a lead
// elsewhere, as empty files (the index only needs them to be there).
class PatchFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"/patches", "/patches/Drum", "/other"})
      ASSERT_EQ(mkdir((root.path + dir).c_str(), 0755), 0);
    for (const char* file :
         {"/patches/000_Piano.pat", "/patches/Drum/035_Kick.pat", "/other/lead.pat"})
      WriteText(root.path + file, "");
  }
  // TEXT with "@" standing for the test's directory.
  std::string Under(std::string text) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, root.path);
    return text;
  }
  // Writes a TiMidity configuration there and returns its path.
  std::string Timidity(const std::string& text) {
    WriteText(root.path + "/timidity.cfg", Under(text));
    return root.path + "/timidity.cfg";
  }
  TempDir root;
};

TEST_F(PatchFiles, IndexNumbersProgramsFromOneAndGathersTheDrums) {
  struct {
    const char* what;
    const char* timidity;
    const char* entries;
  } cases[] = {
      {"freepats' layout",
       "dir @/patches\n\ndrumset 0\n 35\tDrum/035_Kick.pat amp=100\n\nbank 0\n 0\t000_Piano.pat\n",
       "1 @/patches/000_Piano.pat\n129 begin_multipatch\n35 "
       "@/patches/Drum/035_Kick.pat\nend_multipatch\n"},
      {"bank 0 before any bank line, .pat added, comments",
       "dir @/patches # the set\n0 000_Piano # grand\n", "1 @/patches/000_Piano.pat\n"},
      {"the latest dir first, then the configuration's own directory",
       "dir @/other\ndir @/patches\n0 000_Piano.pat\n1 lead.pat\n2 patches/Drum/035_Kick.pat\n",
       "1 @/patches/000_Piano.pat\n2 @/other/lead.pat\n3 @/patches/Drum/035_Kick.pat\n"},
      {"other banks and drum sets left out, absolute names kept",
       "bank 1\n0 @/other/lead.pat\ndrumset 8\n35 @/patches/Drum/035_Kick.pat\nbank 0\n127 "
       "@/other/lead.pat\n",
       "128 @/other/lead.pat\n"},
      {"missing files and numbers past 127 left out",
       "dir @/patches\n0 000_Piano.pat\n1 gone.pat\n128 000_Piano.pat\n",
       "1 @/patches/000_Piano.pat\n"},
      {"no patch file there at all: no index",
       "dir @/removed\n0 000_Piano.pat\ndrumset 0\n35 Drum/035_Kick.pat\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Entries(MakePatchIndex(Timidity(c.timidity))), Under(c.entries));
  }
  EXPECT_EQ(MakePatchIndex(root.path + "/no-such.cfg"), "");
}

// setenv for one test, put back as it was afterwards.
class Environment {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved.push_back({name, old ? old : "", old != nullptr});
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~Environment() {
    for (auto s = saved.rbegin(); s != saved.rend(); ++s)
      s->present ? setenv(s->name, s->value.c_str(), 1) : unsetenv(s->name);
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool present;
  };
  std::vector<Saved> saved;
};

struct stat Stat(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

TEST(PatchIndexStore, KeepsTheIndexInTheUsersCache) {
  TempDir root;
  WriteText(root.path + "/file", "");
  // The homes and caches that exist before the game starts.
  for (const char* dir : {"/xdg", "/home", "/home2", "/home3", "/home3/.cache", "/open"})
    ASSERT_EQ(mkdir((root.path + dir).c_str(), 0755), 0);
  // A subwave folder that others may write in, and one that is a link.
  ASSERT_EQ(mkdir((root.path + "/open/subwave").c_str(), 0700), 0);
  ASSERT_EQ(chmod((root.path + "/open/subwave").c_str(), 0777), 0);
  ASSERT_EQ(symlink((root.path + "/xdg").c_str(), (root.path + "/home3/.cache/subwave").c_str()),
            0);
  // Paths starting with "/" are under the test's directory; nullptr: unset.
  struct {
    const char* what;
    const char* xdgCache;
    const char* home;
    const char* stored;  // "": a private temporary directory
  } cases[] = {
      {"XDG_CACHE_HOME", "/xdg", "/home", "/xdg/subwave/patches.cfg"},
      {"no XDG_CACHE_HOME: ~/.cache", nullptr, "/home", "/home/.cache/subwave/patches.cfg"},
      {"a relative XDG_CACHE_HOME is ignored", "relative", "/home2",
       "/home2/.cache/subwave/patches.cfg"},
      {"a cache that cannot be made", "/file/cache", "/file", ""},
      // Neither a home nor a cache is the game's to create.
      {"a HOME that does not exist", nullptr, "/gone", ""},
      {"an XDG_CACHE_HOME that does not exist", "/gone-cache", "/home", ""},
      {"a subwave folder that others may write in", "/open", "/home", ""},
      {"a subwave folder that is a link", nullptr, "/home3", ""},
  };
  auto rooted = [&](const char* path) {
    return path[0] == '/' ? root.path + path : std::string(path);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Environment env;
    std::string xdg = c.xdgCache ? rooted(c.xdgCache) : "";
    env.Set("XDG_CACHE_HOME", c.xdgCache ? xdg.c_str() : nullptr);
    env.Set("HOME", rooted(c.home).c_str());
    env.Set("TMPDIR", root.path.c_str());
    std::string stored = StorePatchIndex("1 /piano.pat\n");
    if (c.stored[0]) {
      EXPECT_EQ(stored, root.path + c.stored);
    } else {
      EXPECT_EQ(stored.rfind(root.path + "/subwave-", 0), 0u) << stored;
    }
    // Private to the user, as XDG asks of the directories it makes.
    EXPECT_EQ(Stat(stored.substr(0, stored.rfind('/'))).st_mode & 0777, 0700u);
    EXPECT_EQ(ReadText(stored), "1 /piano.pat\n");
    RemoveTemporaryPatchIndex();
  }
  for (const char* untouched : {"/gone", "/gone-cache", "/open/subwave/patches.cfg"}) {
    struct stat st;
    EXPECT_NE(lstat((root.path + untouched).c_str(), &st), 0) << untouched;
  }
}

// Links planted by another user where the game writes: at the index itself,
// and at the names a temporary file of the game's could have. Each must be
// replaced by the game's own file or left alone, never written through.
TEST(PatchIndexStore, WritesThroughNoLink) {
  TempDir root;
  Environment env;
  env.Set("XDG_CACHE_HOME", root.path.c_str());
  const std::string dir = root.path + "/subwave", index = dir + "/patches.cfg";
  const std::string victim = root.path + "/victim";
  struct {
    const char* what;
    std::string link;
    const char* victimText;
  } cases[] = {
      {"a link at the index", index, "not the index\n"},
      {"a link at the index to the very same text", index, "1 /piano.pat\n"},
      {"a link at the old temporary name", index + ".new." + std::to_string(getpid()),
       "not the index\n"},
  };
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(index.c_str());
    WriteText(victim, c.victimText);
    ASSERT_EQ(symlink(victim.c_str(), c.link.c_str()), 0);
    EXPECT_EQ(StorePatchIndex("1 /piano.pat\n"), index);
    struct stat st {};
    ASSERT_EQ(lstat(index.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadText(index), "1 /piano.pat\n");
    EXPECT_EQ(ReadText(victim), c.victimText);
    unlink(c.link.c_str());
  }
}

// No cache: a TMPDIR that is not a directory is passed over for /tmp, as the
// C library's temporary paths do, and is not made.
TEST(PatchIndexStore, TemporaryDirectoryGoneFallsBackToTmp) {
  TempDir root;
  Environment env;
  env.Set("XDG_CACHE_HOME", nullptr);
  env.Set("HOME", (root.path + "/gone").c_str());
  for (std::string tmpdir : {root.path + "/gone-too", root.path + "/file"}) {
    SCOPED_TRACE(tmpdir);
    WriteText(root.path + "/file", "");
    env.Set("TMPDIR", tmpdir.c_str());
    std::string stored = StorePatchIndex("1 /piano.pat\n");
    EXPECT_EQ(stored.rfind("/tmp/subwave-", 0), 0u) << stored;
    RemoveTemporaryPatchIndex();
    unlink((root.path + "/file").c_str());
    EXPECT_TRUE(std::filesystem::is_empty(root.path));
  }
}

// Nowhere to keep the index: the music is left out, and the game can say why.
TEST(PatchIndexStore, NowhereToKeepIt) {
  TempDir root;
  Environment env;
  env.Set("XDG_CACHE_HOME", nullptr);
  env.Set("HOME", (root.path + "/gone").c_str());
  // A directory where not even root may make one.
  env.Set("TMPDIR", "/proc");
  EXPECT_EQ(StorePatchIndex("1 /piano.pat\n"), "");
  EXPECT_TRUE(std::filesystem::is_empty(root.path));
  EXPECT_EQ(WhyUnkept().rfind("no cache folder in " + root.path + "/gone, and /proc: ", 0), 0u)
      << WhyUnkept();
}

TEST(PatchIndexStore, RewritesTheIndexOnlyWhenItChanges) {
  TempDir root;
  Environment env;
  env.Set("XDG_CACHE_HOME", root.path.c_str());
  std::string path = StorePatchIndex("1 /piano.pat\n");
  ASSERT_EQ(path, root.path + "/subwave/patches.cfg");
  struct stat first = Stat(path);
  EXPECT_EQ(StorePatchIndex("1 /piano.pat\n"), path);
  struct stat again = Stat(path);
  EXPECT_EQ(again.st_ino, first.st_ino);
  EXPECT_EQ(again.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
  EXPECT_EQ(StorePatchIndex("1 /organ.pat\n"), path);
  EXPECT_EQ(ReadText(path), "1 /organ.pat\n");
}

// The choice as the library sees it before install_sound, from allegro.cfg
// and freepats' TiMidity list; allegro.cfg itself is never written.
class Choice : public PatchFiles {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0); }
};

TEST_F(Choice, PicksTheConfiguredPatchesOrMakesThemOrPlaysNoMusic) {
  const std::string freepats = "dir @/patches\n0 000_Piano.pat\n";
  const std::string removed = "dir @/removed\n0 000_Piano.pat\n";
  struct {
    const char* what;
    std::string allegroCfg;
    std::string timidity;  // empty: no TiMidity configuration at all
    MusicSetup::Source source;
    int midiCard;
    const char* patches;
  } cases[] = {
      {"an index that allegro.cfg names and that is there", "[sound]\npatches = @/other/lead.pat\n",
       "", MusicSetup::Source::configured, MIDI_DIGMID, "@/other/lead.pat"},
      {"a named index that is gone, made again from freepats",
       "[sound]\nmidi_card = DIGI\npatches = @/gone/default.cfg\n", freepats,
       MusicSetup::Source::made, MIDI_DIGMID, "@/cache/subwave/patches.cfg"},
      {"nothing named, made from freepats", "", freepats, MusicSetup::Source::made, MIDI_DIGMID,
       "@/cache/subwave/patches.cfg"},
      {"no freepats", "[sound]\n", "", MusicSetup::Source::none, MIDI_NONE, ""},
      {"nowhere to keep the index made from freepats", "", freepats, MusicSetup::Source::unkept,
       MIDI_NONE, ""},
      {"DIGMID named without patches and no freepats", "[sound]\nmidi_card = DIGI\n", "",
       MusicSetup::Source::none, MIDI_NONE, ""},
      {"freepats removed, its TiMidity list left behind", "", removed, MusicSetup::Source::none,
       MIDI_NONE, ""},
      {"another MIDI driver named", "[sound]\nmidi_card = OSS\npatches = @/gone/default.cfg\n",
       freepats, MusicSetup::Source::otherSynth, AL_ID('O', 'S', 'S', ' '), "@/gone/default.cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Environment env;
    // The cache exists, except where the case is that nowhere can be written.
    bool nowhere = c.source == MusicSetup::Source::unkept;
    mkdir((root.path + "/cache").c_str(), 0700);
    env.Set("XDG_CACHE_HOME", (root.path + (nowhere ? "/gone" : "/cache")).c_str());
    env.Set("TMPDIR", nowhere ? "/proc" : nullptr);
    std::string cfg = root.path + "/allegro.cfg";
    WriteText(cfg, Under(c.allegroCfg));
    set_config_file(cfg.c_str());
    std::string timidity = c.timidity.empty() ? root.path + "/no-such.cfg" : Timidity(c.timidity);

    MusicSetup setup = ConfigureMusic(timidity);
    EXPECT_EQ(setup.source, c.source);
    EXPECT_EQ(get_config_id("sound", "midi_card", MIDI_AUTODETECT), c.midiCard);
    EXPECT_EQ(get_config_string("sound", "patches", ""), Under(c.patches));
    if (setup.source == MusicSetup::Source::made) {
      EXPECT_EQ(setup.patches, Under(c.patches));
      EXPECT_EQ(ReadText(setup.patches), MakePatchIndex(timidity));
    }
    // The library saves a changed configuration file; the game's never is.
    flush_config_file();
    EXPECT_EQ(ReadText(cfg), Under(c.allegroCfg));
  }
}

}  // namespace
