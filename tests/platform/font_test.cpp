// Glyph placement, advances and colours of the font, read back from the
// pixels that the running (headless) game's text drawer leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "support/game_harness.h"

namespace {

void WithDevice(const std::function<void()>& body) {
  harness::RunOptions opt;
  opt.startScene = 4;  // no scene: nothing draws over the test
  harness::RunGame(opt, [&](int frame) {
    if (frame == 1) body();
    return frame < 1;
  });
}

void ClearTo(D3DCOLOR c) { g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0); }

std::vector<std::uint32_t> BackBuffer() {
  const DWORD* p = g_Device->BackBuffer();
  return std::vector<std::uint32_t>(p, p + 640 * 480);
}

struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // inclusive
  bool Empty() const { return right < 0; }
  float CentreX() const { return (left + right + 1) / 2.0f; }
};

// Ink that differs from the white background.
Ink InkOf(const std::vector<std::uint32_t>& px) {
  Ink b;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if ((px[y * 640 + x] & 0xFFFFFF) != 0xFFFFFF) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

struct FontSize {
  const char* name;
  int width, height;  // as the scenes make them: full-width cell = 2 * width
};
const FontSize kSizes[] = {{"default", 14, 28}, {"title", 20, 35}, {"score", 35, 40}};

// Where a glyph's ink must sit in its cell: its left and right edges and its
// centre as fractions of the cell's width, its top and bottom as fractions of
// the line's height (the face's tallest glyphs reach a little above the line).
struct Place {
  const char* text;
  bool fullWidth;
  float minLeft, maxRight, minCentre, maxCentre;
  float minTop, maxBottom;
};

const Place kPlaces[] = {
    {"、", true, 0.0f, 0.5f, 0.0f, 0.35f, 0.45f, 1.0f},   // low, on the left
    {"。", true, 0.0f, 0.5f, 0.0f, 0.35f, 0.45f, 1.0f},   // low, on the left
    {"「", true, 0.5f, 1.0f, 0.65f, 1.0f, -0.1f, 1.0f},   // on the right
    {"」", true, 0.0f, 0.5f, 0.0f, 0.35f, -0.1f, 1.0f},   // on the left
    {"あ", true, 0.0f, 1.0f, 0.45f, 0.55f, -0.1f, 1.0f},  // ordinary kana fill the cell
    {"か", true, 0.0f, 1.0f, 0.45f, 0.55f, -0.1f, 1.0f},
    {"ラ", true, 0.0f, 1.0f, 0.45f, 0.55f, -0.1f, 1.0f},
    {"っ", true, 0.1f, 0.9f, 0.45f, 0.55f, 0.15f, 1.0f},  // small kana: smaller and lower
    {"ョ", true, 0.1f, 0.9f, 0.45f, 0.55f, 0.15f, 1.0f},
    {"ー", true, 0.0f, 1.0f, 0.45f, 0.55f, 0.3f, 0.6f},  // long-vowel mark: a bar across the middle
    {"ｱ", false, 0.0f, 1.0f, 0.4f, 0.6f, -0.1f, 1.0f},   // half-width kana in a half-width cell
    {"ｯ", false, 0.0f, 1.0f, 0.4f, 0.6f, 0.1f, 1.0f},
    {"､", false, 0.0f, 1.0f, 0.0f, 1.0f, 0.45f, 1.0f},  // half-width comma: low
};

TEST(FontPlacement, EveryGlyphSitsWhereTheFacePutsItInItsCell) {
  WithDevice([&] {
    for (const FontSize& size : kSizes) {
      ID3DXFont* font = nullptr;
      ASSERT_EQ(MakeFont(&font, kPopFace, size.width, size.height), 0);
      for (const Place& p : kPlaces) {
        const int x = 200, y = 200;
        const float cell = static_cast<float>(p.fullWidth ? 2 * size.width : size.width);
        ClearTo(0xFFFFFFFF);
        PrintTextWithFont(font, p.text, x, y, 0xFF000000);
        const Ink ink = InkOf(BackBuffer());
        SCOPED_TRACE(std::string(size.name) + " font, character " + std::to_string(&p - kPlaces));
        ASSERT_FALSE(ink.Empty());
        EXPECT_GE(ink.left, x + p.minLeft * cell - 1);
        EXPECT_LE(ink.right + 1, x + p.maxRight * cell + 1);
        EXPECT_GE(ink.CentreX(), x + p.minCentre * cell);
        EXPECT_LE(ink.CentreX(), x + p.maxCentre * cell);
        EXPECT_GE(ink.top, y + p.minTop * size.height);
        EXPECT_LE(ink.bottom + 1, y + p.maxBottom * size.height + 1);
      }
      font->Release();
    }
  });
}

// Drawing "cc" must give exactly the pixels of c drawn at x and again one
// cell further on: every character advances by exactly its own cell.
TEST(FontPlacement, EveryCharacterAdvancesExactlyOneCell) {
  const struct {
    const char* one;
    bool fullWidth;
  } chars[] = {{"あ", true}, {"、", true}, {"。", true}, {"「", true}, {"」", true}, {"ー", true},
               {"っ", true}, {"話", true}, {"！", true}, {"？", true}, {"＆", true}, {"　", true},
               {"ｱ", false}, {"･", false}, {"A", false}, {"i", false}, {"W", false}, {" ", false}};
  WithDevice([&] {
    for (const FontSize& size : kSizes) {
      ID3DXFont* font = nullptr;
      ASSERT_EQ(MakeFont(&font, kPopFace, size.width, size.height), 0);
      for (const auto& c : chars) {
        SCOPED_TRACE(std::string(size.name) + " font, character " + std::to_string(&c - chars));
        const int cell = c.fullWidth ? 2 * size.width : size.width;
        ClearTo(0xFFFFFFFF);
        PrintTextWithFont(font, (std::string(c.one) + c.one + "A").c_str(), 100, 100, 0xFF000000);
        const auto pair = BackBuffer();
        ClearTo(0xFFFFFFFF);
        PrintTextWithFont(font, c.one, 100, 100, 0xFF000000);
        PrintTextWithFont(font, c.one, 100 + cell, 100, 0xFF000000);
        PrintTextWithFont(font, "A", 100 + 2 * cell, 100, 0xFF000000);
        EXPECT_TRUE(pair == BackBuffer());
      }
      font->Release();
    }
  });
}

// Fully covered pixels take exactly the text's colour, over any background.
TEST(FontColour, FullyCoveredPixelsHaveExactlyTheTextColour) {
  const char* const text = "はい、もしもし。ライです■";
  const struct {
    D3DCOLOR text, background;
  } cases[] = {
      {0xFFFF9600, 0xFF000000},  // ライ's orange on black
      {0xFFFF9600, 0xFFFFFFFF},  // and on white
      {0xFF000000, 0xFFFFFFFF},  // black on white
      {0xFF0032FF, 0xFFF0ECFF},  // スプレ's blue on the pale frame
      {0xFFFFFFFF, 0xFF14123A},  // white on dark
      {0xFF32FF32, 0xFF808080},  // ソラ's green on grey
  };
  WithDevice([&] {
    // The fully covered pixels: only full coverage turns black into white.
    ClearTo(0xFF000000);
    PrintText(text, 20, 300, 0xFFFFFFFF);
    std::vector<bool> solid;
    int solidCount = 0;
    for (std::uint32_t p : BackBuffer()) {
      solid.push_back(p == 0xFFFFFFFF);
      solidCount += solid.back();
    }
    ASSERT_GT(solidCount, 300) << "the square alone covers more";
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << "text " << c.text << " on " << c.background);
      ClearTo(c.background);
      PrintText(text, 20, 300, c.text);
      const auto px = BackBuffer();
      int wrong = 0;
      std::uint32_t example = 0;
      for (std::size_t i = 0; i < px.size(); ++i)
        if (solid[i] && px[i] != c.text) {
          ++wrong;
          example = px[i];
        }
      EXPECT_EQ(wrong, 0) << "for instance " << example;
    }
  });
}

}  // namespace
