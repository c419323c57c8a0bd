// The sound engine behind the music performance: one FluidSynth synthesizer
// for MIDI, WAV voices mixed over it, all rendered on the audio callback.
// The game thread only queues commands under a short lock and never waits
// for rendering.
#pragma once

#include <cstdint>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/midi.h"

namespace plat::synth {

constexpr int kRate = 44100;
constexpr std::uint32_t kRepeatForever = 0xFFFFFFFFu;

// One loaded file's audio; immutable once loaded, shared with the audio thread.
struct Sound {
  bool isMidi = false;
  midi::Song song;          // MIDI
  std::vector<float> wave;  // WAV: interleaved stereo at kRate
  std::int64_t lengthFrames = 0;
};

// How one instance plays: its passes and the part that repeats.
struct Play {
  std::shared_ptr<const Sound> sound;
  std::uint32_t repeats = 0;   // extra passes; kRepeatForever: without end
  std::int64_t loopStart = 0;  // frames; the repeated part
  std::int64_t loopEnd = 0;
};

// Keeps the summed mix under full scale without touching what is quiet: a
// frame whose peak envelope stays under the knee passes as it is; above it
// one gain for both channels bends the level softly toward the ceiling and
// never past it. The envelope follows a rising peak at once and lets go
// smoothly, so a loud moment is turned down as a whole, not squared off.
class Limiter {
 public:
  static constexpr float kKnee = 0.5f;      // -6 dBFS
  static constexpr float kCeiling = 0.94f;  // about -0.5 dBFS
  static constexpr float kReleaseSeconds = 0.08f;

  void Process(float* stereo, int frames);

 private:
  float env_ = 0.0f;  // 0 while under the knee
};

// Holds the effects together under one short-term level: one effect passes
// as it is, but a pile of them (a sound started again in every frame, many
// at once) is turned down as a whole, so effects never bury the music.
class Leveller {
 public:
  static constexpr float kLevel = 0.0107f;  // mean square: -19.7 dBFS
  // Measured over about 0.2 s, so that one short effect does not count as a pile.
  static constexpr float kWindowSeconds = 0.2f;
  static constexpr float kAttackSeconds = 0.005f;
  static constexpr float kReleaseSeconds = 0.15f;

  // Scales `stereo` in place.
  void Process(float* stereo, int frames);

 private:
  float power_ = 0.0f;
  float gain_ = 1.0f;
};

// Renders into the buffers an audio device asks for; whoever opens the
// device hands it Fill with the engine. The engine never sees the device.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Readies the synthesizer once the device is open (`device`) and already
  // calling Fill; without a device the engine still takes every call and
  // plays into silence, and makes no synthesizer nothing would render. The
  // first SoundFont of the list that loads serves every MIDI sound.
  void Start(const std::vector<std::string>& soundFonts, bool device);

  // Frees the synthesizer; later calls do nothing. The device must be
  // closed first: Fill may not run any more.
  void Shutdown();

  bool HasDevice() const { return device_; }
  bool HasSoundFont() const { return synth_.load() != nullptr; }
  const std::string& SoundFont() const { return soundFont_; }

  // Whether a song can be played: false when there is no SoundFont to take
  // its instruments from.
  bool Prepare(const midi::Song& song);

  // The primary instance replaces the one before it (whose notes end);
  // secondary instances play over it, any number at once. A MIDI song's
  // instruments are loaded here, on the caller's thread, so the audio thread
  // never reads samples from disk; they are freed once no instance plays.
  void PlayPrimary(Play play);
  void PlaySecondary(Play play);
  // Ends every instance at once, or only those of `only`.
  void Stop(const Sound* only = nullptr);

  // The audio callback: fills `frames` stereo frames.
  void Render(float* out, int frames);
  // The same for a device's callback, `user` being the engine.
  static void Fill(float* out, int frames, void* user);

 private:
  struct Voice;
  struct Command {
    enum Type { Primary, Secondary, Stop } type;
    Play play;
    const Sound* only = nullptr;
  };
  void Push(Command c);
  void Pin(const midi::Song& song);
  void Unpin(const midi::Song& song);
  void Reap();
  void Finished(const Voice& v);
  void Apply(Command& c);
  void Send(Voice& v, const midi::Event& e);
  void NotesOff(Voice& v);
  void Cut(Voice& v);
  void Due(Voice& v);
  void StartPass(Voice& v);

  // game thread
  bool device_ = false;
  std::string soundFont_;
  struct PinnedPreset {
    midi::Preset preset;
    int channel;
    int refs;
  };
  std::vector<PinnedPreset> pins_;
  std::vector<int> freePinChannels_;

  // shared
  std::mutex queueLock_;
  std::deque<Command> pending_;
  std::vector<std::shared_ptr<const Sound>> finished_;  // MIDI instances that ended

  // audio thread (after start-up)
  void* settings_ = nullptr;           // fluid_settings_t
  std::atomic<void*> synth_{nullptr};  // fluid_synth_t; the callback may run before it is set
  int sfont_ = -1;
  std::unique_ptr<Voice> primary_;
  std::vector<std::unique_ptr<Voice>> secondary_;
  std::vector<std::unique_ptr<Voice>> fading_;
  std::vector<Command> drained_;
  std::vector<Voice*> midiVoices_;
  std::vector<std::shared_ptr<const Sound>> finishedHere_;
  std::vector<float> effects_;  // the effects' own mix, levelled before it joins the music
  Leveller leveller_;
  Limiter limiter_;
};

}  // namespace plat::synth
