// The command line: getopt_long's reading, with the game's own words for the
// help, the version and a wrong argument.
#include "CommandLine.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef SUBWAVE_VERSION
#error "the build passes the game's version as SUBWAVE_VERSION"
#endif

namespace {

// Codes for the options that have no short form.
enum { fullscreenOption = 256, windowOption, recordOption, replayOption, fastOption };

const option longOptions[] = {{"fullscreen", no_argument, nullptr, fullscreenOption},
                              {"window", no_argument, nullptr, windowOption},
                              {"record", required_argument, nullptr, recordOption},
                              {"replay", required_argument, nullptr, replayOption},
                              {"fast", no_argument, nullptr, fastOption},
                              {"help", no_argument, nullptr, 'h'},
                              {"version", no_argument, nullptr, 'V'},
                              {nullptr, 0, nullptr, 0}};

const char usage[] =
    "Usage: subwave [OPTION]...\n"
    "Steer an ice-cream cone and shoot down a procession of enemies.\n"
    "\n"
    "Options:\n"
    "      --fullscreen    start in full screen\n"
    "      --window        start in the window (the default); of the two, the\n"
    "                      last one given wins\n"
    "      --record FILE   play, and write the game to FILE as it is played\n"
    "      --replay FILE   play back the game recorded in FILE, in the window\n"
    "      --fast          with --replay: play it through as fast as it goes,\n"
    "                      with no window, and check it\n"
    "  -h, --help          print this help and exit\n"
    "  -V, --version       print the version and exit\n"
    "\n"
    "Keys:\n"
    "  Arrows, or W A S D    steer\n"
    "  Space, or right Ctrl  fire\n"
    "  Enter                 hold to make the enemies fly past fast\n"
    "  P, or Pause           pause, and go on; the game pauses by itself when its\n"
    "                        window loses the keyboard focus or the game is stopped\n"
    "  F5                    window or full screen\n"
    "  Esc, F4               quit\n"
    "\n"
    "A gamepad plays too: the stick or the D-pad steers, button 0 fires, button 1\n"
    "flies fast and button 7 pauses. Keys and buttons of your own choosing go in\n"
    "$XDG_CONFIG_HOME/subwave/controls.conf (~/.config/subwave/controls.conf).\n"
    "\n"
    "The game reads its pictures and sounds from the working directory; the\n"
    "installed subwave starts it in its data directory.\n";

const char version[] =
    "subwave " SUBWAVE_VERSION
    "\n"
    "Copyright (c) 2026 The Subwave developers\n"
    "Licence zlib: free to use, change and redistribute; provided as-is, without\n"
    "any warranty.\n";

// One line saying what was wrong, as GNU's tools word it, and where to look.
int Wrong(const char* before, const char* argument, const char* after = "") {
  std::fprintf(stderr, "subwave: %s'%s'%s\nTry 'subwave --help'.\n", before, argument, after);
  return 2;
}

// The help and the version on standard output; a failure to write them said as GNU's tools do.
int Print(const char* text) {
  errno = 0;
  std::fputs(text, stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "subwave: write error: %s\n", std::strerror(errno ? errno : EIO));
  return 1;
}

const char* LongName(int code) {
  for (const option& o : longOptions)
    if (o.name && o.val == code) return o.name;
  return nullptr;
}

}  // namespace

int ReadCommandLine(int argc, char** argv, Options& options) {
  // The messages are the game's own, named "subwave" whatever path started it.
  opterr = 0;
  int code;
  // The leading ':' tells an option without its argument from an unknown one.
  while ((code = getopt_long(argc, argv, ":hV", longOptions, nullptr)) != -1) {
    switch (code) {
      case fullscreenOption:
        options.fullscreen = true;
        break;
      case windowOption:
        options.fullscreen = false;
        break;
      case recordOption:
        options.record = optarg;
        break;
      case replayOption:
        options.replay = optarg;
        break;
      case fastOption:
        options.fast = true;
        break;
      case 'h':
        return Print(usage);
      case 'V':
        return Print(version);
      case ':': {
        char given[32];
        std::snprintf(given, sizeof given, "--%s", LongName(optopt));
        return Wrong("option ", given, " requires an argument");
      }
      default: {
        // optopt: 0 for an unknown long option, the code of one given an argument it does
        // not take, or an unknown short one's letter.
        if (optopt == 0) return Wrong("unrecognized option ", argv[optind - 1]);
        if (const char* name = LongName(optopt)) {
          char given[32];
          std::snprintf(given, sizeof given, "--%s", name);
          return Wrong("option ", given, " doesn't allow an argument");
        }
        char letter[2] = {static_cast<char>(optopt), '\0'};
        return Wrong("invalid option -- ", letter);
      }
    }
  }
  if (optind < argc) return Wrong("extra operand ", argv[optind]);
  if (options.fast && !options.replay) return Wrong("option ", "--fast", " needs --replay FILE");
  if (options.record && options.replay)
    return Wrong("options ", "--record", " and '--replay' cannot be given together");
  return -1;
}
