// Faults of the machine the game runs on: no audio device, no game pad, a
// pad pulled out while playing, the window losing focus, the game's face
// missing or no face at all. The game goes on (or, with no face at all,
// stops at start-up without a frame, as a failed font step does).
#include <gtest/gtest.h>

#include <ostream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/win32/d3dx8.h"
#include "play/play.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "support/game_harness.h"
#include "support/scratch.h"

extern int g_TitleCursor;

namespace {

bool HasNote(const harness::RunResult& r, const std::string& text) {
  return std::any_of(r.debugNotes.begin(), r.debugNotes.end(),
                     [&](const std::string& n) { return n.find(text) != std::string::npos; });
}

// ---- audio device and pads at start-up ----

struct Machine {
  const char* name;
  bool audio;
  int pads;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const Machine& c, std::ostream* os) { *os << c.name; }

class Machines : public testing::TestWithParam<Machine> {};

// From the title, "PLAY" by the keyboard reaches the first conversation
// whatever else the machine has or lacks.
TEST_P(Machines, TheKeyboardLeadsFromTheTitleIntoTheFirstConversation) {
  const Machine& m = GetParam();
  harness::RunOptions options;
  options.startScene = 0;
  options.audio = m.audio;
  options.pads = m.pads;
  options.render = false;
  bool reached = false;
  auto r = harness::RunGame(
      options,
      [&](int frame) {
        if (frame == 20) harness::TapKey(VK_DOWN, 100);
        if (frame == 60) harness::TapKey('Z', 100);
        reached = g_FrameNo == 25;
        return !reached;
      },
      10000);
  EXPECT_TRUE(reached);
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(g_InputDeviceCount, 1 + m.pads);
  EXPECT_EQ(HasNote(r, "no audio device"), !m.audio);
}

INSTANTIATE_TEST_SUITE_P(Faults, Machines,
                         testing::Values(Machine{"Everything", true, 1}, Machine{"NoPad", true, 0},
                                         Machine{"NoAudioDevice", false, 0}, Machine{"NoAudioDeviceOnePad", false, 1},
                                         Machine{"TwoPads", true, 2}),
                         [](const testing::TestParamInfo<Machine>& info) { return std::string(info.param.name); });

// ---- a pad pulled out while playing ----

// The pad walks the player; pulled out, its slot stays and reads nothing, the
// stage goes on and the keyboard still walks.
TEST(PadRemoved, PlayGoesOnAndTheKeyboardStillWalks) {
  harness::RunOptions options;
  options.startScene = 2;
  options.pads = 1;
  options.render = false;
  std::map<std::uint32_t, float> dx;  // the player's offset by time from the start
  std::uint32_t start = 0;
  int framesAfterRemoval = 0;
  auto r = harness::RunGame(
      options,
      [&](int frame) {
        const std::uint32_t now = plat::headless::Clock();
        if (frame == 0) {
          start = now;
          plat::headless::PadAxisAt(start + 4000, 0, 0, 32767);
          plat::headless::PadAxisAt(start + 5000, 0, 0, 0);
          plat::headless::PadRemovedAt(start + 6000, 0);
          // A removed pad's events change nothing.
          plat::headless::PadAxisAt(start + 7000, 0, 0, -32768);
          plat::headless::PadAxisAt(start + 8000, 0, 0, 0);
          plat::headless::KeyAt(start + 9000, VK_LEFT, true);
          plat::headless::KeyAt(start + 10000, VK_LEFT, false);
        }
        const std::uint32_t t = now - start;
        dx[t] = g_PlayerDX;
        if (t > 6000) ++framesAfterRemoval;
        return t < 20000;
      },
      30000);
  // The offset in the last frame at or before t.
  auto at = [&](std::uint32_t t) { return std::prev(dx.upper_bound(t))->second; };
  const bool removed = framesAfterRemoval > 0;
  const float byPad = at(5500) - at(3900), afterRemoval = at(8500) - at(6500), byKeyboard = at(10500) - at(8500);
  EXPECT_TRUE(removed);
  EXPECT_GT(byPad, 0.0f) << at(3900) << " then " << at(5500);
  EXPECT_EQ(afterRemoval, 0.0f);
  EXPECT_LT(byKeyboard, 0.0f);
  EXPECT_GE(framesAfterRemoval, 14000 / 16 - 2);
  EXPECT_EQ(g_InputDeviceCount, 2);
  EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
  EXPECT_EQ(r.exitCode, 0);
}

// ---- focus ----

// Frames go on without focus; once it comes back, keys are read again.
TEST(Focus, FramesGoOnWhileLostAndInputComesBackWithIt) {
  harness::RunOptions options;
  options.startScene = 0;
  options.render = false;
  std::uint32_t start = 0;
  int framesWithoutFocus = 0, cursorBack = -1;
  auto r = harness::RunGame(
      options,
      [&](int frame) {
        const std::uint32_t now = plat::headless::Clock();
        if (frame == 0) {
          start = now;
          plat::headless::FocusAt(start + 1000, false);
          plat::headless::FocusAt(start + 3000, true);
          plat::headless::TapAt(start + 3500, VK_DOWN, 100);
        }
        const std::uint32_t t = now - start;
        if (t >= 1000 && t < 3000) ++framesWithoutFocus;
        if (t >= 4000 && cursorBack < 0) cursorBack = g_TitleCursor;
        return t < 4500;
      },
      10000);
  EXPECT_GE(framesWithoutFocus, 2000 / 16 - 2);
  EXPECT_EQ(cursorBack, 1);
  EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
  EXPECT_EQ(r.exitCode, 0);
}

// ---- a key or a pad held over a focus change ----

struct HeldOver {
  const char* name;
  bool pad;                    // the pad's stick instead of the left arrow key
  bool stillHeld;              // held again when the focus comes back, else let go in the other window
  bool upAsFocusGoes = false;  // the desktop reports the key up along with the focus loss (SDL on X11)
};
void PrintTo(const HeldOver& c, std::ostream* os) { *os << c.name; }

class HeldOverFocus : public testing::TestWithParam<HeldOver> {};

// The player walks left; the focus goes to another window, where the key (or
// the stick) is let go, or is still held when the focus comes back. Once the
// devices are acquired again the game reads the controls as they are now.
TEST_P(HeldOverFocus, TheGameReadsTheControlsAsTheyAreOnceTheFocusIsBack) {
  const HeldOver& c = GetParam();
  harness::RunOptions options;
  options.startScene = 2;
  options.pads = c.pad ? 1 : 0;
  options.render = false;
  std::map<std::uint32_t, float> dx;
  std::uint32_t start = 0;
  std::int32_t leftAfter = -1;
  auto r = harness::RunGame(
      options,
      [&](int frame) {
        const std::uint32_t now = plat::headless::Clock();
        if (frame == 0) {
          start = now;
          if (c.pad)
            plat::headless::PadAxisAt(start + 3000, 0, 0, -32768);
          else
            plat::headless::KeyAt(start + 3000, VK_LEFT, true);
          if (c.upAsFocusGoes) plat::headless::KeyAt(start + 3150, VK_LEFT, false);
          plat::headless::FocusAt(start + 3150, false);
          // Keys pressed in another window are not seen; the desktop reports
          // those still down when the focus comes back, and a pad reports
          // its stick all along.
          if (c.pad && !c.stillHeld) plat::headless::PadAxisAt(start + 3200, 0, 0, 0);
          plat::headless::FocusAt(start + 3300, true);
          if (!c.pad && c.stillHeld) plat::headless::KeyAt(start + 3300, VK_LEFT, true);
        }
        const std::uint32_t t = now - start;
        dx[t] = g_PlayerDX;
        if (t >= 3400 && leftAfter < 0) leftAfter = g_Input[c.pad ? 1 : 0].Left;
        return t < 4500;
      },
      20000);
  auto at = [&](std::uint32_t t) { return std::prev(dx.upper_bound(t))->second; };
  EXPECT_LT(at(3140) - at(2900), 0.0f) << "walks before the focus goes";
  if (c.stillHeld) {
    EXPECT_NE(leftAfter, 0);
    EXPECT_LT(at(3700) - at(3400), 0.0f);
  } else {
    EXPECT_EQ(leftAfter, 0);
    EXPECT_EQ(at(4400) - at(3400), 0.0f) << "walks on with nothing held";
  }
  EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
  EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, HeldOverFocus,
                         testing::Values(HeldOver{"KeyLetGoElsewhere", false, false},
                                         HeldOver{"KeyUpReportedWithTheFocusLoss", false, false, true},
                                         HeldOver{"KeyUpReportedWithTheFocusLossStillHeld", false, true, true},
                                         HeldOver{"KeyStillHeld", false, true},
                                         HeldOver{"StickLetGoElsewhere", true, false},
                                         HeldOver{"StickStillHeld", true, true}),
                         [](const testing::TestParamInfo<HeldOver>& info) { return std::string(info.param.name); });

// ---- faces ----

// A face that is not installed is substituted (the game's own face never is
// installed on Linux), and the substitute draws.
TEST(Face, AMissingFaceIsSubstitutedAndDraws) {
  harness::RunOptions options;
  options.startScene = 0;
  int drawn = -1;
  auto r = harness::RunGame(
      options,
      [&](int frame) {
        if (frame != 1) return true;
        LOGFONTA lf{};
        lf.lfHeight = 28;
        lf.lfWidth = 14;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "No Such Face At All");
        ID3DXFont* font = nullptr;
        if (SUCCEEDED(D3DXCreateFontIndirect(g_Device, &lf, &font)) && font) {
          RECT rc{0, 0, 640, 480};
          g_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
          font->DrawTextA("あA", -1, &rc, DT_NOCLIP, 0xFF000000);
          drawn = 0;
          const auto* px = g_Device->BackBuffer();
          for (int i = 0; i < 640 * 40; ++i) drawn += (px[i] & 0xFFFFFF) != 0xFFFFFF;
          font->Release();
        }
        return false;
      },
      5000);
  EXPECT_GT(drawn, 20);
  EXPECT_TRUE(r.messageBoxes.empty());
}

// With no face at all the font step fails: start-up ends without a box and
// without a frame, after one line on stderr that says so and names the
// package of the face. Run in a fresh process, since fontconfig reads its
// configuration once.
TEST(FaceDeathTest, NoFaceAtAllEndsStartUpWithoutAFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string conf = scratch::Path("no-fonts.conf");
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                         "<fontconfig><cachedir>"
                      << scratch::Path("no-fonts-cache") << "</cachedir></fontconfig>\n";
  EXPECT_EXIT(
      {
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        harness::RunOptions options;
        options.render = false;
        auto r = harness::RunGame(
            options, [](int) { return false; }, 5000);
        std::fprintf(stderr, "frames=%d boxes=%zu exit=%d\n", r.frames, r.messageBoxes.size(), r.exitCode);
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "yurapone: no font found: [^\n]*install the RocknRoll One face \\(Debian package fonts-rocknroll\\)\n"
      "frames=0 boxes=0 exit=1");
}

}  // namespace
