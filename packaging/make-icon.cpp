// Writes Subwave's desktop icons as PNG: the ship drawn at each size (Icon.h),
// the same pictures the game gives its window.
#include <allegro.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Icon.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An RGBA picture as PNG, its rows unfiltered and compressed by zlib at its
// best; the same pixels make the same bytes. Empty where zlib fails.
std::vector<uint8_t> Png(int size, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter on this row
    raw.insert(raw.end(), rgba.begin() + y * size * 4, rgba.begin() + (y + 1) * size * 4);
  }
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(length);
  if (compress2(z.data(), &length, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  z.resize(length);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(size));
  Put32(header, static_cast<uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace

// subwave_icon ICECREAM.bmp OUTDIR SIZE...: writes OUTDIR/SIZE/subwave.png.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ICECREAM.bmp OUTDIR SIZE...\n", argv[0]);
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  // The picture's own colours, not the game's 16-bit ones.
  set_color_conversion(COLORCONV_NONE);
  BITMAP* ship = load_bitmap(argv[1], nullptr);
  if (!ship) {
    std::fprintf(stderr, "%s: cannot load %s\n", argv[0], argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::fprintf(stderr, "%s: no icon of %s pixels\n", argv[0], argv[i]);
      return 1;
    }
    std::vector<uint8_t> rgba = DrawShipIcon(ship, size);
    std::string dir = std::string(argv[2]) + "/" + std::to_string(size);
    mkdir(argv[2], 0755);
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/subwave.png";
    std::vector<uint8_t> png = Png(size, rgba);
    std::FILE* out = png.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(png.data(), 1, png.size(), out) != png.size() ||
        std::fclose(out) != 0) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  destroy_bitmap(ship);
  return 0;
}
END_OF_MAIN()
