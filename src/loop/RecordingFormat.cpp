// The recording file's bytes: writing its chunks, and reading a whole file
// back with every checksum and every rule of its layout checked.
#include "RecordingFormat.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace recording {

namespace {

// The tags are four bytes without a terminator, so they are compared with memcmp; the end tag is
// padded with a space to the same length.
const unsigned char headTag[4] = {'H', 'E', 'A', 'D'};
const unsigned char tickTag[4] = {'T', 'I', 'C', 'K'};
const unsigned char endTag[4] = {'E', 'N', 'D', ' '};

// These readers put numbers together byte by byte, low byte first, so they need neither an aligned
// address nor a certain byte order of the machine.
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
  // The top byte is widened to unsigned before the shift, as a value of 0x80 or more shifted by 24
  // would not fit an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const unsigned char* p) {
  return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}
// Copies the bits, so the float comes back exactly as it was recorded.
float LeF32(const unsigned char* p) {
  uint32_t bits = Le32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Each of these writers returns the place after what it wrote, so fields can be put one after
// another without counting offsets.
unsigned char* Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  return p + 2;
}
unsigned char* Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
  return p + 4;
}
unsigned char* Put64(unsigned char* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  return Put32(p + 4, static_cast<uint32_t>(v >> 32));
}
unsigned char* PutF32(unsigned char* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return Put32(p, bits);
}

// The chunk's frame around a payload already written at out + 8.
size_t Frame(unsigned char* out, const unsigned char* tag, size_t payload) {
  // A chunk is a 4-byte tag, a 4-byte length, the payload and a 4-byte checksum over all that
  // comes before it. A payload of 16 bytes thus makes a chunk of 28.
  std::memcpy(out, tag, 4);
  Put32(out + 4, static_cast<uint32_t>(payload));
  Put32(out + 8 + payload, Crc32(out, 8 + payload));
  return chunkFrame + payload;
}

// Writes 59 bytes: 4 for the tick, 4 for the score, 1 for the flags, 32 for eight floats, 2 for
// the count and twice 8 for the digests. GetState reads the same places by fixed offsets, so the
// two must change together.
unsigned char* PutState(unsigned char* p, const StateRecord& s) {
  p = Put32(p, s.tick);
  p = Put32(p, static_cast<uint32_t>(s.score));
  *p++ = s.flags;
  for (float f :
       {s.playerX, s.playerY, s.playerVX, s.playerVY, s.shotX, s.shotY, s.cameraX, s.cameraY})
    p = PutF32(p, f);
  p = Put16(p, s.enemiesAlive);
  p = Put64(p, s.enemies);
  return Put64(p, s.digest);
}

StateRecord GetState(const unsigned char* p) {
  StateRecord s;
  s.tick = Le32(p);
  s.score = static_cast<int32_t>(Le32(p + 4));
  s.flags = p[8];
  float* floats[] = {&s.playerX, &s.playerY, &s.playerVX, &s.playerVY,
                     &s.shotX,   &s.shotY,   &s.cameraX,  &s.cameraY};
  // The floats start after 4 + 4 + 1 bytes; the eighth is at 9 + 28 = 37 and ends at 41, where the
  // count of enemies follows.
  for (int i = 0; i < 8; ++i) *floats[i] = LeF32(p + 9 + 4 * i);
  s.enemiesAlive = Le16(p + 41);
  s.enemies = Le64(p + 43);
  s.digest = Le64(p + 51);
  return s;
}

// Takes the contents as read so far and keeps them, so a refusal can still name the header's
// format.
Contents Refused(Contents c, Verdict verdict, const char* why) {
  c.verdict = verdict;
  std::snprintf(c.why, sizeof c.why, "%s", why);
  return c;
}

}  // namespace

// Inverting on the way in and out lets a long input be done in pieces, by passing one call's
// result to the next.
uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc) {
  // The CRC-32 of zlib and PNG, bit by bit: a second of play is 300 bytes.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and zero when not, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Fed low byte first, so the digest does not depend on the machine's byte order.
void Digest::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
}
void Digest::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v));
  U32(static_cast<uint32_t>(v >> 32));
}
// Hashes the bits, not the value: 0.0 and -0.0 give different digests although they compare equal.
void Digest::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}
void Digest::F64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U64(bits);
}
void Digest::Text(const char* s) {
  for (; *s; ++s) Byte(static_cast<uint8_t>(*s));
  // The closing zero marks where a text ends; without it "ab" then "c" would hash like "a" then
  // "bc".
  Byte(0);
}

// The magic and the format number stand before the first chunk, outside its checksum, so that Read
// can name an unknown format without knowing the rest of its layout.
size_t PutHeader(unsigned char* out, const Header& h) {
  std::memcpy(out, magic, sizeof magic);
  Put16(out + 8, h.format);
  unsigned char* chunk = out + 10;
  unsigned char* p = chunk + 8;
  // The unused part of the version field is zeroed, or leftovers of the buffer would get into the
  // file.
  std::memset(p, 0, versionBytes);
  std::memcpy(p, h.version, strnlen(h.version, versionBytes));
  p = Put32(p + versionBytes, h.seed);
  p = Put16(p, h.tickRate);
  p = Put16(p, h.chunkTicks);
  p = Put64(p, h.rules);
  Put64(p, h.start);
  return 10 + Frame(chunk, headTag, headPayload);
}

// The payload is the first tick's number, the count, the ticks' bytes and the state after the last
// of them. The ticks are copied, so they must not overlap out.
size_t PutTicks(unsigned char* out, uint32_t first, uint16_t count, const unsigned char* ticks,
                const StateRecord& state) {
  unsigned char* p = Put32(out + 8, first);
  p = Put16(p, count);
  std::memcpy(p, ticks, tickBytes * count);
  PutState(p + tickBytes * count, state);
  return Frame(out, tickTag, TickPayload(count));
}

// The end record repeats the total, score and digest of the last chunk; its presence is what tells
// a finished recording from a cut one.
size_t PutEnd(unsigned char* out, uint32_t ticks, int32_t score, uint64_t digest) {
  unsigned char* p = Put32(out + 8, ticks);
  p = Put32(p, static_cast<uint32_t>(score));
  Put64(p, digest);
  return Frame(out, endTag, endPayload);
}

// Makes the checksum right again after a chunk's bytes were changed in place. It goes by the
// length written in the chunk, so the buffer must reach that far.
void SealChunk(unsigned char* chunk) {
  uint32_t length = Le32(chunk + 4);
  Put32(chunk + 8 + length, Crc32(chunk, 8 + length));
}

// Goes through the file once and refuses it at the first broken rule. A file that merely stops
// early is not refused: it comes back as cut, with goodEnd after its last whole chunk.
Contents Read(const unsigned char* data, size_t size) {
  Contents c;
  if (size == 0) return Refused(c, Verdict::empty, "the file is empty");
  // A file shorter than the magic is compared as far as it goes: three matching bytes are a
  // truncated recording, three others a foreign file.
  size_t lead = size < sizeof magic ? size : sizeof magic;
  if (std::memcmp(data, magic, lead) != 0)
    return Refused(c, Verdict::foreign, "it is not a recording of this game");
  if (size < 10) return Refused(c, Verdict::truncated, "its header is cut short");
  c.header.format = Le16(data + 8);
  // Known before anything else of the layout: a later game's file is named as such.
  if (c.header.format < oldestFormat || c.header.format > formatVersion)
    return Refused(c, Verdict::format, "");
  if (size < headerBytes) return Refused(c, Verdict::truncated, "its header is cut short");
  const unsigned char* chunk = data + 10;
  // The length is checked before the checksum, whose place is found from it.
  if (std::memcmp(chunk, headTag, 4) != 0 || Le32(chunk + 4) != headPayload ||
      Crc32(chunk, 8 + headPayload) != Le32(chunk + 8 + headPayload))
    return Refused(c, Verdict::damaged, "its header is damaged (its checksum is wrong)");
  const unsigned char* p = chunk + 8;
  // Characters that cannot be printed become question marks, since the version is shown in
  // messages.
  for (size_t i = 0; i < versionBytes && p[i]; ++i)
    c.header.version[i] = p[i] >= ' ' && p[i] < 0x7f ? static_cast<char>(p[i]) : '?';
  p += versionBytes;
  c.header.seed = Le32(p);
  c.header.tickRate = Le16(p + 4);
  c.header.chunkTicks = Le16(p + 6);
  c.header.rules = Le64(p + 8);
  c.header.start = Le64(p + 16);
  if (c.header.chunkTicks == 0 || c.header.chunkTicks > c.header.tickRate)
    return Refused(c, Verdict::damaged, "its header names no chunk size of a second or less");

  c.firstChunk = c.goodEnd = headerBytes;
  // Stands until an end record is found.
  c.verdict = Verdict::cut;
  size_t pos = headerBytes;
  // Starts as a full chunk, so that the first chunk passes the rule that only the last may be
  // short.
  uint32_t lastCount = c.header.chunkTicks;
  int32_t lastScore = 0;
  // With the score of 0 above, this is what the end record of a recording without ticks has to
  // repeat.
  uint64_t lastDigest = c.header.start;
  char why[sizeof c.why];
  while (pos < size) {
    // A chunk cut short is where a killed game stopped; only the game's kinds can be cut.
    const unsigned char* at = data + pos;
    size_t left = size - pos;
    // Near the file's end only the bytes that are there are compared, so a tag cut after two
    // letters still counts as its kind.
    bool isTicks = std::memcmp(at, tickTag, left < 4 ? left : 4) == 0;
    bool isEnd = std::memcmp(at, endTag, left < 4 ? left : 4) == 0;
    uint32_t length = left < 8 ? 0 : Le32(at + 4);
    // A length not yet complete is let through as cut. A whole one must hold between one tick and
    // a full chunk, with no part of a tick left over.
    bool sized =
        left < 8 ||
        (isTicks && length >= TickPayload(1) && length <= TickPayload(c.header.chunkTicks) &&
         (length - TickPayload(0)) % tickBytes == 0) ||
        (isEnd && length == endPayload);
    if (!(isTicks || isEnd) || !sized || length > maxPayload) {
      std::snprintf(
          why, sizeof why,
          "the chunk at byte %zu, after tick %u, is damaged (its kind or length is wrong)", pos,
          c.ticks);
      return Refused(c, Verdict::damaged, why);
    }
    // The chunk's kind and length were right but its bytes run out: reading stops here and the
    // verdict stays cut.
    if (left < chunkFrame + length) break;
    if (Crc32(at, 8 + length) != Le32(at + 8 + length)) {
      std::snprintf(why, sizeof why,
                    "the chunk at byte %zu, after tick %u, is damaged (its checksum is wrong)", pos,
                    c.ticks);
      return Refused(c, Verdict::damaged, why);
    }
    const unsigned char* payload = at + 8;
    if (std::memcmp(at, endTag, 4) == 0) {
      bool agrees = length == endPayload && Le32(payload) == c.ticks &&
                    static_cast<int32_t>(Le32(payload + 4)) == lastScore &&
                    Le64(payload + 8) == lastDigest;
      if (!agrees) return Refused(c, Verdict::damaged, "its end record disagrees with its ticks");
      if (pos + chunkFrame + length != size)
        return Refused(c, Verdict::damaged, "there are bytes after its end record");
      c.endScore = lastScore;
      c.endDigest = lastDigest;
      c.goodEnd = size;
      c.verdict = Verdict::good;
      return c;
    }
    uint32_t first = Le32(payload);
    uint16_t count = Le16(payload + 4);
    // The count comes from the file and may claim more ticks than the chunk holds. The state is
    // then read from the start of the ticks, which stays inside the payload, and the test below
    // refuses the chunk.
    StateRecord state =
        GetState(payload + 6 + tickBytes * (length < TickPayload(count) ? 0 : count));
    // After 120 ticks the next chunk must begin at 121, and with 60 ticks its state must say 180.
    // A chunk after a short one is refused too.
    bool laidOut = count >= 1 && count <= c.header.chunkTicks && length == TickPayload(count) &&
                   lastCount == c.header.chunkTicks && first == c.ticks + 1 &&
                   state.tick == c.ticks + count;
    for (int i = 0; laidOut && i < count; ++i) laidOut = payload[6 + tickBytes * i] < 64;
    if (!laidOut) {
      std::snprintf(why, sizeof why, "the chunk at byte %zu, after tick %u, is out of order", pos,
                    c.ticks);
      return Refused(c, Verdict::damaged, why);
    }
    c.ticks += count;
    lastCount = count;
    lastScore = state.score;
    lastDigest = state.digest;
    pos += chunkFrame + length;
    // Moved only past a chunk that passed every test, so NextChunk stays within the checked part.
    c.goodEnd = pos;
  }
  return c;
}

// Repeats none of Read's tests, so it needs the contents Read gave for these same bytes. The chunk
// points into data, which has to stay in place while the chunk is used.
bool NextChunk(const unsigned char* data, const Contents& contents, size_t* offset, Chunk* chunk) {
  if (*offset + chunkFrame > contents.goodEnd) return false;
  const unsigned char* at = data + *offset;
  // The end record leaves the offset where it is, so further calls return false as well.
  if (std::memcmp(at, tickTag, 4) != 0) return false;
  uint32_t length = Le32(at + 4);
  chunk->first = Le32(at + 8);
  chunk->count = Le16(at + 12);
  chunk->ticks = at + 14;
  chunk->state = GetState(at + 14 + tickBytes * chunk->count);
  *offset += chunkFrame + length;
  return true;
}

}  // namespace recording
