// A scripted game: a seed and stretches of held keys, read from a text file
// by the replay test and by the maker of the recordings corpus.
#pragma once

#include <allegro.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// One line of the script: keys held for a number of ticks, and what it is for.
struct Step {
  int ticks;
  std::vector<int> keys;
  std::string held;
  std::string note;
};

struct Script {
  unsigned seed = 0;
  std::vector<Step> steps;
};

inline const std::map<std::string, int> keyNames = {{"up", KEY_UP},       {"down", KEY_DOWN},
                                                    {"left", KEY_LEFT},   {"right", KEY_RIGHT},
                                                    {"w", KEY_W},         {"a", KEY_A},
                                                    {"s", KEY_S},         {"d", KEY_D},
                                                    {"space", KEY_SPACE}, {"rctrl", KEY_RCONTROL},
                                                    {"enter", KEY_ENTER}};

// "seed N" once, then "TICKS [KEY...] [# NOTE]" lines; blank and "#" lines are skipped.
inline std::string ReadScript(const std::string& path, Script* script) {
  std::ifstream in(path);
  if (!in) return "cannot read " + path;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string note;
    size_t hash = line.find('#');
    if (hash != std::string::npos) {
      note = line.substr(hash + 1);
      note.erase(0, note.find_first_not_of(' '));
      line.erase(hash);
    }
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (first == "seed") {
      if (!(words >> script->seed))
        return "line " + std::to_string(number) + ": seed without a number";
      continue;
    }
    Step step{std::atoi(first.c_str()), {}, "", note};
    if (step.ticks <= 0) return "line " + std::to_string(number) + ": no tick count";
    for (std::string name; words >> name;) {
      auto k = keyNames.find(name);
      if (k == keyNames.end()) return "line " + std::to_string(number) + ": unknown key " + name;
      step.keys.push_back(k->second);
      step.held += " " + name;
    }
    script->steps.push_back(step);
  }
  return script->steps.empty() ? path + " holds no steps" : "";
}
