// The four telephone conversations, driven through the real frame loop:
// first screens, page turns by button 1 and button 2, effects, carried-over
// speakers and faces, the end step, F1, and what the screen shows.
#include <gtest/gtest.h>

#include <ostream>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "platform/win32/dmusic.h"
#include "platform/engine/image.h"
#include "scenes/story.h"
#include "shell/shell.h"

namespace {

using plat::dmusic::PlayRecord;

harness::RunResult RunScene(int scene, const harness::FrameHook& hook, bool render = true) {
  // Input records and the play log outlive a run; start each from nothing.
  for (auto& in : g_Input) in = InputState{};
  plat::dmusic::ClearPlayLog();
  harness::RunOptions o;
  o.startScene = scene;
  o.render = render;
  return harness::RunGame(o, hook);
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int Played(PlayRecord::Kind kind, const char* file = "") {
  int n = 0;
  for (const PlayRecord& r : plat::dmusic::PlayLog())
    if (r.kind == kind && EndsWith(r.path, file)) ++n;
  return n;
}
int Rings() { return Played(PlayRecord::Kind::Secondary, "colltel.wav"); }
int Beeps() { return Played(PlayRecord::Kind::Secondary, "pushtel.wav"); }
int Stops() { return Played(PlayRecord::Kind::Stop); }

// ---- what the screen shows ----

using Screen = std::vector<std::uint32_t>;
Screen Grab() { return harness::Screen().argb; }

struct Box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
};
// Text places with a few pixels to spare for glyph edges.
constexpr Box kLabelBox{16, 306, 216, 346};
constexpr Box kLineBox{36, 356, 632, 476};
constexpr Box kNarrationBox{71, 356, 632, 476};
constexpr Box kLeftFaceBox{70, 90, 230, 250};
constexpr Box kRightFaceBox{420, 90, 580, 250};

// Within a few steps of `argb` in each channel: blending a fully covered
// glyph pixel may round a channel by one.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 4) return false;
  return true;
}

// Pixels inside `box` of the colour `argb` that the empty screen does not have there.
int NewPixelsOf(const Screen& s, const Screen& empty, Box box, std::uint32_t argb) {
  int n = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const size_t i = static_cast<size_t>(y) * 640 + x;
      n += Near(s[i], argb) && !Near(empty[i], argb);
    }
  return n;
}

// The bounding box of every pixel that differs between two screens.
Box Changed(const Screen& a, const Screen& b) {
  Box box{640, 480, -1, -1};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (a[static_cast<size_t>(y) * 640 + x] != b[static_cast<size_t>(y) * 640 + x]) {
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x + 1);
        box.y1 = std::max(box.y1, y + 1);
      }
  return box;
}
bool Inside(Box inner, Box outer) {
  return inner.x1 < 0 || (inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1);
}
bool Unchanged(const Screen& a, const Screen& b, Box box) {
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x)
      if (a[static_cast<size_t>(y) * 640 + x] != b[static_cast<size_t>(y) * 640 + x]) return false;
  return true;
}

// The background and the dialogue frame alone: the ending's first screen.
const Screen& EmptyScreen() {
  static Screen empty;
  if (empty.empty()) {
    RunScene(30, [&](int) {
      empty = Grab();
      return false;
    });
  }
  return empty;
}

// Which cell (0 to 3) of a face sheet stands in `box`, or -1 for none. The
// sheets are drawn 1:1, so every opaque texel shows, as A1R5G5B5.
int FaceCell(const Screen& s, const char* sheetFile, Box box) {
  int w = 0, h = 0;
  bool alpha = false;
  std::vector<std::uint32_t> sheet;
  if (!plat::image::DecodePngFile(harness::DataDir() + "/" + sheetFile, w, h, sheet, alpha)) return -2;
  auto near5 = [](std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
      const int ca = static_cast<int>((a >> shift) & 0xFF) >> 3, cb = static_cast<int>((b >> shift) & 0xFF) >> 3;
      if (std::abs(ca - cb) > 1) return false;
    }
    return true;
  };
  int best = -1;
  for (int cell = 0; cell < 4; ++cell) {
    const int u0 = (cell % 2) * w / 2, v0 = (cell / 2) * h / 2;
    int opaque = 0, same = 0;
    for (int y = 0; y < box.y1 - box.y0; ++y)
      for (int x = 0; x < box.x1 - box.x0; ++x) {
        const std::uint32_t t = sheet[static_cast<size_t>(v0 + y) * w + u0 + x];
        if ((t & 0x00FFFFFF) == 0x0000FF00) continue;  // the key colour
        ++opaque;
        same += near5(s[static_cast<size_t>(box.y0 + y) * 640 + box.x0 + x], t);
      }
    if (opaque > 0 && same * 100 >= opaque * 95) best = cell;
  }
  return best;
}
int LeftFace(const Screen& s) { return FaceCell(s, "img/char/face_rai.png", kLeftFaceBox); }
int RightFace(const Screen& s) { return FaceCell(s, "img/char/face_sup.png", kRightFaceBox); }

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kRaiColour = 0xFFFF9600;
constexpr std::uint32_t kSoraColour = 0xFF32FF32;
constexpr std::uint32_t kSupureColour = 0xFF0032FF;

// ---- driving the pages ----

// Turns pages from a hook: Turn() presses button 1 for one frame (the page
// turns in the next frame); RunTo() holds button 2 until `page` is reached.
struct Pager {
  StoryState* state;
  bool zDown = false, xDown = false;

  // Call first in every hook: lets go of a button 1 pressed last frame.
  void Tick() {
    if (zDown) {
      harness::ReleaseKey('Z');
      zDown = false;
    }
  }
  void Turn() {
    harness::PressKey('Z');
    zDown = true;
  }
  // True once Page is `page` (button 2 released, so it stays there).
  bool RunTo(int page) {
    if (state->Page >= page) {
      if (xDown) harness::ReleaseKey('X');
      xDown = false;
      return true;
    }
    if (!xDown) harness::PressKey('X');
    xDown = true;
    return false;
  }
};

struct ConversationCase {
  const char* name;
  int initScene;
  StoryState* state;
  int pages;
  int stage;
  int nextScene;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const ConversationCase& c, std::ostream* os) { *os << c.name; }
const ConversationCase kCases[] = {
    {"Conversation1", 24, &g_Story1State, 38, 0, 2},
    {"Conversation2", 26, &g_Story2State, 23, 1, 2},
    {"Conversation3", 28, &g_Story3State, 22, 2, 2},
    {"Ending", 30, &g_Story4State, 43, 0, 32},
};
std::string CaseName(const ::testing::TestParamInfo<ConversationCase>& info) { return info.param.name; }

// Saves the screens of the given pages (0 is the first screen) and returns them.
std::vector<Screen> ShootPages(int scene, StoryState* state, const std::vector<int>& pages, const std::string& prefix);

// ---- first screens ----

struct FirstScreenCase {
  const char* name;
  int scene;
  StoryState* state;
  const char* music;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const FirstScreenCase& c, std::ostream* os) { *os << c.name; }

class StoryRingingFirstScreen : public ::testing::TestWithParam<FirstScreenCase> {};

// The music starts, narration 0 stands in black at (75, 360) with no face,
// and the telephone rings once, in that very frame.
TEST_P(StoryRingingFirstScreen, ShowsNarrationZeroAndRingsOnce) {
  const FirstScreenCase& c = GetParam();
  const Screen& empty = EmptyScreen();
  Screen first;
  int ringsInFirstFrame = -1, musicInFirstFrame = -1;
  auto result = RunScene(c.scene, [&](int frame) {
    if (frame == 0) {
      first = Grab();
      ringsInFirstFrame = Rings();
      musicInFirstFrame = Played(PlayRecord::Kind::Primary, c.music);
    }
    return frame < 10;
  });
  EXPECT_TRUE(result.messageBoxes.empty());
  EXPECT_EQ(ringsInFirstFrame, 1);
  EXPECT_EQ(musicInFirstFrame, 1);
  EXPECT_EQ(Rings(), 1);  // not again in the frames after
  EXPECT_EQ(Played(PlayRecord::Kind::Primary), 1);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(c.state->Page, 0);
  EXPECT_EQ(c.state->DialogueMode, 0);
  EXPECT_TRUE(Inside(Changed(first, empty), kNarrationBox));
  EXPECT_GT(NewPixelsOf(first, empty, kNarrationBox, kBlack), 30);
  EXPECT_EQ(LeftFace(first), -1);
  EXPECT_EQ(RightFace(first), -1);
}

INSTANTIATE_TEST_SUITE_P(Conversations, StoryRingingFirstScreen,
                         ::testing::Values(FirstScreenCase{"Conversation1", 24, &g_Story1State, "part1_01.mid"},
                                           FirstScreenCase{"Conversation2", 26, &g_Story2State, "part2.mid"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoryFirstScreen, ConversationThreeShowsItsFixedPageInRaisColourWithoutEffect) {
  const Screen& empty = EmptyScreen();
  Screen page0, page1;
  Pager pager{&g_Story3State};
  RunScene(28, [&](int frame) {
    pager.Tick();
    if (frame == 0) {
      page0 = Grab();
      EXPECT_EQ(Played(PlayRecord::Kind::Primary, "part3_01.mid"), 1);
    }
    if (frame == 3) pager.Turn();
    if (frame == 5) page1 = Grab();
    return frame < 6;
  });
  EXPECT_EQ(Rings(), 0);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_GT(NewPixelsOf(page0, empty, kLabelBox, kRaiColour), 30);
  EXPECT_GT(NewPixelsOf(page0, empty, kLineBox, kRaiColour), 100);
  EXPECT_EQ(LeftFace(page0), -1);
  EXPECT_EQ(RightFace(page0), -1);
  // Page 1: the sipping narration in black replaces the fixed texts.
  EXPECT_EQ(g_Story3State.Page, 1);
  EXPECT_TRUE(Unchanged(page1, empty, kLabelBox));
  EXPECT_EQ(NewPixelsOf(page1, empty, kLineBox, kRaiColour), 0);
  EXPECT_GT(NewPixelsOf(page1, empty, kNarrationBox, kBlack), 30);
  const Box changed = Changed(page1, empty);
  EXPECT_TRUE(Inside(changed, kNarrationBox))
      << changed.x0 << "," << changed.y0 << " " << changed.x1 << "," << changed.y1;
}

TEST(StoryFirstScreen, EndingShowsThePicturesAloneUntilPageOne) {
  Screen first, later, page1, conversation1First;
  RunScene(24, [&](int) {
    conversation1First = Grab();
    return false;
  });
  Pager pager{&g_Story4State};
  RunScene(30, [&](int frame) {
    pager.Tick();
    if (frame == 0) {
      first = Grab();
      EXPECT_EQ(Played(PlayRecord::Kind::Primary, "part3_02.mid"), 1);
    }
    if (frame == 20) later = Grab();
    if (frame == 20) pager.Turn();
    if (frame == 22) page1 = Grab();
    return frame < 22;
  });
  // Only conversation 1's narration tells the two first screens apart.
  EXPECT_TRUE(Inside(Changed(first, conversation1First), kNarrationBox));
  EXPECT_EQ(Changed(first, later).x1, -1);
  EXPECT_EQ(LeftFace(first), -1);
  EXPECT_EQ(RightFace(first), -1);
  EXPECT_EQ(LeftFace(page1), 2);
  EXPECT_EQ(RightFace(page1), 3);  // RightFace 4 shows the sheet's last cell
  EXPECT_GT(NewPixelsOf(page1, first, kLabelBox, kRaiColour), 30);
}

// A visit left by F1 leaves nothing of its last page for the next visit's
// first screen.
TEST(StoryFirstScreen, EndingEnteredAgainAfterF1StartsEmpty) {
  const Screen& empty = EmptyScreen();
  Pager pager{&g_Story4State};
  Screen again;
  int phase = 0;
  RunScene(30, [&](int frame) {
    if (phase == 0 && pager.RunTo(5)) {
      harness::PressKey(VK_F1);
      phase = 1;
    } else if (phase == 1 && g_FrameNo == 1) {
      harness::ReleaseKey(VK_F1);
      g_FrameNo = 30;  // as the result screen would enter it
      phase = 2;
    } else if (phase == 2) {
      again = Grab();
      return false;
    }
    return frame < 100;
  });
  ASSERT_EQ(phase, 2);
  EXPECT_EQ(g_Story4State.Page, 0);
  EXPECT_EQ(Changed(again, empty).x1, -1);
}

// ---- page turns ----

TEST(StoryPages, OnePressOfButton1TurnsOnePageHoweverLongItIsHeld) {
  std::vector<int> pages;
  RunScene(24, [&](int frame) {
    if (frame == 2) harness::PressKey('Z');
    if (frame == 40) harness::ReleaseKey('Z');
    if (frame == 45) harness::PressKey('Z');
    if (frame == 46) harness::ReleaseKey('Z');
    pages.push_back(g_Story1State.Page);
    return frame < 60;
  });
  EXPECT_EQ(pages[2], 0);
  EXPECT_EQ(pages[3], 1);   // the frame after the press
  EXPECT_EQ(pages[40], 1);  // held all along
  EXPECT_EQ(pages[45], 1);
  EXPECT_EQ(pages[46], 2);
  EXPECT_EQ(pages.back(), 2);
}

TEST(StoryPages, Button2HeldTurnsAPageEveryFrame) {
  std::vector<int> pages;
  RunScene(26, [&](int frame) {
    if (frame == 2) harness::PressKey('X');
    if (frame == 12) harness::ReleaseKey('X');
    pages.push_back(g_Story2State.Page);
    return frame < 20;
  });
  for (int f = 3; f <= 12; ++f) EXPECT_EQ(pages[f], f - 2) << "frame " << f;
  EXPECT_EQ(pages.back(), 10);
  EXPECT_EQ(g_Input[0].Button2, 0);
}

TEST(StoryPages, BothButtonsInOneFrameTurnOnePage) {
  std::vector<int> pages;
  RunScene(24, [&](int frame) {
    if (frame == 2) {
      harness::PressKey('Z');
      harness::PressKey('X');
    }
    if (frame == 3) {
      harness::ReleaseKey('Z');
      harness::ReleaseKey('X');
    }
    pages.push_back(g_Story1State.Page);
    return frame < 8;
  });
  EXPECT_EQ(pages[3], 1);
  EXPECT_EQ(pages.back(), 1);
}

// ---- effects ----

struct EffectCase {
  const char* name;
  int scene;
  StoryState* state;
  int page;
  bool ring;  // otherwise the hang-up beep
};
// Printed by name in the test list, not as bytes.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

class StoryEffects : public ::testing::TestWithParam<EffectCase> {};

TEST_P(StoryEffects, SoundOneFrameAfterThePress) {
  const EffectCase& c = GetParam();
  Pager pager{c.state};
  int phase = 0, atTurn = -1, after = -1, later = -1, before = -1;
  auto count = [&] { return c.ring ? Rings() : Beeps(); };
  RunScene(c.scene, [&](int) {
    pager.Tick();
    switch (phase) {
      case 0:
        if (pager.RunTo(c.page - 1)) phase = 1;
        break;
      case 1:  // button 2 is up again
        before = count();
        pager.Turn();
        phase = 2;
        break;
      case 2:  // the frame of the page turn
        EXPECT_EQ(c.state->Page, c.page);
        EXPECT_EQ(c.state->DialogueMode, 0);
        atTurn = count();
        phase = 3;
        break;
      case 3:  // the next frame
        after = count();
        phase = 4;
        break;
      default: later = count(); ++phase;
    }
    return phase < 10;
  });
  EXPECT_EQ(atTurn, before);
  EXPECT_EQ(after, before + 1);
  EXPECT_EQ(later, before + 1);
}

INSTANTIATE_TEST_SUITE_P(Narrations, StoryEffects,
                         ::testing::Values(EffectCase{"Conversation1HangUp13", 24, &g_Story1State, 13, false},
                                           EffectCase{"Conversation1Ring17", 24, &g_Story1State, 17, true},
                                           EffectCase{"Conversation1HangUp36", 24, &g_Story1State, 36, false},
                                           EffectCase{"Conversation2HangUp9", 26, &g_Story2State, 9, false},
                                           EffectCase{"Conversation2Ring10", 26, &g_Story2State, 10, true},
                                           EffectCase{"Conversation2HangUp21", 26, &g_Story2State, 21, false},
                                           EffectCase{"Conversation3Ring3", 28, &g_Story3State, 3, true},
                                           EffectCase{"Conversation3HangUp20", 28, &g_Story3State, 20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoryEffects, EndingPlaysNoEffectOnAnyPage) {
  Pager pager{&g_Story4State};
  RunScene(30, [&](int frame) { return !pager.RunTo(43) && frame < 100; });
  EXPECT_EQ(g_Story4State.Page, 43);
  EXPECT_EQ(Rings(), 0);
  EXPECT_EQ(Beeps(), 0);
}

// ---- what stands on a page: speaker, colour, faces, carried over ----

struct PageLook {
  int page;
  std::uint32_t colour;  // the label and line colour; 0: the narration stands
  int left, right;       // face cells shown, -1 none
};

struct LookCase {
  const char* name;
  int scene;
  StoryState* state;
  std::vector<PageLook> pages;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class StoryLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(StoryLooks, PagesShowTheirSpeakerAndFaces) {
  const LookCase& c = GetParam();
  const Screen& empty = EmptyScreen();
  std::vector<int> wanted;
  for (const PageLook& p : c.pages) wanted.push_back(p.page);
  const std::vector<Screen> shots = ShootPages(c.scene, c.state, wanted, std::string("look_") + c.name);
  ASSERT_EQ(shots.size(), c.pages.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    const PageLook& p = c.pages[i];
    const Screen& s = shots[i];
    SCOPED_TRACE(std::string(c.name) + " page " + std::to_string(p.page));
    if (p.colour == 0) {
      EXPECT_TRUE(Unchanged(s, empty, kLabelBox));
      EXPECT_GT(NewPixelsOf(s, empty, kNarrationBox, kBlack), 20);
    } else {
      EXPECT_GT(NewPixelsOf(s, empty, kLabelBox, p.colour), 20);
      EXPECT_GT(NewPixelsOf(s, empty, kLineBox, p.colour), 20);
    }
    EXPECT_EQ(LeftFace(s), p.left);
    EXPECT_EQ(RightFace(s), p.right);
  }
}

INSTANTIATE_TEST_SUITE_P(Conversations, StoryLooks,
                         ::testing::Values(LookCase{"Conversation1",
                                                    24,
                                                    &g_Story1State,
                                                    {{1, kRaiColour, 0, -1},
                                                     {3, kSoraColour, 0, -1},
                                                     {13, 0, 0, -1},           // the narration keeps the faces
                                                     {14, kRaiColour, 2, -1},  // speaker from page 11
                                                     {17, 0, 0, -1},
                                                     {19, kSupureColour, 0, 0},
                                                     {24, kRaiColour, 1, 3},
                                                     {25, kSupureColour, 1, 3},
                                                     {36, 0, 2, -1},  // hides the right face
                                                     {37, kRaiColour, 2, -1}}},
                                           LookCase{"Conversation2",
                                                    26,
                                                    &g_Story2State,
                                                    {{1, kRaiColour, 2, -1},
                                                     {2, kSoraColour, 2, -1},
                                                     {10, 0, 0, -1},  // faces stand on narration pages
                                                     {11, kRaiColour, 0, -1},
                                                     {12, kSupureColour, 0, 1},
                                                     {21, 0, 2, -1},
                                                     {23, kRaiColour, 2, -1}}},
                                           LookCase{"Conversation3",
                                                    28,
                                                    &g_Story3State,
                                                    {{1, 0, -1, -1},
                                                     {2, kRaiColour, 2, -1},
                                                     {11, 0, 1, 2},
                                                     {12, kRaiColour, 1, 2},
                                                     {14, kRaiColour, 1, 2},
                                                     {15, kRaiColour, 0, 2},
                                                     {16, 0, 0, 2},
                                                     {17, kSupureColour, 0, 2}}},
                                           LookCase{"Ending",
                                                    30,
                                                    &g_Story4State,
                                                    {{1, kRaiColour, 2, 3},
                                                     {2, kSupureColour, 2, 3},
                                                     {4, kSupureColour, 2, 0},
                                                     {42, kSupureColour, 0, 0},
                                                     {43, kBlack, 2, 1}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Speaker and line carry over pages that name neither.
TEST(StoryLooks, NarrationPageKeepsTheSpeakerAndLineForTheNextPage) {
  Pager pager{&g_Story1State};
  const char* line12 = g_Story1Pages[11].Line;
  const char* line14 = g_Story1Pages[13].Line;
  RunScene(24, [&](int frame) {
    if (g_Story1State.Page == 13) {
      EXPECT_EQ(g_Story1State.Speaker, kStoryRai.Label);
      EXPECT_EQ(g_Story1State.Line, line12);
    }
    return !pager.RunTo(14) && frame < 100;
  });
  EXPECT_EQ(g_Story1State.Speaker, kStoryRai.Label);
  EXPECT_EQ(g_Story1State.Line, line14);
  EXPECT_EQ(StoryColor(g_Story1State), kRaiColour);
}

// ---- the end step and F1 ----

class StoryEnd : public ::testing::TestWithParam<ConversationCase> {};

TEST_P(StoryEnd, LastPageWaitsThenItsTurnStoresStageAndNextScene) {
  const ConversationCase& c = GetParam();
  Pager pager{c.state};
  const int run = c.initScene + 1;
  int phase = 0, waited = 0;
  std::vector<int> scenes;
  g_Stage = 7;
  RunScene(c.initScene, [&](int) {
    pager.Tick();
    if (phase == 0) {
      if (pager.RunTo(c.pages)) phase = 1;
    } else if (phase == 1) {
      EXPECT_EQ(g_FrameNo, run);
      if (++waited == 20) {
        EXPECT_EQ(Stops(), 0);
        pager.Turn();
        phase = 2;
      }
    } else if (phase == 2) {
      // The turn past the last page, in this frame.
      EXPECT_EQ(g_FrameNo, c.nextScene);
      EXPECT_EQ(g_Stage, c.stage);
      EXPECT_EQ(c.state->Page, 0);
      EXPECT_STREQ(c.state->Speaker, "");
      EXPECT_STREQ(c.state->Line, "");
      EXPECT_EQ(Stops(), 1);
      phase = 3;
    } else {
      scenes.push_back(g_FrameNo);
      return false;
    }
    return true;
  });
  ASSERT_EQ(phase, 3);
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0], c.nextScene + 1);  // the next scene's init ran in the next frame
}

INSTANTIATE_TEST_SUITE_P(Conversations, StoryEnd, ::testing::ValuesIn(kCases), CaseName);

struct F1Case {
  const char* name;
  int scene;
  StoryState* state;
  int page;    // the page on which F1 is pressed
  bool turn;   // a page turn in the same frame
  int scene1;  // g_FrameNo after that frame
  int pageAfter;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const F1Case& c, std::ostream* os) { *os << c.name; }

class StoryF1 : public ::testing::TestWithParam<F1Case> {};

TEST_P(StoryF1, ReturnsToTheTitleUnlessTheConversationEndsInTheSameFrame) {
  const F1Case& c = GetParam();
  Pager pager{c.state};
  int phase = 0, stopsBefore = -1, stopsAfter = -1;
  RunScene(c.scene, [&](int) {
    if (phase == 0) {
      if (pager.RunTo(c.page)) phase = 1;
    } else if (phase == 1) {
      stopsBefore = Stops();
      harness::PressKey(VK_F1);
      if (c.turn) harness::PressKey('Z');
      phase = 2;
    } else {
      EXPECT_EQ(g_FrameNo, c.scene1);
      EXPECT_EQ(c.state->Page, c.pageAfter);
      stopsAfter = Stops();
      return false;
    }
    return true;
  });
  ASSERT_EQ(phase, 2);
  const bool ended = c.scene1 != 0;
  EXPECT_EQ(stopsAfter, stopsBefore + (ended ? 1 : 0));  // F1 alone leaves the music on
}

INSTANTIATE_TEST_SUITE_P(Frames, StoryF1,
                         ::testing::Values(F1Case{"Conversation1FirstScreen", 24, &g_Story1State, 0, false, 0, 0},
                                           F1Case{"Conversation1Page5", 24, &g_Story1State, 5, false, 0, 5},
                                           F1Case{"Conversation1Page5WithTurn", 24, &g_Story1State, 5, true, 0, 6},
                                           F1Case{"Conversation1LastPageWithTurn", 24, &g_Story1State, 38, true, 2, 0},
                                           F1Case{"Conversation3FixedPage", 28, &g_Story3State, 0, false, 0, 0},
                                           F1Case{"EndingLastPageWithTurn", 30, &g_Story4State, 43, true, 32, 0},
                                           F1Case{"EndingLastPage", 30, &g_Story4State, 43, false, 0, 43}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoryF1, TitleFollowsInTheNextFrameWithTheMusicStillOn) {
  std::vector<int> scenes;
  RunScene(26, [&](int frame) {
    if (frame == 3) harness::PressKey(VK_F1);
    if (frame == 4) {
      harness::ReleaseKey(VK_F1);
      EXPECT_EQ(Stops(), 0);
      EXPECT_EQ(Played(PlayRecord::Kind::Primary), 1);
    }
    scenes.push_back(g_FrameNo);
    return frame < 6;
  });
  EXPECT_EQ(scenes[3], 27);
  EXPECT_EQ(scenes[4], 0);
  EXPECT_EQ(scenes[5], 1);  // the title's init ran
}

// ---- entering again, and the road from the title ----

TEST(StoryVisits, ConversationEnteredAgainStartsFromPageZero) {
  Pager pager{&g_Story2State};
  int phase = 0;
  RunScene(26, [&](int frame) {
    if (phase == 0 && pager.RunTo(12)) {
      harness::PressKey(VK_F1);
      phase = 1;
    } else if (phase == 1 && g_FrameNo == 1) {
      harness::ReleaseKey(VK_F1);
      g_FrameNo = 26;
      phase = 2;
    } else if (phase == 2) {
      return false;
    }
    return frame < 100;
  });
  ASSERT_EQ(phase, 2);
  EXPECT_EQ(g_Story2State.Page, 0);
  EXPECT_EQ(g_Story2State.DialogueMode, 0);
  EXPECT_EQ(g_Story2State.NarrationIndex, 0);
  EXPECT_EQ(g_Story2State.LeftFace, kFaceHidden);
  EXPECT_EQ(g_Story2State.RightFace, kFaceHidden);
  EXPECT_EQ(StoryColor(g_Story2State), kBlack);
  EXPECT_EQ(Rings(), 3);  // the first visit's two and the new first screen's
}

TEST(StoryVisits, PlayOnTheTitleLeadsThroughConversationOneIntoPlay) {
  Pager pager{&g_Story1State};
  std::vector<int> scenes;
  int phase = 0;
  g_Stage = 5;
  auto result = RunScene(0, [&](int frame) {
    pager.Tick();
    if (scenes.empty() || scenes.back() != g_FrameNo) scenes.push_back(g_FrameNo);
    if (frame == 5) harness::TapKey(VK_DOWN, 40);
    if (frame == 20) harness::TapKey('Z', 40);
    if (g_FrameNo == 25 && phase == 0 && pager.RunTo(38)) phase = 1;
    if (phase == 1 && g_FrameNo == 25) {
      pager.Turn();
      phase = 2;
    }
    return g_FrameNo != 3 && frame < 1000;
  });
  EXPECT_EQ(scenes, (std::vector<int>{1, 24, 25, 2, 3}));
  EXPECT_EQ(g_Stage, 0);
}

// ---- screenshots ----

std::vector<Screen> ShootPages(int scene, StoryState* state, const std::vector<int>& pages, const std::string& prefix) {
  std::vector<Screen> shots;
  Pager pager{state};
  size_t next = 0;
  int pageBefore = 0;  // Page as the last frame left it: what this frame drew
  RunScene(scene, [&](int frame) {
    const int drawn = frame == 0 ? 0 : pageBefore;
    if (drawn == pages[next]) {
      shots.push_back(Grab());
      harness::SaveScreen(prefix + "_page" + std::to_string(pages[next]));
      if (++next == pages.size()) return false;
    }
    pager.RunTo(pages[next]);
    pageBefore = state->Page;
    return frame < 400;
  });
  return shots;
}

// Every page differs from the background and the dialogue frame alone only
// where the texts and the faces stand.
void ExpectOnlyTextsAndFaces(const std::vector<Screen>& shots, const std::vector<int>& pages, const char* name) {
  const Screen& empty = EmptyScreen();
  ASSERT_EQ(shots.size(), pages.size()) << name;
  const Box places[] = {kLabelBox, kLineBox, kNarrationBox, kLeftFaceBox, kRightFaceBox};
  for (size_t i = 0; i < shots.size(); ++i) {
    int stray = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        bool placed = false;
        for (const Box& b : places) placed |= x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
        const size_t p = static_cast<size_t>(y) * 640 + x;
        stray += !placed && shots[i][p] != empty[p];
      }
    EXPECT_EQ(stray, 0) << name << " page " << pages[i];
    if (pages[i] > 0) {
      EXPECT_FALSE(Unchanged(shots[i], empty, Box{0, 0, 640, 480})) << name << " page " << pages[i];
    }
  }
}

TEST(StoryScreens, PagesOfEveryConversation) {
  const std::vector<int> pages1{0, 1, 6, 13, 21, 35}, pages2{0, 3, 10, 13, 17}, pages3{0, 1, 6, 11, 21},
      pages4{0, 1, 5, 27, 43};
  ExpectOnlyTextsAndFaces(ShootPages(24, &g_Story1State, pages1, "story1"), pages1, "conversation 1");
  ExpectOnlyTextsAndFaces(ShootPages(26, &g_Story2State, pages2, "story2"), pages2, "conversation 2");
  ExpectOnlyTextsAndFaces(ShootPages(28, &g_Story3State, pages3, "story3"), pages3, "conversation 3");
  ExpectOnlyTextsAndFaces(ShootPages(30, &g_Story4State, pages4, "story4"), pages4, "ending");
}

}  // namespace
