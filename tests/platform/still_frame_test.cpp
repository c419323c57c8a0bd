// A frame that asks the device for exactly what the last one did is neither
// drawn again nor compared again; any difference in what it asks for is drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/image.h"
#include "shell/shell.h"
#include "support/game_harness.h"
#include "support/scratch.h"

namespace {

enum class Change {
  None,
  QuadMoved,
  QuadColour,
  OtherTexture,
  Additive,
  TextChanged,
  TextColour,
  TextMoved,
  ClearColour,
  ClearOfARectOnly,
  PixelsReadMidFrame,
};

struct Case {
  const char* name;
  Change change;
  bool same;  // the second frame is presented as the first one's pixels
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Fixture(const std::string& name, std::uint32_t argb) {
  const std::string path = scratch::Path(name);
  const std::vector<std::uint32_t> px(32 * 32, argb);
  EXPECT_TRUE(plat::image::EncodePngFile(path, 32, 32, px.data()));
  return path;
}

struct Vertex {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};

void Frame(Change change, IDirect3DTexture8* white, IDirect3DTexture8* blue) {
  const bool partial = change == Change::ClearOfARectOnly;
  if (partial) {
    D3DRECT all{0, 0, 640, 480};
    g_Device->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
  } else {
    g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                    change == Change::ClearColour ? 0xFF808081 : 0xFF808080, 1.0f, 0);
  }
  g_Device->BeginScene();
  const float x = change == Change::QuadMoved ? 101.0f : 100.0f;
  const DWORD colour = change == Change::QuadColour ? 0x80FFFF00 : 0x80FFFFFF;
  const Vertex quad[4] = {{x, 100, 0, 1, colour, 0, 0},
                          {x + 64, 100, 0, 1, colour, 1, 0},
                          {x + 64, 164, 0, 1, colour, 1, 1},
                          {x, 164, 0, 1, colour, 0, 1}};
  g_Device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // Half-transparent, so that the blend states show.
  g_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  g_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  g_Device->SetRenderState(D3DRS_DESTBLEND, change == Change::Additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
  g_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  g_Device->SetTexture(0, change == Change::OtherTexture ? blue : white);
  g_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
  g_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  if (change == Change::PixelsReadMidFrame) (void)g_Device->BackBuffer();
  RECT r{change == Change::TextMoved ? 201 : 200, 300, 640, 480};
  const char* text = change == Change::TextChanged ? "STILL?" : "STILL!";
  g_Font->DrawTextA(text, -1, &r, 0, change == Change::TextColour ? 0xFF000001 : 0xFF000000);
  g_Device->EndScene();
}

class StillFrame : public testing::TestWithParam<Case> {};

TEST_P(StillFrame, IsOnlySkippedWhenItAsksForTheSamePixels) {
  const Case& c = GetParam();
  harness::RunOptions opt;
  opt.startScene = 4;  // no scene: the device is free between frames
  std::vector<std::uint32_t> first, second, drawnCold;
  harness::RunGame(opt, [&](int frame) {
    if (frame != 1) return frame < 1;
    LoadTexturePlain(g_hWnd, 5, Fixture("white.png", 0xFFFFFFFF).c_str());
    LoadTexturePlain(g_hWnd, 6, Fixture("blue.png", 0xFF0000FF).c_str());
    Frame(Change::None, g_Texture[5], g_Texture[6]);
    g_Device->Present(nullptr, nullptr, nullptr, nullptr);
    Frame(Change::None, g_Texture[5], g_Texture[6]);
    g_Device->Present(nullptr, nullptr, nullptr, nullptr);
    first = plat::headless::LastFrame().argb;
    const auto sameBefore = plat::headless::SamePresentCount();
    Frame(c.change, g_Texture[5], g_Texture[6]);
    g_Device->Present(nullptr, nullptr, nullptr, nullptr);
    second = plat::headless::LastFrame().argb;
    EXPECT_EQ(plat::headless::SamePresentCount() - sameBefore, c.same ? 1u : 0u);
    // The same frame drawn after a different one: what it must look like.
    Frame(Change::QuadMoved, g_Texture[5], g_Texture[6]);
    g_Device->Present(nullptr, nullptr, nullptr, nullptr);
    Frame(c.change, g_Texture[5], g_Texture[6]);
    g_Device->Present(nullptr, nullptr, nullptr, nullptr);
    drawnCold = plat::headless::LastFrame().argb;
    return false;
  });
  ASSERT_EQ(second.size(), 640u * 480u);
  EXPECT_TRUE(second == drawnCold);
  const bool looksTheSame =
      c.change == Change::None || c.change == Change::ClearOfARectOnly || c.change == Change::PixelsReadMidFrame;
  EXPECT_EQ(second == first, looksTheSame);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StillFrame,
    testing::Values(Case{"Nothing", Change::None, true}, Case{"QuadMoved", Change::QuadMoved, false},
                    Case{"QuadColour", Change::QuadColour, false}, Case{"OtherTexture", Change::OtherTexture, false},
                    Case{"Additive", Change::Additive, false}, Case{"TextChanged", Change::TextChanged, false},
                    Case{"TextColour", Change::TextColour, false}, Case{"TextMoved", Change::TextMoved, false},
                    Case{"ClearColour", Change::ClearColour, false},
                    Case{"ClearOfARectOnly", Change::ClearOfARectOnly, false},
                    Case{"PixelsReadMidFrame", Change::PixelsReadMidFrame, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The title stands still between the pointer's steps: most of its frames are
// handed over as the last one's pixels, and the pointer still moves.
TEST(StillFrameScenes, TheStillTitleIsMostlyNotDrawnAgainAndItsPointerStillMoves) {
  harness::RunOptions opt;
  opt.startScene = 0;
  std::uint64_t presents0 = 0, same0 = 0;
  int changes = 0;
  std::vector<std::uint32_t> last;
  harness::RunGame(opt, [&](int frame) {
    if (frame == 60) {
      presents0 = plat::headless::PresentCount();
      same0 = plat::headless::SamePresentCount();
    }
    if (frame >= 60) {
      if (!last.empty() && plat::headless::LastFrame().argb != last) ++changes;
      last = plat::headless::LastFrame().argb;
    }
    return frame < 60 + 250;
  });
  const auto presents = plat::headless::PresentCount() - presents0;
  const auto same = plat::headless::SamePresentCount() - same0;
  EXPECT_GT(same * 10, presents * 7) << same << " of " << presents;
  EXPECT_GT(changes, 5);
}

}  // namespace
