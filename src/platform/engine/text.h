// Text rendering with FreeType, the face picked by fontconfig as the Windows
// font mapper would: by name, then the pop face that stands in for the
// game's, then any Japanese face. Glyphs come out as coverage values 0..255,
// for the device's fonts and for the platform's own windows (the message
// box).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::text {

// Whether FreeType started; without it no face opens.
bool Available();

// The file of the face for `family` (UTF-8; empty: the stand-in face), or
// empty when fontconfig knows none.
std::string FindFace(const std::string& family);

// One glyph's coverage and its place in its cell.
struct Glyph {
  int width = 0, rows = 0;
  int left = 0;  // ink's left edge from the cell's left edge
  int top = 0;   // ink's top row above the baseline
  std::vector<unsigned char> coverage;
};

// A face sized as a Windows font is: the cell's height, and the width of a
// half-width character (a full-width one is twice that).
class Face {
 public:
  // Null when the file cannot be opened as a face.
  static std::unique_ptr<Face> Open(const std::string& path);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  void SetCell(int halfWidth, int height);
  // Rows from a cell's top to the baseline.
  int Baseline() const { return baseline_; }

  // `cp` in a cell `cell` pixels wide: a glyph wider than its cell is
  // narrowed to it. No coverage when the face has no glyph for it (or `cp`
  // is 0).
  Glyph Render(char32_t cp, int cell);

 private:
  explicit Face(void* face) : face_(face) {}
  void* face_;  // FT_Face
  int halfWidth_ = 0, height_ = 0, baseline_ = 0;
};

// Lays out `utf8` at `pixelHeight` in the stand-in face, breaking lines at
// '\n' and wherever a line would pass `maxWidth`. `coverage` gets width *
// height values 0..255. False when no face can be found.
bool RenderCoverage(const std::string& utf8, int pixelHeight, int maxWidth, std::vector<std::uint8_t>& coverage,
                    int& width, int& height);

}  // namespace plat::text
