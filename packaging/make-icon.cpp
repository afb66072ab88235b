// Draws Subwave's desktop icons from the ship's picture: the ice-cream ship,
// scaled to each size, centred on a transparent square, written as PNG.
#include <allegro.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The ship drawn into a SIZE x SIZE RGBA square, centred. Larger than the
// ship, it is scaled up by whole pixels, which keeps the pixel art sharp.
// Smaller (16 and 32 px against the ship's 47), each icon pixel is the average
// of the ship's pixels it covers, weighted by how much of each it covers (a
// box filter), with colours weighted by opacity: the small icons keep the
// ship's outline and colours instead of dropping whole rows and columns.
std::vector<uint8_t> DrawShip(BITMAP* ship, int size) {
  int depth = bitmap_color_depth(ship);
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  int whole = size / std::max(ship->w, ship->h);
  double scale = whole >= 1 ? whole : static_cast<double>(size) / std::max(ship->w, ship->h);
  int w = std::max(1, static_cast<int>(std::lround(ship->w * scale)));
  int h = std::max(1, static_cast<int>(std::lround(ship->h * scale)));
  int left = (size - w) / 2, top = (size - h) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The part of the ship under this pixel, in the ship's pixels.
      double x0 = static_cast<double>(x) * ship->w / w,
             x1 = static_cast<double>(x + 1) * ship->w / w;
      double y0 = static_cast<double>(y) * ship->h / h,
             y1 = static_cast<double>(y + 1) * ship->h / h;
      double sum[4] = {0, 0, 0, 0};
      for (int sy = static_cast<int>(y0); sy < y1; ++sy)
        for (int sx = static_cast<int>(x0); sx < x1; ++sx) {
          double cover = (std::min(x1, sx + 1.0) - std::max(x0, static_cast<double>(sx))) *
                         (std::min(y1, sy + 1.0) - std::max(y0, static_cast<double>(sy)));
          int c = getpixel(ship, sx, sy);
          int r = getr_depth(depth, c), g = getg_depth(depth, c), b = getb_depth(depth, c);
          // Magenta is the game's see-through colour.
          if (r == 255 && g == 0 && b == 255) continue;
          sum[0] += cover * r;
          sum[1] += cover * g;
          sum[2] += cover * b;
          sum[3] += cover;
        }
      if (sum[3] <= 0) continue;
      double area = (x1 - x0) * (y1 - y0);
      uint8_t* p = &rgba[(static_cast<size_t>(top + y) * size + left + x) * 4];
      for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::lround(sum[i] / sum[3]));
      p[3] = static_cast<uint8_t>(std::lround(255 * sum[3] / area));
    }
  return rgba;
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
    std::vector<uint8_t> rgba = DrawShip(ship, size);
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
