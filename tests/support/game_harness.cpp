/*
 * Runs the program's own WinMain inside the test process on a virtual clock, and lets tests script
 * keys and examine the last frame. RunGame sets the backend and the loop's globals, then follows
 * the loop from the backend's sleep hook: there it detects new frames, calls the test's hook and
 * posts the quit. Its results are gathered once WinMain has returned. Backend and game state are
 * global, so runs must follow one another and never overlap.
 */
#include "support/game_harness.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/win32/com_classes.h"
#include "platform/win32/dinput.h"
#include "platform/win32/dmusic.h"
#include "shell/shell.h"

namespace harness {

std::string Utf8(const char* sjis) { return plat::SjisToUtf8(sjis); }

std::string DataDir() { return YURA_DATA_DIR; }

RunResult RunGame(const RunOptions& options, const FrameHook& hook, std::uint32_t maxMillis) {
  RunResult result;
  const std::string previous = std::filesystem::current_path().string();
  const std::string dir = options.dataDir.empty() ? DataDir() : options.dataDir;
  // A failed change of directory is reported as a message box, and WinMain is not started: frames
  // and exitCode keep their 0.
  if (chdir(dir.c_str()) != 0) {
    result.messageBoxes.push_back("harness: no data directory " + dir);
    return result;
  }
  plat::headless::Reset(options.startMillis, options.pads, options.audio);
  plat::dinput::ForgetRemovedPads();
  plat::dmusic::ClearPlayLog();
  plat::headless::SetRenderEnabled(options.render);
  g_FrameNo = static_cast<std::uint8_t>(options.startScene);
  // Puts the last frame a second back (99000 for a start at 100000), so the 15 ms guard lets the
  // first call through.
  g_LastFrameTime = options.startMillis - 1000;
  g_NoPresent = 0;
  g_PresentCount = 0;
  // The input step keeps its device count after releasing the devices; a new
  // run inside the same process starts, like a new program, with none.
  g_InputDeviceCount = 0;
  for (auto& d : g_InputDevice) d = nullptr;
  for (auto& in : g_Input) in = InputState{};

  const std::uint32_t start = options.startMillis;
  // Starts equal to the loop's own mark, so nothing counts as a frame until the loop moves it.
  DWORD lastSeen = g_LastFrameTime;
  bool closing = false;
  int frames = 0;
  plat::headless::SetSleepHook([&] {
    // Once a quit is posted, later sleeps neither count frames nor call the test's hook again.
    if (closing) return;
    // A frame ran when the guard let a call through since we last looked.
    if (g_LastFrameTime != lastSeen && g_LastFrameTime == g_Now) {
      lastSeen = g_LastFrameTime;
      // Counted before the hook is asked: a hook that returns false at frame 30 leaves 31 frames.
      const int frame = frames++;
      if (hook && !hook(frame)) {
        closing = true;
        plat::headless::QuitAt(plat::headless::Clock());
        return;
      }
    }
    // The unsigned difference stays right when the clock wraps: start 0xFFFFFFF0 and clock 0x10
    // give 32 ms.
    if (static_cast<std::uint32_t>(plat::headless::Clock() - start) >= maxMillis) {
      result.timedOut = true;
      closing = true;
      plat::headless::QuitAt(plat::headless::Clock());
    }
  });
  result.exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
  // The hook refers to locals of this call, so it must be gone before they are.
  plat::headless::SetSleepHook(nullptr);
  // A frame that ended the run (an error box, a close) is followed by no
  // sleep: the loop takes the quit at once.
  if (!closing && g_LastFrameTime != lastSeen && g_LastFrameTime == g_Now) ++frames;
  // Music calls a test made fail stay with that run.
  plat::dmusic::ClearFailuresForTest();
  result.frames = frames;
  result.endMillis = plat::headless::Clock();
  result.messageBoxes = plat::headless::MessageBoxes();
  result.debugNotes = plat::headless::DebugNotes();
  if (chdir(previous.c_str()) != 0) {
    // The data directory stays current; nothing else depends on it.
  }
  return result;
}

void TapKey(int vk, std::uint32_t holdMs, std::uint32_t delayMs) {
  plat::headless::TapAt(plat::headless::Clock() + delayMs, vk, holdMs);
}
void PressKey(int vk) { plat::headless::KeyAt(plat::headless::Clock(), vk, true); }
void ReleaseKey(int vk) { plat::headless::KeyAt(plat::headless::Clock(), vk, false); }

const plat::headless::Frame& Screen() { return plat::headless::LastFrame(); }

std::string SaveScreen(const std::string& name) {
  std::filesystem::create_directories(YURA_TEST_OUTPUT_DIR);
  std::string path = std::string(YURA_TEST_OUTPUT_DIR) + "/" + name + ".png";
  plat::headless::SavePng(Screen(), path);
  return path;
}

// A point outside the frame gives 0, which Dark and NotWhite accept and NotBlack refuses.
std::uint32_t Pixel(int x, int y) {
  const auto& f = Screen();
  if (x < 0 || y < 0 || x >= f.width || y >= f.height || f.argb.empty()) return 0;
  return f.argb[static_cast<std::size_t>(y) * f.width + x];
}

// The box starts inside out and grows with each ink pixel: a single one at (10, 20) gives (10,
// 20)-(11, 21). If none is found, right is still -1.
Box InkBox(const std::function<bool(std::uint32_t)>& ink, Box within) {
  const auto& f = Screen();
  Box box{f.width, f.height, -1, -1};
  for (int y = std::max(within.top, 0); y < std::min(within.bottom, f.height); ++y)
    for (int x = std::max(within.left, 0); x < std::min(within.right, f.width); ++x)
      if (ink(f.argb[static_cast<std::size_t>(y) * f.width + x])) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box.right < 0 ? Box{} : box;
}

// Alpha is ignored: 0x4F4F4F is dark, 0x504F4F is not.
bool Dark(std::uint32_t argb) { return ((argb >> 16) & 0xFF) < 80 && ((argb >> 8) & 0xFF) < 80 && (argb & 0xFF) < 80; }

bool NotWhite(std::uint32_t argb) { return (argb & 0xFFFFFF) != 0xFFFFFF; }
bool NotBlack(std::uint32_t argb) { return (argb & 0xFFFFFF) != 0; }

// Shared edges count as inside. An empty inner box is refused, so InkBox finding nothing never
// passes.
bool Within(const Box& inner, const Box& outer) {
  return inner.right > inner.left && inner.bottom > inner.top && inner.left >= outer.left && inner.top >= outer.top &&
         inner.right <= outer.right && inner.bottom <= outer.bottom;
}

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

}  // namespace harness
