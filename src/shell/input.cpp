// Input: DirectInput action mapping over every attached device, drained
// into one InputState per device once a frame.
#include "shell/input.h"

#include "platform/win32/dinput.h"
#include "shell/shell.h"

// Turns DirectInput's buffered events into the InputState records that the scenes read. InitInput
// fills the action format first, because the enumeration callback maps each device with it and
// stores the device pointer. RunFrame then calls PollInput before the scene step, and StoreItem
// writes each event into the record with the same index as its device. Events report changes only,
// so a field keeps its value between frames until a new event or a scene overwrites it.
IDirectInput8A* g_DirectInput = nullptr;
IDirectInputDevice8A* g_InputDevice[kMaxInputDevices] = {};
int g_InputDeviceCount = 0;
InputState g_Input[kMaxInputDevices] = {};

// The application values name the actions in the buffered data; a key and a
// device button with the same name share one.
enum : UINT_PTR {
  kActUp = 1,
  kActDown = 2,
  kActLeft = 3,
  kActRight = 4,
  kActButton1 = 5,
  kActButton2 = 6,
  kActStart = 9,
  kActEnd = 10,
  kActMove = 12,
  kActTurn = 13,
};

constexpr DWORD kActionCount = 14;
// Not const: BuildActionMap writes its mapping results back into this array through
// g_ActionFormat.
DIACTIONA g_Actions[kActionCount] = {
    {kActMove, DIAXIS_ANY_X_1, 0, "MOVE", {}, 0, 0},
    {kActTurn, DIAXIS_ANY_Y_1, 0, "TURN", {}, 0, 0},
    {kActButton1, DIBUTTON_ANY(0), 0, "BUTTON_1", {}, 0, 0},
    {kActButton2, DIBUTTON_ANY(1), 0, "BUTTON_2", {}, 0, 0},
    {kActStart, DIBUTTON_ANY(2), 0, "START", {}, 0, 0},
    {kActEnd, DIBUTTON_ANY(3), 0, "END", {}, 0, 0},
    {kActLeft, DIKEYBOARD_LEFT, 0, "LEFT", {}, 0, 0},
    {kActRight, DIKEYBOARD_RIGHT, 0, "RIGHT", {}, 0, 0},
    {kActUp, DIKEYBOARD_UP, 0, "UP", {}, 0, 0},
    {kActDown, DIKEYBOARD_DOWN, 0, "DOWN", {}, 0, 0},
    {kActButton1, DIKEYBOARD_Z, 0, "BUTTON_1", {}, 0, 0},
    {kActButton2, DIKEYBOARD_X, 0, "BUTTON_2", {}, 0, 0},
    {kActStart, DIKEYBOARD_RETURN, 0, "START", {}, 0, 0},
    {kActEnd, DIKEYBOARD_ESCAPE, 0, "END", {}, 0, 0},
};

// {94EFDC1C-8CC7-4423-A6C2-529199930259}
extern const GUID g_ActionMapGuid;
const GUID g_ActionMapGuid = {0x94EFDC1C, 0x8CC7, 0x4423, {0xA6, 0xC2, 0x52, 0x91, 0x99, 0x93, 0x02, 0x59}};

DIACTIONFORMATA g_ActionFormat = {};

// Re-acquisitions after a lost input, per device and frame: enough to ride
// over a focus change, small enough that a device that stays lost costs
// nothing.
constexpr int kMaxReacquire = 3;

BOOL CALLBACK OnInputDevice(LPCDIDEVICEINSTANCEA, LPDIRECTINPUTDEVICE8A device, DWORD, DWORD, LPVOID) {
  if (FAILED(device->BuildActionMap(&g_ActionFormat, nullptr, 0))) OutputDebugStringA("BuildActionMap Error\n");
  if (FAILED(device->SetActionMap(&g_ActionFormat, nullptr, 0))) OutputDebugStringA("SetActionMap Error\n");
  // The enumeration drops its own reference when we return.
  device->AddRef();
  g_InputDevice[g_InputDeviceCount] = device;
  // Devices fill the array from index 0 without gaps, so the count is both the next free slot and
  // the loop bound elsewhere.
  ++g_InputDeviceCount;
  return g_InputDeviceCount < kMaxInputDevices ? DIENUM_CONTINUE : DIENUM_STOP;
}

bool InitInput() {
  HRESULT hr =
      DirectInput8Create(g_hInstance, 0x0800, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&g_DirectInput), nullptr);
  if (FAILED(hr)) OutputDebugStringA("DirectInput8Create Error\n");

  g_ActionFormat.dwSize = kDiActionFormatSize;
  g_ActionFormat.dwActionSize = kDiActionSize;
  // Each action takes one 4-byte value, so 14 actions give 56 bytes.
  g_ActionFormat.dwDataSize = kActionCount * 4;
  g_ActionFormat.dwNumActions = kActionCount;
  g_ActionFormat.rgoAction = g_Actions;
  g_ActionFormat.guidActionMap = g_ActionMapGuid;
  g_ActionFormat.dwGenre = DIVIRTUAL_SPACESIM;
  g_ActionFormat.dwBufferSize = 100;
  // ApplyAxis's threshold of 10 is measured against this range, so the two must change together.
  g_ActionFormat.lAxisMin = -100;
  g_ActionFormat.lAxisMax = 100;
  lstrcpyA(g_ActionFormat.tszActionMap, "DirectInput追加");

  // Without the interface no device is enumerated; the count stays 0 and the per-device loops do
  // nothing.
  if (SUCCEEDED(hr)) {
    if (FAILED(g_DirectInput->EnumDevicesBySemantics(nullptr, &g_ActionFormat, OnInputDevice, nullptr, 0)))
      OutputDebugStringA("EnumDevicesBySemantics Error\n");
  }
  return true;
}

// Values from -10 to 10 count as centred and clear both directions: -11 sets negative, while -10
// sets neither. A direction from an axis is stored as 1, but one from a key as 0x80, so directions
// are to be tested against 0, not with the 0x80 mask.
static void ApplyAxis(std::int32_t value, std::int32_t& negative, std::int32_t& positive) {
  negative = 0;
  positive = 0;
  if (value < -10) negative = 1;
  if (value > 10) positive = 1;
}

static void StoreItem(InputState& s, const DIDEVICEOBJECTDATA& item) {
  const auto value = static_cast<std::int32_t>(item.dwData);
  switch (item.uAppData) {
    case kActUp: s.Up = value; break;
    case kActDown: s.Down = value; break;
    case kActLeft: s.Left = value; break;
    case kActRight: s.Right = value; break;
    case kActButton1: s.Button1 = value; break;
    case kActButton2: s.Button2 = value; break;
    case kActStart: s.Start = value; break;
    case kActEnd: s.End = value; break;
    case kActMove: ApplyAxis(value, s.Left, s.Right); break;
    case kActTurn: ApplyAxis(value, s.Up, s.Down); break;
    default: break;
  }
}

void PollInput() {
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    IDirectInputDevice8A* device = g_InputDevice[i];
    if (!device) continue;
    int reacquired = 0;
    if (FAILED(device->Poll())) {
      // InitInput acquires nothing, so a device's first Poll fails and this call acquires it. It
      // is not counted in reacquired: a device that stays lost gets this try plus three more, and
      // the loop below then gives up at once.
      HRESULT hr = device->Acquire();
      while (hr == DIERR_INPUTLOST && reacquired < kMaxReacquire) {
        hr = device->Acquire();
        ++reacquired;
      }
    }
    for (;;) {
      DIDEVICEOBJECTDATA item = {};
      DWORD count = 1;
      HRESULT hr = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), &item, &count, 0);
      if (hr == DIERR_INPUTLOST) {
        if (reacquired >= kMaxReacquire) break;
        device->Acquire();
        ++reacquired;
        continue;
      }
      // An empty buffer ends the drain; any other failure leaves the record as it was until the
      // next frame.
      if (FAILED(hr) || count == 0) break;
      StoreItem(g_Input[i], item);
    }
  }
}

bool ReleaseInput() {
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    if (g_InputDevice[i]) {
      // Devices go before the interface that created them. The count is kept, but the null
      // pointers make PollInput skip these slots.
      g_InputDevice[i]->Unacquire();
      g_InputDevice[i]->Release();
      g_InputDevice[i] = nullptr;
    }
  }
  if (g_DirectInput) {
    g_DirectInput->Release();
    g_DirectInput = nullptr;
  }
  return true;
}

// A button held during the call reads 0 until it is released and pressed again, since holding it
// sends no new event. Directions are left alone, so a held arrow still counts.
void ClearInputButtons() {
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    g_Input[i].Start = 0;
    g_Input[i].End = 0;
    g_Input[i].Button1 = 0;
    g_Input[i].Button2 = 0;
  }
}
