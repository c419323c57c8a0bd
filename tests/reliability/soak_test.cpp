// Long runs: hours of play cycling through every scene with resident memory
// level, and the millisecond clock crossing its 32-bit wrap with every
// periodic step going on as it does anywhere else on the clock.
//
// The soak is ten simulated hours (about 20 s of CPU; one hour in the
// sanitizer build);
// YURA_SOAK_HOURS sets another length, e.g. for a run of days by hand:
//   YURA_SOAK_HOURS=100 ./soak_test --gtest_filter='Soak.*'
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/dmusic.h"
#include "play/play.h"
#include "shell/shell.h"
#include "support/game_harness.h"

extern int g_TitleCursor;
extern int g_TitleAnimFrame;
extern DWORD g_TitleAnimTime;
extern int g_FirstLogoAlpha;
extern int g_RetrySeconds;
extern int g_RetryHundredths;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in quarantine, so resident memory says
// nothing there; LeakSanitizer checks for leaks at exit instead, and an hour
// is enough for it.
constexpr bool kResidentMeaningful = false;
constexpr double kDefaultHours = 1.0;
#else
constexpr bool kResidentMeaningful = true;
constexpr double kDefaultHours = 10.0;
#endif

namespace {

constexpr std::uint32_t kWrapIn3Min = 0xFFFFFFFFu - 3 * 60 * 1000;

long ResidentKb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// ---- the clock's wrap ----

// A scene's state that its periodic steps move, read after every frame.
struct WrapCase {
  const char* name;
  int scene;
  std::uint32_t wrapAfterMs;  // virtual time from the start to the wrap
  std::uint32_t runMs;
  std::vector<std::pair<std::uint32_t, int>> taps;  // (ms from the start, key)
  std::string (*probe)();
};
// Printed by name in the test list, not as bytes.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

std::string ProbeLogo() { return std::to_string(g_FrameNo) + "/" + std::to_string(g_FirstLogoAlpha); }
std::string ProbeTitle() { return std::to_string(g_TitleCursor) + "/" + std::to_string(g_TitleAnimFrame); }
std::string ProbePlay() {
  return std::to_string(g_FrameNo) + "/" + std::to_string(g_Phase) + "/" + std::to_string(g_Tick) + "/" +
         std::to_string(g_TickFrames) + "/" + std::to_string(g_BottomIconFrame);
}
std::string ProbeRetry() { return std::to_string(g_RetrySeconds) + "/" + std::to_string(g_RetryHundredths); }

std::vector<std::string> Trace(const WrapCase& c, std::uint32_t startMillis) {
  harness::RunOptions options;
  options.startScene = c.scene;
  options.startMillis = startMillis;
  options.render = false;
  // The pointer's animation keeps its state across visits; each run starts
  // it as a program start does.
  g_TitleAnimTime = 0;
  g_TitleAnimFrame = 0;
  std::vector<std::string> trace;
  bool scripted = false;
  auto r = harness::RunGame(
      options,
      [&](int) {
        if (!scripted) {
          for (auto [at, vk] : c.taps) plat::headless::TapAt(startMillis + at, vk, 100);
          scripted = true;
        }
        trace.push_back(std::to_string(g_Now - startMillis) + ":" + c.probe());
        return true;
      },
      c.runMs);
  EXPECT_TRUE(r.messageBoxes.empty());
  return trace;
}

class ClockWrap : public testing::TestWithParam<WrapCase> {};

// The same run started far from the wrap and just before it: frame for frame,
// at the same times from the start, the scene is in the same state.
TEST_P(ClockWrap, EveryPeriodicStepFiresAsFarFromTheWrap) {
  const WrapCase& c = GetParam();
  const auto plain = Trace(c, 100000);
  const auto wrapped = Trace(c, 0u - c.wrapAfterMs);
  ASSERT_EQ(plain.size(), wrapped.size());
  // 62.5 frames a second on either side of the wrap.
  EXPECT_GE(plain.size(), c.runMs / 16 - 2);
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(plain[i], wrapped[i]) << "frame " << i;
  // The steps did something to compare.
  EXPECT_NE(plain.front().substr(plain.front().find(':')), plain.back().substr(plain.back().find(':')));
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ClockWrap,
    testing::Values(
        // The fade runs across the wrap into the second logo.
        WrapCase{"FirstLogo", 14, 1500, 6000, {}, ProbeLogo},
        // Cursor steps (300 ms) and the pointer's cells (200 ms) either side of it.
        WrapCase{"Title", 0, 2000, 5000, {{1700, VK_DOWN}, {2050, VK_DOWN}, {2400, VK_UP}, {2500, VK_UP}}, ProbeTitle},
        // The stage clock, its phases and the bottom icons through a whole stage.
        WrapCase{"Play", 2, 100000, 230000, {}, ProbePlay},
        // Hundredths counted down by 10 ms steps.
        WrapCase{"RetryCountdown", 34, 1000, 4000, {}, ProbeRetry}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// ---- the soak ----

struct Stay {
  int scene;
  std::uint32_t ms;  // virtual time before the next scene is stored
};

// Every scene, each long enough for its own steps (and most of the play
// stages, the prologue and the staff roll to run to their ends).
const Stay kCycle[] = {{14, 8000},  {10, 8000},  {22, 65000}, {0, 20000},  {24, 30000}, {2, 210000},
                       {18, 20000}, {26, 30000}, {28, 30000}, {30, 30000}, {32, 70000}, {8, 10000},
                       {12, 60000}, {16, 20000}, {20, 10000}, {34, 15000}, {0, 10000}};

TEST(Soak, EveryScene_ForHours_WithResidentMemoryLevel) {
  const char* env = std::getenv("YURA_SOAK_HOURS");
  const double hours = env ? std::atof(env) : kDefaultHours;
  const std::uint64_t totalMs = static_cast<std::uint64_t>(hours * 3600.0 * 1000.0);

  harness::RunOptions options;
  options.startMillis = kWrapIn3Min;
  options.render = false;
  std::mt19937 rng(7);
  const int kArrows[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};

  std::uint64_t elapsed = 0;  // virtual ms from the start, never wrapping
  DWORD last = options.startMillis;
  std::size_t stay = 0;
  std::uint64_t stayUntil = kCycle[0].ms;
  int cycles = 0;
  long warmKb = 0, peakKb = 0;
  std::vector<long> perCycleKb;
  std::uint64_t frames = 0;
  const double cpu0 = CpuSeconds();

  options.startScene = kCycle[0].scene;
  auto r = harness::RunGame(
      options,
      [&](int) {
        elapsed += static_cast<DWORD>(g_Now - last);
        last = g_Now;
        if (++frames % 4096 == 0) peakKb = std::max(peakKb, ResidentKb());
        // Arrows now and then: the player walks, cursors move; nothing in
        // them leaves a scene or closes the window.
        if (rng() % 40 == 0) harness::TapKey(kArrows[rng() % 4], 30 + rng() % 300);
        // The movie goes on to its end (the title follows by itself).
        if (elapsed >= stayUntil && g_FrameNo != 13) {
          stay = (stay + 1) % std::size(kCycle);
          if (stay == 0) {
            ++cycles;
            // The harness keeps a record of every sound played; it is the
            // test's, not the game's, so it goes between cycles.
            plat::dmusic::ClearPlayLog();
            const long kb = ResidentKb();
            perCycleKb.push_back(kb);
            if (cycles == 1) warmKb = kb;
          }
          g_FrameNo = static_cast<std::uint8_t>(kCycle[stay].scene);
          stayUntil = elapsed + kCycle[stay].ms;
        }
        return elapsed < totalMs;
      },
      0xFFFFFFFFu);
  const double cpu = CpuSeconds() - cpu0;
  // Each cycle is measured at the same place (entering the first logo), as
  // scenes differ in what they hold.
  const long endKb = perCycleKb.empty() ? 0 : perCycleKb.back();
  long maxLaterKb = 0;
  for (std::size_t i = 1; i < perCycleKb.size(); ++i) maxLaterKb = std::max(maxLaterKb, perCycleKb[i]);
  std::printf("soak: resident by cycle (kB):");
  for (long kb : perCycleKb) std::printf(" %ld", kb);
  std::printf("\n");

  std::printf(
      "soak: %.2f simulated hours, %llu frames, %d cycles, %.1f s CPU; resident %ld kB after the first "
      "cycle, %ld kB after the last, peak %ld kB\n",
      elapsed / 3600000.0, static_cast<unsigned long long>(frames), cycles, cpu, warmKb, endKb, peakKb);
  EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_GE(elapsed, totalMs);
  // The frame loop kept its pace across the wrap and for the whole run.
  EXPECT_GE(frames, elapsed / 16 * 99 / 100);
  ASSERT_GE(cycles, 2);
  // Level after the first cycle has loaded everything once: a leak of even
  // a few bytes a frame would show here over hours.
  if (kResidentMeaningful) {
    EXPECT_LT(maxLaterKb - warmKb, 4096) << "resident memory grew from " << warmKb << " kB to " << maxLaterKb << " kB";
  }
}

}  // namespace
