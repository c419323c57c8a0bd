// Music and effects on the one music performance.
#pragma once

#include "platform/win32/win32.h"

struct IDirectMusicPerformance8;
struct IDirectMusicAudioPath8;
struct IDirectMusicLoader8;
struct IDirectMusicComposer8;
struct IDirectMusicSegment8;

extern IDirectMusicPerformance8* g_Performance;
extern IDirectMusicAudioPath8* g_DefaultAudioPath;
extern IDirectMusicAudioPath8* g_AudioPath[3];
extern IDirectMusicLoader8* g_Loader;
extern IDirectMusicComposer8* g_Composer;
constexpr int kSegmentSlots = 32;
extern IDirectMusicSegment8* g_Segment[kSegmentSlots];
extern int g_BgmCounter;

bool InitMusic();
bool LoadSegment(int slot, const char* path, bool isMidi);
void PlayEffect(int slot);
bool StopAndFreeSegments();
bool CloseMusic();

// The two calls the scenes make on g_Performance, with the arguments they
// always pass: the slot's segment as the primary segment on the default path
// (or on `audioPath`), and stopping everything at once.
void PlayMusic(int slot, IDirectMusicAudioPath8* audioPath = nullptr);
void StopAllMusic();
