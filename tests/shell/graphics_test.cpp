// The device, texture slots, the quad drawers, the quad tables and text,
// exercised on the real device of a running (headless) game.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/image.h"
#include "shell/shell.h"
#include "support/game_harness.h"
#include "support/scratch.h"

namespace {

// Runs the game on a scene number without a scene and calls `body` once,
// between two frames, with the device ready; returns the run's result.
harness::RunResult WithDevice(const std::function<void()>& body) {
  // The hook lets frame 0 pass, calls `body` in frame 1 and returns false there, which ends the
  // run. An ASSERT that fails inside `body` leaves only `body`: the run still closes and the test
  // goes on after `WithDevice`.
  harness::RunOptions opt;
  opt.startScene = 4;
  return harness::RunGame(opt, [&](int frame) {
    if (frame == 1) body();
    return frame < 1;
  });
}

// Rows are 640 pixels long and nothing checks the range, so x must stay in 0..639 and y in 0..479.
// (20, 20) reads index 12820. The value includes alpha, hence the 0xFF on top of the expected
// colours.
std::uint32_t BackPixel(int x, int y) { return g_Device->BackBuffer()[y * 640 + x]; }

// `argb` holds the rows from the top, w * h values in all. A failed encoding is recorded but the
// path is still returned, so the load that follows fails as well. No device is needed, so it may
// also run before `WithDevice`.
std::string Fixture(const std::string& name, int w, int h, const std::vector<std::uint32_t>& argb) {
  std::string path = scratch::Path(name);
  EXPECT_TRUE(plat::image::EncodePngFile(path, w, h, argb.data()));
  return path;
}

// The depth goes back to 1.0 together with the colour. With the colour alone, quads drawn earlier
// could still hide what is drawn next.
void ClearTo(D3DCOLOR c) { g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0); }

// The near misses differ from the key by one in a single channel. Cut to five bits, 0x01 becomes 0
// and 0xFE becomes 31, the same as 0x00 and 0xFF, so these cases pass only if the key is compared
// with the full eight bits before the reduction.
TEST(Textures, KeyedLoadsMakeExactlyTheKeyColourTransparent) {
  struct Case {
    D3DCOLOR key;
    std::uint32_t pixel;
    bool transparent;
  } cases[] = {
      {kKeyGreen, 0xFF00FF00, true},  {kKeyGreen, 0xFF01FF00, false}, {kKeyGreen, 0xFF00FE00, false},
      {kKeyBlack, 0xFF000000, true},  {kKeyBlack, 0xFF00FF00, false}, {kKeyWhite, 0xFFFFFFFF, true},
      {kKeyWhite, 0xFF00FF00, false}, {kKeyWhite, 0xFFFFFFFE, false},
  };
  WithDevice([&] {
    int i = 0;
    for (const auto& c : cases) {
      std::string path = Fixture("key" + std::to_string(i++) + ".png", 1, 1, {c.pixel});
      // Each turn loads into slot 5 again, over the picture of the turn before.
      LoadTextureKeyed(g_hWnd, 5, path.c_str(), c.key);
      ASSERT_NE(g_Texture[5], nullptr);
      std::uint32_t texel = g_Texture[5]->Texels()[0];
      EXPECT_EQ((texel >> 24) == 0, c.transparent) << std::hex << c.pixel << " key " << c.key;
    }
  });
}

TEST(Textures, KeyedLoadsKeepFiveBitsPerChannelAndPlainLoadsKeepAlpha) {
  WithDevice([&] {
    std::string path = Fixture("grey.png", 2, 1, {0xFF818283, 0x40102030});
    LoadTextureKeyed(g_hWnd, 6, path.c_str());
    // 0x81, 0x82 and 0x83 all cut down to 16. Widened, that is 16 * 8 + 16 / 4 = 132, or 0x84, in
    // each channel.
    EXPECT_EQ(g_Texture[6]->Texels()[0], 0xFF848484u);  // 5-bit values widened back
    EXPECT_EQ(g_Texture[6]->Texels()[1] >> 24, 0u);     // alpha below half: one bit, off
    // The same file in the same slot, so the differences below come from the loader alone.
    LoadTexturePlain(g_hWnd, 6, path.c_str());
    EXPECT_EQ(g_Texture[6]->Texels()[0], 0xFF818283u);
    EXPECT_EQ(g_Texture[6]->Texels()[1], 0x40102030u);
  });
}

TEST(Textures, ALoadReplacesWhatTheSlotHeld) {
  WithDevice([&] {
    std::string a = Fixture("a.png", 1, 1, {0xFFFF0000});
    std::string b = Fixture("b.png", 2, 2, {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF});
    LoadTexturePlain(g_hWnd, 7, a.c_str());
    IDirect3DTexture8* first = g_Texture[7];
    // The extra reference keeps the first texture alive after the slot lets go of it. Without it,
    // the `Release` at the end could touch a destroyed object.
    first->AddRef();
    LoadTexturePlain(g_hWnd, 7, b.c_str());
    EXPECT_EQ(g_Texture[7]->Width(), 2u);
    // Only our reference is left on the first texture.
    EXPECT_EQ(first->Release(), 0u);
  });
}

TEST(Textures, AFailedLoadShowsTheFileNameAndTheInitGoesOn) {
  bool wentOn = false;
  // Both pictures are absent. The harness collects the message boxes in the run's result in the
  // order of the loads, and the texts name the file without its folder.
  auto r = WithDevice([&] {
    LoadTextureKeyed(g_hWnd, 8, "img/char/no_such_picture.png");
    LoadTexturePlain(g_hWnd, 9, "img/back/missing_too.png");
    wentOn = true;
  });
  EXPECT_TRUE(wentOn);
  // Stops here on a wrong count, because the next lines index both entries.
  ASSERT_EQ(r.messageBoxes.size(), 2u);
  EXPECT_EQ(r.messageBoxes[0], harness::Utf8("ERROR: no_such_picture.png をテクスチャとして読み込めませんでした"));
  EXPECT_EQ(r.messageBoxes[1], harness::Utf8("ERROR: missing_too.png をテクスチャとして読み込めませんでした"));
  EXPECT_EQ(g_Texture[8], nullptr);
}

// The file is 33 bytes: the 8-byte signature and the 25-byte IHDR chunk, with no pixel data after
// it. 0x000186A0 is 100000, and at four bytes a pixel such a picture would take 40,000,000,000
// bytes.
TEST(Textures, AnAbsurdlyLargeHeaderIsRefusedWithoutAllocatingIt) {
  // A valid PNG signature and IHDR chunk claiming 100000 x 100000 pixels.
  const unsigned char header[] = {0x89, 'P',  'N',  'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
                                  1,    0x86, 0xA0, 0,   1,    0x86, 0xA0, 8,    6, 0, 0, 0,  0x9A, 0x3B, 0x7C, 0x63};
  std::string path = scratch::Path("huge.png");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(header, 1, sizeof header, f);
  std::fclose(f);
  auto r = WithDevice([&] { LoadTextureKeyed(g_hWnd, 10, path.c_str()); });
  EXPECT_EQ(g_Texture[10], nullptr);
  ASSERT_EQ(r.messageBoxes.size(), 1u);
  EXPECT_EQ(r.messageBoxes[0], harness::Utf8("ERROR: huge.png をテクスチャとして読み込めませんでした"));
}

TEST(Textures, CorruptPicturesFailCleanly) {
  std::string good = Fixture("good.png", 8, 8, std::vector<std::uint32_t>(64, 0xFF336699));
  std::string bytes;
  {
    // Binary mode matters: the PNG signature contains a CR LF pair, which text mode on Windows
    // would change.
    std::FILE* f = std::fopen(good.c_str(), "rb");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  // In turn: an empty file, a picture cut off halfway, the bare 8-byte signature, and text that
  // has no signature at all.
  std::vector<std::string> variants = {"", bytes.substr(0, bytes.size() / 2), bytes.substr(0, 8), "not a png"};
  std::string flipped = bytes;
  // Signature and IHDR take bytes 0 to 32 and stay intact, so the size still reads as 8 x 8 and
  // the damage lies in the chunks behind it. XOR with a value other than zero changes every byte
  // it touches.
  for (size_t i = 40; i < flipped.size(); i += 7) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  variants.push_back(flipped);
  auto r = WithDevice([&] {
    int i = 0;
    for (const auto& v : variants) {
      std::string path = scratch::Path("bad" + std::to_string(i++) + ".png");
      std::FILE* f = std::fopen(path.c_str(), "wb");
      std::fwrite(v.data(), 1, v.size(), f);
      std::fclose(f);
      LoadTexturePlain(g_hWnd, 10, path.c_str());
      // `i` has already moved on when the path was built, so `i - 1` is the variant just loaded.
      EXPECT_EQ(g_Texture[10], nullptr) << "variant " << i - 1;
    }
  });
  EXPECT_EQ(r.messageBoxes.size(), variants.size());
}

TEST(Quads, ASpriteOfHalfTheScreenCoversItAndA1To1PictureKeepsItsPixels) {
  WithDevice([&] {
    // Neighbours in a row differ by 7 and in a column by 13, so a picture shifted by a single
    // pixel would be wrong all over the screen.
    std::vector<std::uint32_t> px(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) px[y * 640 + x] = 0xFF000000u | ((x * 7 + y * 13) & 0xFFFFFF);
    std::string path = Fixture("full.png", 640, 480, px);
    // The plain load keeps eight bits per channel. A keyed load would round these colours, and the
    // exact comparison would fail.
    LoadTexturePlain(g_hWnd, 4, path.c_str());
    SetSpriteRenderStates();
    ResetSpriteQuads();
    ClearTo(0xFFFFFFFF);
    // `DrawSprite` takes half sizes first and then the centre: 320 - 320 = 0 to 320 + 320 = 640
    // across, and 0 to 480 down.
    DrawSprite(320, 240, 320, 240, 4);
    // Differences are counted and checked once, so a failure gives one number instead of up to
    // 307200 messages.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) wrong += BackPixel(x, y) != px[y * 640 + x];
    EXPECT_EQ(wrong, 0);
  });
}

TEST(Quads, MirroringOneAxisIsCulledAndBothAxesTurnThePicture) {
  WithDevice([&] {
    // Left half red, right half blue.
    std::string path = Fixture("halves.png", 2, 1, {0xFFFF0000, 0xFF0000FF});
    LoadTexturePlain(g_hWnd, 4, path.c_str());
    SetSpriteRenderStates();
    ResetSpriteQuads();
    // White is the cleared background, so white on both sides means that nothing was drawn. One
    // negative half size reverses the winding of the corners and the quad is culled; two negative
    // ones restore it, with the picture turned by 180 degrees.
    struct Case {
      float hw, hh;
      std::uint32_t left, right;
    } cases[] = {
        {100, 50, 0xFFFF0000, 0xFF0000FF},    // as drawn
        {-100, 50, 0xFFFFFFFF, 0xFFFFFFFF},   // mirrored across: culled
        {100, -50, 0xFFFFFFFF, 0xFFFFFFFF},   // mirrored up-down: culled
        {-100, -50, 0xFF0000FF, 0xFFFF0000},  // half a turn
        {0, 50, 0xFFFFFFFF, 0xFFFFFFFF},      // no width: nothing
    };
    for (const auto& c : cases) {
      ClearTo(0xFFFFFFFF);
      DrawSprite(c.hw, c.hh, 320, 240, 4);
      // The probes lie 70 pixels left and right of the centre at 320, well inside the half width
      // of 100.
      EXPECT_EQ(BackPixel(250, 240), c.left) << c.hw << "," << c.hh;
      EXPECT_EQ(BackPixel(390, 240), c.right) << c.hw << "," << c.hh;
    }
  });
}

TEST(Quads, PlacementSpansCentreMinusAndPlusHalfSize) {
  WithDevice([&] {
    ResetSpriteQuads();
    // Only the corners left behind in `g_ScreenQuad` are checked. They run clockwise from the top
    // left: 320 - 150 = 170 and 240 - 100 = 140 for corner 0, 470 and 340 for corner 2.
    DrawSprite(150, 100, 320, 240, 60);
    EXPECT_FLOAT_EQ(g_ScreenQuad.v[0].x, 170);
    EXPECT_FLOAT_EQ(g_ScreenQuad.v[0].y, 140);
    EXPECT_FLOAT_EQ(g_ScreenQuad.v[2].x, 470);
    EXPECT_FLOAT_EQ(g_ScreenQuad.v[2].y, 340);
    EXPECT_FLOAT_EQ(g_ScreenQuad.v[1].x, 470);
    EXPECT_FLOAT_EQ(g_ScreenQuad.v[3].y, 340);
  });
}

TEST(Quads, AColourWrittenIntoTheScreenQuadFadesLaterSpritesAndAdditiveDrawingAdds) {
  WithDevice([&] {
    std::string path = Fixture("grey80.png", 1, 1, {0xFF808080});
    LoadTexturePlain(g_hWnd, 4, path.c_str());
    SetSpriteRenderStates();
    ResetSpriteQuads();
    ClearTo(0xFF000000);
    // The colour has to follow the reset, which writes white. `DrawSprite` then keeps it: half
    // alpha over black takes 0x80 down to about 0x40.
    SetQuadColor(g_ScreenQuad, 0x80FFFFFF);
    DrawSprite(10, 10, 20, 20, 4);
    EXPECT_EQ(BackPixel(20, 20), 0xFF404040u);
    // Additive: texels weighted by alpha are added to what is there.
    ClearTo(0xFF202020);
    SetQuadColor(g_ScreenQuad, 0xFFFFFFFF);
    // With ONE as the destination factor the background is kept whole: 0x20 + 0x80 = 0xA0. The
    // usual factor is put back right after the draw, since the state stays on the device.
    g_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawSprite(10, 10, 20, 20, 4);
    g_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(BackPixel(20, 20), 0xFFA0A0A0u);
  });
}

// A sprite placed on the screen quad, drawn with the picture in slot 4.
struct QuadCase {
  float hw, hh, cx, cy;
  D3DCOLOR color;
  bool additive;
};
struct QuadResult {
  int differ = 0;  // pixels where the quad path and the two triangles disagree
  int drawn = 0;   // pixels the quad changed
};

// Draws each case as an upright quad and again as a fan from another corner,
// which goes through the triangle path, and compares the two screens.
std::vector<QuadResult> DrawAsQuadAndAsTriangles(const std::vector<QuadCase>& cases) {
  // A pixel counts as drawn when it differs from this colour, so a blend that happens to give
  // exactly this value is not counted.
  constexpr D3DCOLOR kBackground = 0xFF203040;
  std::vector<QuadResult> results;
  SetSpriteRenderStates();
  for (const auto& c : cases) {
    // Clears the colour left by the case before; the case's own colour must therefore be written
    // after it.
    ResetSpriteQuads();
    SetQuadColor(g_ScreenQuad, c.color);
    PlaceQuad(g_ScreenQuad, g_UnitQuad, c.hw, c.hh, c.cx, c.cy);
    g_Device->SetRenderState(D3DRS_DESTBLEND, c.additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    ClearTo(kBackground);
    DrawQuad(g_ScreenQuad, 4);
    // A copy is needed because the second drawing overwrites the same back buffer.
    std::vector<std::uint32_t> fast(g_Device->BackBuffer(), g_Device->BackBuffer() + 640 * 480);
    SpriteQuad turned;
    // Starting the fan at corner 1 keeps the winding, so it is not culled, but splits the quad
    // along the diagonal 1-3 instead of 0-2. Position, texture coordinates and colour move
    // together with each corner.
    for (int i = 0; i < 4; ++i) turned.v[i] = g_ScreenQuad.v[(i + 1) % 4];
    ClearTo(kBackground);
    // `DrawQuad` is given a slot, whereas a direct draw uses whatever texture is bound, so it is
    // bound here.
    g_Device->SetTexture(0, g_Texture[4]);
    g_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, turned.v, sizeof(SpriteVertex));
    QuadResult r;
    for (int i = 0; i < 640 * 480; ++i) {
      r.differ += fast[i] != g_Device->BackBuffer()[i];
      r.drawn += fast[i] != kBackground;
    }
    results.push_back(r);
  }
  g_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  return results;
}

TEST(Quads, UprightSpritesDrawTheSamePixelsAsTheirTwoTriangles) {
  WithDevice([&] {
    std::vector<std::uint32_t> px(37 * 23);
    for (std::size_t i = 0; i < px.size(); ++i)
      px[i] = (i % 5 == 0) ? 0xFF00FF00u : (0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8));
    std::string path = Fixture("odd.png", 37, 23, px);
    LoadTextureKeyed(g_hWnd, 4, path.c_str());
    // Fractional sizes and positions, a 1:1 size whose edges fall on half pixels (100 - 18.5 =
    // 81.5), a strong enlargement, and a quad from x = -5 that the left edge cuts.
    const std::vector<QuadCase> cases = {
        {60.5f, 33.25f, 200.3f, 150.7f, 0xFFFFFFFF, false},
        {18.5f, 11.5f, 100.0f, 100.0f, 0x80FFFFFF, false},
        {300.0f, 200.0f, 320.0f, 240.0f, 0xFF8040C0, true},
        {10.0f, 10.0f, 5.0f, 470.0f, 0xC0FFFFFF, true},
    };
    const auto results = DrawAsQuadAndAsTriangles(cases);
    for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(results[k].differ, 0) << cases[k].hw << "x" << cases[k].hh;
  });
}

// A picture with long transparent and opaque stretches (the play frame, the
// sprite sheets) takes the spans' shortcuts for wholly transparent and wholly
// opaque texels: the same pixels as texel by texel, also where the quad is
// cut by the screen's edges.
TEST(Quads, PicturesWithLongClearAndOpaqueStretchesDrawTheSamePixelsAsTheirTwoTriangles) {
  WithDevice([&] {
    constexpr int w = 300, h = 40;
    std::vector<std::uint32_t> px(w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The multiplications scatter the colours, so a texel taken from the wrong column or row
        // shows up as a difference.
        const std::uint32_t rgb = (static_cast<std::uint32_t>(x * 2654435761u + y * 40503u) >> 8) & 0xFFFFFF;
        std::uint32_t a;
        if (y < 4)
          a = y % 2 ? 0xFF : 0x00;  // whole rows of one kind
        else if (x < 50 + y)
          a = 0x00;
        else if (x < 170)
          a = 0xFF;
        else if (x < 180)
          a = static_cast<std::uint32_t>(x * 37 + y) & 0xFF;  // mixed
        else
          a = ((x - 180) / (5 + y % 25)) % 2 ? 0xFF : 0x00;  // stretches shorter and longer than a vector
        px[y * w + x] = (a << 24) | rgb;
      }
    LoadTexturePlain(g_hWnd, 4, Fixture("runs.png", w, h, px).c_str());
    const float hw = w / 2.0f, hh = h / 2.0f;
    // All are 1:1, 300 x 40 pixels. The centre at 100, 20 starts at x = -50; the one at 600, 470
    // reaches 750 and 490, past the right and bottom edges. The last colour has half alpha, so
    // even opaque texels must be blended.
    const std::vector<QuadCase> cases = {
        {hw, hh, 320.0f, 240.0f, 0xFFFFFFFF, false}, {hw, hh, 100.0f, 20.0f, 0xFFFFFFFF, false},
        {hw, hh, 600.0f, 470.0f, 0xFFFFFFFF, false}, {hw, hh, 320.0f, 240.0f, 0xFFFFFFFF, true},
        {hw, hh, -20.0f, 100.0f, 0xFFFFFFFF, true},  {hw, hh, 320.0f, 240.0f, 0x80FFC0FF, false},
    };
    const auto results = DrawAsQuadAndAsTriangles(cases);
    for (std::size_t k = 0; k < cases.size(); ++k) {
      EXPECT_EQ(results[k].differ, 0) << cases[k].cx << "," << cases[k].cy << (cases[k].additive ? " additive" : "");
      // Two empty screens would also agree, so each case has to draw something.
      EXPECT_GT(results[k].drawn, 100);
    }
  });
}

TEST(Quads, DepthDecidesWhenQuadsLieAtDifferentDepths) {
  WithDevice([&] {
    std::string red = Fixture("dred.png", 1, 1, {0xFFFF0000});
    std::string blue = Fixture("dblue.png", 1, 1, {0xFF0000FF});
    LoadTexturePlain(g_hWnd, 4, red.c_str());
    LoadTexturePlain(g_hWnd, 5, blue.c_str());
    SetSpriteRenderStates();
    ResetSpriteQuads();
    ClearTo(0xFFFFFFFF);
    // Red nearer (z 0.25) first, then blue farther (z 0.75) over it: the
    // depth test keeps red where they overlap, blue elsewhere.
    for (auto& v : g_ScreenQuad.v) v.z = 0.25f;
    // Red covers x from 50 to 150 and blue from 90 to 190. x = 100 therefore lies in both and x =
    // 180 in blue alone.
    DrawSprite(50, 50, 100, 100, 4);
    for (auto& v : g_ScreenQuad.v) v.z = 0.75f;
    DrawSprite(50, 50, 140, 100, 5);
    EXPECT_EQ(BackPixel(100, 100), 0xFFFF0000u);
    EXPECT_EQ(BackPixel(180, 100), 0xFF0000FFu);
    // At equal depth the later quad wins (less-or-equal).
    for (auto& v : g_ScreenQuad.v) v.z = 0.25f;
    DrawSprite(10, 10, 100, 100, 5);
    EXPECT_EQ(BackPixel(100, 100), 0xFF0000FFu);
    // `g_ScreenQuad` is global and outlives this test, so the depth is put back.
    for (auto& v : g_ScreenQuad.v) v.z = 0.0f;
  });
}

TEST(Quads, VertexColoursAreInterpolatedAcrossTheQuad) {
  WithDevice([&] {
    std::string path = Fixture("white.png", 1, 1, {0xFFFFFFFF});
    LoadTexturePlain(g_hWnd, 4, path.c_str());
    SetSpriteRenderStates();
    ResetSpriteQuads();
    // Corners 0 and 3 are the left edge, 1 and 2 the right one. The sprite spans x = 0 to 256, so
    // the grey rises by about one per pixel and is near 128 in the middle.
    g_ScreenQuad.v[0].diffuse = g_ScreenQuad.v[3].diffuse = 0xFF000000;
    g_ScreenQuad.v[1].diffuse = g_ScreenQuad.v[2].diffuse = 0xFFFFFFFF;
    ClearTo(0xFFFFFFFF);
    DrawSprite(128, 10, 128, 100, 4);
    const std::uint32_t left = BackPixel(0, 100) & 0xFF, mid = BackPixel(128, 100) & 0xFF,
                        right = BackPixel(255, 100) & 0xFF;
    EXPECT_LE(left, 2u);
    EXPECT_NEAR(static_cast<int>(mid), 128, 2);
    EXPECT_GE(right, 253u);
  });
}

// The tables are plain memory, so no device is needed. The quad is spoilt first, so the values
// must come from the reset, and the second pass resets twice to show that a repeat changes nothing
// further.
TEST(Quads, TheResetWritesTheStartValues) {
  for (int pass = 0; pass < 2; ++pass) {
    SetQuadColor(g_ScreenQuad, 0x12345678);
    SetQuadCell(g_ScreenQuad, 0.3f, 0.3f, 0.4f, 0.4f);
    ResetSpriteQuads();
    if (pass == 1) ResetSpriteQuads();
    for (const auto& v : g_ScreenQuad.v) {
      EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
      EXPECT_FLOAT_EQ(v.rhw, 1.0f);
    }
    EXPECT_FLOAT_EQ(g_ScreenQuad.v[2].u, 1.0f);
    EXPECT_FLOAT_EQ(g_ScreenQuad.v[2].v, 1.0f);
    for (const auto& q : g_HitEffectQuads)
      for (const auto& v : q.v) EXPECT_EQ(v.diffuse >> 24, 150u);
    // Entries 1 to 18 share one cell; the two ends, 0 and 19, have their own and are checked
    // below.
    for (int i = 1; i <= 18; ++i) {
      EXPECT_FLOAT_EQ(g_TopCellQuads[i].v[0].u, 0.0625f);
      EXPECT_FLOAT_EQ(g_BlockQuads[i].v[2].u, 0.125f);
    }
    EXPECT_FLOAT_EQ(g_TopCellQuads[0].v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(g_TopCellQuads[19].v[0].u, 0.375f);
    EXPECT_FLOAT_EQ(g_StaticQuads[8].v[0].y, 250.0f);
    EXPECT_FLOAT_EQ(g_StaticQuads[8].v[2].y, 480.0f);
    EXPECT_FLOAT_EQ(g_StaticQuads[0].v[2].x, 57.0f);
    EXPECT_FLOAT_EQ(g_UnitQuad[3].x, -1.0f);
    EXPECT_FLOAT_EQ(g_UnitQuad[3].y, 1.0f);
    EXPECT_FLOAT_EQ(g_FaceQuads[7].v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(g_FaceQuads[6].v[0].v, 0.5f);
  }
}

// Bounding box of the dark pixels (all three channels below half).
struct Box {
  // Starts inside out, so the first dark pixel sets all four sides. If there is none, `right`
  // stays -1, which the tests read as "no ink". The sides are inclusive.
  int left = 640, top = 480, right = -1, bottom = -1;
};
// Works only on a light background, so the tests clear to white first. Pure red is not ink,
// because its red channel is above half.
Box InkBox() {
  Box b;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (const auto c = BackPixel(x, y); (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

TEST(Text, TheFirstLineStartsAtTheGivenPointAndNewLinesStartAtX) {
  WithDevice([&] {
    ClearTo(0xFFFFFFFF);
    PrintText("PLAY", 290, 300, 0xFF000000);
    Box one = InkBox();
    EXPECT_GE(one.left, 290);
    EXPECT_LE(one.left, 296);
    EXPECT_GE(one.top, 300);
    EXPECT_LE(one.bottom, 300 + 28);
    // Four Latin letters at no more than 14 pixels each; the Japanese characters below are allowed
    // 28.
    EXPECT_LE(one.right, 290 + 4 * 14);

    // Without this clear, the box would also enclose the first text.
    ClearTo(0xFFFFFFFF);
    PrintText("あいう\nかき", 40, 360, 0xFF000000);
    Box two = InkBox();
    // `left` is the smaller start of the two rows, so neither row begins before x.
    EXPECT_GE(two.left, 40);
    EXPECT_LE(two.left, 46);
    EXPECT_GT(two.bottom, 360 + 28) << "the second row is a line lower";
    EXPECT_LE(two.right, 40 + 3 * 28);
  });
}

TEST(Text, TransparentEmptyAndNullTextsDrawNothing) {
  WithDevice([&] {
    ClearTo(0xFFFFFFFF);
    PrintText("PLAY", 100, 100, 0x00000000);
    PrintText("", 100, 100, 0xFF000000);
    PrintText(nullptr, 100, 100, 0xFF000000);
    PrintTextWithFont(nullptr, "PLAY", 100, 100, 0xFF000000);
    // One check serves all four calls, as any dark pixel from any of them would move `right` off
    // -1.
    EXPECT_EQ(InkBox().right, -1);
  });
}

TEST(Text, TextLeavesTheDeviceStatesAndADrawnQuadCoversIt) {
  WithDevice([&] {
    std::string path = Fixture("red.png", 1, 1, {0xFFFF0000});
    LoadTexturePlain(g_hWnd, 4, path.c_str());
    SetSpriteRenderStates();
    ResetSpriteQuads();
    g_Device->SetTexture(0, g_Texture[4]);
    DWORD blendBefore = 0;
    g_Device->GetRenderState(D3DRS_DESTBLEND, &blendBefore);
    ClearTo(0xFFFFFFFF);
    PrintText("ああああ", 100, 100, 0xFF000000);
    IDirect3DBaseTexture8* bound = nullptr;
    // `GetTexture` adds a reference, which the `Release` below gives back; otherwise the texture's
    // count would stay one too high.
    g_Device->GetTexture(0, &bound);
    EXPECT_EQ(bound, g_Texture[4]);
    if (bound) bound->Release();
    DWORD blendAfter = 0;
    g_Device->GetRenderState(D3DRS_DESTBLEND, &blendAfter);
    EXPECT_EQ(blendAfter, blendBefore);
    // The red quad covers 50 to 250 across and 75 to 155 down, enough for four characters of 28
    // pixels starting at 100, 100.
    DrawSprite(100, 40, 150, 115, 4);
    EXPECT_EQ(InkBox().right, -1) << "the quad drawn after the text covers it";
  });
}

TEST(Fonts, MakingAFontAgainReplacesTheOldOne) {
  WithDevice([&] {
    ID3DXFont* font = nullptr;
    EXPECT_EQ(MakeFont(&font, kPopFace, 20, 35), 0);
    ID3DXFont* first = font;
    // Holds the first font past its replacement, so that the count returned by `Release` shows
    // whether `MakeFont` gave up its own reference.
    first->AddRef();
    EXPECT_EQ(MakeFont(&font, kPopFace, 20, 35), 0);
    EXPECT_NE(font, nullptr);
    EXPECT_EQ(first->Release(), 0u);
    // This font belongs to the test and not to the game's globals, so it is released here while
    // the device still exists.
    font->Release();
  });
}

TEST(Graphics, ReleasingTwiceReleasesNothingTheSecondTime) {
  WithDevice([] {});
  // The run is already over at this point, so the call meets globals that were cleared before; a
  // pointer left standing would be released a second time.
  ReleaseGraphics();
  EXPECT_EQ(g_Device, nullptr);
  EXPECT_EQ(g_D3D, nullptr);
  EXPECT_EQ(g_Font, nullptr);
  for (auto* t : g_Texture) EXPECT_EQ(t, nullptr);
}

}  // namespace
