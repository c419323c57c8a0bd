// Where every scene puts things: one frame of each scene, recorded as the
// device drew it (texture slot, screen rectangle, texture cell, colour of each
// quad) and as the fonts were asked to draw (text, place, font size, colour),
// against the layout the scenes are designed with. A frame's record must be
// exactly the list below, in order: a picture moved, resized, recoloured,
// dropped or added fails. Play, whose objects and particles come and go on
// their own, must draw its list in order among the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/draw_log.h"
#include "platform/backend/headless.h"
#include "scenes/story.h"
#include "shell/shell.h"
#include "support/game_harness.h"

extern DWORD g_TitleAnimTime;
extern int g_TitleAnimFrame;

namespace {

struct Rect {
  float left, top, right, bottom;
};

struct Quad {
  const char* element;
  int slot;     // texture slot bound, -1 for none
  Rect screen;  // vertex 0 to vertex 2
  Rect cell;    // (u, v) of vertex 0 to vertex 2
  D3DCOLOR color;
};

struct Text {
  const char* element;
  const char* text;  // Shift-JIS
  int x, y;
  int fontWidth, fontHeight;
  D3DCOLOR color;
};

struct LayoutCase {
  const char* name;
  int scene;
  int frame;                      // the frame that is checked; 0 is the init frame
  std::function<void()> before;   // game values to set before the program starts
  std::function<void(int)> hook;  // after each frame before `frame`
  std::vector<Quad> quads;
  std::vector<Text> texts;
  bool among = false;  // the frame draws these in this order, among others
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

constexpr Rect kFullScreen{0, 0, 640, 480};
constexpr Rect kWholePicture{0, 0, 1, 1};
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
// For sprites whose cell or colour animates: not checked.
constexpr Rect kAnyCell{-1, -1, -1, -1};
constexpr D3DCOLOR kAnyColor = 0x00010203;
// The default font and the scene fonts.
constexpr int kDefaultW = 14, kDefaultH = 28;
constexpr int kTitleW = 20, kTitleH = 35;
constexpr int kScoreW = 35, kScoreH = 40;
constexpr int kPlayW = 15, kPlayH = 35;

Rect Centred(float cx, float cy, float halfW, float halfH) { return {cx - halfW, cy - halfH, cx + halfW, cy + halfH}; }
Rect Tile(float x, float y) { return {x, y, x + 640, y + 480}; }

// The prologue's scroll after n frames of 0.4, added in single precision.
float Scrolled(int n, float step) {
  float s = 0;
  for (int i = 0; i < n; ++i) s += step;
  return s;
}

std::string Describe(const Rect& r) {
  std::ostringstream os;
  os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
  return os.str();
}

bool Near(float a, float b) { return std::fabs(a - b) <= 0.01f; }
bool Same(const Rect& a, const Rect& b) {
  return Near(a.left, b.left) && Near(a.top, b.top) && Near(a.right, b.right) && Near(a.bottom, b.bottom);
}

int SlotOf(const IDirect3DTexture8* t) {
  if (!t) return -1;
  for (int i = 0; i < kTextureSlots; ++i)
    if (g_Texture[i] == t) return i;
  return -2;  // a texture no slot holds
}

// What differs between a wanted quad and a recorded draw; empty when they agree.
std::string QuadMismatch(const Quad& want, const plat::RecordedDraw& got, int slot) {
  std::ostringstream os;
  if (got.vertices.size() != 4) return "not drawn as one quad";
  const auto& v = got.vertices;
  if (slot != want.slot) os << " slot " << slot << " drawn, " << want.slot << " wanted;";
  // Upright: the corners in fan order from the top-left, clockwise.
  const Rect screen{v[0].x, v[0].y, v[2].x, v[2].y};
  if (!Same(screen, want.screen)) os << " " << Describe(screen) << " drawn, " << Describe(want.screen) << " wanted;";
  if (!(Near(v[1].x, v[2].x) && Near(v[1].y, v[0].y) && Near(v[3].x, v[0].x) && Near(v[3].y, v[2].y)))
    os << " not an upright rectangle;";
  const Rect cell{v[0].u, v[0].v, v[2].u, v[2].v};
  if (want.cell.left >= 0) {
    if (!Same(cell, want.cell)) os << " cell " << Describe(cell) << " drawn, " << Describe(want.cell) << " wanted;";
    if (!(Near(v[1].u, v[2].u) && Near(v[1].v, v[0].v) && Near(v[3].u, v[0].u) && Near(v[3].v, v[2].v)))
      os << " cell not upright;";
  }
  if (want.color != kAnyColor)
    for (int i = 0; i < 4; ++i)
      if (v[i].diffuse != want.color) {
        os << std::hex << " colour 0x" << v[i].diffuse << " drawn, 0x" << want.color << " wanted;" << std::dec;
        break;
      }
  return os.str();
}

std::string TextMismatch(const Text& want, const plat::RecordedText& got) {
  std::ostringstream os;
  if (want.text ? got.text != want.text : got.text.empty())
    os << " \"" << harness::Utf8(got.text.c_str()) << "\" drawn;";
  if (got.rect.left != want.x || got.rect.top != want.y)
    os << " at (" << got.rect.left << ", " << got.rect.top << "), (" << want.x << ", " << want.y << ") wanted;";
  if (got.format != DT_NOCLIP) os << " format " << got.format << ";";
  if (got.fontWidth != want.fontWidth || got.fontHeight != want.fontHeight)
    os << " font " << got.fontWidth << " x " << got.fontHeight << ", " << want.fontWidth << " x " << want.fontHeight
       << " wanted;";
  if (got.fontFace != kPopFace) os << " face \"" << harness::Utf8(got.fontFace.c_str()) << "\";";
  if (got.color != want.color) os << std::hex << " colour 0x" << got.color << ", 0x" << want.color << " wanted;";
  return os.str();
}

// The frame's record is the wanted list, item by item; or, for a frame whose
// record also holds sprites that move on their own, holds it in order.
template <class Want, class Got, class Compare>
void ExpectRecord(const std::vector<Want>& want, const std::vector<Got>& got, bool among, Compare mismatch,
                  const char* what) {
  if (!among) {
    ASSERT_EQ(got.size(), want.size()) << what << " drawn";
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::string m = mismatch(want[i], got[i], i);
      EXPECT_TRUE(m.empty()) << want[i].element << ":" << m;
    }
    return;
  }
  std::size_t next = 0;
  for (const Want& w : want) {
    std::size_t i = next;
    while (i < got.size() && !mismatch(w, got[i], i).empty()) ++i;
    EXPECT_LT(i, got.size()) << w.element << " is not drawn (after the " << next << " " << what << " before it)";
    if (i < got.size()) next = i + 1;
  }
}

class SceneLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SceneLayout, TheFrameDrawsWhatTheSceneLaysOut) {
  const LayoutCase& c = GetParam();
  std::vector<plat::RecordedDraw> draws;
  std::vector<plat::RecordedText> texts;
  harness::RunOptions o;
  o.startScene = c.scene;
  o.render = false;  // only the checked frame is drawn
  const auto record = [&] {
    plat::headless::SetRenderEnabled(true);
    plat::SetDrawRecorder(&draws);
    plat::SetTextRecorder(&texts);
  };
  if (c.before) c.before();
  if (c.frame == 0) record();
  bool checked = false;
  std::vector<int> slots;  // of each draw, while the slots still hold their textures
  auto r = harness::RunGame(
      o,
      [&](int frame) {
        if (frame == c.frame) {
          plat::SetDrawRecorder(nullptr);
          plat::SetTextRecorder(nullptr);
          for (const auto& d : draws) slots.push_back(SlotOf(d.texture));
          checked = true;
          return false;
        }
        if (c.hook) c.hook(frame);
        if (frame + 1 == c.frame) record();
        return true;
      },
      600000);
  ASSERT_TRUE(checked);
  ASSERT_TRUE(r.messageBoxes.empty()) << r.messageBoxes[0];
  ExpectRecord(
      c.quads, draws, c.among,
      [&](const Quad& w, const plat::RecordedDraw& g, std::size_t i) { return QuadMismatch(w, g, slots[i]); }, "quads");
  ExpectRecord(
      c.texts, texts, c.among,
      [](const Text& w, const plat::RecordedText& g, std::size_t) { return TextMismatch(w, g); }, "texts");
  plat::ReleaseRecordedDraws(draws);
}

// A first visit: the conversation's label and line hold no text yet.
std::function<void()> NoTextsYet(StoryState& state) {
  return [&state] {
    state.Speaker = nullptr;
    state.Line = nullptr;
  };
}

std::vector<LayoutCase> Cases() {
  std::vector<LayoutCase> cases;

  // Logo screens: frame 11 of the fade draws alpha 30.
  cases.push_back({"FirstLogo",
                   14,
                   10,
                   nullptr,
                   nullptr,
                   {{"pim.png", 0, Centred(320, 240, 150, 100), kWholePicture, 0x1EFFFFFF}},
                   {}});
  cases.push_back({"SecondLogo",
                   10,
                   10,
                   nullptr,
                   nullptr,
                   {{"ulo3.png", 0, Centred(320, 240, 170, 100), kWholePicture, 0x1EFFFFFF}},
                   {}});

  // Prologue, frame 300: the picture 600 x 1000 from y 500 - s.
  {
    const float s = Scrolled(300, 0.4f);
    cases.push_back({"Prologue",
                     22,
                     299,
                     nullptr,
                     nullptr,
                     {{"background", 0, kFullScreen, kWholePicture, kWhite},
                      {"black layer", 2, kFullScreen, kWholePicture, kWhite},
                      {"op.png", 1, {20, 500 - s, 620, 1500 - s}, kWholePicture, kWhite}},
                     {}});
  }

  // Title, second frame: the pointer on "PROLOGUE" in its first cell.
  cases.push_back({"Title",
                   0,
                   1,
                   [] {
                     g_TitleAnimFrame = 0;
                     g_TitleAnimTime = 0;
                   },
                   nullptr,
                   {{"background", 0, kFullScreen, kWholePicture, kWhite},
                    {"title.png", 1, {70, 20, 570, 220}, kWholePicture, kWhite},
                    {"pointer", 2, {234, 259, 266, 291}, {0, 0.9375f, 0.0625f, 1}, kWhite}},
                   {{"PROLOGUE", "PROLOGUE", 290, 260, kTitleW, kTitleH, kBlack},
                    {"PLAY", "PLAY", 290, 300, kTitleW, kTitleH, kBlack},
                    {"EXIT", "EXIT", 290, 340, kTitleW, kTitleH, kBlack}}});

  // Conversations: background and dialogue frame, then the texts, then the faces.
  const Quad storyBack{"ss_back.png", 0, kFullScreen, kWholePicture, kWhite};
  const Quad storyFrame{"s_frame.png", 1, kFullScreen, kWholePicture, kWhite};
  cases.push_back({"Conversation1FirstScreen",
                   24,
                   1,
                   nullptr,
                   nullptr,
                   {storyBack, storyFrame},
                   {{"narration 0", g_Story1Narration[0], 75, 360, kDefaultW, kDefaultH, kBlack}}});
  cases.push_back({"Conversation1SpeakerAndBothFaces",
                   24,
                   2,
                   nullptr,
                   [](int frame) {
                     if (frame != 1) return;
                     // A page of ライ with the left sheet's cell 1 and the right sheet's cell 3.
                     g_Story1State.DialogueMode = 1;
                     g_Story1State.Speaker = kStoryRai.Label;
                     g_Story1State.Red = 255;
                     g_Story1State.Green = 150;
                     g_Story1State.Blue = 0;
                     g_Story1State.Line = "line";
                     g_Story1State.LeftFace = 1;
                     g_Story1State.RightFace = 4;
                   },
                   {storyBack,
                    storyFrame,
                    {"left face", 2, {70, 90, 230, 250}, {0.5f, 0, 1, 0.5f}, kWhite},
                    {"right face", 3, {420, 90, 580, 250}, {0.5f, 0.5f, 1, 1}, kWhite}},
                   {{"speaker", "ライ", 20, 310, kDefaultW, kDefaultH, 0xFFFF9600},
                    {"line", "line", 40, 360, kDefaultW, kDefaultH, 0xFFFF9600}}});
  cases.push_back({"Conversation3FixedPageZero",
                   28,
                   1,
                   NoTextsYet(g_Story3State),
                   nullptr,
                   {storyBack, storyFrame},
                   {{"label", "ライ", 20, 310, kDefaultW, kDefaultH, 0xFFFF9600},
                    {"fixed line", nullptr, 40, 360, kDefaultW, kDefaultH, 0xFFFF9600}}});
  cases.push_back({"EndingFirstScreen", 30, 1, NoTextsYet(g_Story4State), nullptr, {storyBack, storyFrame}, {}});

  // Result screen of stage 0, 152000 points and 2 escaped, after four
  // presses: the tiles have moved one pixel left and down per frame.
  {
    const auto press = [](int frame) {
      if (frame < 4) g_Input[0].Button1 = 0x80;
    };
    const auto stage = [] {
      g_Stage = 0;
      g_Score = 152000;
      g_EscapedCount = 2;
    };
    const float n = 7;  // frames that moved the tiles by frame 6
    const Quad top{"score_top.png", 9, kFullScreen, kWholePicture, kWhite};
    const std::vector<Quad> tiles{{"tile 0", 8, Tile(-n, n), kWholePicture, kWhite},
                                  {"tile 1", 8, Tile(640 - n, n), kWholePicture, kWhite},
                                  {"tile 2", 8, Tile(640 - n, n - 480), kWholePicture, kWhite},
                                  {"tile 3", 8, Tile(-n, n - 480), kWholePicture, kWhite}};
    std::vector<Quad> quads = tiles;
    quads.push_back(top);
    cases.push_back({"ResultAllLines",
                     18,
                     6,
                     stage,
                     press,
                     quads,
                     {{"not escaped", "45", 410, 121, kDefaultW, kDefaultH, kBlack},
                      {"escaped", "02", 410, 184, kDefaultW, kDefaultH, kBlack},
                      {"score", "00150000", 365, 250, kDefaultW, kDefaultH, kBlack},
                      {"rank", "C", 415, 325, kScoreW, kScoreH, 0xFFFF0000}}});
  }

  // Staff roll, frame 1001: scroll 500, the two strips 640 x 1050 meeting at 1575 - s.
  cases.push_back({"StaffRoll",
                   32,
                   1000,
                   nullptr,
                   nullptr,
                   {{"upper strip", 0, {0, 25, 640, 1075}, {0, 0, 1, 0.5f}, kWhite},
                    {"lower strip", 0, {0, 1075, 640, 2125}, {0, 0.5f, 1, 1}, kWhite}},
                   {}});

  // Stage clear, entered from the pause screen (which sets the sprite
  // states that this scene draws with), the quad as start-up left it.
  cases.push_back({"StageClear",
                   20,
                   3,
                   nullptr,
                   [](int frame) {
                     if (frame == 1) g_FrameNo = 8;
                   },
                   {{"clear.png", 0, kFullScreen, kWholePicture, kWhite}},
                   {{"prompt", "   クリア画面\nPUSH ENTER", 200, 0, kDefaultW, kDefaultH, 0xFF00FF00}}});

  cases.push_back({"Menu",
                   16,
                   2,
                   nullptr,
                   nullptr,
                   {{"background", 0, kFullScreen, kWholePicture, kWhite},
                    {"level", 1, Centred(130, 50, 64, 16), kWholePicture, kWhite},
                    {"easy", 2, Centred(280, 50, 40, 16), kWholePicture, kWhite},
                    {"normal", 3, Centred(420, 50, 56, 16), kWholePicture, kWhite},
                    {"hard", 4, Centred(560, 50, 40, 16), kWholePicture, kWhite},
                    {"high score", 5, Centred(140, 100, 72, 16), kWholePicture, kWhite},
                    {"exit", 6, Centred(100, 430, 40, 16), kWholePicture, kWhite},
                    {"pointer", 9, Centred(40, 50, 16, 16), kWholePicture, kWhite}},
                   {}});

  // The movie shows in its own window; the scene draws nothing.
  cases.push_back({"Movie", 12, 2, nullptr, nullptr, {}, {}});

  cases.push_back({"Pause", 20, 2, nullptr, nullptr, {{"bback.png", 0, kFullScreen, kWholePicture, kWhite}}, {}});

  // Retry countdown, frame 3: the tiles have moved three times; 10 is shown.
  cases.push_back({"RetryCountdown",
                   34,
                   2,
                   nullptr,
                   nullptr,
                   {{"tile 0", 0, Tile(-3, 3), kWholePicture, kWhite},
                    {"tile 1", 0, Tile(637, 3), kWholePicture, kWhite},
                    {"tile 2", 0, Tile(637, -477), kWholePicture, kWhite},
                    {"tile 3", 0, Tile(-3, -477), kWholePicture, kWhite}},
                   {{"countdown", "RETRY?     10", 200, 240, kDefaultW, kDefaultH, kBlack}}});
  // Play, stage 0, entered from conversation 1 as a run enters it.
  {
    const auto enterPlay = [](int frame) {
      if (frame == 0) {
        g_Stage = 0;
        g_FrameNo = 2;
      }
    };
    const Rect topCell0{0, 0.875f, 0.0625f, 0.9375f}, topCell19{0.375f, 0.875f, 0.4375f, 0.9375f},
        middleCell{0.0625f, 0.875f, 0.125f, 0.9375f};
    std::vector<Quad> field{{"play.png", 0, kFullScreen, kWholePicture, kWhite}};
    const char* const icons[] = {"icon 1", "icon 2", "icon 3", "icon 4", "icon 5", "icon 6", "icon 7"};
    for (int k = 0; k < 7; ++k) field.push_back({icons[k], 9, Centred(250 + 64.0f * k, 440, 32, 32), kAnyCell, kWhite});
    field.push_back({"first top cell", 5, Centred(255, 80, 16, 16), topCell0, kWhite});
    field.push_back({"second top cell", 5, Centred(287, 80, 16, 16), middleCell, kWhite});
    field.push_back({"last top cell", 5, Centred(607, 80, 16, 16), topCell19, kWhite});
    field.push_back({"first block", 5, Centred(255, 115, 16, 16), middleCell, kAnyColor});
    field.push_back({"last block", 5, Centred(607, 115, 16, 16), middleCell, kAnyColor});
    const Quad frame{"frame1.png", 1, kFullScreen, kWholePicture, kWhite};
    const Quad gauge{"gauge bar", 6, {1, 250, 229, 480}, kWholePicture, kWhite};
    const Quad number{"number quad", 8, Centred(65, 135, 40, 15), {0, 0.5f, 0.5f, 0.625f}, kWhite};

    // Frame 20 of the intro: the veil and the two labels, not yet stretched.
    std::vector<Quad> intro = field;
    intro.insert(intro.end(), {gauge,
                               frame,
                               number,
                               {"veil", 10, kFullScreen, kWholePicture, kAnyColor},
                               {"intro label", 8, Centred(280, 230, 144, 48), {0, 0.8125f, 0.625f, 1}, kAnyColor},
                               {"stage figure", 8, Centred(450, 230, 32, 64), {0.625f, 0.8125f, 0.75f, 1}, kAnyColor}});
    cases.push_back({"PlayIntro", 24, 20, nullptr, enterPlay, intro, {}, true});

    // The intro is over: the player and the part stand in the middle, the
    // score is shown.
    std::vector<Quad> play = field;
    play.insert(play.end(), {{"player", 2, {360, -10, 480, 110}, kAnyCell, kWhite},
                             {"part", 5, {388, 218, 452, 282}, {0, 0.75f, 0.125f, 0.875f}, kWhite},
                             gauge,
                             frame,
                             number});
    cases.push_back({"PlayAfterTheIntro",
                     24,
                     105,
                     nullptr,
                     enterPlay,
                     play,
                     {{"score", "000000000", 55, 38, kPlayW, kPlayH, kBlack}},
                     true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryScene, SceneLayout, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
