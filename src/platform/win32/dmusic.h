// Our stand-in for DirectMusic 8: a performance with audio paths, a loader
// that reads standard MIDI files and WAV files as segments, and a composer
// that does nothing. Only what the game calls. Sound comes from a real
// General MIDI synthesizer (FluidSynth) and a WAV mixer on the audio device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

using MUSIC_TIME = LONG;  // 768 per quarter note

struct IDirectMusic;
struct IDirectSound;
struct IDirectMusicSegmentState;
struct DMUS_AUDIOPARAMS;

constexpr DWORD DMUS_APATH_SHARED_STEREOPLUSREVERB = 1;
constexpr DWORD DMUS_APATH_DYNAMIC_3D = 6;
constexpr DWORD DMUS_APATH_DYNAMIC_MONO = 7;
constexpr DWORD DMUS_APATH_DYNAMIC_STEREO = 8;
constexpr DWORD DMUS_AUDIOF_ALL = 0x3F;
constexpr DWORD DMUS_SEGF_SECONDARY = 0x80;
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFF;

constexpr HRESULT DMUS_E_NOT_INIT = static_cast<HRESULT>(0x88781191u);
constexpr HRESULT DMUS_E_ALREADY_INITED = static_cast<HRESULT>(0x88781192u);
constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = static_cast<HRESULT>(0x88781170u);
constexpr HRESULT DMUS_E_LOADER_BADPATH = static_cast<HRESULT>(0x88781171u);
constexpr HRESULT DMUS_E_LOADER_NOCLASSID = static_cast<HRESULT>(0x88781173u);
constexpr HRESULT DMUS_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x88781172u);
constexpr HRESULT DMUS_E_INVALIDFILE = static_cast<HRESULT>(0x88781174u);
constexpr HRESULT DMUS_E_TYPE_UNSUPPORTED = static_cast<HRESULT>(0x88781175u);
constexpr HRESULT DMUS_E_OUT_OF_RANGE = static_cast<HRESULT>(0x88781176u);
constexpr HRESULT DMUS_E_NOT_DOWNLOADED_TO_PORT = static_cast<HRESULT>(0x88781177u);
constexpr HRESULT DMUS_E_AUDIOPATHS_NOT_VALID = static_cast<HRESULT>(0x88781178u);

struct IDirectMusicAudioPath8 : IUnknown {};
struct IDirectMusicComposer8 : IUnknown {};

struct IDirectMusicSegment : IUnknown {};
struct IDirectMusicSegment8 : IDirectMusicSegment {
  // GUID_StandardMIDIFile marks the segment as read from a standard MIDI
  // file; other parameter types give DMUS_E_TYPE_UNSUPPORTED.
  virtual HRESULT SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, void* param) = 0;
  // The part that repeats; (0, 0) is the whole segment.
  virtual HRESULT SetLoopPoints(MUSIC_TIME start, MUSIC_TIME end) = 0;
  // Extra passes after the first; DMUS_SEG_REPEAT_INFINITE: without end.
  virtual HRESULT SetRepeats(DWORD repeats) = 0;
  // Prepares the segment's instruments on a performance or audio path
  // (the SoundFont's samples are loaded now, not while playing). Fails for a
  // MIDI segment when no SoundFont could be loaded.
  virtual HRESULT Download(IUnknown* performanceOrPath) = 0;
  virtual HRESULT Unload(IUnknown* performanceOrPath) = 0;
};

struct IDirectMusicPerformance8 : IUnknown {
  // Opens the audio device; with none the performance still stands and plays
  // into silence (a debugger note says so). Called once.
  virtual HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND hwnd, DWORD defaultPathType,
                            DWORD performanceChannels, DWORD flags, DMUS_AUDIOPARAMS* params) = 0;
  virtual HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8** path) = 0;
  virtual HRESULT CreateStandardAudioPath(DWORD type, DWORD performanceChannels, BOOL activate,
                                          IDirectMusicAudioPath8** path) = 0;
  // Starts a new instance as soon as possible (within one audio buffer):
  // flags 0 makes it the primary segment, which replaces the one playing
  // (its notes end); DMUS_SEGF_SECONDARY plays it over everything else.
  // No audio path: the default path. The game never waits for playback.
  virtual HRESULT PlaySegmentEx(IUnknown* source, WCHAR* segmentName, IUnknown* transition, DWORD flags,
                                std::int64_t startTime, IDirectMusicSegmentState** state, IUnknown* from,
                                IUnknown* audioPath) = 0;
  // No segment and no state: every instance ends at once.
  virtual HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME time, DWORD flags) = 0;
  // Stops everything and closes the audio device.
  virtual HRESULT CloseDown() = 0;
};

struct IDirectMusicLoader8 : IUnknown {
  virtual HRESULT SetSearchDirectory(REFGUID classId, WCHAR* path, BOOL clear) = 0;
  // Reads a standard MIDI file or a WAV file (found by content, relative to
  // the search directory) as a segment. A missing, empty, truncated or
  // malformed file fails with DMUS_E_LOADER_FAILEDOPEN or
  // DMUS_E_UNSUPPORTED_STREAM.
  virtual HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, WCHAR* path, void** object) = 0;
};

extern const CLSID CLSID_DirectMusicPerformance;
extern const CLSID CLSID_DirectMusicLoader;
extern const CLSID CLSID_DirectMusicSegment;
extern const CLSID CLSID_DirectMusicComposer;
extern const IID IID_IDirectMusicPerformance8;
extern const IID IID_IDirectMusicLoader8;
extern const IID IID_IDirectMusicSegment8;
extern const IID IID_IDirectMusicAudioPath8;
extern const IID IID_IDirectMusicComposer;
extern const IID IID_IDirectMusicComposer8;
extern const GUID GUID_StandardMIDIFile;
extern const GUID GUID_DirectMusicAllTypes;

namespace plat::dmusic {

// What the game asked the performance to play, for tests.
struct PlayRecord {
  enum class Kind { Primary, Secondary, Stop };
  Kind kind = Kind::Stop;
  std::string path;                                   // the segment's file as loaded; empty for a full stop
  const IDirectMusicAudioPath8* audioPath = nullptr;  // as passed; null: none given
  bool defaultPath = true;                            // played on the default audio path
  std::uint32_t millis = 0;                           // backend clock at the call
};
const std::vector<PlayRecord>& PlayLog();
void ClearPlayLog();

// SoundFonts tried in order by the next InitAudio; an empty list restores
// the installed ones (FluidR3_GM, then TimGM6mb).
void SetSoundFontsForTest(const std::vector<std::string>& paths);
// The SoundFont the live performance uses; empty when none loaded.
std::string ActiveSoundFont();

// Calls of the music objects that a test can make fail, as a broken sound
// system would: creating each object, and the performance's and loader's calls.
enum class FaultCall {
  CreatePerformance,
  CreateLoader,
  CreateComposer,
  InitAudio,
  GetDefaultAudioPath,
  CreateAudioPath,
  SetSearchDirectory,
  Stop,
  CloseDown,
  Count
};
// The call of `call` that comes after the next `skip` ones fails with E_FAIL, once.
void FailCallForTest(FaultCall call, int skip = 0);
void ClearFailuresForTest();

}  // namespace plat::dmusic
