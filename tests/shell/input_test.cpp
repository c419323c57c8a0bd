// Action-mapped input: what PollInput makes of keyboard and pad events.
// Events go straight to the input layer, as the window's message pump hands
// them on.
#include <gtest/gtest.h>

#include <ostream>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <string>

#include "platform/win32/dinput.h"
#include "platform/backend/headless.h"
#include "shell/shell.h"

namespace {

using plat::backend::Event;
using plat::backend::EventType;
using Field = std::int32_t InputState::*;

class Input : public ::testing::Test {
 protected:
  void Start(int pads, plat::dinput::TestConfig config = {}) {
    plat::headless::Reset(100000, pads, false);
    plat::dinput::Configure(config);
    g_InputDeviceCount = 0;
    for (auto& s : g_Input) s = InputState{};
    InitInput();
    PollInput();  // the first poll acquires every device
  }
  void TearDown() override {
    ReleaseInput();
    g_InputDeviceCount = 0;
    for (auto& s : g_Input) s = InputState{};
    plat::dinput::Configure({});
  }

  static void Send(EventType type, int vk = 0, int device = 0, int index = 0, int value = 0) {
    Event e;
    e.type = type;
    e.vk = vk;
    e.device = device;
    e.index = index;
    e.value = value;
    plat::dinput::OnBackendEvent(e);
  }
  static void Key(int vk, bool down) { Send(down ? EventType::KeyDown : EventType::KeyUp, vk); }
  static void PadButton(int pad, int button, bool down) { Send(EventType::PadButton, 0, pad, button, down ? 1 : 0); }
  static void PadAxis(int pad, int axis, int raw) { Send(EventType::PadAxis, 0, pad, axis, raw); }

  // The raw stick position that the platform reports as `value` in -100..100.
  static int RawFor(int value) {
    const double raw = (value + 100) / 200.0 * 65535.0 - 32768.0;
    const int r = static_cast<int>(std::lround(raw));
    EXPECT_EQ(plat::dinput::ScaleAxis(r, -100, 100), value);
    return r;
  }
};

struct KeyCase {
  const char* name;
  int vk;
  Field field;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyActions : public Input, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyActions, PressGives0x80AndReleaseGives0) {
  Start(0);
  const KeyCase& c = GetParam();
  Key(c.vk, true);
  PollInput();
  EXPECT_EQ(g_Input[0].*c.field, 0x80);
  InputState others = g_Input[0];
  others.*c.field = 0;
  EXPECT_EQ(others.Left | others.Right | others.Up | others.Down | others.Start | others.End | others.Button1 |
                others.Button2,
            0);
  Key(c.vk, false);
  PollInput();
  EXPECT_EQ(g_Input[0].*c.field, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyActions,
    ::testing::Values(KeyCase{"Left", VK_LEFT, &InputState::Left}, KeyCase{"Right", VK_RIGHT, &InputState::Right},
                      KeyCase{"Up", VK_UP, &InputState::Up}, KeyCase{"Down", VK_DOWN, &InputState::Down},
                      KeyCase{"Z", 'Z', &InputState::Button1}, KeyCase{"X", 'X', &InputState::Button2},
                      KeyCase{"Return", VK_RETURN, &InputState::Start}, KeyCase{"Escape", VK_ESCAPE, &InputState::End}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Input, KeysWithoutAnActionChangeNothing) {
  Start(0);
  for (int vk : {VK_SPACE, VK_F1, VK_F2, int{'A'}, int{'C'}}) Key(vk, true);
  PollInput();
  const InputState zero{};
  EXPECT_EQ(std::memcmp(&g_Input[0], &zero, sizeof zero), 0);
}

// DirectInput reports changes only: a held key that a scene consumed stays
// consumed, whatever repeats the OS would send, until released and pressed.
TEST_F(Input, ConsumedPressComesBackOnlyAfterReleaseAndNewPress) {
  Start(0);
  Key('Z', true);
  PollInput();
  ASSERT_EQ(g_Input[0].Button1, 0x80);
  g_Input[0].Button1 = 0;  // the scene acts on it
  Key('Z', true);          // an auto-repeat
  PollInput();
  EXPECT_EQ(g_Input[0].Button1, 0);
  Key('Z', false);
  Key('Z', true);
  PollInput();
  EXPECT_EQ(g_Input[0].Button1, 0x80);
}

struct OrderCase {
  const char* name;
  bool heldBefore;
  std::vector<bool> events;  // downs and ups of Return between two frames
  std::int32_t expected;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class EventOrder : public Input, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(EventOrder, LastEventOfTheFrameDecides) {
  Start(0);
  const OrderCase& c = GetParam();
  if (c.heldBefore) {
    Key(VK_RETURN, true);
    PollInput();
  }
  for (bool down : c.events) Key(VK_RETURN, down);
  PollInput();
  EXPECT_EQ(g_Input[0].Start, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    BetweenTwoFrames, EventOrder,
    ::testing::Values(OrderCase{"PressedAndReleased", false, {true, false}, 0},
                      OrderCase{"ReleasedAndPressedAgain", true, {false, true}, 0x80},
                      OrderCase{"ThreeTimesOverEndingDown", false, {true, false, true, false, true}, 0x80}),
    [](const auto& info) { return std::string(info.param.name); });

struct AxisCase {
  int value;
  std::int32_t negative, positive;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << "axis " << c.value; }

class AxisRule : public Input, public ::testing::WithParamInterface<AxisCase> {};

// Each axis event clears both fields of its axis, then sets one beyond ±10.
TEST_P(AxisRule, MoveSetsLeftRightAndTurnSetsUpDown) {
  Start(1);
  const AxisCase& c = GetParam();
  g_Input[1].Left = g_Input[1].Right = g_Input[1].Up = g_Input[1].Down = 0x80;
  PadAxis(0, 0, RawFor(c.value));
  PadAxis(0, 1, RawFor(c.value));
  PollInput();
  EXPECT_EQ(g_Input[1].Left, c.negative);
  EXPECT_EQ(g_Input[1].Right, c.positive);
  EXPECT_EQ(g_Input[1].Up, c.negative);
  EXPECT_EQ(g_Input[1].Down, c.positive);
}

INSTANTIATE_TEST_SUITE_P(Values, AxisRule,
                         ::testing::Values(AxisCase{-100, 1, 0}, AxisCase{-11, 1, 0}, AxisCase{-10, 0, 0},
                                           AxisCase{10, 0, 0}, AxisCase{11, 0, 1}, AxisCase{100, 0, 1}),
                         [](const auto& info) {
                           int v = info.param.value;
                           return (v < 0 ? "Minus" : "Plus") + std::to_string(std::abs(v));
                         });

TEST_F(Input, AxisScalesTheFullRawRangeOntoTheActionRange) {
  EXPECT_EQ(plat::dinput::ScaleAxis(-32768, -100, 100), -100);
  EXPECT_EQ(plat::dinput::ScaleAxis(0, -100, 100), 0);
  EXPECT_EQ(plat::dinput::ScaleAxis(32767, -100, 100), 100);
}

TEST_F(Input, PadButtonsGiveButton1Button2StartEnd) {
  Start(1);
  const Field fields[4] = {&InputState::Button1, &InputState::Button2, &InputState::Start, &InputState::End};
  for (int b = 0; b < 4; ++b) {
    PadButton(0, b, true);
    PollInput();
    EXPECT_EQ(g_Input[1].*fields[b], 0x80) << "button " << b;
    EXPECT_EQ(g_Input[0].*fields[b], 0) << "the keyboard's record stays apart";
    PadButton(0, b, false);
    PollInput();
    EXPECT_EQ(g_Input[1].*fields[b], 0) << "button " << b;
  }
}

struct DeviceCountCase {
  int pads;
  bool keyboard;
  int expected;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const DeviceCountCase& c, std::ostream* os) {
  *os << c.pads << (c.keyboard ? " pads and the keyboard" : " pads, no keyboard");
}

class DeviceCount : public Input, public ::testing::WithParamInterface<DeviceCountCase> {};

// The keyboard comes first, then the pads in order, and no more than eight.
TEST_P(DeviceCount, KeyboardFirstThenPadsAtMostEight) {
  const DeviceCountCase& c = GetParam();
  plat::dinput::TestConfig config;
  config.keyboard = c.keyboard;
  Start(c.pads, config);
  ASSERT_EQ(g_InputDeviceCount, c.expected);
  const int firstPad = c.keyboard ? 1 : 0;
  if (c.keyboard) {
    Key('Z', true);
    PollInput();
    EXPECT_EQ(g_Input[0].Button1, 0x80);
  }
  for (int pad = 0; pad < c.pads; ++pad) PadButton(pad, 1, true);
  PollInput();
  for (int slot = firstPad; slot < kMaxInputDevices; ++slot)
    EXPECT_EQ(g_Input[slot].Button2, slot < c.expected ? 0x80 : 0) << "slot " << slot;
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceCount,
                         ::testing::Values(DeviceCountCase{0, true, 1}, DeviceCountCase{1, true, 2},
                                           DeviceCountCase{7, true, 8}, DeviceCountCase{9, true, 8},
                                           DeviceCountCase{8, false, 8}, DeviceCountCase{2, false, 2}),
                         [](const auto& info) {
                           return std::to_string(info.param.pads) +
                                  (info.param.keyboard ? "PadsAndTheKeyboard" : "PadsNoKeyboard");
                         });

TEST_F(Input, NoDeviceAtAllLeavesEveryRecordZero) {
  plat::dinput::TestConfig config;
  config.keyboard = false;
  Start(0, config);
  EXPECT_EQ(g_InputDeviceCount, 0);
  Key('Z', true);
  PollInput();
  ClearInputButtons();
  const InputState zero{};
  for (const InputState& s : g_Input) EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
}

TEST_F(Input, FailedCreationWritesItsNoteAndTheGameRunsWithoutDevices) {
  plat::dinput::TestConfig config;
  config.failCreate = true;
  Start(2, config);
  EXPECT_EQ(g_InputDeviceCount, 0);
  EXPECT_EQ(g_DirectInput, nullptr);
  const auto& notes = plat::headless::DebugNotes();
  EXPECT_NE(std::find(notes.begin(), notes.end(), "DirectInput8Create Error\n"), notes.end());
  Key('Z', true);
  PollInput();
  EXPECT_EQ(g_Input[0].Button1, 0);
}

// 150 changes between two frames: the buffer keeps the newest 100, reports
// the overflow as a success, and the poll still stores the last change.
TEST_F(Input, OverflowingTheHundredItemBufferStillDeliversTheLastChange) {
  Start(0);
  for (int i = 0; i < 150; ++i) Key('X', i % 2 == 0);
  Key('X', false);
  Key('X', true);
  PollInput();
  EXPECT_EQ(g_Input[0].Button2, 0x80);

  // The same at the device: items come one per read, the first with the overflow code.
  for (int i = 0; i < 101; ++i) Key(VK_LEFT, i % 2 == 0);
  IDirectInputDevice8A* keyboard = g_InputDevice[0];
  std::vector<HRESULT> results;
  for (;;) {
    DIDEVICEOBJECTDATA item{};
    DWORD count = 1;
    HRESULT hr = keyboard->GetDeviceData(sizeof item, &item, &count, 0);
    if (FAILED(hr) || count == 0) break;
    results.push_back(hr);
  }
  ASSERT_EQ(results.size(), 100u);
  EXPECT_EQ(results.front(), DI_BUFFEROVERFLOW);
  EXPECT_TRUE(std::all_of(results.begin() + 1, results.end(), [](HRESULT hr) { return hr == DI_OK; }));
}

// While the input is taken away every read says DIERR_INPUTLOST and every
// acquisition fails; the poll gives up after a few tries and recovers once
// the focus is back.
TEST_F(Input, LostInputIsReacquiredWithinItsBound) {
  Start(1);
  Send(EventType::FocusLost);
  plat::dinput::ResetAcquireCalls();
  PollInput();
  const int perDevice = plat::dinput::AcquireCalls() / g_InputDeviceCount;
  EXPECT_GE(perDevice, 2) << "a lost device is acquired again";
  EXPECT_LE(perDevice, 8) << "but only a small fixed number of times per frame";
  Key('Z', true);  // nobody holds the input: the press is lost
  PollInput();
  EXPECT_EQ(g_Input[0].Button1, 0);
  Key('Z', false);

  Send(EventType::FocusGained);
  PollInput();
  Key('Z', true);
  PadButton(0, 0, true);
  PollInput();
  EXPECT_EQ(g_Input[0].Button1, 0x80);
  EXPECT_EQ(g_Input[1].Button1, 0x80);
}

TEST_F(Input, RemovedPadKeepsItsSlotAndReadsNothing) {
  Start(2);
  PadButton(0, 0, true);
  PollInput();
  ASSERT_EQ(g_Input[1].Button1, 0x80);
  Send(EventType::PadRemoved, 0, 0);
  PadButton(0, 0, false);
  PadAxis(0, 0, 32767);
  PollInput();
  PollInput();
  EXPECT_EQ(g_InputDeviceCount, 3);
  EXPECT_EQ(g_Input[1].Button1, 0x80) << "its record keeps its last values";
  EXPECT_EQ(g_Input[1].Right, 0);
  PadButton(1, 0, true);
  PollInput();
  EXPECT_EQ(g_Input[2].Button1, 0x80) << "the other pad still works";
}

TEST_F(Input, ClearInputButtonsLeavesTheDirections) {
  Start(0);
  Key(VK_LEFT, true);
  Key('Z', true);
  Key('X', true);
  Key(VK_RETURN, true);
  Key(VK_ESCAPE, true);
  PollInput();
  ClearInputButtons();
  EXPECT_EQ(g_Input[0].Left, 0x80);
  EXPECT_EQ(g_Input[0].Start | g_Input[0].End | g_Input[0].Button1 | g_Input[0].Button2, 0);
}

}  // namespace
