// The headless backend: a virtual clock, scripted events, frames kept in
// memory, recorded message boxes and notes, audio pulled on demand.
#include <algorithm>
#include <map>
#include <vector>
#include <mutex>

#include "platform/backend/backend.h"
#include "platform/backend/headless.h"
#include "platform/engine/image.h"

namespace plat {
namespace {

struct State {
  std::uint32_t clock = 100000;
  std::uint64_t elapsed = 0;                               // virtual ms since Reset; never wraps
  std::multimap<std::uint64_t, backend::Event> scheduled;  // by (due << 20 | order)
  std::uint64_t order = 0;
  bool windowOpen = false;
  bool render = true;
  int pads = 0;
  bool audioDevice = true;
  backend::AudioCallback audio = nullptr;
  void* audioUser = nullptr;
  headless::Frame frame, video;
  std::uint64_t presents = 0, samePresents = 0, videoFrames = 0;
  int failPresents = 0;
  std::vector<std::string> boxes, notes;
  std::function<void()> sleepHook;
  std::mutex audioLock;
};

State& S() {
  static State s;
  return s;
}

void Schedule(std::uint32_t at, backend::Event e) {
  auto& s = S();
  e.time = at;
  // Times are taken as seen from now, so a script may cross the clock's wrap;
  // a time in the past is due at once.
  std::uint32_t ahead = at - s.clock;
  // The difference is unsigned: with the clock at 0xFFFFFFF0, a time of 0x10 is 0x20, or 32 ms,
  // ahead. A time 5 ms past gives 0xFFFFFFFB, in the upper half, and so becomes 0.
  if (ahead >= 0x80000000u) ahead = 0;
  // The due time sits above the low 20 bits and the posting number in them, so events due in the
  // same millisecond come out as posted. Due at 5 with number 3, the key is 5 * 1048576 + 3 =
  // 5242883.
  std::uint64_t key = ((s.elapsed + ahead) << 20) + (s.order++ & 0xFFFFF);
  s.scheduled.emplace(key, e);
}

}  // namespace

namespace backend {

std::uint32_t Millis() { return S().clock; }

void SleepMs(std::uint32_t ms) {
  auto& s = S();
  // The hook may itself move the clock or post events, so the sleep is added to whatever the clock
  // reads afterwards. Both counters then move by the same amount; only the clock wraps.
  if (s.sleepHook) s.sleepHook();
  s.clock += ms;
  s.elapsed += ms;
}

bool OpenWindow(const std::string&, int, int, const IconImage*) {
  S().windowOpen = true;
  return true;
}
void CloseWindow() { S().windowOpen = false; }
bool WindowOpen() { return S().windowOpen; }
bool WantsPixels() { return S().render; }

bool PresentFrame(const std::uint32_t* argb, int width, int height, bool video, bool same) {
  auto& s = S();
  if (!s.windowOpen || !argb || width <= 0 || height <= 0) return false;
  // Movie frames and calls turned down above do not use up a scripted failure. A failed present is
  // not counted and leaves the last frame as it was.
  if (!video && s.failPresents > 0) {
    --s.failPresents;
    return false;
  }
  headless::Frame& f = video ? s.video : s.frame;
  f.width = width;
  f.height = height;
  // With rendering off, a game frame updates the size and the count only, and the stored pixels
  // stay as they were; movie frames are copied regardless.
  if (s.render || video) f.argb.assign(argb, argb + static_cast<std::size_t>(width) * height);
  (video ? s.videoFrames : s.presents)++;
  if (same && !video) ++s.samePresents;
  return true;
}

void MessageBox(const std::string& text, const std::string& caption) { S().boxes.push_back(caption + ": " + text); }
void DebugOutput(const std::string& text) { S().notes.push_back(text); }

bool PollEvent(Event& out) {
  auto& s = S();
  if (s.scheduled.empty()) return false;
  auto it = s.scheduled.begin();
  // The map is sorted by due time, so when its first event is not yet due, no later one is either.
  if ((it->first >> 20) > s.elapsed) return false;
  out = it->second;
  s.scheduled.erase(it);
  return true;
}

bool WaitEvent(std::uint32_t ms, bool (*ready)()) {
  auto& s = S();
  auto due = [&] {
    return (!s.scheduled.empty() && (s.scheduled.begin()->first >> 20) <= s.elapsed) || (ready && ready());
  };
  if (due()) return true;
  // A wait of zero is a mere look and must not move the clock.
  if (ms == 0) return false;
  // One step at a time: the sleep hook may move the clock or post.
  SleepMs(1);
  return due();
}

int PadCount() { return S().pads; }
std::string PadName(int pad) { return "Headless Pad " + std::to_string(pad); }

bool OpenAudio(int, AudioCallback cb, void* user) {
  auto& s = S();
  if (!s.audioDevice) return false;
  std::lock_guard<std::mutex> g(s.audioLock);
  s.audio = cb;
  s.audioUser = user;
  return true;
}
void CloseAudio() {
  auto& s = S();
  std::lock_guard<std::mutex> g(s.audioLock);
  s.audio = nullptr;
  s.audioUser = nullptr;
}
// The mutex is not recursive: a thread holding it must not call OpenAudio, CloseAudio or
// RenderAudio, which take it too.
void LockAudio() { S().audioLock.lock(); }
void UnlockAudio() { S().audioLock.unlock(); }

}  // namespace backend

namespace headless {

// The sleep hook and the registered audio callback are left in place; `audio` decides only whether
// a later OpenAudio succeeds.
void Reset(std::uint32_t startMillis, int pads, bool audio) {
  auto& s = S();
  s.clock = startMillis;
  s.elapsed = 0;
  s.scheduled.clear();
  s.order = 0;
  s.windowOpen = false;
  s.render = true;
  s.pads = std::clamp(pads, 0, 16);
  s.audioDevice = audio;
  s.frame = {};
  s.video = {};
  s.presents = s.samePresents = s.videoFrames = 0;
  s.failPresents = 0;
  s.boxes.clear();
  s.notes.clear();
}

void SetClock(std::uint32_t ms) {
  auto& s = S();
  // Scheduled events keep their absolute times.
  std::vector<backend::Event> pending;
  // Keys count from `elapsed`, which a clock change leaves alone, so each event is posted anew.
  // One set for 100500 with the clock at 100000 is 500 ms off; after a move to 100400 it is 100 ms
  // off. Reading in key order keeps ties in order.
  for (auto& [key, e] : s.scheduled) pending.push_back(e);
  s.scheduled.clear();
  s.clock = ms;
  for (auto& e : pending) Schedule(e.time, e);
}
std::uint32_t Clock() { return S().clock; }

void KeyAt(std::uint32_t at, int vk, bool down) {
  backend::Event e;
  e.type = down ? backend::EventType::KeyDown : backend::EventType::KeyUp;
  e.vk = vk;
  Schedule(at, e);
}
// With a hold of 0 both events fall due together, and the press still comes first because it is
// posted first.
void TapAt(std::uint32_t at, int vk, std::uint32_t holdMs) {
  KeyAt(at, vk, true);
  KeyAt(at + holdMs, vk, false);
}
void PadAxisAt(std::uint32_t at, int pad, int axis, int value) {
  backend::Event e;
  e.type = backend::EventType::PadAxis;
  e.device = pad;
  e.index = axis;
  e.value = value;
  Schedule(at, e);
}
void PadButtonAt(std::uint32_t at, int pad, int button, bool down) {
  backend::Event e;
  e.type = backend::EventType::PadButton;
  e.device = pad;
  e.index = button;
  e.value = down ? 1 : 0;
  Schedule(at, e);
}
void PadRemovedAt(std::uint32_t at, int pad) {
  backend::Event e;
  e.type = backend::EventType::PadRemoved;
  e.device = pad;
  Schedule(at, e);
}
void QuitAt(std::uint32_t at) {
  backend::Event e;
  e.type = backend::EventType::Quit;
  Schedule(at, e);
}
void FocusAt(std::uint32_t at, bool gained) {
  backend::Event e;
  e.type = gained ? backend::EventType::FocusGained : backend::EventType::FocusLost;
  Schedule(at, e);
}

void SetRenderEnabled(bool on) { S().render = on; }
bool RenderEnabled() { return S().render; }
// The reference is to the live record, which the next present overwrites; copy it to compare two
// frames.
const Frame& LastFrame() { return S().frame; }
const Frame& LastVideoFrame() { return S().video; }
std::uint64_t PresentCount() { return S().presents; }
std::uint64_t SamePresentCount() { return S().samePresents; }
std::uint64_t VideoFrameCount() { return S().videoFrames; }
// Replaces the number of failures still to come; it does not add to it.
void FailPresents(int count) { S().failPresents = count; }
bool SavePng(const Frame& f, const std::string& path) {
  if (f.argb.empty()) return false;
  return image::EncodePngFile(path, f.width, f.height, f.argb.data());
}
const std::vector<std::string>& MessageBoxes() { return S().boxes; }
const std::vector<std::string>& DebugNotes() { return S().notes; }
bool WindowOpen() { return S().windowOpen; }
bool AudioOpen() { return S().audio != nullptr; }

std::vector<float> RenderAudio(int frames) {
  auto& s = S();
  // Starts as silence, which is what the caller gets when no callback is registered. A negative
  // count gives an empty result.
  std::vector<float> out(static_cast<std::size_t>(std::max(frames, 0)) * 2, 0.0f);
  backend::AudioCallback cb;
  void* user;
  {
    // The lock covers only the copying of the pointers. The callback runs after it is released, so
    // it can call LockAudio itself without blocking on its own thread.
    std::lock_guard<std::mutex> g(s.audioLock);
    cb = s.audio;
    user = s.audioUser;
  }
  if (cb && frames > 0) cb(out.data(), frames, user);
  return out;
}

void SetSleepHook(std::function<void()> hook) { S().sleepHook = std::move(hook); }

}  // namespace headless
}  // namespace plat
