// The shell at its edges: the frame loop after a stall, every step of the
// music start-up failing with its box, the two boxes of the music shutdown,
// and devices whose action map failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32/dinput.h"
#include "platform/win32/dmusic.h"
#include "platform/backend/headless.h"
#include "shell/shell.h"
#include "support/game_harness.h"

namespace {

namespace headless = plat::headless;
using plat::dmusic::FaultCall;

// A message box as recorded: its caption, then its text.
std::string Box(const char* text) { return "ERROR: " + harness::Utf8(text); }

harness::RunOptions NoScene() {
  harness::RunOptions o;
  o.startScene = 4;  // no scene: nothing but the frame step itself
  o.render = false;
  return o;
}

// ---- a stall ----

// A frame that takes a second: the next frame runs on the first idle turn;
// the mark, 16 ms per call and never set back, then lags the clock, so every
// idle turn calls the frame step and the 15 ms guard paces the frames until
// the mark has caught up. The frames then lie on the old 16 ms marks again.
TEST(FrameLoop, AfterAStallOfASecondFramesRun15MsApartUntilTheMarkCatchesUp) {
  std::vector<std::uint32_t> times;
  harness::RunGame(NoScene(), [&](int frame) {
    times.push_back(g_Now);
    if (frame == 5) headless::SetClock(headless::Clock() + 1000);
    return frame < 30;
  });
  ASSERT_EQ(times.size(), 31u);
  std::vector<std::uint32_t> gaps;
  for (std::size_t k = 6; k < times.size(); ++k) gaps.push_back(times[k] - times[k - 1]);
  // 1 ms of sleep after the stalled frame; four frames at the guard's pace;
  // the call at the mark that catches up comes 11 ms after the last frame
  // and is turned away, so the next mark's call runs.
  const std::vector<std::uint32_t> start = {1001, 15, 15, 15, 15, 27};
  ASSERT_GE(gaps.size(), start.size() + 3);
  EXPECT_EQ(std::vector<std::uint32_t>(gaps.begin(), gaps.begin() + start.size()), start);
  for (std::size_t k = start.size(); k < gaps.size(); ++k) EXPECT_EQ(gaps[k], 16u) << k;
  for (std::size_t k = 11; k < times.size(); ++k) EXPECT_EQ((times[k] - times[0]) % 16, 0u) << k;
}

// Between two marks the loop waits for a message instead of turning every
// millisecond; a key that comes in the middle is still taken at once, not at
// the next mark, and the frames stay on their marks.
TEST(FrameLoop, AKeyBetweenTwoMarksIsTakenWhenItComes) {
  std::vector<std::uint32_t> times;
  std::uint32_t escapeAt = 0;
  const auto r = harness::RunGame(NoScene(), [&](int frame) {
    times.push_back(g_Now);
    if (frame == 10) {
      escapeAt = headless::Clock() + 7;
      headless::KeyAt(escapeAt, VK_ESCAPE, true);
    }
    return true;
  });
  ASSERT_EQ(times.size(), 11u);
  for (std::size_t k = 2; k < times.size(); ++k) EXPECT_EQ(times[k] - times[k - 1], 16u) << k;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.endMillis, escapeAt);
}

// ---- the music start-up ----

struct StartUpCase {
  const char* name;
  FaultCall call;
  int skip;  // calls of that kind that succeed first
  const char* box;
  bool startUpGoesOn;  // only a failed extra audio path lets it run to its end
};
void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.name; }

class MusicStartUp : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(MusicStartUp, AFailedStepShowsItsBoxAndNoFrameRuns) {
  const StartUpCase& c = GetParam();
  plat::dmusic::FailCallForTest(c.call, c.skip);
  auto r = harness::RunGame(
      NoScene(), [](int) { return true; }, 5000);
  EXPECT_EQ(r.messageBoxes, std::vector<std::string>{Box(c.box)});
  EXPECT_EQ(r.frames, 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1) << "a failed start-up is not reported as success";
  // The input step comes after the music: it ran only if start-up went on,
  // and then the whole shutdown ran too.
  EXPECT_EQ(g_InputDeviceCount, c.startUpGoesOn ? 1 : 0);
  if (c.startUpGoesOn) {
    EXPECT_EQ(g_Performance, nullptr);
    EXPECT_EQ(g_DirectInput, nullptr);
    EXPECT_EQ(g_Font, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MusicStartUp,
    ::testing::Values(
        StartUpCase{"Performance", FaultCall::CreatePerformance, 0, "DirectMusicPerformance8オブジェクトの作成に失敗",
                    false},
        StartUpCase{"InitAudio", FaultCall::InitAudio, 0, "DirectMusicPerformance8の初期化に失敗", false},
        StartUpCase{"DefaultPath", FaultCall::GetDefaultAudioPath, 0, "デフォルト・オーディオパスの取得に失敗", false},
        StartUpCase{"AudioPath1", FaultCall::CreateAudioPath, 0, "オーディオ・パス1の作成に失敗", true},
        StartUpCase{"AudioPath2", FaultCall::CreateAudioPath, 1, "オーディオ・パス2の作成に失敗", true},
        StartUpCase{"AudioPath3", FaultCall::CreateAudioPath, 2, "オーディオ・パス3の作成に失敗", true},
        StartUpCase{"Loader", FaultCall::CreateLoader, 0, "DirectMusicLoader8オブジェクトの作成に失敗", false},
        StartUpCase{"SearchDirectory", FaultCall::SetSearchDirectory, 0, "検索パスの設定に失敗", false},
        StartUpCase{"Composer", FaultCall::CreateComposer, 0, "IDirectMusicComposer8の作成に失敗", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A current directory longer than the 260 characters the step reads.
TEST(MusicStartUp, ACurrentDirectoryTooLongForItsBufferShowsItsBox) {
  std::filesystem::path dir = std::filesystem::path(YURA_TEST_OUTPUT_DIR) / "long-directory";
  for (int i = 0; i < 4; ++i) dir /= std::string(70, static_cast<char>('a' + i));
  std::filesystem::create_directories(dir);
  ASSERT_GT(dir.string().size(), 260u);
  harness::RunOptions o = NoScene();
  o.dataDir = dir.string();
  auto r = harness::RunGame(
      o, [](int) { return true; }, 5000);
  EXPECT_EQ(r.messageBoxes, std::vector<std::string>{Box("カレント・ディレクトリの取得に失敗")});
  EXPECT_EQ(r.frames, 0);
  EXPECT_EQ(g_InputDeviceCount, 0);
}

// ---- the music shutdown ----

struct ShutdownCase {
  const char* name;
  FaultCall call;
  const char* box;
};
void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class MusicShutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(MusicShutdown, AFailureShowsItsBoxAndTheReleaseGoesOn) {
  const ShutdownCase& c = GetParam();
  harness::RunOptions o = NoScene();
  o.startScene = 14;  // the first logo: its jingles fill two segment slots
  bool loaded = false;
  auto r = harness::RunGame(o, [&](int frame) {
    if (frame < 3) return true;
    loaded = g_Segment[0] != nullptr && g_Segment[1] != nullptr;
    // The logo stops nothing before its fade ends: the next call is the shutdown's.
    plat::dmusic::FailCallForTest(c.call);
    return false;
  });
  ASSERT_TRUE(loaded);
  EXPECT_EQ(r.messageBoxes, std::vector<std::string>{Box(c.box)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(g_Performance, nullptr);
  EXPECT_EQ(g_Loader, nullptr);
  EXPECT_EQ(g_DirectInput, nullptr);
  EXPECT_TRUE(std::all_of(std::begin(g_Segment), std::end(g_Segment), [](auto* s) { return s == nullptr; }));
  EXPECT_FALSE(headless::AudioOpen());
}

INSTANTIATE_TEST_SUITE_P(Steps, MusicShutdown,
                         ::testing::Values(ShutdownCase{"Stop", FaultCall::Stop, "全セグメントの演奏停止に失敗"},
                                           ShutdownCase{"CloseDown", FaultCall::CloseDown,
                                                        "IDirectMusicPerformance8::CloseDownに失敗"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a failed action map ----

struct MapCase {
  const char* name;
  bool failBuild, failSet;
};
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class FailedActionMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(FailedActionMap, TheDeviceIsStoredAndPolledButReadsNothing) {
  const MapCase& c = GetParam();
  plat::dinput::TestConfig config;
  config.failBuildActionMap = c.failBuild;
  config.failSetActionMap = c.failSet;
  plat::dinput::Configure(config);
  harness::RunOptions o = NoScene();
  o.pads = 1;
  InputState keyboard{}, pad{};
  int acquiresBefore = 0, acquiresAfter = 0;
  auto r = harness::RunGame(o, [&](int frame) {
    if (frame == 2) {
      acquiresBefore = plat::dinput::AcquireCalls();
      harness::PressKey('Z');
      harness::PressKey(VK_DOWN);
      headless::PadButtonAt(headless::Clock(), 0, 2, true);
      headless::PadAxisAt(headless::Clock(), 0, 0, -32768);
    }
    if (frame == 6) {
      keyboard = g_Input[0];
      pad = g_Input[1];
      acquiresAfter = plat::dinput::AcquireCalls();
    }
    return frame < 6;
  });
  plat::dinput::Configure({});
  EXPECT_EQ(g_InputDeviceCount, 2) << "the keyboard and the pad are both kept";
  const auto count = [&](const char* note) { return std::count(r.debugNotes.begin(), r.debugNotes.end(), note); };
  EXPECT_EQ(count("BuildActionMap Error\n"), c.failBuild ? 2 : 0);
  EXPECT_EQ(count("SetActionMap Error\n"), c.failSet ? 2 : 0);
  EXPECT_GT(acquiresBefore, 0) << "the first poll tries to acquire every device";
  if (c.failSet) {
    EXPECT_GT(acquiresAfter, acquiresBefore) << "every frame polls them again";
  }
  const InputState zero{};
  EXPECT_EQ(std::memcmp(&keyboard, &zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&pad, &zero, sizeof zero), 0);
  EXPECT_TRUE(r.messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedActionMap,
                         ::testing::Values(MapCase{"Build", true, false}, MapCase{"Set", false, true},
                                           MapCase{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
