// The tune and the sound effects heard as a player hears them: played through
// Allegro, set up as the game sets it up, into a private PulseAudio sink, recorded.
#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Music.h"
#include "TempDir.h"
#include "WavFile.h"

namespace {

std::string FindData(const char* name) { return std::string(SUBWAVE_DATA_DIR) + "/" + name; }

// Well above the exact zeros a null sink gives when nothing plays, and well
// below what a tune or a sound effect at full volume gives.
constexpr double audible = 0.01;

// parec recording the sink's monitor into a WAV file until stopped.
class Recorder {
 public:
  explicit Recorder(const std::string& name) : path(std::string(SUBWAVE_RECORDINGS) + "/" + name + ".wav") {
    // The last run's recording must not pass for this one's.
    std::remove(path.c_str());
    pid = fork();
    if (pid == 0) {
      execlp("parec", "parec", "-d", "cap.monitor", "--latency-msec=20", "--file-format=wav", path.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    // Nothing plays until the recording runs: parec has connected and the
    // sink's silence is reaching the file. Bounded, in case it never does.
    for (int waited = 0; waited < 3000 && MeasureSize() < 44 + 8192; waited += 20) rest(20);
  }
  ~Recorder() { Stop(); }
  WavFile Stop() {
    if (pid > 0) {
      kill(pid, SIGINT);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    return ReadWav(path);
  }

 private:
  long MeasureSize() const {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
  }

  std::string path;
  pid_t pid = -1;
};

class Sound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The game finds allegro.cfg beside its binary; this test finds it here.
    // The patch index it makes goes to a cache of the test's own.
    setenv("ALLEGRO", SUBWAVE_BUILD_DIR, 1);
    setenv("XDG_CACHE_HOME", SUBWAVE_RECORDINGS, 1);
    ASSERT_EQ(allegro_init(), 0) << allegro_error;
    ASSERT_EQ(install_timer(), 0);
    ConfigureMusic(SUBWAVE_FREEPATS_CFG);
    ASSERT_EQ(install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr), 0) << allegro_error;
    ASSERT_NE(digi_driver->id, DIGI_NONE);
  }
  static void TearDownTestSuite() { remove_sound(); }
};

TEST_F(Sound, EffectsAreHeard) {
  struct {
    const char* name;
    int playMs;
  } cases[] = {{"RPGM2k-dark6.wav", 300}, {"RPGM2k-explode2.wav", 1000}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SAMPLE* sample = load_sample(FindData(c.name).c_str());
    ASSERT_NE(sample, nullptr);
    Recorder recorder(c.name);
    play_sample(sample, 255, 128, 1000, 0);
    rest(c.playMs + 300);
    WavFile heard = recorder.Stop();
    ASSERT_EQ(heard.problem, "");
    // The loudest tenth of a second, wherever the recording caught it.
    int window = heard.rate / 10;
    double loudest = 0;
    for (int at = 0; at + window <= heard.CountFrames(); at += window / 4)
      loudest = std::max(loudest, heard.MeasureRms(at, at + window));
    std::printf("%s: loudest 0.1 s RMS %.4f of full scale\n", c.name, loudest);
    EXPECT_GT(loudest, 5 * audible);
    destroy_sample(sample);
  }
}

TEST_F(Sound, TuneIsHeardAllTheWayThroughAndAcrossTheLoop) {
  std::FILE* freepats = std::fopen(SUBWAVE_FREEPATS_CFG, "r");
  if (!freepats) GTEST_SKIP() << "no freepats patches, so no music";
  std::fclose(freepats);
  ASSERT_NE(midi_driver, nullptr);
  ASSERT_EQ(midi_driver->id, MIDI_DIGMID)
      << "the game sets up the software synth when freepats is there";

  MIDI* tune = load_midi(FindData("RPGMXP-Negative01.mid").c_str());
  ASSERT_NE(tune, nullptr);
  EXPECT_GE(get_midi_length(tune), 60);
  int beats = -midi_pos;
  ASSERT_GT(beats, 0);
  ASSERT_EQ(play_midi(tune, TRUE), 0);

  // A second at each of twelve places spread over the whole tune.
  const int places = 12;
  for (int i = 0; i < places; i++) {
    int beat = beats * i / places;
    midi_seek(beat);
    Recorder recorder("tune-" + std::to_string(beat));
    rest(1000);
    WavFile heard = recorder.Stop();
    ASSERT_EQ(heard.problem, "");
    double rms = heard.MeasureRms(heard.rate / 10, heard.CountFrames());
    std::printf("tune from beat %d of %d: RMS %.4f over %.2f s\n", beat, beats, rms, heard.MeasureSeconds());
    EXPECT_GT(heard.MeasureSeconds(), 0.5) << "beat " << beat;
    EXPECT_GT(rms, audible) << "silent from beat " << beat;
  }

  // Over the end and on into the top of the tune again, with no silence.
  midi_seek(beats - 4);
  Recorder recorder("tune-loop");
  rest(4000);
  WavFile heard = recorder.Stop();
  ASSERT_EQ(heard.problem, "");
  int second = heard.rate;
  for (int at = second / 10; at + second / 2 <= heard.CountFrames(); at += second / 2) {
    double rms = heard.MeasureRms(at, at + second / 2);
    std::printf("across the loop, %.1f s: RMS %.4f\n", static_cast<double>(at) / second, rms);
    EXPECT_GT(rms, audible / 2) << "silence " << static_cast<double>(at) / second << " s into the loop";
  }
  EXPECT_GT(midi_pos, 0);
  EXPECT_LT(midi_pos, 8) << "the tune did not come round to its start";
  stop_midi();
  destroy_midi(tune);
}

// Without a patch set the game's sound starts all the same, with its effects
// and without music, also when allegro.cfg insists on the DIGMID synth.
TEST_F(Sound, WithoutPatchesTheEffectsStillPlay) {
  const char* configs[] = {"[sound]\n",
                           "[sound]\nmidi_card = DIGI\npatches = /nonexistent/default.cfg\n"};
  for (const char* config : configs) {
    SCOPED_TRACE(config);
    TempDir dir;
    std::FILE* cfg = std::fopen((dir.path + "/allegro.cfg").c_str(), "w");
    ASSERT_NE(cfg, nullptr);
    std::fputs(config, cfg);
    std::fclose(cfg);
    remove_sound();
    set_config_file((dir.path + "/allegro.cfg").c_str());
    EXPECT_EQ(ConfigureMusic(dir.path + "/no-freepats.cfg").source, MusicSetup::Source::none);
    ASSERT_EQ(install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr), 0) << allegro_error;
    EXPECT_NE(digi_driver->id, DIGI_NONE);
    EXPECT_EQ(midi_driver->id, MIDI_NONE);

    MIDI* tune = load_midi(FindData("RPGMXP-Negative01.mid").c_str());
    ASSERT_NE(tune, nullptr);
    EXPECT_EQ(play_midi(tune, TRUE), 0);
    SAMPLE* shot = load_sample(FindData("RPGM2k-dark6.wav").c_str());
    ASSERT_NE(shot, nullptr);
    Recorder recorder("no-patches-shot");
    play_sample(shot, 255, 128, 1000, 0);
    rest(600);
    WavFile heard = recorder.Stop();
    EXPECT_GT(heard.MeasureRms(0, heard.CountFrames()), audible);
    stop_midi();
    destroy_midi(tune);
    destroy_sample(shot);
  }
}

}  // namespace
