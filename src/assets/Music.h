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

// Sets the library's [sound] midi_card and patches, in memory only; called
// after install_allegro and before install_sound. The patch set is the one
// allegro.cfg names when it exists, else an index of the freepats patches in
// their TiMidity list (Debian's freepats.cfg unless the build names another in
// SUBWAVE_FREEPATS_CFG), else none, so that an explicit DIGMID without
// patches does not cost the sound effects too.
MusicSetup ConfigureMusic();
MusicSetup ConfigureMusic(const std::string& timidityConfig);

// The patches a TiMidity configuration lists (bank 0 and drum set 0) as an
// index for DIGMID, with absolute paths to the files that exist. Empty when
// the configuration cannot be read or none of its patch files is there.
std::string MakePatchIndex(const std::string& timidityConfig);

// Keeps INDEX as patches.cfg in the user's cache directory, subwave/ under an
// existing $XDG_CACHE_HOME or ~/.cache of an existing home, writing only when
// it differs from what is there. The folder is trusted only when it is the
// player's own and nobody else may write in it. Otherwise the index goes in a
// private temporary directory under $TMPDIR (or /tmp, where TMPDIR is not a
// directory, as the C library's temporary paths do). Returns the file's
// path, or empty when nowhere would do.
std::string StorePatchIndex(const std::string& index);

// Why StorePatchIndex could keep the index nowhere: the cache's trouble and
// the temporary directory's, in a few words.
const std::string& WhyUnkept();

// Removes the private temporary directory, if the index went there, once the
// library has read the patches (play_midi has started the tune) or the game
// ends without playing it; also at exit.
void RemoveTemporaryPatchIndex();
// The same with nothing but system calls, for an end in haste from a signal
// handler.
void RemoveTemporaryPatchIndexInHaste();
