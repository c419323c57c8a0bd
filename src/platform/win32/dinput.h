// Our stand-in for DirectInput 8 with action mapping: only what the game
// calls. Devices are the keyboard (always first) and the game pads the
// backend reports at start-up. Each device keeps a buffer of changes (no key
// repeat) that GetDeviceData drains one item at a time, and only collects
// them while acquired.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

// Declared by the backend, which the game does not see.
namespace plat::backend {
struct Event;
}

using UINT_PTR = std::uintptr_t;

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;        // Poll on a device that needs no polling
constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;  // success: items were lost since the last read
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT DIERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// Enumeration flags: 0 offers attached devices only.
constexpr DWORD DIEDBSFL_ATTACHEDONLY = 0x00000000;

// Genre of the game's action map.
constexpr DWORD DIVIRTUAL_SPACESIM = 0x07000000;

// Semantics: keyboard keys carry their DIK scan code in the low byte.
constexpr DWORD DIKEYBOARD_ESCAPE = 0x81000401;
constexpr DWORD DIKEYBOARD_RETURN = 0x8100041C;
constexpr DWORD DIKEYBOARD_Z = 0x8100042C;
constexpr DWORD DIKEYBOARD_X = 0x8100042D;
constexpr DWORD DIKEYBOARD_SPACE = 0x81000439;
constexpr DWORD DIKEYBOARD_UP = 0x810004C8;
constexpr DWORD DIKEYBOARD_LEFT = 0x810004CB;
constexpr DWORD DIKEYBOARD_RIGHT = 0x810004CD;
constexpr DWORD DIKEYBOARD_DOWN = 0x810004D0;
// The first X and Y axes and the buttons of any game device.
constexpr DWORD DIAXIS_ANY_X_1 = 0xFF00C201;
constexpr DWORD DIAXIS_ANY_Y_1 = 0xFF014201;
constexpr DWORD DIBUTTON_ANY(DWORD n) { return 0xFF004400 | n; }

// How an action got its control (DIACTIONA::dwHow).
constexpr DWORD DIAH_UNMAPPED = 0x00000000;
constexpr DWORD DIAH_DEFAULT = 0x00000020;

// The sizes the platform's 32-bit structures have; the game writes these
// numbers into dwSize and dwActionSize, and the platform checks them.
constexpr DWORD kDiActionFormatSize = 328;
constexpr DWORD kDiActionSize = 40;

struct DIACTIONA {
  UINT_PTR uAppData;  // the application's value, returned with every item
  DWORD dwSemantic;   // what the action means (DIKEYBOARD_*, DIAXIS_*, DIBUTTON_*)
  DWORD dwFlags;
  LPCSTR lptszActionName;
  GUID guidInstance;  // filled by BuildActionMap: the device the control is on
  DWORD dwObjID;      // filled by BuildActionMap: the control
  DWORD dwHow;        // filled by BuildActionMap: DIAH_DEFAULT or DIAH_UNMAPPED
};
using LPDIACTIONA = DIACTIONA*;

struct FILETIME {
  DWORD dwLowDateTime, dwHighDateTime;
};

struct DIACTIONFORMATA {
  DWORD dwSize;        // kDiActionFormatSize
  DWORD dwActionSize;  // kDiActionSize
  DWORD dwDataSize;    // 4 bytes per action
  DWORD dwNumActions;
  LPDIACTIONA rgoAction;
  GUID guidActionMap;
  DWORD dwGenre;
  DWORD dwBufferSize;       // buffered items per device
  LONG lAxisMin, lAxisMax;  // the range every mapped axis reports in
  HINSTANCE hInstString;
  FILETIME ftTimeStamp;
  DWORD dwCRC;
  char tszActionMap[260];
};
using LPDIACTIONFORMATA = DIACTIONFORMATA*;

// One buffered change. 20 bytes, as the game's reads expect.
struct DIDEVICEOBJECTDATA {
  DWORD dwOfs;        // the control that changed
  DWORD dwData;       // 0x80 / 0 for keys and buttons, the scaled position for axes
  DWORD dwTimeStamp;  // milliseconds
  DWORD dwSequence;   // increases across all devices
  DWORD uAppData;     // the action's application value
};
static_assert(sizeof(DIDEVICEOBJECTDATA) == 20);
using LPDIDEVICEOBJECTDATA = DIDEVICEOBJECTDATA*;

constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;

struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  char tszInstanceName[260];
  char tszProductName[260];
  GUID guidFFDriver;
  WORD wUsagePage;
  WORD wUsage;
};
using LPCDIDEVICEINSTANCEA = const DIDEVICEINSTANCEA*;

struct IDirectInputDevice8A : IUnknown {
  // Maps the format's actions onto this device's controls (fills guidInstance,
  // dwObjID and dwHow). Fails with DIERR_INVALIDPARAM on a malformed format.
  virtual HRESULT BuildActionMap(LPDIACTIONFORMATA format, LPCSTR user, DWORD flags) = 0;
  // Makes the mapped actions the device's data format and sizes its buffer.
  // DIERR_ACQUIRED while acquired.
  virtual HRESULT SetActionMap(LPDIACTIONFORMATA format, LPCSTR user, DWORD flags) = 0;
  // Starts collecting changes. DIERR_INPUTLOST while the game lacks the
  // input focus; DIERR_UNPLUGGED once the device is gone.
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  // DI_NOEFFECT when acquired, DIERR_NOTACQUIRED or DIERR_INPUTLOST otherwise.
  virtual HRESULT Poll() = 0;
  // Takes up to *inOut items (oldest first) and removes them unless flags
  // say DIGDD_PEEK; *inOut becomes the count returned. DI_BUFFEROVERFLOW
  // when items were lost since the last read; DIERR_INPUTLOST after the
  // input was taken away; DIERR_NOTACQUIRED before Acquire.
  virtual HRESULT GetDeviceData(DWORD itemSize, LPDIDEVICEOBJECTDATA items, DWORD* inOut, DWORD flags) = 0;
};
using LPDIRECTINPUTDEVICE8A = IDirectInputDevice8A*;

constexpr DWORD DIGDD_PEEK = 0x00000001;

using LPDIENUMDEVICESBYSEMANTICSCBA = BOOL(CALLBACK*)(LPCDIDEVICEINSTANCEA instance, LPDIRECTINPUTDEVICE8A device,
                                                      DWORD flags, DWORD remaining, LPVOID context);

struct IDirectInput8A : IUnknown {
  // Offers every attached device that can carry one of the format's actions:
  // the keyboard first, then the pads in the backend's order. The callback
  // gets a device it must AddRef to keep; DIENUM_STOP ends the enumeration.
  virtual HRESULT EnumDevicesBySemantics(LPCSTR user, LPDIACTIONFORMATA format, LPDIENUMDEVICESBYSEMANTICSCBA callback,
                                         LPVOID context, DWORD flags) = 0;
};
using LPDIRECTINPUT8A = IDirectInput8A*;

extern const IID IID_IDirectInput8A;
extern const IID IID_IDirectInputDevice8A;

// Version 0x0800 and IID_IDirectInput8A only.
HRESULT DirectInput8Create(HINSTANCE inst, DWORD version, REFIID iid, LPVOID* out, IUnknown* outer);

namespace plat::dinput {

// The win32 layer hands every backend event to the input layer as it takes
// it from the queue (keys, pads, focus).
void OnBackendEvent(const plat::backend::Event& e);

// Maps a raw pad axis (-32768..32767) onto [lo, hi], rounding to nearest.
LONG ScaleAxis(int raw, LONG lo, LONG hi);

// ---- test control ----
struct TestConfig {
  bool failCreate = false;          // DirectInput8Create fails
  bool keyboard = true;             // a keyboard is attached
  bool failBuildActionMap = false;  // BuildActionMap fails on every device
  bool failSetActionMap = false;    // SetActionMap fails on every device
};
void Configure(const TestConfig& config);
// Forgets the pads removed so far, as a new program start does (the headless
// backend attaches its pads afresh on every reset).
void ForgetRemovedPads();
// Acquire calls made on all devices since start or the last reset.
int AcquireCalls();
void ResetAcquireCalls();

}  // namespace plat::dinput
