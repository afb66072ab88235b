// libFuzzer target over the recording reader: any bytes are read, and what
// it passes is walked tick by tick as a replay walks it, every read kept
// inside the bytes the reader said were good.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "RecordingFormat.h"

using namespace recording;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "recording fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the file's length, so that the sanitizer sees any read past it.
  std::vector<unsigned char> bytes(data, data + size);
  Contents c = Read(bytes.data(), bytes.size());
  bool passed = c.verdict == Verdict::good || c.verdict == Verdict::cut;
  if (!passed) {
    if (!c.why[0] && c.verdict != Verdict::format) Fail("a refusal that says nothing");
    return 0;
  }
  if (c.goodEnd > size || c.firstChunk > c.goodEnd) Fail("the good bytes lie outside the file");
  size_t offset = c.firstChunk;
  Chunk chunk;
  uint32_t ticks = 0;
  unsigned sum = 0;
  while (NextChunk(bytes.data(), c, &offset, &chunk)) {
    if (chunk.first != ticks + 1 || chunk.count == 0) Fail("a chunk out of order");
    for (int i = 0; i < chunk.count; ++i) {
      if (InputAt(chunk, i) >= 64) Fail("an input with bits no control has");
      sum += CheckAt(chunk, i);
    }
    ticks += chunk.count;
    if (chunk.state.tick != ticks) Fail("a state record of another tick");
  }
  if (ticks != c.ticks) Fail("the walk and the reader count different ticks");
  return static_cast<int>(sum & 0);
}
