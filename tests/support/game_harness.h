// Runs the real WinMain loop on the headless backend, deterministically and
// far faster than real time, with a hook after every frame that ran.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend/headless.h"

namespace harness {

struct RunOptions {
  std::uint32_t startMillis = 100000;  // virtual clock at start-up
  int pads = 0;                        // game pads attached at start-up
  bool audio = true;                   // an audio device exists
  bool render = true;                  // rasterise frames (off for long runs)
  int startScene = 14;                 // stored into g_FrameNo before WinMain (14 is its start value)
  std::string dataDir;                 // the game's current directory; empty: the generated data
};

// Called after every call of the frame step that passed its 15 ms guard;
// `frame` counts them from 0. Return false to close the window (the loop
// then ends and the whole shutdown runs).
using FrameHook = std::function<bool(int frame)>;

struct RunResult {
  int exitCode = 0;
  int frames = 0;  // frame steps that ran
  std::uint32_t endMillis = 0;
  bool timedOut = false;                  // maxMillis of virtual time passed
  std::vector<std::string> messageBoxes;  // UTF-8, in order
  std::vector<std::string> debugNotes;    // UTF-8, in order
};

// Changes into the data directory (options.dataDir or the generated one), resets the headless backend and
// the frame loop's own counters (as at a program start), runs WinMain until the program ends or maxMillis of virtual
// time passed.
RunResult RunGame(const RunOptions& options, const FrameHook& hook, std::uint32_t maxMillis = 600000);

// Scripted input relative to the current virtual time.
void TapKey(int vk, std::uint32_t holdMs = 40, std::uint32_t delayMs = 0);
void PressKey(int vk);
void ReleaseKey(int vk);

// The last presented frame, and a PNG of it written under the test output
// directory (for looking at a scene); returns the path.
const plat::headless::Frame& Screen();
std::string SaveScreen(const std::string& name);
std::uint32_t Pixel(int x, int y);  // 0xAARRGGBB of the last frame

// A screen rectangle; right and bottom are exclusive.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Box&) const = default;
};
// The box around every pixel of the last frame for which `ink` holds inside
// `within`; all zero when there is none.
Box InkBox(const std::function<bool(std::uint32_t)>& ink, Box within = {0, 0, 640, 480});
// Near black: text drawn in black over a light picture.
bool Dark(std::uint32_t argb);
bool NotWhite(std::uint32_t argb);
bool NotBlack(std::uint32_t argb);
// `inner` has pixels and lies inside `outer`.
bool Within(const Box& inner, const Box& outer);
std::ostream& operator<<(std::ostream& os, const Box& b);

// A Shift-JIS literal of a test (compiled as the game is) in UTF-8, the form
// in which message boxes and debugger notes are recorded.
std::string Utf8(const char* sjis);

// The data directory the build generated.
std::string DataDir();

}  // namespace harness
