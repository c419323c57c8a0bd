// What each scene takes from which input device, and what a press still held
// from the scene before does on entry: the keyboard is device 0, the two pads
// devices 1 and 2. Every scene runs through the real frame loop.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/backend/headless.h"
#include "play/play.h"
#include "scenes/story.h"
#include "shell/shell.h"
#include "support/game_harness.h"

extern StoryState g_Story4State;
extern int g_TitleCursor;
extern int g_TitlePrologueDelay;
extern int g_MenuColumnMode;
extern int g_MenuRow;
extern float g_MenuPointerX;
extern int g_ScorePresses;
extern int g_RetrySeconds;

namespace {

namespace headless = plat::headless;

enum class Action { Button1, Button2, Start, Down, Space };
enum class Device { Keyboard, FirstPad, SecondPad };

// Presses (or lets go of) `action` on `device` now.
void Set(Device device, Action action, bool down) {
  const std::uint32_t now = headless::Clock();
  if (device == Device::Keyboard) {
    int vk = 0;
    switch (action) {
      case Action::Button1: vk = 'Z'; break;
      case Action::Button2: vk = 'X'; break;
      case Action::Start: vk = VK_RETURN; break;
      case Action::Down: vk = VK_DOWN; break;
      case Action::Space: vk = VK_SPACE; break;
    }
    headless::KeyAt(now, vk, down);
    return;
  }
  const int pad = device == Device::FirstPad ? 0 : 1;
  if (action == Action::Down) {
    headless::PadAxisAt(now, pad, 1, down ? 32767 : 0);  // the Y axis: "TURN"
    return;
  }
  const int button = action == Action::Button1 ? 0 : action == Action::Button2 ? 1 : 2;
  headless::PadButtonAt(now, pad, button, down);
}

// What a scene does when it acts on the press.
using Acted = bool (*)();
bool InPrologue() { return g_FrameNo == 22 || g_FrameNo == 23; }
bool OnTheTitle() { return g_FrameNo == 0 || g_FrameNo == 1; }
bool CursorMoved() { return g_TitleCursor == 1; }
bool PrologueConfirmed() { return g_TitlePrologueDelay > 0; }
bool PageTurned() { return g_Story1State.Page > 0; }
bool EndingPageTurned() { return g_Story4State.Page > 0; }
bool LineRevealed() { return g_ScorePresses > 0; }
bool RollLeft() { return g_FrameNo == 10 || g_FrameNo == 11 || InPrologue(); }
bool InTheColumn() { return g_MenuColumnMode == 1; }
bool OnTheSecondRow() { return g_MenuRow == 1; }
bool MenuPutBack() { return g_MenuColumnMode == 0 && g_MenuPointerX == 0.0f; }
bool SecondTakenOff() { return g_RetrySeconds < 10; }  // the count alone shows 10 for 99 frames
bool PauseLeft() { return OnTheTitle(); }
bool Swung() { return g_SwingAnim != 0 || g_Swing != 0; }

// Stands in for a menu already in its level column, so that a reset shows.
void OpenTheColumn() {
  g_MenuColumnMode = 1;
  g_MenuPointerX = 180.0f;
}

void RunFresh(int scene) {
  g_InputDeviceCount = 0;
  for (auto& in : g_Input) in = InputState{};
  g_Stage = 0;
  g_Score = 0;
  g_EscapedCount = 0;
  g_TitleCursor = 0;
  g_TitlePrologueDelay = 0;
  g_MenuColumnMode = 0;
  g_MenuRow = 0;
  g_MenuPointerX = 0.0f;
  g_ScorePresses = 0;
  g_Story1State.Page = 0;
  g_Story4State.Page = 0;
  (void)scene;
}

// ---- which device each scene listens to ----

struct DeviceCase {
  const char* name;
  int scene;
  Action action;
  Device device;
  bool acts;
  Acted acted;
  void (*prepare)() = nullptr;  // after the scene's first frame, before the press
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class SceneDevices : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(SceneDevices, ActOnlyOnTheDevicesTheyRead) {
  const DeviceCase& c = GetParam();
  RunFresh(c.scene);
  harness::RunOptions o;
  o.startScene = c.scene;
  o.pads = 2;
  o.render = false;
  bool acted = false;
  harness::RunGame(o, [&](int frame) {
    if (frame == 1 && c.prepare) c.prepare();
    if (frame == 2) Set(c.device, c.action, true);
    if (frame > 2) acted = acted || c.acted();
    return frame < 8;
  });
  ASSERT_EQ(g_InputDeviceCount, 3);
  EXPECT_EQ(acted, c.acts);
}

constexpr Device kKb = Device::Keyboard, kPad1 = Device::FirstPad, kPad2 = Device::SecondPad;

// Every scene that loops over all devices, and every one that reads the first alone.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneDevices,
    ::testing::Values(DeviceCase{"FirstLogoButton1Keyboard", 14, Action::Button1, kKb, true, InPrologue},
                      DeviceCase{"FirstLogoButton1FirstPad", 14, Action::Button1, kPad1, true, InPrologue},
                      DeviceCase{"FirstLogoButton1SecondPad", 14, Action::Button1, kPad2, true, InPrologue},
                      DeviceCase{"SecondLogoButton1Keyboard", 10, Action::Button1, kKb, true, InPrologue},
                      DeviceCase{"SecondLogoButton1SecondPad", 10, Action::Button1, kPad2, true, InPrologue},
                      DeviceCase{"PrologueButton1Keyboard", 22, Action::Button1, kKb, true, OnTheTitle},
                      DeviceCase{"PrologueButton1FirstPad", 22, Action::Button1, kPad1, true, OnTheTitle},
                      DeviceCase{"PrologueButton1SecondPad", 22, Action::Button1, kPad2, true, OnTheTitle},
                      DeviceCase{"TitleDownKeyboard", 0, Action::Down, kKb, true, CursorMoved},
                      DeviceCase{"TitleDownSecondPad", 0, Action::Down, kPad2, true, CursorMoved},
                      DeviceCase{"TitleButton1Keyboard", 0, Action::Button1, kKb, true, PrologueConfirmed},
                      DeviceCase{"TitleButton1FirstPad", 0, Action::Button1, kPad1, true, PrologueConfirmed},
                      DeviceCase{"TitleButton1SecondPad", 0, Action::Button1, kPad2, true, PrologueConfirmed},
                      DeviceCase{"ConversationButton1Keyboard", 24, Action::Button1, kKb, true, PageTurned},
                      DeviceCase{"ConversationButton1FirstPad", 24, Action::Button1, kPad1, false, PageTurned},
                      DeviceCase{"ConversationButton1SecondPad", 24, Action::Button1, kPad2, false, PageTurned},
                      DeviceCase{"ConversationButton2Keyboard", 24, Action::Button2, kKb, true, PageTurned},
                      DeviceCase{"ConversationButton2FirstPad", 24, Action::Button2, kPad1, false, PageTurned},
                      DeviceCase{"EndingButton1Keyboard", 30, Action::Button1, kKb, true, EndingPageTurned},
                      DeviceCase{"EndingButton1SecondPad", 30, Action::Button1, kPad2, false, EndingPageTurned},
                      DeviceCase{"ResultButton1Keyboard", 18, Action::Button1, kKb, true, LineRevealed},
                      DeviceCase{"ResultButton1FirstPad", 18, Action::Button1, kPad1, false, LineRevealed},
                      DeviceCase{"ResultButton1SecondPad", 18, Action::Button1, kPad2, false, LineRevealed},
                      DeviceCase{"StaffRollButton1Keyboard", 32, Action::Button1, kKb, true, RollLeft},
                      DeviceCase{"StaffRollButton1FirstPad", 32, Action::Button1, kPad1, false, RollLeft},
                      DeviceCase{"StaffRollButton1SecondPad", 32, Action::Button1, kPad2, false, RollLeft},
                      DeviceCase{"StageClearStartKeyboard", 8, Action::Start, kKb, true, OnTheTitle},
                      DeviceCase{"StageClearStartSecondPad", 8, Action::Start, kPad2, true, OnTheTitle},
                      DeviceCase{"MovieStartKeyboard", 12, Action::Start, kKb, true, OnTheTitle},
                      DeviceCase{"MovieStartSecondPad", 12, Action::Start, kPad2, true, OnTheTitle},
                      DeviceCase{"MenuButton1Keyboard", 16, Action::Button1, kKb, true, InTheColumn},
                      DeviceCase{"MenuButton1SecondPad", 16, Action::Button1, kPad2, true, InTheColumn},
                      DeviceCase{"MenuDownFirstPad", 16, Action::Down, kPad1, true, OnTheSecondRow},
                      DeviceCase{"MenuResetKeyboard", 16, Action::Button2, kKb, true, MenuPutBack, OpenTheColumn},
                      DeviceCase{"MenuResetFirstPad", 16, Action::Button2, kPad1, false, MenuPutBack, OpenTheColumn},
                      DeviceCase{"MenuResetSecondPad", 16, Action::Button2, kPad2, false, MenuPutBack, OpenTheColumn},
                      DeviceCase{"PauseStartKeyboard", 20, Action::Start, kKb, false, PauseLeft},
                      DeviceCase{"PauseStartFirstPad", 20, Action::Start, kPad1, false, PauseLeft},
                      DeviceCase{"RetryStartKeyboard", 34, Action::Start, kKb, true, SecondTakenOff},
                      DeviceCase{"RetryStartFirstPad", 34, Action::Start, kPad1, false, SecondTakenOff},
                      DeviceCase{"RetryStartSecondPad", 34, Action::Start, kPad2, false, SecondTakenOff}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a press held from the scene before ----

struct HeldCase {
  const char* name;
  int scene;
  Action action;
  bool acts;  // the held press acts in the new scene
  Acted acted;
  int frames;  // frames of the new scene to watch, from its init frame on
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldPress : public ::testing::TestWithParam<HeldCase> {};

// The key goes down in a scene that reads nothing (number 4) and stays down;
// then the scene is entered as the scene before would enter it.
TEST_P(HeldPress, ActsOnEntryOnlyWhereTheInitLeavesItsField) {
  const HeldCase& c = GetParam();
  RunFresh(c.scene);
  harness::RunOptions o;
  o.startScene = 4;
  o.render = false;
  bool acted = false;
  int entered = -1;
  harness::RunGame(o, [&](int frame) {
    if (frame == 1) Set(Device::Keyboard, c.action, true);
    if (frame == 3) {
      if (c.scene == 2) SetSpriteRenderStates();  // as a conversation leaves them for play
      g_FrameNo = static_cast<std::uint8_t>(c.scene);
      entered = frame + 1;
    }
    if (entered >= 0 && frame >= entered) acted = acted || c.acted();
    return entered < 0 || frame < entered + c.frames - 1;
  });
  EXPECT_EQ(acted, c.acts);
}

INSTANTIATE_TEST_SUITE_P(Scenes, HeldPress,
                         ::testing::Values(
                             // The logo inits clear nothing: a held Button1 skips at once.
                             HeldCase{"FirstLogoButton1Skips", 14, Action::Button1, true, InPrologue, 1},
                             HeldCase{"SecondLogoButton1Skips", 10, Action::Button1, true, InPrologue, 1},
                             HeldCase{"PrologueButton1", 22, Action::Button1, false, OnTheTitle, 20},
                             HeldCase{"TitleButton1", 0, Action::Button1, false, PrologueConfirmed, 20},
                             // No init clears a direction: the title's cursor steps in its first frame.
                             HeldCase{"TitleDownMoves", 0, Action::Down, true, CursorMoved, 1},
                             HeldCase{"ConversationButton1", 24, Action::Button1, false, PageTurned, 20},
                             HeldCase{"ConversationButton2", 24, Action::Button2, false, PageTurned, 20},
                             HeldCase{"EndingButton1", 30, Action::Button1, false, EndingPageTurned, 20},
                             HeldCase{"PlayButton1", 2, Action::Button1, false, Swung, 130},
                             HeldCase{"ResultButton1", 18, Action::Button1, false, LineRevealed, 20},
                             HeldCase{"StaffRollButton1", 32, Action::Button1, false, RollLeft, 20},
                             HeldCase{"StageClearStart", 8, Action::Start, false, OnTheTitle, 20},
                             HeldCase{"MovieStart", 12, Action::Start, false, OnTheTitle, 20},
                             HeldCase{"MenuButton1", 16, Action::Button1, false, InTheColumn, 20},
                             // Space is read from the key table, which no init touches.
                             HeldCase{"MenuSpaceLeaves", 16, Action::Space, true, OnTheTitle, 1},
                             HeldCase{"PauseSpaceLeaves", 20, Action::Space, true, PauseLeft, 1},
                             HeldCase{"RetryStart", 34, Action::Start, false, SecondTakenOff, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pause scene reads no device, so its own clear of the buttons is seen
// only in the record the next scene finds.
TEST(HeldPress, PauseClearsTheButtonsOfEveryDevice) {
  RunFresh(20);
  harness::RunOptions o;
  o.startScene = 4;
  o.pads = 1;
  o.render = false;
  InputState seen{};
  InputState seenPad{};
  harness::RunGame(o, [&](int frame) {
    if (frame == 1) {
      Set(Device::Keyboard, Action::Start, true);
      Set(Device::FirstPad, Action::Button1, true);
    }
    if (frame == 3) g_FrameNo = 20;
    if (frame == 4) {
      seen = g_Input[0];
      seenPad = g_Input[1];
    }
    return frame < 4;
  });
  EXPECT_EQ(seen.Start, 0);
  EXPECT_EQ(seenPad.Button1, 0);
}

}  // namespace
