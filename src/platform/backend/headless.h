// Test control of the headless backend: script the clock and input, read
// back what the game showed, played and reported.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace plat::headless {

// Starts from a clean slate: clock at `startMillis`, no events, no records,
// `pads` game pads attached, an audio device when `audio` is true.
void Reset(std::uint32_t startMillis = 100000, int pads = 0, bool audio = true);

void SetClock(std::uint32_t ms);
std::uint32_t Clock();

// Scripted input, delivered once the clock reaches `at`.
void KeyAt(std::uint32_t at, int vk, bool down);
// A press at `at` held for `holdMs`.
void TapAt(std::uint32_t at, int vk, std::uint32_t holdMs = 50);
void PadAxisAt(std::uint32_t at, int pad, int axis, int value);
void PadButtonAt(std::uint32_t at, int pad, int button, bool down);
void PadRemovedAt(std::uint32_t at, int pad);
void QuitAt(std::uint32_t at);
void FocusAt(std::uint32_t at, bool gained);

// When false, the device skips rasterising (for long runs that only watch
// state); presents are still counted.
void SetRenderEnabled(bool on);
bool RenderEnabled();

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};
const Frame& LastFrame();          // the last frame the game presented
const Frame& LastVideoFrame();     // the last movie frame shown
std::uint64_t PresentCount();      // game presents that reached the window
std::uint64_t SamePresentCount();  // of those, the ones the device marked as the last one's pixels
std::uint64_t VideoFrameCount();
void FailPresents(int count);  // the next `count` presents fail
bool SavePng(const Frame& f, const std::string& path);

// Every message box and debugger note, UTF-8, in order.
const std::vector<std::string>& MessageBoxes();
const std::vector<std::string>& DebugNotes();

bool WindowOpen();
bool AudioOpen();
// Pulls `frames` stereo frames from the mixer (as the audio device would).
std::vector<float> RenderAudio(int frames);

// Called at the start of every SleepMs, before the clock moves (the test
// harness watches the game between frames from here).
void SetSleepHook(std::function<void()> hook);

}  // namespace plat::headless
