// The content generator's own random numbers: a fixed PCG32 stream, so that
// every run on every machine draws the same pictures and sounds.
#pragma once

#include <cstdint>

class Random {
 public:
  explicit Random(uint64_t seed, uint64_t stream = 54) : state(0), inc((stream << 1) | 1) {
    Next();
    state += seed;
    Next();
  }

  uint32_t Next() {
    uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    uint32_t rot = static_cast<uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
  }

  // Uniform in [0, n), without the bias of a plain modulo.
  int Below(int n) {
    uint32_t bound = static_cast<uint32_t>(n);
    uint32_t threshold = (0u - bound) % bound;
    for (;;) {
      uint32_t r = Next();
      if (r >= threshold) return static_cast<int>(r % bound);
    }
  }

  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

 private:
  uint64_t state;
  uint64_t inc;
};
