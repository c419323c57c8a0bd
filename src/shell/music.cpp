// Music and effects: one DirectMusic performance, 32 segment slots.
#include "shell/music.h"

#include <cstring>

#include "platform/win32/dmusic.h"
#include "shell/shell.h"

// Creates one DirectMusic performance and one loader, fills numbered slots with segments from
// files and plays them on that performance. InitMusic comes first: LoadSegment fails without the
// loader, and the play calls quietly do nothing without the performance. At shutdown
// StopAndFreeSegments must precede CloseMusic, because unloading a segment needs the performance
// that CloseMusic releases.
IDirectMusicPerformance8* g_Performance = nullptr;
IDirectMusicAudioPath8* g_DefaultAudioPath = nullptr;
IDirectMusicAudioPath8* g_AudioPath[3] = {};
IDirectMusicLoader8* g_Loader = nullptr;
IDirectMusicComposer8* g_Composer = nullptr;
IDirectMusicSegment8* g_Segment[kSegmentSlots] = {};
int g_BgmCounter = 0;

constexpr int kPathChars = 260;

// A failed step that returns false keeps what was already made; CloseMusic tests each pointer, so
// it can also end a half-finished start.
bool InitMusic() {
  if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                              reinterpret_cast<LPVOID*>(&g_Performance)))) {
    ErrorBox(g_hWnd, "DirectMusicPerformance8オブジェクトの作成に失敗");
    return false;
  }
  if (FAILED(g_Performance->InitAudio(nullptr, nullptr, g_hWnd, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, DMUS_AUDIOF_ALL,
                                      nullptr))) {
    ErrorBox(g_hWnd, "DirectMusicPerformance8の初期化に失敗");
    return false;
  }
  if (FAILED(g_Performance->GetDefaultAudioPath(&g_DefaultAudioPath))) {
    ErrorBox(g_hWnd, "デフォルト・オーディオパスの取得に失敗");
    return false;
  }
  // A failed extra path is reported but start-up goes on; the box has
  // already closed the window, so the game ends once start-up is over.
  static const char* const pathErrors[3] = {"オーディオ・パス1の作成に失敗", "オーディオ・パス2の作成に失敗",
                                            "オーディオ・パス3の作成に失敗"};
  for (int i = 0; i < 3; ++i) {
    if (FAILED(g_Performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 64, TRUE, &g_AudioPath[i])))
      ErrorBox(g_hWnd, pathErrors[i]);
  }
  if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                              reinterpret_cast<LPVOID*>(&g_Loader)))) {
    ErrorBox(g_hWnd, "DirectMusicLoader8オブジェクトの作成に失敗");
    return false;
  }
  char dir[kPathChars];
  DWORD len = GetCurrentDirectoryA(kPathChars, dir);
  // On success the length excludes the null, but a buffer that is too small gives the size needed
  // with it: 259 characters fit, 260 give 261 and are refused.
  if (len == 0 || len > kPathChars) {
    ErrorBox(g_hWnd, "カレント・ディレクトリの取得に失敗");
    return false;
  }
  WCHAR wideDir[kPathChars];
  MultiByteToWideChar(CP_ACP, 0, dir, -1, wideDir, kPathChars);
  if (FAILED(g_Loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideDir, FALSE))) {
    ErrorBox(g_hWnd, "検索パスの設定に失敗");
    return false;
  }
  if (FAILED(CoCreateInstance(CLSID_DirectMusicComposer, nullptr, CLSCTX_INPROC, IID_IDirectMusicComposer,
                              reinterpret_cast<LPVOID*>(&g_Composer)))) {
    ErrorBox(g_hWnd, "IDirectMusicComposer8の作成に失敗");
    return false;
  }
  return true;
}

// Callers check the slot range. Unload goes through the segment, so it must come before Release.
static void FreeSegment(int slot) {
  if (!g_Segment[slot]) return;
  g_Segment[slot]->Unload(g_Performance);
  g_Segment[slot]->Release();
  g_Segment[slot] = nullptr;
}

bool LoadSegment(int slot, const char* path, bool isMidi) {
  if (slot < 0 || slot >= kSegmentSlots) return false;
  // The old segment goes before the new file is tried, so a failed load leaves the slot empty.
  FreeSegment(slot);

  WCHAR widePath[kPathChars];
  // The null test guards strlen; 259 characters plus the terminator just fill the 260.
  const bool converted =
      path && std::strlen(path) < kPathChars && MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, kPathChars) != 0;
  if (!converted || !g_Loader ||
      FAILED(g_Loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, widePath,
                                          reinterpret_cast<void**>(&g_Segment[slot])))) {
    g_Segment[slot] = nullptr;
    ErrorBox(g_hWnd, "MIDIファイルのロードに失敗");
    return false;
  }
  // The MIDI setting must be in place before Download, which chooses instruments by it. Loop
  // points 0 and 0 mean the whole segment; a failed loop setting is reported, but loading goes on.
  if (isMidi) {
    if (FAILED(g_Segment[slot]->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr))) {
      ErrorBox(g_hWnd, "セグメントのパラメータ設定に失敗");
      return false;
    }
    if (FAILED(g_Segment[slot]->SetLoopPoints(0, 0))) ErrorBox(g_hWnd, "セグメントのループ範囲の設定に失敗");
    if (FAILED(g_Segment[slot]->SetRepeats(DMUS_SEG_REPEAT_INFINITE)))
      ErrorBox(g_hWnd, "セグメントのループ回数の設定に失敗");
  }
  if (FAILED(g_Segment[slot]->Download(g_Performance))) {
    ErrorBox(g_hWnd, "セグメントのバンドダウンロードに失敗");
    return false;
  }
  return true;
}

void PlayEffect(int slot) {
  if (slot < 0 || slot >= kSegmentSlots || !g_Performance || !g_Segment[slot]) return;
  // A secondary segment sounds over the music instead of replacing it.
  g_Performance->PlaySegmentEx(g_Segment[slot], nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, nullptr, nullptr, nullptr);
}

void PlayMusic(int slot, IDirectMusicAudioPath8* audioPath) {
  if (slot < 0 || slot >= kSegmentSlots || !g_Performance || !g_Segment[slot]) return;
  g_Performance->PlaySegmentEx(g_Segment[slot], nullptr, nullptr, 0, 0, nullptr, nullptr, audioPath);
}

void StopAllMusic() {
  if (g_Performance) g_Performance->Stop(nullptr, nullptr, 0, 0);
}

bool StopAndFreeSegments() {
  // A failed stop only changes the result; the slots are still freed.
  bool ok = true;
  if (g_Performance && FAILED(g_Performance->Stop(nullptr, nullptr, 0, 0))) {
    ErrorBox(g_hWnd, "全セグメントの演奏停止に失敗");
    ok = false;
  }
  for (int i = 0; i < kSegmentSlots; ++i) FreeSegment(i);
  return ok;
}

// Taking the pointer by reference nulls the global itself, so a second call does nothing.
template <class T>
static void ReleaseAndClear(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

bool CloseMusic() {
  ReleaseAndClear(g_Composer);
  ReleaseAndClear(g_Loader);
  ReleaseAndClear(g_DefaultAudioPath);
  for (auto*& path : g_AudioPath) ReleaseAndClear(path);
  // CloseDown has to run before the performance's last release; its failure is reported, yet the
  // result stays true.
  if (g_Performance && FAILED(g_Performance->CloseDown()))
    ErrorBox(g_hWnd, "IDirectMusicPerformance8::CloseDownに失敗");
  ReleaseAndClear(g_Performance);
  return true;
}
