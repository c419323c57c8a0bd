// Placeholder until the music engine lands: silence.
#include "shell/shell.h"

IDirectMusicPerformance8* g_Performance;
IDirectMusicAudioPath8* g_DefaultAudioPath;
IDirectMusicAudioPath8* g_AudioPath[3];
IDirectMusicLoader8* g_Loader;
IDirectMusicComposer8* g_Composer;
IDirectMusicSegment8* g_Segment[kSegmentSlots];
int g_BgmCounter;

bool InitMusic() { return true; }
bool LoadSegment(int, const char*, bool) { return true; }
void PlayEffect(int) {}
bool StopAndFreeSegments() { return true; }
bool CloseMusic() { return true; }
void PlayMusic(int, IDirectMusicAudioPath8*) {}
void StopAllMusic() {}
