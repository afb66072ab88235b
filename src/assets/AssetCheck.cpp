// Checks of the asset files before Allegro's loaders read them: what Allegro
// 4.4's BMP, WAV and MIDI readers and its MIDI player accept without harm.
#include "AssetCheck.h"

#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Byte = unsigned char;

// The smallest complete file of each format: a 1 x 1 24-bit picture, one
// frame of 8-bit mono sound, a tune of one empty track.
constexpr std::uint64_t bitmapMinBytes = 14 + 40 + 4;
// The RIFF header with its "WAVE" tag, the "fmt " chunk's header and 16-byte body, the "data"
// chunk's header and one byte of sound: 45 bytes.
constexpr std::uint64_t sampleMinBytes = 12 + 8 + 16 + 8 + 1;
// The "MThd" chunk, one "MTrk" header and the four bytes of a zero delay and an end-of-track event
// (00 FF 2F 00): 26 bytes.
constexpr std::uint64_t midiMinBytes = 14 + 8 + 4;

// Allegro's MIDI player has room for this many tracks (MIDI_TRACKS).
constexpr int midiMaxTracks = 32;

// Groups digits in threes counted from the right: in 1234567 a comma goes in where 6 and then 3
// digits are left, giving 1,234,567. The test for i > 0 keeps a six-digit number from starting
// with a comma.
std::string FormatCount(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Shows the low eight bits as two digits, so 10 gives 0x0A; higher bits would be dropped, and the
// callers pass single bytes.
std::string FormatHex(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "0x";
  out += digits[(value >> 4) & 15];
  out += digits[value & 15];
  return out;
}

std::string DescribeCutOff(std::uint64_t have, std::uint64_t need) {
  return "cut off: " + FormatCount(have) + " of " + FormatCount(need) + " bytes";
}

// For a file that ends before its full size can be worked out: the figure given is the format's
// minimum, where DescribeCutOff gives the exact size the file's own fields call for.
std::string DescribeCutOffHeader(std::uint64_t have, std::uint64_t least) {
  return "cut off: " + FormatCount(have) + " of at least " + FormatCount(least) + " bytes";
}

// A chunk name as it can be shown: unprintable bytes become '?'.
std::string QuoteChunkName(const Byte* p) {
  std::string out = "\"";
  for (int i = 0; i < 4; ++i)
    out += (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '"') ? char(p[i]) : '?';
  return out + "\"";
}

std::uint32_t ReadLe16(const Byte* p) { return p[0] | (p[1] << 8); }
std::uint32_t ReadLe32(const Byte* p) {
  // Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more moved up
  // 24 bits would not fit a signed int.
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint32_t ReadBe16(const Byte* p) { return (p[0] << 8) | p[1]; }
std::uint32_t ReadBe32(const Byte* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

// True when the file's first bytes could still be the start of the signature.
bool MatchesStart(const Byte* data, std::size_t size, const char* signature) {
  // Compares only the bytes there are, so a one-byte file "B" still counts as a BMP and is
  // reported as cut off by the size test that follows, not as some other kind of file.
  std::size_t n = std::strlen(signature);
  return std::memcmp(data, signature, size < n ? size : n) == 0;
}

std::string DescribeTooLarge(std::uint64_t size) {
  return "too large: " + FormatCount(size) + " bytes (at most " + FormatCount(assetMaxBytes) + ")";
}

// Reads the whole file, at most assetMaxBytes of it; a FIFO or device is
// refused before it is opened for reading, so that nothing can block.
std::string ReadAssetFile(const char* path, std::vector<Byte>& contents) {
  // The result is empty text on success and the reason otherwise; contents holds the whole file
  // only in the first case.
  struct stat st;
  if (stat(path, &st) != 0)
    return (errno == ENOENT || errno == ENOTDIR)
               ? "missing"
               : std::string("cannot be read: ") + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a file";
  if (st.st_size == 0) return "empty";
  if (std::uint64_t(st.st_size) > assetMaxBytes) return DescribeTooLarge(st.st_size);
  // O_NONBLOCK matters if a FIFO has taken the path's place since stat: a plain open would wait
  // for a writer, while this one returns and the fstat below turns the FIFO away.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Kept at once, since building the message may itself change errno.
    int error = errno;
    // Out of file descriptors or memory: the system's trouble, not the file's.
    if (error == EMFILE || error == ENFILE || error == ENOMEM)
      return std::string("the system would not open it: ") + std::strerror(error);
    return std::string("cannot be opened: ") + std::strerror(error);
  }
  // The file may have been swapped for something else since stat.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "not a file";
  }
  // Asked again because st now describes the file that is really open, which may not be the one
  // measured by path.
  if (std::uint64_t(st.st_size) > assetMaxBytes) {
    close(fd);
    return DescribeTooLarge(st.st_size);
  }
  // One byte more than stat said, to notice a file that has grown since.
  contents.resize(std::size_t(st.st_size) + 1);
  std::size_t total = 0;
  // The buffer may grow to one byte over the limit, and reading that byte ends the loop and marks
  // the file as too large. While the loop runs there is always room after the resize, so read is
  // never asked for zero bytes, whose answer of 0 would look like the end of the file.
  while (total <= assetMaxBytes) {
    if (total == contents.size()) contents.resize(std::min(contents.size() * 2, assetMaxBytes + 1));
    ssize_t got = read(fd, contents.data() + total, contents.size() - total);
    // A signal interrupted the read before any byte came; nothing is lost by asking again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      close(fd);
      return std::string("cannot be read: ") + std::strerror(error);
    }
    if (got == 0) break;
    total += std::size_t(got);
  }
  close(fd);
  // The file can have been emptied after stat saw bytes in it.
  if (total == 0) return "empty";
  if (total > assetMaxBytes) return DescribeTooLarge(total);
  // Drops the spare room, so that the size the checks receive is the number of bytes read.
  contents.resize(total);
  return "";
}

// The check is a template argument, so each format gets its own instance. A reading problem is
// returned as it is, and the check runs only on a file read whole.
template <std::string (*Check)(const Byte*, std::size_t)>
std::string CheckFile(const char* path) {
  std::vector<Byte> contents;
  std::string problem = ReadAssetFile(path, contents);
  if (!problem.empty()) return problem;
  return Check(contents.data(), contents.size());
}

// ---- BMP ----------------------------------------------------------------
// Allegro takes every byte up to the pixel offset as palette, refuses top-down pictures and
// V4/V5 headers itself, and misreads RLE and bit-field ones.

std::string CheckBitmap(const Byte* data, std::size_t size) {
  if (!MatchesStart(data, size, "BM")) return "not a BMP picture (no \"BM\" signature)";
  // 18 bytes are the 14-byte file header and the four-byte size of the next header. That size is
  // judged before 54 bytes are asked for, so that a small file with another header is told its
  // real trouble.
  if (size < 18) return DescribeCutOffHeader(size, bitmapMinBytes);
  std::uint32_t headerBytes = ReadLe32(data + 14);
  if (headerBytes == 12) return "OS/2 BMP pictures are not supported (save it as a Windows BMP)";
  if (headerBytes == 108 || headerBytes == 124)
    return "BMP version " + std::string(headerBytes == 108 ? "4" : "5") +
           " headers are not supported (save it with the 40-byte header, e.g. ImageMagick's BMP3:)";
  if (headerBytes != 40) return "unknown BMP header of " + FormatCount(headerBytes) + " bytes";
  // From here every fixed field can be read: the furthest, the colour count, ends at byte 50.
  if (size < 54) return DescribeCutOffHeader(size, bitmapMinBytes);

  std::uint32_t pixelOffset = ReadLe32(data + 10);
  std::int32_t width = std::int32_t(ReadLe32(data + 18));
  // Read as signed, because a negative height marks a picture stored from the top down.
  std::int32_t height = std::int32_t(ReadLe32(data + 22));
  std::uint32_t planes = ReadLe16(data + 26);
  std::uint32_t bits = ReadLe16(data + 28);
  std::uint32_t compression = ReadLe32(data + 30);
  std::uint32_t coloursUsed = ReadLe32(data + 46);

  if (width < 1 || width > pictureMaxSide)
    return "width " + std::to_string(width) + " is out of range (1 to " +
           std::to_string(pictureMaxSide) + ")";
  // Only a negative height of a plausible size gets this message; one further below zero is
  // reported as out of range by the next test.
  if (height < 0 && height >= -pictureMaxSide)
    return "top-down BMP pictures (negative height) are not supported";
  if (height < 1 || height > pictureMaxSide)
    return "height " + std::to_string(height) + " is out of range (1 to " +
           std::to_string(pictureMaxSide) + ")";
  if (planes != 1) return std::to_string(planes) + " colour planes (must be 1)";
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return std::to_string(bits) + " bits per pixel is not supported (8, 16, 24 or 32)";
  if (compression == 3) return "BMP pictures with bit-field colour masks are not supported";
  if (compression != 0) return "compressed BMP pictures are not supported";
  if (pixelOffset < 54)
    return "pixel data offset " + FormatCount(pixelOffset) + " lies inside the header";

  std::uint64_t colours = 0;
  if (bits == 8) {
    // A count of 0 stands for the full 256 colours. At four bytes each they need 1,024 bytes after
    // the 54 of the headers, so the pixels may start at 1,078 at the earliest.
    colours = coloursUsed == 0 ? 256 : coloursUsed;
    if (colours > 256)
      return "palette of " + FormatCount(colours) + " colours is too large (at most 256)";
    if (54 + 4 * colours > pixelOffset)
      return "palette of " + FormatCount(colours) + " colours does not fit before the pixel data";
  }

  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
  // gives 4 words, so 16 bytes with one of padding. The 64-bit sums here and below cannot wrap for
  // sides within pictureMaxSide.
  std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
  std::uint64_t end = std::uint64_t(pixelOffset) + stride * std::uint64_t(height);
  // This must come before the palette scan below, which reads every row without testing bounds
  // again. Bytes after the last row are accepted.
  if (end > size) return DescribeCutOff(size, end);

  // Allegro builds the 16-bit picture from its whole palette; an index past
  // the entries the file holds would take an uninitialised colour.
  if (bits == 8 && colours < 256) {
    // The file's first row is the bottom of the picture, so the message turns it round: row 0 of a
    // picture 10 high is reported as y = 9. Padding bytes are not looked at, as x stops at the
    // width.
    for (std::int32_t row = 0; row < height; ++row) {
      const Byte* line = data + pixelOffset + std::uint64_t(row) * stride;
      for (std::int32_t x = 0; x < width; ++x) {
        if (line[x] >= colours)
          return "pixel (" + std::to_string(x) + ", " + std::to_string(height - 1 - row) +
                 ") uses colour " + std::to_string(line[x]) + " of a " + std::to_string(colours) +
                 "-colour palette";
      }
    }
  }
  return "";
}

// ---- WAV ----------------------------------------------------------------
// Allegro walks the chunks to the end of the file, whatever the RIFF size says, without
// odd chunks' pad bytes; it makes one sample of every "data" chunk.

std::string CheckSample(const Byte* data, std::size_t size) {
  // "WAVE" is compared only as far as the file reaches, so a file that stops within it is called
  // cut off further down.
  if (!MatchesStart(data, size, "RIFF") || (size > 8 && !MatchesStart(data + 8, size - 8, "WAVE")))
    return "not a WAV sound (no \"RIFF\" and \"WAVE\" signature)";
  if (size < 8) return DescribeCutOffHeader(size, sampleMinBytes);
  // The RIFF size leaves out its own eight bytes: a 45-byte file says 37. A file longer than this
  // passes here, and the walk below still covers the rest.
  std::uint64_t riffEnd = 8 + std::uint64_t(ReadLe32(data + 4));
  if (riffEnd > size) return DescribeCutOff(size, riffEnd);
  if (size < 12) return DescribeCutOffHeader(size, sampleMinBytes);

  bool haveFormat = false, haveData = false;
  std::uint32_t channels = 0, bits = 0, blockAlign = 0;
  std::uint64_t pos = 12;
  std::string oddChunk;
  while (pos < size) {
    std::uint64_t left = size - pos;
    // After an odd chunk only the end of the file or a single pad byte may follow. With 5 bytes of
    // 8-bit mono sound the data ends at byte 49: a file of 49 bytes ends the loop, one of 50
    // leaves the loop here, and a longer one is refused.
    if (!oddChunk.empty()) {
      if (left == 1) break;
      return "chunk " + oddChunk +
             " has an odd size and more chunks follow it (Allegro skips no pad byte)";
    }
    if (left < 8) return FormatCount(left) + " stray bytes after the last chunk";
    const Byte* chunk = data + pos;
    std::uint64_t length = ReadLe32(chunk + 4);
    // A 32-bit sum could wrap for a length near 4 GB and pass the test below; this one cannot.
    // Every pass moves on by at least the eight header bytes, so the walk ends.
    std::uint64_t end = pos + 8 + length;
    if (end > size) return DescribeCutOff(size, end);
    const Byte* body = chunk + 8;

    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (haveFormat) return "more than one \"fmt \" chunk";
      // The fields read below end at byte 16 of the body. A longer chunk is accepted and its extra
      // bytes are passed over.
      if (length < 16)
        return "\"fmt \" chunk is too short (" + FormatCount(length) + " bytes, at least 16)";
      haveFormat = true;
      std::uint32_t format = ReadLe16(body);
      channels = ReadLe16(body + 2);
      std::uint32_t rate = ReadLe32(body + 4);
      std::uint32_t byteRate = ReadLe32(body + 8);
      blockAlign = ReadLe16(body + 12);
      bits = ReadLe16(body + 14);
      if (format == 0xFFFE) return "extensible WAV format is not supported (only plain PCM)";
      if (format != 1)
        return "not PCM sound (format " + std::to_string(format) +
               "); only uncompressed PCM is supported";
      if (channels != 1 && channels != 2)
        return std::to_string(channels) + " channels (must be 1 or 2)";
      if (bits != 8 && bits != 16)
        return std::to_string(bits) + " bits per sample (must be 8 or 16)";
      if (rate < 4000 || rate > 192000)
        return "sample rate " + FormatCount(rate) + " is out of range (4,000 to 192,000)";
      // Channels and bits are already known to be good, so this leaves a frame of 1, 2 or 4 bytes:
      // two channels of 16 bits make 4. It also keeps the product in the next test small, at most
      // 192,000 x 4.
      if (blockAlign != channels * bits / 8)
        return "block align " + std::to_string(blockAlign) + " does not match " +
               std::to_string(channels) + " channels of " + std::to_string(bits) + " bits";
      if (byteRate != rate * blockAlign)
        return "byte rate " + FormatCount(byteRate) + " does not match the sample rate " +
               FormatCount(rate);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The order is needed below: blockAlign is 0 until a "fmt " chunk has been read, and the
      // remainder would divide by it.
      if (!haveFormat) return "\"data\" chunk comes before the \"fmt \" chunk";
      if (haveData) return "more than one \"data\" chunk";
      if (length == 0) return "no sound in it (empty \"data\" chunk)";
      if (length % blockAlign != 0)
        return "sound data of " + FormatCount(length) + " bytes is not a whole number of " +
               std::to_string(blockAlign) + "-byte frames";
      haveData = true;
    }
    // Chunks of other kinds are skipped, but their length counts here too.
    if (length % 2 != 0) oddChunk = QuoteChunkName(chunk);
    pos = end;
  }
  if (!haveFormat) return "no \"fmt \" chunk";
  if (!haveData) return "no \"data\" chunk";
  return "";
}

// ---- MIDI ---------------------------------------------------------------
// Allegro's player and patch scan trust every length and data byte of the announced tracks.

// A variable-length quantity as Allegro's parse_var_len reads it; false when
// it runs off the track or is longer than the four bytes a file may use.
bool ReadVarLen(const Byte* track, std::uint64_t length, std::uint64_t& pos, std::uint64_t& value) {
  // Each byte adds seven bits, and a set top bit says that another follows: 81 00 gives 1 x 128 +
  // 0 = 128. On failure the callers tell the two causes apart by whether pos has reached the
  // track's end.
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos >= length) return false;
    Byte b = track[pos++];
    value = (value << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

// Allegro's load_patches reads a track's first byte as an event, not a delay, and goes
// astray after a long first delay: followed byte for byte, it must stay in patches 0-127.
bool FollowPatchScan(const Byte* track, std::uint64_t length) {
  // A first delay below 128 does no harm: with no running status yet it matches no case, p stays
  // at 0 and the delay is skipped at the loop's foot. A delay of 128, stored as 81 00, is taken
  // for a note-off: p goes to 1, then to 3, past the start of the real event.
  std::uint64_t p = 0;
  Byte runningStatus = 0;
  // parse_var_len without a byte limit, its value cast to long as Allegro does.
  auto skipVarLen = [&](std::int64_t* value) {
    std::uint64_t v = 0;
    do {
      if (p >= length) return false;
      // The value is unsigned, so a long run of continued bytes wraps in a defined way.
      v = (v << 7) + (track[p] & 0x7F);
    } while (track[p++] & 0x80);
    if (value) *value = std::int64_t(v);
    return true;
  };
  while (p < length) {
    Byte event = track[p];
    if (event & 0x80) {
      ++p;
      // Sysex and meta events leave the running status alone; other status bytes replace it, even
      // F2 and F3.
      if (event != 0xF0 && event != 0xF7 && event != 0xFF) runningStatus = event;
    } else {
      event = runningStatus;
    }
    std::int64_t skip = 0;
    switch (event >> 4) {
      case 0x0C:
        // The byte after a program change is the patch number, so it must lie inside the track and
        // below 128.
        if (p >= length || track[p] >= 0x80) return false;
        p += 1;
        break;
      case 0x09:
        // On channel 10, stored as 9, the note number picks a drum patch and has the same limit.
        // On other channels it only has to be there.
        if (p >= length || ((event & 0x0F) == 9 && track[p] >= 0x80)) return false;
        p += 2;
        break;
      case 0x08:
      case 0x0A:
      case 0x0B:
      case 0x0E:
        // This may step past the end; the loop then stops without reading there.
        p += 2;
        break;
      case 0x0D:
        p += 1;
        break;
      case 0x0F:
        if (event == 0xF0 || event == 0xF7 || event == 0xFF) {
          // A meta event has a type byte before its length.
          if (event == 0xFF) ++p;
          // A value whose top bit is set turns negative in the cast, and a step backwards would
          // break the scan's forward course.
          if (!skipVarLen(&skip) || skip < 0) return false;
          // Past the end the scan simply stops.
          if (std::uint64_t(skip) > length - p) return true;
          p += std::uint64_t(skip);
        } else if (event == 0xF2) {
          p += 2;
        } else if (event == 0xF3) {
          p += 1;
        }
        break;
      default:
        break;
    }
    // Skips the delay before the next event. A scan that lands exactly on the end, or beyond it,
    // is finished and needs no delay.
    if (p < length && !skipVarLen(nullptr)) return false;
  }
  return true;
}

// Walks delay and event in turn; the one way to pass is an end-of-track event on the track's last
// byte, followed by a good patch scan. division must not be 0, which CheckMidi has made sure of.
std::string CheckTrack(const Byte* track, std::uint64_t length, int number,
                       std::uint32_t division) {
  const std::string name = "MIDI track " + std::to_string(number);
  const std::string cutInEvent = name + " ends in the middle of an event";
  std::uint64_t pos = 0, ticks = 0;
  Byte runningStatus = 0;
  while (true) {
    if (pos >= length) return name + " has no end-of-track event";
    std::uint64_t delay;
    if (!ReadVarLen(track, length, pos, delay))
      return pos >= length ? cutInEvent : name + " has a time value longer than four bytes";
    ticks += delay;
    // Whole beats are compared, so at 480 ticks a beat, 959 ticks still count as 1 and 960 as 2.
    if (ticks / division > std::uint64_t(tuneMaxBeats))
      return name + " lasts over " + FormatCount(tuneMaxBeats) + " beats";
    if (pos >= length) return cutInEvent;

    Byte status = track[pos];
    // Under running status the byte just seen is the event's first data byte, so pos stays on it
    // and the loop below reads it as data. 0 means that no channel event has come yet.
    if (status < 0x80) {
      if (runningStatus == 0) return name + " has a data byte where an event should start";
      status = runningStatus;
    } else {
      ++pos;
    }

    if (status < 0xF0) {
      runningStatus = status;
      // Program change (Cx) and channel pressure (Dx) carry one data byte, the other channel
      // events two.
      int dataBytes = ((status >> 4) == 0x0C || (status >> 4) == 0x0D) ? 1 : 2;
      if (length - pos < std::uint64_t(dataBytes)) return cutInEvent;
      for (int i = 0; i < dataBytes; ++i, ++pos) {
        // The position in the message counts from the track's first byte after its eight-byte
        // header, not from the start of the file.
        if (track[pos] >= 0x80)
          return name + " has a data byte of " + FormatHex(track[pos]) + " (at byte " +
                 FormatCount(pos) + ")";
      }
    } else if (status == 0xF0 || status == 0xF7) {
      std::uint64_t bytes;
      if (!ReadVarLen(track, length, pos, bytes))
        return pos >= length ? cutInEvent : name + " has a sysex length longer than four bytes";
      // Compared with what is left, as pos never passes length; an event may end exactly at the
      // track's end, and the next pass then reports the missing end-of-track event.
      if (bytes > length - pos) return name + " has a sysex event running past its end";
      pos += bytes;
    } else if (status == 0xFF) {
      if (pos >= length) return cutInEvent;
      Byte type = track[pos++];
      std::uint64_t bytes;
      if (!ReadVarLen(track, length, pos, bytes))
        return pos >= length ? cutInEvent
                             : name + " has a meta event length longer than four bytes";
      if (bytes > length - pos) return name + " has a meta event running past its end";
      // Only an empty end-of-track event that uses up the announced length will do. The patch scan
      // comes last, when the track's events are known to be well formed.
      if (type == 0x2F) {
        if (bytes != 0) return name + " has an end-of-track event with data in it";
        if (pos != length) return name + " has data after its end-of-track event";
        if (!FollowPatchScan(track, length))
          return name +
                 " starts with a delay that Allegro misreads (start it with a delay below 128 "
                 "ticks)";
        return "";
      }
      // The player reads the three tempo bytes whatever the length says.
      if (type == 0x51 && bytes != 3)
        return name + " has a tempo event of " + FormatCount(bytes) + " bytes (must be 3)";
      pos += bytes;
    } else {
      // What remains is F1 to F6 and F8 to FE.
      return name + " has an event " + FormatHex(status) + " that a MIDI file cannot hold";
    }
  }
}

std::string CheckMidi(const Byte* data, std::size_t size) {
  if (!MatchesStart(data, size, "MThd")) return "not a MIDI file (no \"MThd\" signature)";
  if (size < 14) return DescribeCutOffHeader(size, midiMinBytes);
  std::uint32_t headerBytes = ReadBe32(data + 4);
  std::uint32_t format = ReadBe16(data + 8);
  std::uint32_t tracks = ReadBe16(data + 10);
  std::uint32_t division = ReadBe16(data + 12);
  // With the header fixed at six bytes, the first track can be taken to start at byte 14.
  if (headerBytes != 6) return "MIDI header of " + FormatCount(headerBytes) + " bytes (must be 6)";
  if (format > 1) return "MIDI format " + std::to_string(format) + " is not supported (0 or 1)";
  if (tracks < 1 || tracks > std::uint32_t(midiMaxTracks))
    return std::to_string(tracks) + " tracks is out of range (1 to " +
           std::to_string(midiMaxTracks) + ")";
  // With the top bit clear the field is a plain count of ticks per beat; refusing 0 next keeps
  // CheckTrack's division sound.
  if (division & 0x8000) return "SMPTE time division is not supported (ticks per beat only)";
  if (division == 0) return "division 0 is out of range (1 to 32767 ticks per beat)";

  std::uint64_t pos = 14;
  for (std::uint32_t t = 1; t <= tracks; ++t) {
    // pos never exceeds size, since each track's end is tested before it becomes the new pos, so
    // the subtraction cannot wrap.
    if (size - pos < 8) return DescribeCutOff(size, pos + 8);
    if (std::memcmp(data + pos, "MTrk", 4) != 0)
      return "MIDI track " + std::to_string(t) + " is missing (found " +
             QuoteChunkName(data + pos) + " instead of \"MTrk\")";
    std::uint64_t length = ReadBe32(data + pos + 4);
    std::uint64_t end = pos + 8 + length;
    if (end > size) return DescribeCutOff(size, end);
    std::string problem = CheckTrack(data + pos + 8, length, int(t), division);
    if (!problem.empty()) return problem;
    // The next header is looked for right after the announced length. Anything after the last
    // announced track is not examined.
    pos = end;
  }
  return "";
}

// Gives bytes already in memory the same limits as ReadAssetFile gives files, so the format checks
// never start on an empty buffer.
std::string CheckSizeThen(std::string (*check)(const Byte*, std::size_t), const Byte* data,
                          std::size_t size) {
  if (size == 0) return "empty";
  if (size > assetMaxBytes) return DescribeTooLarge(size);
  return check(data, size);
}

std::string CheckBitmapContents(const Byte* data, std::size_t size) {
  return CheckSizeThen(CheckBitmap, data, size);
}
std::string CheckSampleContents(const Byte* data, std::size_t size) {
  return CheckSizeThen(CheckSample, data, size);
}
std::string CheckMidiContents(const Byte* data, std::size_t size) {
  return CheckSizeThen(CheckMidi, data, size);
}

}  // namespace

// Empty text means that the file passed; otherwise the text says why not. Nothing is loaded by
// these three.
std::string CheckBitmapFile(const char* path) { return CheckFile<CheckBitmapContents>(path); }
std::string CheckSampleFile(const char* path) { return CheckFile<CheckSampleContents>(path); }
std::string CheckMidiFile(const char* path) { return CheckFile<CheckMidiContents>(path); }

std::string CheckBitmapBytes(const unsigned char* data, std::size_t size) {
  return CheckBitmapContents(data, size);
}
std::string CheckSampleBytes(const unsigned char* data, std::size_t size) {
  return CheckSampleContents(data, size);
}
std::string CheckMidiBytes(const unsigned char* data, std::size_t size) {
  return CheckMidiContents(data, size);
}

namespace {

// A file's bytes in memory as the library's packfile reads them.
struct MemoryFile {
  // Borrowed from the caller, and must outlive the packfile. The functions below keep at between 0
  // and size.
  const unsigned char* data;
  long size;
  long at;
};

// Nothing to free: the bytes and the MemoryFile both belong to the code that opened the packfile.
int MemoryClose(void*) { return 0; }
int MemoryGetc(void* userdata) {
  auto* f = static_cast<MemoryFile*>(userdata);
  // The bytes are unsigned, so a byte of FF comes back as 255 and is not mistaken for EOF.
  return f->at < f->size ? f->data[f->at++] : EOF;
}
int MemoryUngetc(int c, void* userdata) {
  auto* f = static_cast<MemoryFile*>(userdata);
  // The bytes cannot be changed, so only the byte just read can be put back, by stepping over it
  // again.
  if (f->at == 0 || c == EOF || f->data[f->at - 1] != static_cast<unsigned char>(c)) return EOF;
  --f->at;
  return c;
}
long MemoryRead(void* p, long n, void* userdata) {
  auto* f = static_cast<MemoryFile*>(userdata);
  // Cut down to what is left: with 3 bytes remaining a request for 10 returns 3, and one at the
  // end or with a negative count returns 0.
  long count = std::max(0L, std::min(n, f->size - f->at));
  std::memcpy(p, f->data + f->at, std::size_t(count));
  f->at += count;
  return count;
}
// Writing is refused here and in the next function, as the bytes are read-only.
int MemoryPutc(int, void*) { return EOF; }
long MemoryWrite(const void*, long, void*) { return 0; }
int MemorySeek(void* userdata, int offset) {
  auto* f = static_cast<MemoryFile*>(userdata);
  // Seeks go forward from the present position. Landing on the end is allowed; a seek past it
  // fails and leaves the position as it was.
  if (offset < 0 || offset > f->size - f->at) return -1;
  f->at += offset;
  return 0;
}
int MemoryEof(void* userdata) {
  auto* f = static_cast<MemoryFile*>(userdata);
  // True as soon as the last byte has been read, before any read has failed.
  return f->at >= f->size;
}
int MemoryError(void*) { return 0; }

// Filled by position, so the order must stay that of the library's PACKFILE_VTABLE.
const PACKFILE_VTABLE memoryVtable = {MemoryClose, MemoryGetc, MemoryUngetc, MemoryRead, MemoryPutc,
                                      MemoryWrite, MemorySeek, MemoryEof,    MemoryError};

// Checks the bytes, then loads them through a packfile over them.
template <typename Asset>
std::string CheckThenLoad(std::string (*check)(const Byte*, std::size_t), Asset* (*load)(PACKFILE*),
                          const char* unreadable, const Byte* data, std::size_t size,
                          Asset** into) {
  *into = nullptr;
  // The loader never sees bytes that failed their check, and the caller's pointer stays null in
  // that case.
  std::string problem = check(data, size);
  if (!problem.empty()) return problem;
  MemoryFile file{data, long(size), 0};
  PACKFILE* f = pack_fopen_vtable(&memoryVtable, &file);
  if (!f) return unreadable;
  *into = load(f);
  // Closed whether or not the load worked, and before the MemoryFile it points to goes out of
  // scope.
  pack_fclose(f);
  // A loader can still fail on bytes that passed, for instance for want of memory; the null result
  // then becomes the unreadable message.
  return *into ? "" : unreadable;
}

// The library's loader also takes a place for the palette; this gives it the one-argument form
// that CheckThenLoad calls, with no palette wanted.
BITMAP* LoadBmp(PACKFILE* f) { return load_bmp_pf(f, nullptr); }

}  // namespace

// On success the caller owns the loaded asset and must destroy it with the library's function for
// its type; the input bytes stay the caller's own.
std::string LoadBitmapBytes(const unsigned char* data, std::size_t size, BITMAP** into) {
  return CheckThenLoad(CheckBitmapContents, LoadBmp, "the picture could not be read", data, size,
                       into);
}
std::string LoadSampleBytes(const unsigned char* data, std::size_t size, SAMPLE** into) {
  return CheckThenLoad(CheckSampleContents, load_wav_pf, "the sound could not be read", data, size,
                       into);
}
std::string LoadMidiBytes(const unsigned char* data, std::size_t size, MIDI** into) {
  return CheckThenLoad(CheckMidiContents, load_midi_pf, "the tune could not be read", data, size,
                       into);
}

// The file is read once, and the same bytes are checked and then loaded, so a change on disk in
// between cannot slip past the check. The buffer lasts until the packfile over it is closed.
std::string LoadBitmapFile(const char* path, BITMAP** into) {
  std::vector<Byte> contents;
  *into = nullptr;
  std::string problem = ReadAssetFile(path, contents);
  return problem.empty() ? LoadBitmapBytes(contents.data(), contents.size(), into) : problem;
}
std::string LoadSampleFile(const char* path, SAMPLE** into) {
  std::vector<Byte> contents;
  *into = nullptr;
  std::string problem = ReadAssetFile(path, contents);
  return problem.empty() ? LoadSampleBytes(contents.data(), contents.size(), into) : problem;
}
std::string LoadMidiFile(const char* path, MIDI** into) {
  std::vector<Byte> contents;
  *into = nullptr;
  std::string problem = ReadAssetFile(path, contents);
  return problem.empty() ? LoadMidiBytes(contents.data(), contents.size(), into) : problem;
}
