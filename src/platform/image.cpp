#include "platform/image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/data_file.h"

namespace plat::image {
namespace {

struct Reader {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // Comparing with the remainder avoids an overflow that pos + count could have. png_error does
  // not return, so the copy below runs only when enough bytes are left.
  if (count > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, count);
  r->pos += count;
}

void OnError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void OnWarning(png_structp, png_const_charp) {}
// Faults of the image data that libpng only warns about (more of it than the
// header holds, bytes after the compressed stream, a wrong checksum of the
// stream found after the last row) would give a garbage picture, so they fail;
// libpng is inside an IDAT chunk for each. A damaged chunk of any other kind,
// such as a text with a bad CRC after the image data, is skipped whole and
// costs the picture nothing: it loads.
void OnReadWarning(png_structp png, png_const_charp message) {
  constexpr png_uint_32 kImageData = 0x49444154;  // "IDAT"
  if (png_get_io_chunk_type(png) == kImageData) png_error(png, message);
}

// Throws std::bad_alloc only where libpng holds nothing of ours.
bool Decode(const void* data, std::size_t size, int& width, int& height, std::vector<std::uint32_t>& argb,
            bool& hasAlpha) {
  if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) return false;
  // Buffers live behind a pointer fixed before setjmp, so a longjmp out of
  // libpng leaves them in a defined state and they are freed normally.
  struct Buffers {
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
  };
  const auto buffers = std::make_unique<Buffers>();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnReadWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  Reader reader{static_cast<const unsigned char*>(data), size, 0};
  auto& pixels = buffers->pixels;
  auto& rows = buffers->rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, 64u << 20);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
  bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) png_error(png, "layout");
  // Thrown through libpng, the failure would leave its structures behind.
  bool room = true;
  try {
    pixels.resize(static_cast<std::size_t>(w) * h * 4);
    rows.resize(h);
  } catch (const std::bad_alloc&) {
    room = false;
  }
  if (!room) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  argb.resize(static_cast<std::size_t>(w) * h);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  hasAlpha = alpha;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const unsigned char* p = &pixels[i * 4];
    argb[i] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  }
  return true;
}

}  // namespace

bool DecodePng(const void* data, std::size_t size, int& width, int& height, std::vector<std::uint32_t>& argb,
               bool& hasAlpha) {
  // Out of memory is a picture that cannot be loaded, not the game's end.
  try {
    return Decode(data, size, width, height, argb, hasAlpha);
  } catch (const std::bad_alloc&) {
    argb.clear();
    return false;
  }
}

bool DecodePngFile(const std::string& utf8Path, int& width, int& height, std::vector<std::uint32_t>& argb,
                   bool& hasAlpha) {
  std::vector<std::uint8_t> bytes;
  if (!ReadDataFile(utf8Path, 256u << 20, bytes)) return false;
  return DecodePng(bytes.data(), bytes.size(), width, height, argb, hasAlpha);
}

bool EncodePngFile(const std::string& utf8Path, int width, int height, const std::uint32_t* argb) {
  if (!argb || width <= 0 || height <= 0) return false;
  std::FILE* f = std::fopen(utf8Path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Allocated before setjmp, so a jump out of libpng does not skip its destructor.
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  // setjmp is reached only when both structs exist. The destroy call accepts null pointers, so one
  // branch serves all three failures.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = argb[static_cast<std::size_t>(y) * width + x];
      row[x * 4 + 0] = (c >> 16) & 0xFF;
      row[x * 4 + 1] = (c >> 8) & 0xFF;
      row[x * 4 + 2] = c & 0xFF;
      row[x * 4 + 3] = (c >> 24) & 0xFF;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so its result decides success.
  return std::fclose(f) == 0;
}

}  // namespace plat::image
