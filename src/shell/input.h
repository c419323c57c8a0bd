// Action-mapped input: one InputState per device, drained every frame.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct IDirectInput8A;
struct IDirectInputDevice8A;

struct InputState {
  std::int32_t Left, Right, Up, Down, Start, End, Button1, Button2;
};

constexpr int kMaxInputDevices = 8;
extern IDirectInput8A* g_DirectInput;
extern IDirectInputDevice8A* g_InputDevice[kMaxInputDevices];
extern int g_InputDeviceCount;
extern InputState g_Input[kMaxInputDevices];

bool InitInput();
void PollInput();
bool ReleaseInput();

// Sets Start, End, Button1 and Button2 of every device to 0 (most scene inits).
void ClearInputButtons();
