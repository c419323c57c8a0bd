// The harness's RunGame, run in a directory of the test's choosing (a copy
// of the data that a test may damage) instead of the generated data itself.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/shell.h"
#include "support/game_harness.h"

namespace reliability {

inline harness::RunResult RunGameIn(const std::string& dir, const harness::RunOptions& options,
                                    const harness::FrameHook& hook, std::uint32_t maxMillis) {
  harness::RunResult result;
  const std::string previous = std::filesystem::current_path().string();
  if (chdir(dir.c_str()) != 0) {
    result.messageBoxes.push_back("no directory " + dir);
    return result;
  }
  // As at a program start (the same resets as the harness makes).
  plat::headless::Reset(options.startMillis, options.pads, options.audio);
  plat::headless::SetRenderEnabled(options.render);
  g_FrameNo = static_cast<std::uint8_t>(options.startScene);
  g_LastFrameTime = options.startMillis - 1000;
  g_NoPresent = 0;
  g_PresentCount = 0;
  g_InputDeviceCount = 0;
  for (auto& d : g_InputDevice) d = nullptr;
  for (auto& in : g_Input) in = InputState{};

  const std::uint32_t start = options.startMillis;
  DWORD lastSeen = g_LastFrameTime;
  bool closing = false;
  int frames = 0;
  plat::headless::SetSleepHook([&] {
    if (closing) return;
    if (g_LastFrameTime != lastSeen && g_LastFrameTime == g_Now) {
      lastSeen = g_LastFrameTime;
      const int frame = frames++;
      if (hook && !hook(frame)) {
        closing = true;
        plat::headless::QuitAt(plat::headless::Clock());
        return;
      }
    }
    if (static_cast<std::uint32_t>(plat::headless::Clock() - start) >= maxMillis) {
      result.timedOut = true;
      closing = true;
      plat::headless::QuitAt(plat::headless::Clock());
    }
  });
  result.exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
  plat::headless::SetSleepHook(nullptr);
  result.frames = frames;
  result.endMillis = plat::headless::Clock();
  result.messageBoxes = plat::headless::MessageBoxes();
  result.debugNotes = plat::headless::DebugNotes();
  if (chdir(previous.c_str()) != 0) {
    // Staying in the copy harms nothing.
  }
  return result;
}

// A private copy of the generated data, removed with the object.
class DataCopy {
 public:
  DataCopy() {
    std::string pattern = (std::filesystem::temp_directory_path() / "yura-data-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern;
    std::filesystem::copy(harness::DataDir(), dir_, std::filesystem::copy_options::recursive);
  }
  ~DataCopy() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  DataCopy(const DataCopy&) = delete;
  DataCopy& operator=(const DataCopy&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string PathOf(const std::string& file) const { return dir_ + "/" + file; }
  // Puts a file back as the build generated it.
  void Restore(const std::string& file) const {
    std::filesystem::copy_file(harness::DataDir() + "/" + file, PathOf(file),
                               std::filesystem::copy_options::overwrite_existing);
  }

 private:
  std::string dir_;
};

}  // namespace reliability
