// DirectMusic stand-in: performance, audio paths, loader, segments and the
// composer, over the sound engine in synth.cpp.
#include "platform/dmusic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cwchar>

#include "platform/backend.h"
#include "platform/com_classes.h"
#include "platform/com_object.h"
#include "platform/data_file.h"
#include "platform/midi.h"
#include "platform/synth.h"
#include "platform/wav.h"

// Ids are compared by value: class ids choose what is created or loaded, and interface ids are
// what each class's Accepts tests for.
const CLSID CLSID_DirectMusicPerformance = {
    0xD2AC2881, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const CLSID CLSID_DirectMusicSegment = {0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const CLSID CLSID_DirectMusicComposer = {0xD2AC2890, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const CLSID CLSID_DirectMusicLoader = {0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const GUID GUID_DirectMusicAllTypes = {0xD2AC2893, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const IID IID_IDirectMusicComposer = {0xD2AC28BF, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const IID IID_IDirectMusicPerformance8 = {0x679C4137, 0xC62E, 0x4147, {0xB2, 0xB4, 0x9D, 0x56, 0x9A, 0xCB, 0x25, 0x4C}};
const IID IID_IDirectMusicLoader8 = {0x19E7C08C, 0x0A44, 0x4E6A, {0xA1, 0x16, 0x59, 0x5A, 0x7C, 0xD5, 0xDE, 0x8C}};
const IID IID_IDirectMusicSegment8 = {0xC6784488, 0x41A3, 0x418F, {0xAA, 0x15, 0xB3, 0x50, 0x93, 0xBA, 0x42, 0xD4}};
const IID IID_IDirectMusicAudioPath8 = {0xC87631F5, 0x23BE, 0x4986, {0x88, 0x36, 0x05, 0x83, 0x2F, 0xCC, 0x48, 0xF9}};
const IID IID_IDirectMusicComposer8 = {0xDA6A7B3A, 0x4E0A, 0x4FBE, {0x8E, 0x39, 0x2E, 0x1C, 0xC5, 0x1A, 0x46, 0x38}};
const GUID GUID_StandardMIDIFile = {0x06621075, 0xE92E, 0x11D1, {0xA8, 0xC5, 0x00, 0xC0, 0x4F, 0xA3, 0x72, 0x6E}};

namespace plat::dmusic {
namespace {

// Per call: how many calls still succeed before the one that fails; -1: none fails.
std::array<int, static_cast<std::size_t>(FaultCall::Count)> g_failAfter = [] {
  std::array<int, static_cast<std::size_t>(FaultCall::Count)> a{};
  // Zero would mean that the next call fails, so the counters cannot be left zero-initialised.
  a.fill(-1);
  return a;
}();

// Counts down and fails exactly once. With a counter of 2 two calls pass, the third finds 0 and
// fails, and the step to -1 lets the later ones pass.
bool Fails(FaultCall call) {
  int& n = g_failAfter[static_cast<std::size_t>(call)];
  if (n < 0) return false;
  return n-- == 0;
}

constexpr long kMaxFileBytes = 64L << 20;  // far beyond any music or effect
constexpr int kMusicTimePerQuarter = 768;

std::vector<PlayRecord> g_log;
std::vector<std::string> g_soundFontsOverride;
std::string g_activeSoundFont;

std::vector<std::string> SoundFonts() {
  // An override replaces the default list entirely. The list is read in InitAudio, so a change
  // reaches only engines made afterwards.
  if (!g_soundFontsOverride.empty()) return g_soundFontsOverride;
  return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
          "/usr/share/sounds/sf2/default-GM.sf2"};
}

void Note(const std::string& utf8) { plat::backend::DebugOutput(utf8); }

// Takes each WCHAR as one whole code point; surrogates and values past 0x10FFFF become U+FFFD. For
// example 0x20AC takes the three-byte branch and gives E2 82 AC.
std::string WideToUtf8(const WCHAR* w) {
  std::string s;
  for (; *w; ++w) {
    auto c = static_cast<std::uint32_t>(*w);
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Replacing byte by byte cannot damage a character, since all bytes of a multi-byte UTF-8
  // sequence are 0x80 or higher.
  for (char& ch : s)
    if (ch == '\\') ch = '/';  // the game may write Windows separators
  return s;
}

// The game names the current directory as GetCurrentDirectoryA gives it, in
// Shift-JIS, where what that cannot hold has become '?' ("rené" reads
// "ren??"). That name means the directory the system gave: use its own bytes.
std::string SystemNameOfCurrentDirectory(const WCHAR* path) {
  char ansi[PATH_MAX];
  WCHAR wide[PATH_MAX];
  // The directory name is taken through the same conversion and back to wide text, so that it
  // carries the same losses as the path it is compared with. An empty result tells the caller to
  // convert the path itself.
  const DWORD n = GetCurrentDirectoryA(sizeof ansi, ansi);
  if (n == 0 || n >= sizeof ansi || MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, PATH_MAX) == 0 ||
      std::wcscmp(wide, path) != 0)
    return {};
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? cwd : "";
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads a whole file, refusing anything larger than the bound.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
  return plat::ReadDataFile(path, kMaxFileBytes, out);
}

using plat::ComObject;

class AudioPath final : public ComObject<IDirectMusicAudioPath8> {
 public:
  // A path shares ownership of the engine, so the engine object can outlive the performance's
  // CloseDown. PlaySegmentEx compares this pointer to tell which performance a path belongs to.
  AudioPath(std::shared_ptr<synth::Engine> engine, DWORD type) : engine_(std::move(engine)), type_(type) {}
  const std::shared_ptr<synth::Engine>& engine() const { return engine_; }
  DWORD type() const { return type_; }

 protected:
  bool Accepts(REFIID iid) const override { return iid == IID_IDirectMusicAudioPath8; }

 private:
  std::shared_ptr<synth::Engine> engine_;
  DWORD type_;
};

class Segment final : public ComObject<IDirectMusicSegment8> {
 public:
  Segment(std::shared_ptr<synth::Sound> sound, std::string path) : sound_(std::move(sound)), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  const synth::Sound* sound() const { return sound_.get(); }

  // Gathers the current repeats and loop points for one play. The play shares ownership of the
  // sound, so it remains valid if the segment is released meanwhile, and later changes to the
  // segment do not reach it.
  synth::Play MakePlay() const {
    synth::Play p;
    p.sound = sound_;
    p.repeats = repeats_;
    // Both points at zero stand for the whole sound, which is also the state of a new segment.
    if (loopStart_ == 0 && loopEnd_ == 0) {
      p.loopStart = 0;
      p.loopEnd = sound_->lengthFrames;
    } else {
      p.loopStart = FrameAt(loopStart_);
      p.loopEnd = FrameAt(loopEnd_);
    }
    return p;
  }

  HRESULT SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void*) override {
    if (type == GUID_StandardMIDIFile) {
      standardMidi_ = true;
      return S_OK;
    }
    return DMUS_E_TYPE_UNSUPPORTED;
  }
  // Accepts 0 <= start < end <= length in music time, or 0, 0 to go back to the whole sound. A
  // refused pair leaves the old points in place, and an accepted one counts from the next
  // MakePlay.
  HRESULT SetLoopPoints(MUSIC_TIME start, MUSIC_TIME end) override {
    if (start == 0 && end == 0) {
      loopStart_ = loopEnd_ = 0;
      return S_OK;
    }
    if (start < 0 || end <= start || end > LengthMusicTime()) return DMUS_E_OUT_OF_RANGE;
    loopStart_ = start;
    loopEnd_ = end;
    return S_OK;
  }
  HRESULT SetRepeats(DWORD repeats) override {
    repeats_ = repeats;
    return S_OK;
  }
  HRESULT Download(IUnknown* target) override;
  HRESULT Unload(IUnknown* target) override;

 protected:
  bool Accepts(REFIID iid) const override { return iid == IID_IDirectMusicSegment8; }

 private:
  // Music time runs at 768 per quarter note; a WAV (or SMPTE-timed file)
  // counts at 120 beats a minute.
  std::int64_t FrameAt(MUSIC_TIME mt) const {
    const auto& song = sound_->song;
    // MIDI positions go through the song's own ticks: at 480 ticks per quarter, music time 1536 is
    // tick 960, which FrameAtTick turns into a frame.
    if (sound_->isMidi && song.ticksPerQuarter > 0)
      return song.FrameAtTick(static_cast<std::uint64_t>(mt) * song.ticksPerQuarter / kMusicTimePerQuarter);
    // At 120 beats a minute a quarter lasts half a second, so 768 gives kRate / 2 frames. Widening
    // to 64 bits first keeps the product from overflowing, and dividing last keeps the precision.
    return static_cast<std::int64_t>(mt) * synth::kRate / 2 / kMusicTimePerQuarter;
  }
  // The reverse of FrameAt, needed to bound the loop end. It rounds down, so a loop end can fall
  // slightly short of the last frame but not past it.
  std::int64_t LengthMusicTime() const {
    const auto& song = sound_->song;
    if (sound_->isMidi && song.ticksPerQuarter > 0)
      return static_cast<std::int64_t>(song.lengthTicks * kMusicTimePerQuarter / song.ticksPerQuarter);
    return sound_->lengthFrames * 2 * kMusicTimePerQuarter / synth::kRate;
  }

  std::shared_ptr<synth::Sound> sound_;
  std::string path_;
  bool standardMidi_ = false;
  DWORD repeats_ = 0;
  MUSIC_TIME loopStart_ = 0, loopEnd_ = 0;
  // One entry per successful Download, repeats included, so each needs its own Unload. The entries
  // also keep their engines alive.
  std::vector<std::shared_ptr<synth::Engine>> downloads_;
};

class Performance final : public ComObject<IDirectMusicPerformance8> {
 public:
  ~Performance() override { CloseDown(); }
  const std::shared_ptr<synth::Engine>& engine() const { return engine_; }

  HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND, DWORD defaultPathType, DWORD channels, DWORD,
                    DMUS_AUDIOPARAMS*) override {
    // All refusals come before the engine is made, so a failed call leaves the performance
    // uninitialised and may be repeated. A defaultPathType of 0 asks for no default path, and then
    // channels is not looked at.
    if (Fails(FaultCall::InitAudio)) return E_FAIL;
    if (engine_) return DMUS_E_ALREADY_INITED;
    if (defaultPathType != 0 && !ValidPathType(defaultPathType)) return E_INVALIDARG;
    if (defaultPathType != 0 && channels == 0) return E_INVALIDARG;
    // We have no DirectMusic or DirectSound objects to hand out.
    if (music) *music = nullptr;
    if (sound) *sound = nullptr;
    engine_ = std::make_shared<synth::Engine>(SoundFonts());
    // A missing device or SoundFont is only reported and the call still succeeds, so the caller
    // can carry on without sound.
    if (!engine_->HasDevice())
      Note("DirectMusic: no audio device; the performance plays into silence\n");
    else if (!engine_->HasSoundFont())
      Note("DirectMusic: no SoundFont could be loaded; MIDI segments cannot be downloaded\n");
    g_activeSoundFont = engine_->SoundFont();
    // The performance keeps the first reference to this path until CloseDown.
    if (defaultPathType != 0) defaultPath_ = new AudioPath(engine_, defaultPathType);
    return S_OK;
  }

  // The caller gets a reference of its own and must release it. Having no engine and having an
  // engine without a default path are reported as different errors.
  HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8** path) override {
    if (Fails(FaultCall::GetDefaultAudioPath)) return E_FAIL;
    if (!path) return E_POINTER;
    *path = nullptr;
    if (!engine_) return DMUS_E_NOT_INIT;
    if (!defaultPath_) return DMUS_E_AUDIOPATHS_NOT_VALID;
    defaultPath_->AddRef();
    *path = defaultPath_;
    return S_OK;
  }

  // The new path belongs to the caller alone; the performance keeps no pointer to it. The channel
  // count is only checked for zero.
  HRESULT CreateStandardAudioPath(DWORD type, DWORD channels, BOOL, IDirectMusicAudioPath8** path) override {
    if (Fails(FaultCall::CreateAudioPath)) return E_FAIL;
    if (!path) return E_POINTER;
    *path = nullptr;
    if (!engine_) return DMUS_E_NOT_INIT;
    if (!ValidPathType(type) || channels == 0) return E_INVALIDARG;
    *path = new AudioPath(engine_, type);
    return S_OK;
  }

  HRESULT PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD flags, std::int64_t,
                        IDirectMusicSegmentState** state, IUnknown*, IUnknown* audioPath) override {
    if (state) *state = nullptr;  // no caller of ours follows a segment's state
    if (!engine_) return DMUS_E_NOT_INIT;
    // The cast yields null both for a null source and for an object that is not our Segment, and
    // both are answered with E_POINTER.
    auto* segment = dynamic_cast<Segment*>(source);
    if (!segment) return E_POINTER;
    auto* path = audioPath ? dynamic_cast<AudioPath*>(audioPath) : defaultPath_;
    // A path must share this performance's current engine. One made before a CloseDown and a new
    // InitAudio still holds the old engine and is refused.
    if (audioPath && (!path || path->engine() != engine_)) return E_INVALIDARG;
    if (!path) return DMUS_E_AUDIOPATHS_NOT_VALID;

    const bool secondary = (flags & DMUS_SEGF_SECONDARY) != 0;
    PlayRecord r;
    r.kind = secondary ? PlayRecord::Kind::Secondary : PlayRecord::Kind::Primary;
    r.path = segment->path();
    r.audioPath = audioPath ? path : nullptr;
    // Passing the default path explicitly sets both audioPath and defaultPath in the record;
    // passing none sets only defaultPath.
    r.defaultPath = path == defaultPath_;
    r.millis = plat::backend::Millis();
    // Logged only after the checks, so refused calls leave no record.
    g_log.push_back(std::move(r));

    if (secondary)
      engine_->PlaySecondary(segment->MakePlay());
    else
      engine_->PlayPrimary(segment->MakePlay());
    return S_OK;
  }

  // With a segment, stops that segment's sound; with neither segment nor state, stops everything.
  // Only these two cases are logged.
  HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME, DWORD) override {
    if (Fails(FaultCall::Stop)) return E_FAIL;
    if (!engine_) return DMUS_E_NOT_INIT;
    PlayRecord r;
    r.kind = PlayRecord::Kind::Stop;
    r.millis = plat::backend::Millis();
    if (segment) {
      auto* s = dynamic_cast<Segment*>(static_cast<IUnknown*>(segment));
      if (!s) return E_INVALIDARG;
      r.path = s->path();
      g_log.push_back(std::move(r));
      // The engine knows plays by the sound that MakePlay gave it, not by the segment.
      engine_->Stop(s->sound());
      return S_OK;
    }
    if (state) return S_OK;  // we never hand out states, so none of ours can be playing
    g_log.push_back(std::move(r));
    engine_->Stop();
    return S_OK;
  }

  // May be called repeatedly: once the path and engine are gone it does nothing and returns S_OK.
  // InitAudio can then start afresh.
  HRESULT CloseDown() override {
    if (Fails(FaultCall::CloseDown)) return E_FAIL;
    if (defaultPath_) {
      defaultPath_->Release();
      defaultPath_ = nullptr;
    }
    if (engine_) {
      // Shut down explicitly, because audio paths and downloaded segments may still share the
      // engine, and dropping our pointer alone would then not end it.
      engine_->Shutdown();
      engine_.reset();
      g_activeSoundFont.clear();
    }
    return S_OK;
  }

 protected:
  bool Accepts(REFIID iid) const override { return iid == IID_IDirectMusicPerformance8; }

 private:
  static bool ValidPathType(DWORD t) {
    return t == DMUS_APATH_SHARED_STEREOPLUSREVERB || t == DMUS_APATH_DYNAMIC_3D || t == DMUS_APATH_DYNAMIC_MONO ||
           t == DMUS_APATH_DYNAMIC_STEREO;
  }

  std::shared_ptr<synth::Engine> engine_;
  // Owns one reference, released in CloseDown; null when InitAudio was asked for no default path.
  AudioPath* defaultPath_ = nullptr;
};

// The engine behind a performance or one of its audio paths.
std::shared_ptr<synth::Engine> EngineOf(IUnknown* target) {
  // A performance that is not initialised gives null just as a foreign object does, so Download
  // and Unload answer both with E_INVALIDARG.
  if (auto* p = dynamic_cast<Performance*>(target)) return p->engine();
  if (auto* a = dynamic_cast<AudioPath*>(target)) return a->engine();
  return nullptr;
}

HRESULT Segment::Download(IUnknown* target) {
  auto engine = EngineOf(target);
  if (!engine) return E_INVALIDARG;
  // Only MIDI depends on the engine being able to prepare the song; a WAV brings its own samples.
  // A failed Prepare records no download.
  if (sound_->isMidi && !engine->Prepare(sound_->song)) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
  downloads_.push_back(std::move(engine));
  return S_OK;
}

HRESULT Segment::Unload(IUnknown* target) {
  auto engine = EngineOf(target);
  if (!engine) return E_INVALIDARG;
  // Removes one matching entry, so after two downloads to the same engine the first Unload leaves
  // one behind. With none left the answer is S_FALSE, which still counts as success.
  auto it = std::find(downloads_.begin(), downloads_.end(), engine);
  if (it == downloads_.end()) return S_FALSE;
  downloads_.erase(it);
  return S_OK;
}

class Loader final : public ComObject<IDirectMusicLoader8> {
 public:
  HRESULT SetSearchDirectory(REFGUID, WCHAR* path, BOOL) override {
    if (Fails(FaultCall::SetSearchDirectory)) return E_FAIL;
    if (!path) return E_POINTER;
    // The system's own bytes are tried first, as the converted name may not exist on disk. An
    // empty answer means the path is some other directory.
    std::string dir = SystemNameOfCurrentDirectory(path);
    if (dir.empty()) dir = WideToUtf8(path);
    if (!IsDirectory(dir)) return DMUS_E_LOADER_BADPATH;
    // Replaced only after the check, so a bad path keeps the previous search directory.
    directory_ = std::move(dir);
    return S_OK;
  }

  HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, WCHAR* path, void** object) override {
    if (!object || !path) return E_POINTER;
    *object = nullptr;
    // Segments are the one class that can be loaded; others are refused with *object already null.
    if (!(classId == CLSID_DirectMusicSegment)) return DMUS_E_LOADER_NOCLASSID;
    // Out of memory anywhere in a load refuses the sound as a damaged one is.
    try {
      return Load(iid, path, object);
    } catch (const std::bad_alloc&) {
      *object = nullptr;
      return E_OUTOFMEMORY;
    }
  }

 protected:
  bool Accepts(REFIID iid) const override { return iid == IID_IDirectMusicLoader8; }

 private:
  HRESULT Load(REFIID iid, WCHAR* path, void** object) {
    const std::string name = WideToUtf8(path);
    if (name.empty()) return DMUS_E_LOADER_FAILEDOPEN;
    // Names starting with '/' are used as they are, others are looked up in the search directory:
    // "se\hit.wav" under "/data" becomes "/data/se/hit.wav".
    const std::string full = (name[0] == '/' || directory_.empty()) ? name : directory_ + "/" + name;

    std::vector<std::uint8_t> bytes;
    // A file over kMaxFileBytes is refused here with the same error as one that cannot be opened.
    if (!ReadFile(full, bytes)) return DMUS_E_LOADER_FAILEDOPEN;
    auto sound = std::make_shared<synth::Sound>();
    std::string why = "not a standard MIDI or WAV file";
    bool ok = false;
    // A RIFF header is 12 bytes with the form type at offset 8, so the length test must come
    // before the comparisons at that offset.
    const bool riff = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0;
    // The kind is told from the content, not the file extension. MIDI comes bare or wrapped in a
    // RIFF of type RMID, and midi::Parse gets the whole buffer either way.
    if ((bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0) ||
        (riff && std::memcmp(bytes.data() + 8, "RMID", 4) == 0)) {
      sound->isMidi = true;
      ok = midi::Parse(bytes.data(), bytes.size(), synth::kRate, sound->song, &why);
      sound->lengthFrames = sound->song.lengthFrames;
    } else if (riff && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
      wav::Sound w;
      ok = wav::Parse(bytes.data(), bytes.size(), synth::kRate, w, &why);
      sound->wave = std::move(w.samples);
      sound->lengthFrames = w.frames;
    }
    if (!ok) {
      // The default reason in why stands when neither signature matched; otherwise the parser may
      // have put in its own.
      Note("DirectMusic: cannot read " + name + ": " + why + "\n");
      return DMUS_E_UNSUPPORTED_STREAM;
    }
    // The segment keeps the name as asked for, not the full path, and that is what the play log
    // shows.
    auto* segment = new Segment(std::move(sound), name);
    HRESULT hr = segment->QueryInterface(iid, object);
    // Drops the reference from new, leaving the caller's. If QueryInterface refused the iid, this
    // destroys the segment.
    segment->Release();
    return hr;
  }

  std::string directory_;
};

class Composer final : public ComObject<IDirectMusicComposer8> {
 protected:
  bool Accepts(REFIID iid) const override {
    // Callers may ask for the composer by either id; both get the same object.
    return iid == IID_IDirectMusicComposer || iid == IID_IDirectMusicComposer8;
  }
};

}  // namespace

// Returns the live log, not a copy: later plays extend it and ClearPlayLog empties it.
const std::vector<PlayRecord>& PlayLog() { return g_log; }
void ClearPlayLog() { g_log.clear(); }
void SetSoundFontsForTest(const std::vector<std::string>& paths) { g_soundFontsOverride = paths; }
std::string ActiveSoundFont() { return g_activeSoundFont; }
// A skip of 0 makes the next such call fail, and -1 disarms it. The counters are global and so
// shared by all objects.
void FailCallForTest(FaultCall call, int skip) { g_failAfter[static_cast<std::size_t>(call)] = skip; }
void ClearFailuresForTest() { g_failAfter.fill(-1); }

}  // namespace plat::dmusic

namespace plat {

HRESULT CreateMusicObject(REFCLSID clsid, REFIID iid, void** out) {
  using namespace plat::dmusic;
  if (!out) return E_POINTER;
  *out = nullptr;
  // Each class has its own failure counter, and only a request for that class uses it up.
  if ((clsid == CLSID_DirectMusicPerformance && Fails(FaultCall::CreatePerformance)) ||
      (clsid == CLSID_DirectMusicLoader && Fails(FaultCall::CreateLoader)) ||
      (clsid == CLSID_DirectMusicComposer && Fails(FaultCall::CreateComposer)))
    return E_FAIL;
  IUnknown* object = nullptr;
  if (clsid == CLSID_DirectMusicPerformance)
    object = static_cast<IDirectMusicPerformance8*>(new Performance());
  else if (clsid == CLSID_DirectMusicLoader)
    object = static_cast<IDirectMusicLoader8*>(new Loader());
  else if (clsid == CLSID_DirectMusicComposer)
    object = static_cast<IDirectMusicComposer8*>(new Composer());
  else
    return REGDB_E_CLASSNOTREG;
  HRESULT hr = object->QueryInterface(iid, out);
  // The caller's reference comes from QueryInterface, so ours is dropped; with an unsupported iid
  // that frees the object.
  object->Release();
  return hr;
}

}  // namespace plat
