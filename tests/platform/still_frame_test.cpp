// A frame that asks the device for exactly what the last one did is neither
// drawn again nor compared again; any difference in what it asks for is drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/engine/image.h"
#include "platform/engine/raster.h"
#include "shell/shell.h"
#include "support/game_harness.h"
#include "support/scratch.h"

namespace {

enum class Change {
  None,
  QuadMoved,
  QuadColour,
  OtherTexture,
  TextChanged,
  TextColour,
  TextMoved,
  ClearColour,
  ClearOfARectOnly,
  PixelsReadMidFrame,
  State,  // one of the device's states, set otherwise than the frame sets it
};

struct State {
  enum Kind { Render, Stage } kind = Render;  // a render state, or one of texture stage 0
  DWORD type = 0, value = 0;
};

struct Case {
  const char* name;
  Change change;
  bool same;  // the second frame is presented as the first one's pixels
  State state = {};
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

void SetState(const State& s) {
  if (s.kind == State::Render)
    g_Device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), s.value);
  else
    g_Device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), s.value);
}

// Every state the device keeps, as each frame sets it: two half-transparent
// quads, the second behind the first and hidden by it where they overlap.
// Each state of the table below set otherwise alone changes the pixels.
const State kFrameStates[] = {
    {State::Render, D3DRS_ALPHABLENDENABLE, TRUE},
    {State::Render, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {State::Render, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {State::Stage, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {State::Stage, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {State::Stage, D3DTSS_COLORARG2, D3DTA_CURRENT},
    {State::Stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {State::Stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {State::Stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {State::Render, D3DRS_ZENABLE, D3DZB_TRUE},
    {State::Render, D3DRS_ZWRITEENABLE, TRUE},
    {State::Render, D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {State::Render, D3DRS_CULLMODE, D3DCULL_CCW},
};

void Frame(const Case& c, IDirect3DTexture8* white, IDirect3DTexture8* blue) {
  const Change change = c.change;
  const bool partial = change == Change::ClearOfARectOnly;
  if (partial) {
    D3DRECT all{0, 0, 640, 480};
    g_Device->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
  } else {
    g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                    change == Change::ClearColour ? 0xFF808081 : 0xFF808080, 1.0f, 0);
  }
  g_Device->BeginScene();
  g_Device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  for (const State& s : kFrameStates) SetState(s);
  if (change == Change::State) SetState(c.state);
  g_Device->SetTexture(0, change == Change::OtherTexture ? blue : white);
  const DWORD colour = change == Change::QuadColour ? 0x80C0FF40 : 0x80C08040;
  auto quad = [&](float x, float y, float z) {
    const Vertex v[4] = {{x, y, z, 1, colour, 0, 0},
                         {x + 64, y, z, 1, colour, 1, 0},
                         {x + 64, y + 64, z, 1, colour, 1, 1},
                         {x, y + 64, z, 1, colour, 0, 1}};
    g_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(Vertex));
  };
  const float x = change == Change::QuadMoved ? 101.0f : 100.0f;
  quad(x, 100, 0.5f);
  quad(x + 32, 132, 0.75f);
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
    const Case nothing{"Nothing", Change::None, true};
    Frame(nothing, g_Texture[5], g_Texture[6]);
    g_Device->Present(nullptr, nullptr, nullptr, nullptr);
    Frame(nothing, g_Texture[5], g_Texture[6]);
    g_Device->Present(nullptr, nullptr, nullptr, nullptr);
    first = plat::headless::LastFrame().argb;
    const auto sameBefore = plat::headless::SamePresentCount();
    Frame(c, g_Texture[5], g_Texture[6]);
    g_Device->Present(nullptr, nullptr, nullptr, nullptr);
    second = plat::headless::LastFrame().argb;
    EXPECT_EQ(plat::headless::SamePresentCount() - sameBefore, c.same ? 1u : 0u);
    // The same frame drawn after a different one: what it must look like.
    Frame({"QuadMoved", Change::QuadMoved, false}, g_Texture[5], g_Texture[6]);
    g_Device->Present(nullptr, nullptr, nullptr, nullptr);
    Frame(c, g_Texture[5], g_Texture[6]);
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

const Case kCases[] = {
    {"Nothing", Change::None, true},
    {"QuadMoved", Change::QuadMoved, false},
    {"QuadColour", Change::QuadColour, false},
    {"OtherTexture", Change::OtherTexture, false},
    {"TextChanged", Change::TextChanged, false},
    {"TextColour", Change::TextColour, false},
    {"TextMoved", Change::TextMoved, false},
    {"ClearColour", Change::ClearColour, false},
    {"ClearOfARectOnly", Change::ClearOfARectOnly, false},
    {"PixelsReadMidFrame", Change::PixelsReadMidFrame, false},
    // A row for every state the device draws with: each of raster::States.
    {"NoBlending", Change::State, false, {State::Render, D3DRS_ALPHABLENDENABLE, FALSE}},
    {"SourceBlendOne", Change::State, false, {State::Render, D3DRS_SRCBLEND, D3DBLEND_ONE}},
    {"Additive", Change::State, false, {State::Render, D3DRS_DESTBLEND, D3DBLEND_ONE}},
    {"ColourOpSelectsTexture", Change::State, false, {State::Stage, D3DTSS_COLOROP, D3DTOP_SELECTARG1}},
    {"ColourArg1Diffuse", Change::State, false, {State::Stage, D3DTSS_COLORARG1, D3DTA_DIFFUSE}},
    {"ColourArg2Texture", Change::State, false, {State::Stage, D3DTSS_COLORARG2, D3DTA_TEXTURE}},
    {"AlphaOpSelectsTexture", Change::State, false, {State::Stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}},
    {"AlphaArg1Diffuse", Change::State, false, {State::Stage, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}},
    {"AlphaArg2Texture", Change::State, false, {State::Stage, D3DTSS_ALPHAARG2, D3DTA_TEXTURE}},
    {"NoDepthTest", Change::State, false, {State::Render, D3DRS_ZENABLE, D3DZB_FALSE}},
    {"NoDepthWrites", Change::State, false, {State::Render, D3DRS_ZWRITEENABLE, FALSE}},
    {"DepthAlwaysPasses", Change::State, false, {State::Render, D3DRS_ZFUNC, D3DCMP_ALWAYS}},
    {"CullClockwise", Change::State, false, {State::Render, D3DRS_CULLMODE, D3DCULL_CW}},
};

// A state added to the device's draw states wants its row above.
static_assert(sizeof(plat::raster::States) == 13, "a row above for each of the device's draw states");

INSTANTIATE_TEST_SUITE_P(Changes, StillFrame, testing::ValuesIn(kCases),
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
