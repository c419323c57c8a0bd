// The movie, played through a filter graph into a video window.
#pragma once

#include "platform/win32/win32.h"

struct IGraphBuilder;
struct IMediaEventEx;
struct IMediaControl;
struct IVideoWindow;

extern IGraphBuilder* g_Graph;
extern IMediaEventEx* g_MediaEvent;
extern IMediaControl* g_MediaControl;
extern IVideoWindow* g_VideoWindow;

void PlayMovie(const char* path);
bool ReleaseMovie();
