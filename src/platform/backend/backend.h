// The seam between the platform layer and the operating system. Two
// implementations exist, chosen at link time: SDL2 (the real game) and a
// headless one (tests and benchmarks: virtual clock, scripted input, frames
// kept in memory, audio pulled on demand). The Windows subset calls it; the
// game above it does not see it.
#pragma once

#include <cstdint>
#include <string>

namespace plat::backend {

// ---- clock ----
// Milliseconds, wrapping at 2^32. The headless clock advances only by SleepMs
// and by the test.
std::uint32_t Millis();
void SleepMs(std::uint32_t ms);

// ---- window ----
struct IconImage {
  int width = 0, height = 0;
  const std::uint32_t* argb = nullptr;  // width*height pixels, 0xAARRGGBB
};
// Opens the one game window (desktop full screen on SDL). False when no display.
bool OpenWindow(const std::string& utf8Title, int width, int height, const IconImage* icon);
void CloseWindow();
bool WindowOpen();

// False when frames are not looked at (headless long runs): drawing may be skipped.
bool WantsPixels();
// Shows a frame of width*height pixels (0xAARRGGBB, alpha ignored) scaled to
// the window with its aspect kept. `video` marks frames of the movie window,
// which are shown while the game itself does not present. `same` promises
// that the pixels equal those of the last game frame handed over, so they
// need not be compared again. False on failure.
bool PresentFrame(const std::uint32_t* argb, int width, int height, bool video, bool same = false);

// Modal message box (UTF-8). Blocks until dismissed; headless records it.
void MessageBox(const std::string& utf8Text, const std::string& utf8Caption);
// Debugger output (UTF-8); SDL writes it to stderr, headless records it.
void DebugOutput(const std::string& utf8Text);

// ---- events ----
enum class EventType {
  KeyDown,  // vk = Windows virtual-key code; never repeats while held
  KeyUp,
  Quit,  // the window's close button or the desktop asked to quit
  FocusLost,
  FocusGained,
  PadAxis,     // device = pad index, index = axis 0 (x) or 1 (y), value -32768..32767
  PadButton,   // device = pad index, index = button 0..3, value 1 down / 0 up
  PadRemoved,  // device = pad index
};
struct Event {
  EventType type{};
  int vk = 0;
  int device = 0;
  int index = 0;
  int value = 0;
  std::uint32_t time = 0;  // Millis() when it happened
};
// Takes the next pending event; false when none is waiting. Never blocks.
bool PollEvent(Event& out);
// Blocks until an event is waiting, `ready` says yes, or at most `ms`
// milliseconds have passed; true when something is there. The SDL backend
// wakes on input from the display server only (pads are read when events
// are polled) and asks `ready` before it blocks; the headless one moves
// its clock by 1 ms at most and asks again, so a caller loops on its clock.
bool WaitEvent(std::uint32_t ms, bool (*ready)());

// Game pads attached at start-up, in a fixed order. The set never grows.
int PadCount();
std::string PadName(int pad);

// ---- audio ----
// The mixer callback fills `frames` stereo float frames (interleaved L, R).
// SDL calls it on its audio thread; headless calls it from RenderAudio.
using AudioCallback = void (*)(float* out, int frames, void* user);
// False when there is no audio device (the game then plays into silence).
bool OpenAudio(int sampleRate, AudioCallback cb, void* user);
void CloseAudio();
// Mutual exclusion with the audio callback (SDL_LockAudioDevice).
void LockAudio();
void UnlockAudio();

}  // namespace plat::backend
