// ID3DXFont over the engine's text rendering: LOGFONT cells, Shift-JIS
// texts, glyphs cached per font and drawn over the frame in the text's colour.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/engine/text.h"
#include "platform/win32/com_classes.h"
#include "platform/win32/com_object.h"
#include "platform/win32/d3dx8.h"
#include "platform/win32/draw_log.h"

namespace plat {
namespace {

using text::Glyph;

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

class Font final : public ComObject<ID3DXFont> {
 public:
  Font(IDirect3DDevice8* device, std::unique_ptr<text::Face> face, int width, int height)
      : device_(device), face_(std::move(face)) {
    device_->AddRef();
    height_ = height > 0 ? height : 16;
    halfWidth_ = width > 0 ? width : (height_ + 1) / 2;
    face_->SetCell(halfWidth_, height_);
    baseline_ = face_->Baseline();
  }
  ~Font() override {
    // Texts still waiting to be drawn are drawn now, while this font can
    // (holding the font from the device's list would keep both alive).
    device_->BackBuffer();
    face_.reset();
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
    char sjis[3] = {0, 0, 0};
    if (code > 0xFF) {
      sjis[0] = static_cast<char>(code >> 8);
      sjis[1] = static_cast<char>(code & 0xFF);
    } else {
      sjis[0] = static_cast<char>(code);
    }
    Glyph g = face_->Render(Decode(SjisToUtf8(sjis)), cell);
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
  std::unique_ptr<text::Face> face_;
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
  if (!device || !desc || !plat::text::Available()) return D3DERR_INVALIDCALL;
  char name[LF_FACESIZE + 1];
  std::memcpy(name, desc->lfFaceName, LF_FACESIZE);
  name[LF_FACESIZE] = 0;
  std::string path = plat::text::FindFace(plat::SjisToUtf8(name));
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
  auto face = plat::text::Face::Open(path);
  if (!face) return E_FAIL;
  int height = desc->lfHeight < 0 ? -desc->lfHeight : desc->lfHeight;
  int width = desc->lfWidth < 0 ? -desc->lfWidth : desc->lfWidth;
  if (height > 1024 || width > 1024) return E_FAIL;
  *font = plat::RecordingFont(new plat::Font(device, std::move(face), width, height), *desc);
  return D3D_OK;
}
