#include "platform/engine/synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace plat::synth {
namespace {

constexpr int kMidiChannels = 16;
// Channels above the sixteen that play hold one instrument each, never a
// note: a selected instrument keeps its samples loaded.
constexpr int kAllChannels = 256;
constexpr int kFadeFrames = 64;  // a cut WAV ramps down instead of clicking
constexpr std::int64_t kMinLoopFrames = kRate / 1000;
constexpr std::size_t kMaxPending = 4096;
constexpr std::size_t kMaxSecondary = 64;

fluid_synth_t* Fs(const std::atomic<void*>& p) {
  return static_cast<fluid_synth_t*>(p.load(std::memory_order_acquire));
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

struct Engine::Voice {
  Play play;
  std::int64_t pos = 0;  // next frame of the sound
  std::size_t next = 0;  // next MIDI event
  std::uint32_t repeatsLeft = 0;
  std::bitset<128> notes[kMidiChannels];
  std::uint16_t channels = 0;  // channels this instance has written to
  int fade = -1;               // frames left of a fade-out; -1 while playing
  bool effect = false;         // a secondary instance: mixed with the other effects
  bool done = false;

  bool Loops() const { return repeatsLeft > 0 && play.loopEnd - play.loopStart >= kMinLoopFrames; }
  std::int64_t RegionEnd() const { return Loops() ? play.loopEnd : play.sound->lengthFrames; }
  void Wrap() {
    if (repeatsLeft != kRepeatForever) --repeatsLeft;
    pos = play.loopStart;
    const auto& ev = play.sound->song.events;
    next = static_cast<std::size_t>(
        std::lower_bound(ev.begin(), ev.end(), pos, [](const midi::Event& e, std::int64_t f) { return e.frame < f; }) -
        ev.begin());
  }
};

void Limiter::Process(float* s, int frames) {
  static const float release = std::exp(-1.0f / (kReleaseSeconds * kRate));
  constexpr float span = kCeiling - kKnee;
  for (int i = 0; i < frames; ++i) {
    float& l = s[i * 2];
    float& r = s[i * 2 + 1];
    env_ = std::max(std::max(std::fabs(l), std::fabs(r)), env_ * release);
    if (env_ <= kKnee) {
      env_ = 0.0f;  // nothing to hold: no gain, and no denormals in silence
      continue;
    }
    // The curve leaves the knee with slope 1 and only approaches the
    // ceiling; the gain is at most level / peak, so no sample passes it.
    const float level = kKnee + span * std::tanh((env_ - kKnee) / span);
    const float gain = level / env_;
    l *= gain;
    r *= gain;
  }
}

void Leveller::Process(float* s, int frames) {
  static const float window = std::exp(-1.0f / (kWindowSeconds * kRate));
  static const float attack = std::exp(-1.0f / (kAttackSeconds * kRate));
  static const float release = std::exp(-1.0f / (kReleaseSeconds * kRate));
  for (int i = 0; i < frames; ++i) {
    float& l = s[i * 2];
    float& r = s[i * 2 + 1];
    const float p = 0.5f * (l * l + r * r);
    power_ = p + window * (power_ - p);
    if (power_ < 1e-12f) power_ = 0.0f;
    const float target = power_ > kLevel ? std::sqrt(kLevel / power_) : 1.0f;
    gain_ = target + (target < gain_ ? attack : release) * (gain_ - target);
    if (gain_ > 0.99999f) {
      gain_ = 1.0f;  // at rest: the effects pass exactly as they are
      continue;
    }
    l *= gain_;
    r *= gain_;
  }
}

Engine::Engine() {
  effects_.resize(8192);  // the device asks for far less; grown on the audio thread only if it ever asks for more
  static const bool quiet = [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, nullptr, nullptr);
    return true;
  }();
  (void)quiet;
}

void Engine::Start(const std::vector<std::string>& soundFonts, bool device) {
  // Without a device nothing would ever render, so no synthesizer is made.
  device_ = device;
  if (!device_) return;

  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return;
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  fluid_settings_setint(settings, "synth.midi-channels", kAllChannels);
  // The game's pieces never sound more than a few dozen notes at once.
  fluid_settings_setint(settings, "synth.polyphony", 64);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setnum(settings, "synth.gain", 0.4);
  fluid_settings_setint(settings, "synth.reverb.active", 1);
  fluid_settings_setnum(settings, "synth.reverb.room-size", 0.45);
  fluid_settings_setnum(settings, "synth.reverb.damp", 0.4);
  fluid_settings_setnum(settings, "synth.reverb.width", 0.8);
  fluid_settings_setnum(settings, "synth.reverb.level", 0.4);
  fluid_settings_setint(settings, "synth.chorus.active", 1);
  fluid_settings_setnum(settings, "synth.chorus.level", 1.0);
  fluid_settings_setnum(settings, "synth.chorus.depth", 4.0);
  settings_ = settings;

  for (const std::string& path : soundFonts) {
    if (!FileExists(path)) continue;
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) break;
    // No instrument is selected up front: each song loads what it plays
    // when it is downloaded (the piano and the drum kit alone are 16 MB).
    int id = fluid_synth_sfload(synth, path.c_str(), 0);
    if (id == FLUID_FAILED) {
      delete_fluid_synth(synth);
      continue;
    }
    sfont_ = id;
    soundFont_ = path;
    for (int ch = kAllChannels - 1; ch >= kMidiChannels; --ch) freePinChannels_.push_back(ch);
    synth_.store(synth, std::memory_order_release);  // last: the callback may already be running
    break;
  }
}

Engine::~Engine() { Shutdown(); }

void Engine::Shutdown() {
  device_ = false;
  primary_.reset();
  secondary_.clear();
  fading_.clear();
  pending_.clear();
  finished_.clear();
  finishedHere_.clear();
  if (fluid_synth_t* s = Fs(synth_)) delete_fluid_synth(s);
  synth_ = nullptr;
  if (settings_) delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
  settings_ = nullptr;
  pins_.clear();
  freePinChannels_.clear();
}

bool Engine::Prepare(const midi::Song&) {
  Reap();
  return !device_ || synth_.load() != nullptr;  // without a device it plays into silence
}

void Engine::Pin(const midi::Song& song) {
  fluid_synth_t* s = Fs(synth_);
  if (!s) return;
  for (const midi::Preset& p : song.presets) {
    auto it = std::find_if(pins_.begin(), pins_.end(), [&](const PinnedPreset& pin) { return pin.preset == p; });
    if (it != pins_.end()) {
      ++it->refs;
      continue;
    }
    if (freePinChannels_.empty()) continue;  // loaded on first use instead
    const int ch = freePinChannels_.back();
    // A preset missing from the SoundFont falls back at play time as the synth decides.
    if (fluid_synth_program_select(s, ch, sfont_, p.bank, p.program) != FLUID_OK) continue;
    freePinChannels_.pop_back();
    pins_.push_back({p, ch, 1});
  }
}

void Engine::Unpin(const midi::Song& song) {
  fluid_synth_t* s = Fs(synth_);
  if (!s) return;
  for (const midi::Preset& p : song.presets) {
    auto it = std::find_if(pins_.begin(), pins_.end(), [&](const PinnedPreset& pin) { return pin.preset == p; });
    if (it == pins_.end() || --it->refs > 0) continue;
    fluid_synth_unset_program(s, it->channel);
    freePinChannels_.push_back(it->channel);
    pins_.erase(it);
  }
}

// Frees the instruments of instances the audio thread has finished with.
void Engine::Reap() {
  std::vector<std::shared_ptr<const Sound>> done;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    done.swap(finished_);
  }
  for (const auto& sound : done) Unpin(sound->song);
}

void Engine::Push(Command c) {
  if (!device_) return;
  Reap();
  if (c.play.sound && c.play.sound->isMidi) Pin(c.play.sound->song);
  std::vector<Command> dropped;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    // Everything queued before a full stop would be cut before it sounds.
    if (c.type == Command::Stop && !c.only) {
      dropped.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
      pending_.clear();
    }
    if (pending_.size() >= kMaxPending) {  // nobody renders: keep memory bounded
      dropped.push_back(std::move(pending_.front()));
      pending_.pop_front();
    }
    pending_.push_back(std::move(c));
  }
  for (const Command& d : dropped)
    if (d.play.sound && d.play.sound->isMidi) Unpin(d.play.sound->song);
}

void Engine::Finished(const Voice& v) {
  if (v.play.sound && v.play.sound->isMidi) finishedHere_.push_back(v.play.sound);
}

void Engine::PlayPrimary(Play play) { Push({Command::Primary, std::move(play), nullptr}); }
void Engine::PlaySecondary(Play play) { Push({Command::Secondary, std::move(play), nullptr}); }
void Engine::Stop(const Sound* only) { Push({Command::Stop, Play{}, only}); }

void Engine::Send(Voice& v, const midi::Event& e) {
  const int ch = e.status & 0x0F;
  v.channels |= static_cast<std::uint16_t>(1u << ch);
  fluid_synth_t* s = Fs(synth_);
  switch (e.status & 0xF0) {
    case 0x80:
      v.notes[ch][e.data1] = false;
      if (s) fluid_synth_noteoff(s, ch, e.data1);
      break;
    case 0x90:
      v.notes[ch][e.data1] = true;
      if (s) fluid_synth_noteon(s, ch, e.data1, e.data2);
      break;
    case 0xA0:
      if (s) fluid_synth_key_pressure(s, ch, e.data1, e.data2);
      break;
    case 0xB0:
      if (s) fluid_synth_cc(s, ch, e.data1, e.data2);
      break;
    case 0xC0:
      if (s) fluid_synth_program_change(s, ch, e.data1);
      break;
    case 0xD0:
      if (s) fluid_synth_channel_pressure(s, ch, e.data1);
      break;
    case 0xE0:
      if (s) fluid_synth_pitch_bend(s, ch, e.data1 | (e.data2 << 7));
      break;
    default: break;
  }
}

// Ends the notes an instance holds, as its own note-offs would.
void Engine::NotesOff(Voice& v) {
  fluid_synth_t* s = Fs(synth_);
  for (int ch = 0; ch < kMidiChannels; ++ch) {
    if (!(v.channels & (1u << ch))) continue;
    if (s) fluid_synth_cc(s, ch, 64, 0);  // a held sustain pedal would keep them ringing
    for (int key = 0; key < 128; ++key)
      if (v.notes[ch][key]) {
        if (s) fluid_synth_noteoff(s, ch, key);
        v.notes[ch][key] = false;
      }
  }
}

// Takes an instance off the air: MIDI notes end, a WAV fades out quickly.
void Engine::Cut(Voice& v) {
  if (v.play.sound->isMidi) {
    NotesOff(v);
    v.done = true;
  } else if (v.fade < 0) {
    v.fade = kFadeFrames;
  }
}

void Engine::Apply(Command& c) {
  auto start = [&](Play& play) {
    auto v = std::make_unique<Voice>();
    v->repeatsLeft = play.repeats;
    v->play = std::move(play);
    if (v->play.sound->isMidi) StartPass(*v);
    return v;
  };
  auto retire = [&](std::unique_ptr<Voice>& v) {
    if (!v) return;
    Cut(*v);
    if (v->done)
      Finished(*v);
    else
      fading_.push_back(std::move(v));
    v.reset();
  };
  switch (c.type) {
    case Command::Primary:
      if (!c.play.sound) return;
      retire(primary_);
      primary_ = start(c.play);
      return;
    case Command::Secondary:
      if (!c.play.sound) return;
      // A WAV started again before a single frame of its last start has
      // played would sound on the very same samples: only twice as loud.
      if (!c.play.sound->isMidi &&
          std::any_of(secondary_.begin(), secondary_.end(), [&](const std::unique_ptr<Voice>& v) {
            return v->play.sound == c.play.sound && v->pos == 0 && v->fade < 0 && v->repeatsLeft == c.play.repeats;
          }))
        return;
      if (secondary_.size() >= kMaxSecondary) {
        retire(secondary_.front());
        secondary_.erase(secondary_.begin());
      }
      secondary_.push_back(start(c.play));
      secondary_.back()->effect = true;
      return;
    case Command::Stop:
      if (c.only) {
        if (primary_ && primary_->play.sound.get() == c.only) retire(primary_);
        for (auto& v : secondary_)
          if (v->play.sound.get() == c.only) retire(v);
        std::erase(secondary_, nullptr);
        return;
      }
      retire(primary_);
      for (auto& v : secondary_) retire(v);
      secondary_.clear();
      // "At once": no release tails either.
      if (fluid_synth_t* s = Fs(synth_))
        for (int ch = 0; ch < kMidiChannels; ++ch) fluid_synth_all_sounds_off(s, ch);
      return;
  }
}

// A pass starts from the General MIDI defaults on the channels whose notes
// come before any program change, whatever an earlier song left there.
void Engine::StartPass(Voice& v) {
  fluid_synth_t* s = Fs(synth_);
  const std::uint16_t channels = v.play.sound->song.defaultChannels;
  if (!s || !channels) return;
  for (int ch = 0; ch < kMidiChannels; ++ch) {
    if (!(channels & (1u << ch))) continue;
    fluid_synth_cc(s, ch, 0, 0);
    fluid_synth_cc(s, ch, 32, 0);
    fluid_synth_program_change(s, ch, 0);
  }
}

// Plays the MIDI events that are due at the instance's position and takes
// it round its loop or to its end.
void Engine::Due(Voice& v) {
  const auto& ev = v.play.sound->song.events;
  for (int wraps = 0; wraps < 2 && !v.done; ++wraps) {
    const std::int64_t end = v.RegionEnd();
    while (v.next < ev.size() && ev[v.next].frame <= v.pos && ev[v.next].frame < end) Send(v, ev[v.next++]);
    if (v.pos < end) return;
    // The loop point: every note of the pass stops there, then the next pass starts at once.
    NotesOff(v);
    if (v.Loops()) {
      v.Wrap();
      StartPass(v);
    } else
      v.done = true;
  }
}

void Engine::Fill(float* out, int frames, void* user) { static_cast<Engine*>(user)->Render(out, frames); }

void Engine::Render(float* out, int frames) {
  {
    std::lock_guard<std::mutex> g(queueLock_);
    drained_.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    pending_.clear();
  }
  for (Command& c : drained_) Apply(c);
  drained_.clear();
  std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);

  // MIDI: render the synthesizer in pieces that end where an event is due.
  std::vector<Voice*>& midi = midiVoices_;
  midi.clear();
  if (primary_ && primary_->play.sound->isMidi) midi.push_back(primary_.get());
  for (auto& v : secondary_)
    if (v->play.sound->isMidi) midi.push_back(v.get());
  int done = 0;
  while (done < frames) {
    std::int64_t step = frames - done;
    for (Voice* v : midi) {
      Due(*v);
      if (v->done) continue;
      const auto& ev = v->play.sound->song.events;
      std::int64_t until = v->RegionEnd();
      if (v->next < ev.size()) until = std::min(until, ev[v->next].frame);
      step = std::min(step, std::max<std::int64_t>(until - v->pos, 1));
    }
    if (fluid_synth_t* s = Fs(synth_)) {
      float* at = out + static_cast<std::size_t>(done) * 2;
      fluid_synth_write_float(s, static_cast<int>(step), at, 0, 2, at, 1, 2);
    }
    for (Voice* v : midi)
      if (!v->done) v->pos += step;
    done += static_cast<int>(step);
  }

  // WAV: music (a primary WAV) straight over the synthesizer, effects
  // through their own levelled mix.
  if (effects_.size() < static_cast<std::size_t>(frames) * 2) effects_.resize(static_cast<std::size_t>(frames) * 2);
  float* const fx = effects_.data();
  std::fill(fx, fx + static_cast<std::size_t>(frames) * 2, 0.0f);
  auto mixWave = [&](Voice& v) {
    if (v.play.sound->isMidi) return;
    float* const to = v.effect ? fx : out;
    const float* wave = v.play.sound->wave.data();
    for (int i = 0; i < frames && !v.done; ++i) {
      if (v.pos >= v.RegionEnd()) {
        if (v.Loops()) {
          v.Wrap();
        } else {
          v.done = true;
          break;
        }
      }
      float gain = 1.0f;
      if (v.fade >= 0) {
        if (v.fade == 0) {
          v.done = true;
          break;
        }
        gain = static_cast<float>(v.fade--) / kFadeFrames;
      }
      const std::size_t at = static_cast<std::size_t>(v.pos++) * 2;
      to[i * 2] += wave[at] * gain;
      to[i * 2 + 1] += wave[at + 1] * gain;
    }
  };
  if (primary_) mixWave(*primary_);
  for (auto& v : secondary_) mixWave(*v);
  for (auto& v : fading_) mixWave(*v);

  if (primary_ && primary_->done) {
    Finished(*primary_);
    primary_.reset();
  }
  std::erase_if(secondary_, [&](const std::unique_ptr<Voice>& v) {
    if (v->done) Finished(*v);
    return v->done;
  });
  std::erase_if(fading_, [](const std::unique_ptr<Voice>& v) { return v->done || v->play.sound->isMidi; });

  leveller_.Process(fx, frames);
  for (int i = 0; i < frames * 2; ++i) out[i] += fx[i];
  limiter_.Process(out, frames);

  if (!finishedHere_.empty()) {
    std::lock_guard<std::mutex> g(queueLock_);
    for (auto& sound : finishedHere_) finished_.push_back(std::move(sound));
    finishedHere_.clear();
  }
}

}  // namespace plat::synth
