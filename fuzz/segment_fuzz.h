// Shared body of the MIDI and WAV targets: the bytes go through the parser on
// its own, then through the loader as a file, set up as the game sets up a
// segment, played and mixed for a while, and stopped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/win32/dmusic.h"

namespace fuzz {

struct Music {
  IDirectMusicPerformance8* performance = nullptr;
  IDirectMusicLoader8* loader = nullptr;
};

inline Music& StartMusic() {
  static Music music = [] {
    StartPlatform();
    Music m;
    if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                                reinterpret_cast<LPVOID*>(&m.performance))))
      SetupFailed("performance");
    static int window = 1;
    if (FAILED(m.performance->InitAudio(nullptr, nullptr, reinterpret_cast<HWND>(&window),
                                        DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, DMUS_AUDIOF_ALL, nullptr)))
      SetupFailed("InitAudio");
    if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                reinterpret_cast<LPVOID*>(&m.loader))))
      SetupFailed("loader");
    return m;
  }();
  return music;
}

// Returns true when the loader took the file.
inline bool LoadAndPlay(const std::string& path, bool isMidi) {
  Music& m = StartMusic();
  WCHAR wide[1024];
  if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, 1024) == 0) SetupFailed("path");
  IDirectMusicSegment8* segment = nullptr;
  if (FAILED(m.loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wide,
                                          reinterpret_cast<void**>(&segment)))) {
    if (segment) Broken("failed load left a segment");
    return false;
  }
  if (isMidi) {
    segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
    segment->SetLoopPoints(0, 0);
    segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
  }
  if (SUCCEEDED(segment->Download(m.performance))) {
    // Music as the primary segment, effects over it, as the game plays them.
    m.performance->PlaySegmentEx(segment, nullptr, nullptr, isMidi ? 0 : DMUS_SEGF_SECONDARY, 0, nullptr, nullptr,
                                 nullptr);
    for (int i = 0; i < 4; ++i) plat::headless::RenderAudio(1024);
    m.performance->Stop(nullptr, nullptr, 0, 0);
    plat::headless::RenderAudio(256);
    segment->Unload(m.performance);
  }
  segment->Release();
  plat::dmusic::ClearPlayLog();
  return true;
}

}  // namespace fuzz
