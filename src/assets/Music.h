// Where the tune's instruments come from: before the sound starts, the library's
// DIGMID synthesizer is given a patch set, or the music is left out.
#pragma once

#include <string>

struct MusicSetup {
  enum class Source {
    configured,  // allegro.cfg names a patch set that is there
    made,        // an index of the freepats patches, made at this start
    otherSynth,  // allegro.cfg chooses a MIDI driver other than DIGMID
    none,        // no patch set anywhere: sound effects only
    unkept,      // an index made, but nowhere to keep it: sound effects only
  };
  Source source;
  // The patch set DIGMID plays; empty unless configured or made.
  std::string patches;
};

// Between install_allegro and install_sound, in memory only: allegro.cfg's patches, else an
// index of SUBWAVE_FREEPATS_CFG's, else no MIDI, which would cost the sound effects too.
MusicSetup ConfigureMusic();
MusicSetup ConfigureMusic(const std::string& timidityConfig);

// A TiMidity configuration's bank 0 and drum set 0 as a DIGMID index of the patch files
// there; empty where none is.
std::string MakePatchIndex(const std::string& timidityConfig);

// Keeps index in the player's own private cache folder, written only when changed, else in
// a private temporary folder; its path, or empty when nowhere would do.
std::string StorePatchIndex(const std::string& index);

// Why StorePatchIndex could keep the index nowhere, in a few words.
const std::string& WhyUnkept();

// Removes the temporary folder, if used, once play_midi has read the patches; also at exit.
void RemoveTemporaryPatchIndex();
// The same with nothing but system calls, for a signal handler.
void RemoveTemporaryPatchIndexInHaste();
