#include "platform/engine/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::text {
namespace {

// The face the game asks for does not exist on Linux; this free pop face
// stands in for it, and any Japanese face after that.
constexpr const char* kStandInFamilies[] = {"RocknRoll One",    "IPAGothic", "IPAPGothic",
                                            "Noto Sans CJK JP", "VL Gothic", "TakaoGothic"};

struct FreeType {
  FT_Library lib = nullptr;
  FreeType() {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  ~FreeType() {
    if (lib) FT_Done_FreeType(lib);
  }
};

FT_Library Library() {
  static FreeType ft;
  return ft.lib;
}

}  // namespace

bool Available() { return Library() != nullptr; }

std::string FindFace(const std::string& family) {
  if (!FcInit()) return {};
  FcPattern* pat = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  for (const char* f : kStandInFamilies) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(f));
  FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  std::string path;
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) path = reinterpret_cast<char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return path;
}

std::unique_ptr<Face> Face::Open(const std::string& path) {
  FT_Face face = nullptr;
  if (!Library() || FT_New_Face(Library(), path.c_str(), 0, &face) != 0 || !face) return nullptr;
  return std::unique_ptr<Face>(new Face(face));
}

Face::~Face() { FT_Done_Face(static_cast<FT_Face>(face_)); }

void Face::SetCell(int halfWidth, int height) {
  const FT_Face face = static_cast<FT_Face>(face_);
  halfWidth_ = halfWidth;
  height_ = height;
  // Japanese faces fill their em box to the cell: em height = cell height,
  // and a full-width glyph is twice the average (half-width) width.
  FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(halfWidth_ * 2), static_cast<FT_UInt>(height_));
  double asc = face->ascender, desc = -face->descender;
  double ratio = asc + desc > 0 ? asc / (asc + desc) : 0.88;
  baseline_ = static_cast<int>(std::lround(height_ * ratio));
}

Glyph Face::Render(char32_t cp, int cell) {
  const FT_Face face = static_cast<FT_Face>(face_);
  Glyph g;
  // A glyph wider than its cell is narrowed to it, as a font made with a
  // smaller average width would draw it.
  const FT_UInt fullPpem = static_cast<FT_UInt>(halfWidth_ * 2);
  bool narrowed = false;
  if (cp && FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) {
    const long advance = (face->glyph->advance.x + 32) >> 6;
    if (advance > cell) {
      FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(std::max<long>(1, fullPpem * cell / advance)),
                         static_cast<FT_UInt>(height_));
      narrowed = true;
    }
  }
  const bool loaded = cp && FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0;
  if (narrowed) FT_Set_Pixel_Sizes(face, fullPpem, static_cast<FT_UInt>(height_));
  if (loaded) {
    FT_GlyphSlot slot = face->glyph;
    // The glyph keeps the place the face gives it within its own advance
    // (、 and 。 low on the left, 「 on the right); a proportional glyph
    // narrower than its cell has that advance centred in the cell.
    const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.width = static_cast<int>(slot->bitmap.width);
    g.rows = static_cast<int>(slot->bitmap.rows);
    g.left = std::max(0, (cell - advance) / 2) + slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
    for (int r = 0; r < g.rows; ++r)
      std::memcpy(&g.coverage[static_cast<std::size_t>(r) * g.width], slot->bitmap.buffer + r * slot->bitmap.pitch,
                  static_cast<std::size_t>(g.width));
  }
  return g;
}

bool RenderCoverage(const std::string& utf8, int pixelHeight, int maxWidth, std::vector<std::uint8_t>& coverage,
                    int& width, int& height) {
  width = height = 0;
  coverage.clear();
  if (!Library()) return false;
  const std::string path = FindFace("");
  FT_Face face = nullptr;
  if (path.empty() || FT_New_Face(Library(), path.c_str(), 0, &face) != 0) return false;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight));
  const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);

  // Code points of the text, then glyph positions with line breaks.
  std::vector<char32_t> cps;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > utf8.size()) n = 1;
    char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    cps.push_back(cp);
    i += n;
  }
  struct Placed {
    char32_t cp;
    int x, line;
  };
  std::vector<Placed> placed;
  int x = 0, line = 0;
  for (char32_t cp : cps) {
    if (cp == '\n') {
      x = 0;
      ++line;
      continue;
    }
    int advance = 0;
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) advance = static_cast<int>(face->glyph->advance.x >> 6);
    if (x > 0 && x + advance > maxWidth) {
      x = 0;
      ++line;
    }
    placed.push_back({cp, x, line});
    x += advance;
    width = std::max(width, x);
  }
  height = (line + 1) * lineHeight;
  width = std::max(width, 1);
  coverage.assign(static_cast<std::size_t>(width) * height, 0);
  for (const auto& p : placed) {
    if (FT_Load_Char(face, p.cp, FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int gx = p.x + face->glyph->bitmap_left, gy = p.line * lineHeight + ascender - face->glyph->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned c = 0; c < bm.width; ++c) {
        const int px = gx + static_cast<int>(c), py = gy + static_cast<int>(r);
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        std::uint8_t& d = coverage[static_cast<std::size_t>(py) * width + px];
        d = std::max(d, bm.buffer[r * bm.pitch + c]);
      }
  }
  FT_Done_Face(face);
  return true;
}

}  // namespace plat::text
