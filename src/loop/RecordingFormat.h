// The recording file's layout (docs/recording.md), and the reader that tells a whole file,
// a cut one and a bad one apart from the bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace recording {

constexpr unsigned char magic[8] = {'S', 'U', 'B', 'W', 'A', 'V', 'E', 0x1a};
// The layout this game writes and the oldest it reads.
constexpr uint16_t formatVersion = 1;
constexpr uint16_t oldestFormat = 1;
// Bytes of the game's version in the header, padded with NULs.
constexpr size_t versionBytes = 16;
// A state record closes every chunk of this many ticks: one a second of play.
constexpr uint16_t ticksPerChunk = 90;
// No chunk the game writes comes near this: a longer one is damage.
constexpr uint32_t maxPayload = 4096;

// A chunk: four letters, the payload's length, the payload, its CRC-32.
constexpr size_t chunkFrame = 4 + 4 + 4;
constexpr size_t headPayload = versionBytes + 4 + 2 + 2 + 8 + 8;
constexpr size_t stateBytes = 4 + 4 + 1 + 8 * 4 + 2 + 8 + 8;
constexpr size_t tickBytes = 3;
constexpr size_t endPayload = 4 + 4 + 8;
constexpr size_t TickPayload(size_t ticks) { return 4 + 2 + tickBytes * ticks + stateBytes; }
// Magic and format version, then the header's chunk.
constexpr size_t headerBytes = sizeof magic + 2 + chunkFrame + headPayload;

// A tick's input byte: one bit per control; the two high bits are never set.
enum InputBit : uint8_t { up = 1, down = 2, left = 4, right = 8, fire = 16, fast = 32 };
// The state record's flags.
enum StateFlag : uint8_t { ended = 1, playerAlive = 2, shotFlying = 4 };

uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc = 0);

// FNV-1a, 64 bits, over values laid out little-endian whatever the machine.
class Digest {
 public:
  void Byte(uint8_t b) { hash = (hash ^ b) * 1099511628211ull; }
  void U32(uint32_t v);
  void U64(uint64_t v);
  void F32(float v);
  void F64(double v);
  void Text(const char* s);
  uint64_t Value() const { return hash; }

 private:
  uint64_t hash = 14695981039346656037ull;
};

// The 16 bits of a state digest kept with every tick.
inline uint16_t TickCheck(uint64_t digest) {
  return static_cast<uint16_t>(digest ^ (digest >> 16) ^ (digest >> 32) ^ (digest >> 48));
}

struct Header {
  uint16_t format = formatVersion;
  char version[versionBytes + 1] = {};
  uint32_t seed = 0;
  uint16_t tickRate = 0;
  uint16_t chunkTicks = 0;
  uint64_t rules = 0;
  uint64_t start = 0;
};

// What the game was at the end of a chunk: the parts a person can read, then
// the enemies' digest and the whole state's.
struct StateRecord {
  uint32_t tick = 0;
  int32_t score = 0;
  uint8_t flags = 0;
  float playerX = 0, playerY = 0, playerVX = 0, playerVY = 0;
  float shotX = 0, shotY = 0;
  float cameraX = 0, cameraY = 0;
  uint16_t enemiesAlive = 0;
  uint64_t enemies = 0;
  uint64_t digest = 0;
};

// One chunk of ticks as it lies in the file.
struct Chunk {
  uint32_t first = 0;
  uint16_t count = 0;
  // count records of tickBytes: the input byte, then the tick's check.
  const unsigned char* ticks = nullptr;
  StateRecord state;
};
inline uint8_t InputAt(const Chunk& c, int i) { return c.ticks[tickBytes * i]; }
inline uint16_t CheckAt(const Chunk& c, int i) {
  return static_cast<uint16_t>(c.ticks[tickBytes * i + 1] | (c.ticks[tickBytes * i + 2] << 8));
}

enum class Verdict {
  good,       // whole, with its end record
  cut,        // good up to a chunk's end, then nothing or a chunk cut short
  empty,      // no bytes at all
  foreign,    // not a recording: the magic is wrong
  truncated,  // the header is cut short
  format,     // a format this game does not read
  damaged,    // a checksum or the layout is wrong
};

struct Contents {
  Verdict verdict = Verdict::damaged;
  Header header;
  // Where the first chunk of ticks starts, and where the good bytes end.
  size_t firstChunk = 0;
  size_t goodEnd = 0;
  uint32_t ticks = 0;
  // The end record, when there is one.
  int32_t endScore = 0;
  uint64_t endDigest = 0;
  // What is wrong, for any verdict but good and cut.
  char why[160] = {};
};

// Reads a whole file's bytes: the header, every chunk's checksum and layout.
Contents Read(const unsigned char* data, size_t size);
// The chunk of ticks at *offset, which Read has passed, and moves past it; false at the end.
bool NextChunk(const unsigned char* data, const Contents& contents, size_t* offset, Chunk* chunk);

// Writing: the magic and version, then chunks. Each returns the bytes written.
size_t PutHeader(unsigned char* out, const Header& header);
size_t PutTicks(unsigned char* out, uint32_t first, uint16_t count, const unsigned char* ticks,
                const StateRecord& state);
size_t PutEnd(unsigned char* out, uint32_t ticks, int32_t score, uint64_t digest);
// Recomputes the CRC of the chunk at data, after a deliberate change (tests).
void SealChunk(unsigned char* chunk);

}  // namespace recording
