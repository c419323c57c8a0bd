// Play's rules at their edges: which objects count for scoring, the exact
// top line, what a swing start and the opposite direction clear, two devices
// at once, and the idle check that reads the first device alone.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/headless.h"
#include "play_fixture.h"

namespace {

using playtest::RunPlay;

// ---- scoring counts the slots below the stage's counted objects ----

struct CountCase {
  const char* name;
  int stage;
  std::vector<int> falling;  // slots in the falling state
  int gathered;              // what one falling object's call adds to the count
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ScoringCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ScoringCount, OnlyFallingObjectsBelowTheCountedOnesAreGathered) {
  const CountCase& c = GetParam();
  RunPlay(c.stage, [&](int f) {
    if (f < 110) return true;
    for (int i = 0; i < kObjectSlots; ++i) g_ObjState[i] = ObjRising;
    for (int i : c.falling) {
      g_ObjState[i] = ObjFalling;
      g_ObjPos[i].y = 300.0f;
    }
    g_ScoreCount = 0;
    g_ScoreTime = g_ScoreNow;  // no scoring step in this call: the count stays gathered
    UpdateObject(c.falling.back(), 0.3f, 0, 1, 0);
    EXPECT_EQ(g_ScoreCount, c.gathered);
    return false;
  });
}

INSTANTIATE_TEST_SUITE_P(Stages, ScoringCount,
                         ::testing::Values(CountCase{"Stage0Slots46And47", 0, {0, 46, 47}, 2},
                                           CountCase{"Stage1Slots56And57", 1, {56, 57}, 1},
                                           CountCase{"Stage2Slots62And63", 2, {62, 63}, 1},
                                           CountCase{"Stage2Slot69Alone", 2, {69}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the top line ----

struct TopLineCase {
  const char* name;
  float y, rise;
  int state;  // after one call
};

TEST(TopLine, AnObjectExactlyAt150AfterItsMoveStartsSinking) {
  const TopLineCase cases[] = {
      {"reaches 150 exactly", 150.5f, 0.5f, ObjSinking},
      {"stops just short of it", 150.5f, 0.25f, ObjRising},
      {"passes it", 150.5f, 1.0f, ObjSinking},
  };
  RunPlay(0, [&](int f) {
    if (f < 110) return true;
    for (const auto& c : cases) {
      const int i = 66;  // never released in stage 0: only these calls move it
      g_ObjState[i] = ObjRising;
      g_ObjPos[i].x = 300.0f;
      g_ObjPos[i].y = c.y;
      g_Swing = 0;
      UpdateObject(i, c.rise, 0, 0, 0);
      EXPECT_EQ(g_ObjPos[i].y, c.y - c.rise) << c.name;
      EXPECT_EQ(g_ObjState[i], c.state) << c.name;
    }
    return false;
  });
}

// ---- what the input step clears ----

// The part is first moved 40 px down, so that Up has room; then the keys of
// the case are held from frame 121 on, and one key is seen in frame 131 alone.
struct ClearCase {
  const char* name;
  std::vector<int> held;
  int tap;                 // 0: none
  float dxAfter, dyAfter;  // offsets of the player and the part once everything has settled
  std::vector<std::pair<const char*, std::int32_t>> fields;  // of the keyboard's record then
};
void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

std::int32_t FieldOf(const InputState& s, const std::string& name) {
  if (name == "Left") return s.Left;
  if (name == "Right") return s.Right;
  if (name == "Up") return s.Up;
  if (name == "Down") return s.Down;
  return s.Start;
}

class InputClears : public ::testing::TestWithParam<ClearCase> {};

TEST_P(InputClears, HeldKeysStopActingOnceTheirFieldIsCleared) {
  const ClearCase& c = GetParam();
  float dx = 0, dy = 0;
  InputState seen{};
  RunPlay(0, [&](int f) {
    if (f == 105) harness::PressKey(VK_DOWN);
    if (f == 115) harness::ReleaseKey(VK_DOWN);
    if (f == 120)
      for (int k : c.held) harness::PressKey(k);
    if (f == 130 && c.tap != 0) harness::TapKey(c.tap, 20);
    if (f == 160) {
      dx = g_PlayerDX;
      dy = g_PartDY;
      seen = g_Input[0];
      return false;
    }
    return true;
  });
  EXPECT_EQ(dx, c.dxAfter);
  EXPECT_EQ(dy, c.dyAfter);
  for (const auto& [field, value] : c.fields) EXPECT_EQ(FieldOf(seen, field), value) << field;
}

// A held key moves 4 px a frame while its field stays set.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputClears,
    ::testing::Values(
        // The swing start comes after the moves of its frame, then clears: 11 frames of moves.
        ClearCase{"SwingStartClearsRightAndDown", {VK_RIGHT, VK_DOWN}, 'Z', 44, 84, {{"Right", 0}, {"Down", 0}}},
        ClearCase{"SwingStartClearsLeftAndUp", {VK_LEFT, VK_UP}, 'X', -44, -4, {{"Left", 0}, {"Up", 0}}},
        ClearCase{"SwingStartClearsStart", {VK_RETURN}, 'Z', 0, 40, {{"Start", 0}}},
        ClearCase{"StartHeldAloneStays", {VK_RETURN}, 0, 0, 40, {{"Start", 0x80}}},
        // Up beats Down and clears it: after one frame of Up the held Down stays still.
        ClearCase{"UpClearsDown", {VK_DOWN}, VK_UP, 0, 76, {{"Down", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- two devices, and the idle check on the first ----

struct DevicesCase {
  const char* name;
  bool keyboard, pad;  // Right held on the keyboard (device 0), on the pad (device 1)
  float dxPerFrame;
  float rowBetweenWalkSteps;  // v of the player's cell at the end of a frame
};
void PrintTo(const DevicesCase& c, std::ostream* os) { *os << c.name; }

class PlayDevices : public ::testing::TestWithParam<DevicesCase> {};

TEST_P(PlayDevices, EveryDeviceMovesButOnlyTheFirstKeepsThePlayerOutOfTheStillPose) {
  const DevicesCase& c = GetParam();
  std::vector<float> dx;
  std::vector<float> rows;
  RunPlay(
      0,
      [&](int f) {
        if (f == 105) {
          if (c.keyboard) harness::PressKey(VK_RIGHT);
          if (c.pad) plat::headless::PadAxisAt(plat::headless::Clock(), 0, 0, 32767);
        }
        if (f >= 107 && f < 115) {
          dx.push_back(g_PlayerDX);
          rows.push_back(g_PlayerQuad.v[0].v);
        }
        return f < 115;
      },
      false, 600000, 1);
  ASSERT_EQ(g_InputDeviceCount, 2);
  for (std::size_t k = 1; k < dx.size(); ++k) EXPECT_EQ(dx[k] - dx[k - 1], c.dxPerFrame) << k;
  for (float v : rows) EXPECT_EQ(v, c.rowBetweenWalkSteps);
}

INSTANTIATE_TEST_SUITE_P(Devices, PlayDevices,
                         ::testing::Values(DevicesCase{"Keyboard", true, false, 4.0f, 0.125f},
                                           DevicesCase{"PadAlone", false, true, 4.0f, 0.75f},
                                           DevicesCase{"BothTwoSteps", true, true, 8.0f, 0.125f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
