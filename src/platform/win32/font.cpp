// ID3DXFont over FreeType, with the face picked by fontconfig as the Windows
// font mapper would: by name, then a Japanese pop face, then any Japanese face.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend.h"
#include "platform/com_classes.h"
#include "platform/com_object.h"
#include "platform/d3dx8.h"
#include "platform/draw_log.h"
#include "platform/text_render.h"

namespace plat {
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

std::string FindFontFile(const std::string& family) {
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

struct Glyph {
  int width = 0, rows = 0;
  int left = 0;  // ink's left edge from the cell's left edge
  int top = 0;   // ink's top row above the baseline
  std::vector<unsigned char> coverage;
};

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

class Font final : public ComObject<ID3DXFont> {
 public:
  Font(IDirect3DDevice8* device, FT_Face face, int width, int height) : device_(device), face_(face) {
    device_->AddRef();
    height_ = height > 0 ? height : 16;
    halfWidth_ = width > 0 ? width : (height_ + 1) / 2;
    // Japanese faces fill their em box to the cell: em height = cell height,
    // and a full-width glyph is twice the average (half-width) width.
    FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(halfWidth_ * 2), static_cast<FT_UInt>(height_));
    double asc = face_->ascender, desc = -face_->descender;
    double ratio = asc + desc > 0 ? asc / (asc + desc) : 0.88;
    baseline_ = static_cast<int>(std::lround(height_ * ratio));
  }
  ~Font() override {
    // Texts still waiting to be drawn are drawn now, while this font can
    // (holding the font from the device's list would keep both alive).
    device_->BackBuffer();
    FT_Done_Face(face_);
    device_->Release();
  }

  int DrawTextA(LPCSTR text, int count, RECT* rect, DWORD, D3DCOLOR color) override {
    if (!text || !rect) return 0;
    std::size_t len = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    if (len == 0) return 0;
    const int lines = 1 + static_cast<int>(std::count(text, text + len, '\n'));
    if (!backend::WantsPixels() || (color >> 24) == 0) return lines * height_;
    // The pixels depend on this font, the text, its place and its colour.
    std::string key(reinterpret_cast<const char*>(&serial_), sizeof serial_);
    key.append(reinterpret_cast<const char*>(&rect->left), sizeof rect->left);
    key.append(reinterpret_cast<const char*>(&rect->top), sizeof rect->top);
    key.append(reinterpret_cast<const char*>(&color), sizeof color);
    key.append(text, len);
    device_->DeferPaint(key, [this, s = std::string(text, len), left = rect->left, top = rect->top, color](
                                 DWORD* target, int tw, int th) { Paint(s, left, top, color, target, tw, th); });
    return lines * height_;
  }

 private:
  void Paint(const std::string& text, int left, int top, D3DCOLOR color, DWORD* target, int tw, int th) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t len = text.size();
    int x = left, y = top;
    for (std::size_t i = 0; i < len;) {
      unsigned char c = s[i];
      if (c == '\n') {
        x = left;
        y += height_;
        ++i;
        continue;
      }
      if (c == '\r') {
        ++i;
        continue;
      }
      unsigned code = c;
      int advance = halfWidth_;
      if (IsLeadByte(c) && i + 1 < len && s[i + 1] != 0) {
        code = (unsigned(c) << 8) | s[i + 1];
        advance = halfWidth_ * 2;
        i += 2;
      } else {
        i += 1;
      }
      if (c == '\t') code = ' ';
      if (code != ' ') DrawGlyph(GlyphFor(code, advance), x, y, color, target, tw, th);
      x += advance;
    }
  }

  // `cell` is the advance the text gives the character: one half-width cell
  // for a single byte, two for a double-byte character.
  const Glyph& GlyphFor(unsigned code, int cell) {
    auto it = cache_.find(code);
    if (it != cache_.end()) return it->second;
    Glyph g;
    char sjis[3] = {0, 0, 0};
    if (code > 0xFF) {
      sjis[0] = static_cast<char>(code >> 8);
      sjis[1] = static_cast<char>(code & 0xFF);
    } else {
      sjis[0] = static_cast<char>(code);
    }
    const char32_t cp = Decode(SjisToUtf8(sjis));
    // A glyph wider than its cell is narrowed to it, as a font made with a
    // smaller average width would draw it.
    const FT_UInt fullPpem = static_cast<FT_UInt>(halfWidth_ * 2);
    bool narrowed = false;
    if (cp && FT_Load_Char(face_, cp, FT_LOAD_DEFAULT) == 0) {
      const long advance = (face_->glyph->advance.x + 32) >> 6;
      if (advance > cell) {
        FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(std::max<long>(1, fullPpem * cell / advance)),
                           static_cast<FT_UInt>(height_));
        narrowed = true;
      }
    }
    const bool loaded = cp && FT_Load_Char(face_, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0;
    if (narrowed) FT_Set_Pixel_Sizes(face_, fullPpem, static_cast<FT_UInt>(height_));
    if (loaded) {
      FT_GlyphSlot slot = face_->glyph;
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
    return cache_.emplace(code, std::move(g)).first->second;
  }

  static char32_t Decode(const std::string& u) {
    if (u.empty()) return 0;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(u[i]); };
    if (b(0) < 0x80) return b(0);
    if ((b(0) & 0xE0) == 0xC0 && u.size() >= 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if ((b(0) & 0xF0) == 0xE0 && u.size() >= 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if ((b(0) & 0xF8) == 0xF0 && u.size() >= 4)
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    return 0;
  }

  void DrawGlyph(const Glyph& g, int penX, int y, D3DCOLOR color, DWORD* target, int tw, int th) {
    if (g.coverage.empty()) return;
    const int gx = penX + g.left;
    const int gy = y + baseline_ - g.top;
    const int ca = static_cast<int>(color >> 24);
    const int cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
    for (int r = 0; r < g.rows; ++r) {
      int py = gy + r;
      if (py < 0 || py >= th) continue;
      for (int c = 0; c < g.width; ++c) {
        int px = gx + c;
        if (px < 0 || px >= tw) continue;
        int cov = g.coverage[static_cast<std::size_t>(r) * g.width + c];
        if (cov == 0) continue;
        int a = (ca * cov + 127) / 255;
        DWORD& d = target[static_cast<std::size_t>(py) * tw + px];
        int dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        // Weighted sum of non-negative terms: rounds the same way up and
        // down, so full coverage gives exactly the text's colour.
        dr = (cr * a + dr * (255 - a) + 127) / 255;
        dg = (cg * a + dg * (255 - a) + 127) / 255;
        db = (cb * a + db * (255 - a) + 127) / 255;
        d = 0xFF000000u | (DWORD(dr) << 16) | (DWORD(dg) << 8) | DWORD(db);
      }
    }
  }

  IDirect3DDevice8* device_;
  FT_Face face_;
  int height_ = 0, halfWidth_ = 0, baseline_ = 0;
  // Unique to this font for the life of the process: a drawing's key names it.
  const std::uint64_t serial_ = [] {
    static std::atomic<std::uint64_t> next{1};
    return next++;
  }();
  std::unordered_map<unsigned, Glyph> cache_;
};

}  // namespace
}  // namespace plat

HRESULT D3DXCreateFontIndirect(IDirect3DDevice8* device, const LOGFONTA* desc, ID3DXFont** font) {
  if (!font) return D3DERR_INVALIDCALL;
  *font = nullptr;
  if (!device || !desc || !plat::Library()) return D3DERR_INVALIDCALL;
  char name[LF_FACESIZE + 1];
  std::memcpy(name, desc->lfFaceName, LF_FACESIZE);
  name[LF_FACESIZE] = 0;
  std::string path = plat::FindFontFile(plat::SjisToUtf8(name));
  if (path.empty()) {
    // Without a face the game ends before its first frame: say why, once.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      std::fputs(
          "yurapone: no font found: fontconfig knows no face to draw the text with; "
          "install the RocknRoll One face (Debian package fonts-rocknroll)\n",
          stderr);
    return E_FAIL;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(plat::Library(), path.c_str(), 0, &face) != 0 || !face) return E_FAIL;
  int height = desc->lfHeight < 0 ? -desc->lfHeight : desc->lfHeight;
  int width = desc->lfWidth < 0 ? -desc->lfWidth : desc->lfWidth;
  if (height > 1024 || width > 1024) {
    FT_Done_Face(face);
    return E_FAIL;
  }
  *font = plat::RecordingFont(new plat::Font(device, face, width, height), *desc);
  return D3D_OK;
}

namespace plat::text {

bool RenderCoverage(const std::string& utf8, int pixelHeight, int maxWidth, std::vector<std::uint8_t>& coverage,
                    int& width, int& height) {
  width = height = 0;
  coverage.clear();
  if (!Library()) return false;
  const std::string path = FindFontFile("");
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
