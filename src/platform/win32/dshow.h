// Our stand-in for the part of DirectShow the game uses: a filter graph that
// renders one movie file into a video window over the game window, its media
// control, its event queue and its video window. Created through
// CoCreateInstance(CLSID_FilterGraph, ...); one object answers all the
// interfaces below, as the filter graph manager does.
//
// Timing: the graph's clock is plat::backend::Millis(). Pictures are decoded
// ahead on a worker thread, but they are shown on the caller's thread, from
// inside IMediaEventEx::GetEvent: each call shows the newest picture whose
// time has come. The stream's end posts EC_COMPLETE once the last picture has
// been on screen for one frame time. So the movie advances only while its
// owner polls for events, and the same clock gives the same pictures.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

using LONG_PTR = std::intptr_t;
using OAHWND = LONG_PTR;  // a window handle passed as an integer
using LPCWSTR = const WCHAR*;

constexpr LONG OATRUE = -1;
constexpr LONG OAFALSE = 0;
constexpr LONG INFINITE_WAIT = -1;  // GetEvent time-out that waits until an event comes

// Event codes.
constexpr LONG EC_COMPLETE = 0x01;    // param1: S_OK; param2: 0
constexpr LONG EC_USERABORT = 0x02;   // not posted by this graph; accepted through Notify
constexpr LONG EC_ERRORABORT = 0x03;  // not posted by this graph; accepted through Notify

constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);            // no such file
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022Fu);  // not a movie we read
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);   // no picture decodes
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);

struct IGraphBuilder : IUnknown {
  // Opens the file (a path as wide text) and builds its decoding chain into
  // the video window; a second call on one graph gives VFW_E_WRONG_STATE.
  // S_OK once the first picture has decoded; VFW_E_NOT_FOUND when the file
  // does not exist; VFW_E_INVALID_FILE_FORMAT or VFW_E_UNSUPPORTED_STREAM when
  // it is not an MPEG movie whose pictures decode. The play list must be null.
  virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
};

struct IMediaControl : IUnknown {
  // Starts or resumes playback from where Stop left it; S_OK (also when
  // nothing was rendered, which then plays nothing).
  virtual HRESULT Run() = 0;
  // Holds playback at its position; the video window keeps its last picture.
  virtual HRESULT Stop() = 0;
};

struct IMediaEventEx : IUnknown {
  // Shows the picture that is due, then takes the oldest queued event.
  // S_OK with the event, or E_ABORT when none came within msTimeout
  // milliseconds (0: no waiting; INFINITE_WAIT: until one comes, but never
  // while the graph is stopped). E_POINTER for a null out-pointer.
  virtual HRESULT GetEvent(LONG* eventCode, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) = 0;
  // Hands an event's parameters back; every event of this graph has plain
  // numbers for parameters, so nothing is freed.
  virtual HRESULT FreeEventParams(LONG eventCode, LONG_PTR param1, LONG_PTR param2) = 0;
};

// Lets a filter (or a test) post an event into the graph's queue, which holds
// at most 1024 events: further ones give E_OUTOFMEMORY.
struct IMediaEventSink : IUnknown {
  virtual HRESULT Notify(LONG eventCode, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IVideoWindow : IUnknown {
  // The window whose client area the video is drawn into (0: none).
  virtual HRESULT put_Owner(OAHWND owner) = 0;
  virtual HRESULT put_WindowStyle(LONG style) = 0;
  // Pictures are shown only while the window is visible (OATRUE, the
  // default once rendered) and OAFALSE hides it.
  virtual HRESULT put_Visible(LONG visible) = 0;
  // Where the video goes in the owner's client area, stretched to width x
  // height (both 1 to 4096; E_INVALIDARG otherwise). Until it is called the
  // video keeps its own size at (0, 0).
  virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual HRESULT SetWindowForeground(LONG focus) = 0;
};

extern const CLSID CLSID_FilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaEventEx;
extern const IID IID_IMediaEventSink;
extern const IID IID_IVideoWindow;
