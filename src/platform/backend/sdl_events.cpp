// The SDL2 backend's input: keyboard and window events, game pads, and
// waiting for the display server.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/sdl.h"

namespace plat::backend {

// Game pads are found once, at start-up, as the input system expects.
void OpenPads() {
  auto& s = S();
  if (s.padsUp) return;
  // Set before the outcome is known, so a failed start is not tried again and the pad list then
  // stays empty.
  s.padsUp = true;
  // Pads are followed while another window has the focus too, so a button let
  // go there reads as released once the game has the focus again.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return;
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    Pad p;
    if (SDL_IsGameController(i)) {
      p.controller = SDL_GameControllerOpen(i);
      if (!p.controller) continue;
      // This handle belongs to the controller. A non-null controller also tells PollEvent to skip
      // the pad's raw joystick events.
      p.joystick = SDL_GameControllerGetJoystick(p.controller);
      const char* nm = SDL_GameControllerName(p.controller);
      p.name = nm ? nm : "Game Controller";
    } else {
      p.joystick = SDL_JoystickOpen(i);
      if (!p.joystick) continue;
      const char* nm = SDL_JoystickName(p.joystick);
      p.name = nm ? nm : "Joystick";
    }
    // Events name a pad by this instance id, not by the index i used to open it.
    p.id = SDL_JoystickInstanceID(p.joystick);
    // The position in this list is the device number the game sees. A pad that fails to open takes
    // none: if the second of three fails, the third becomes device 1.
    s.pads.push_back(p);
  }
}

namespace {

// Turns an event's instance id into the pad's place in the list, or -1 for a pad that was not
// opened at start-up.
int PadIndex(SDL_JoystickID id) {
  auto& pads = S().pads;
  for (std::size_t i = 0; i < pads.size(); ++i)
    if (pads[i].id == id) return static_cast<int>(i);
  return -1;
}

// Maps physical key positions, whatever the keyboard layout, to Windows virtual-key codes: F5 is
// 0x70 + 4 = 0x74. Left and right modifiers share one code. A result of 0 means the key is not
// used, and PollEvent drops it.
int VkFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  // SDL numbers 0 after 9, so it cannot be part of the range above.
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 0x70 + (sc - SDL_SCANCODE_F1);
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x0D;
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_DOWN: return 0x28;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return 0x10;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return 0x11;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return 0x12;
    default: return 0;
  }
}

}  // namespace

// Gives out one event per call. Events that concern only the backend are dealt with inside the
// loop, which goes on until one is meant for the game or the queue is empty.
bool PollEvent(Event& out) {
  auto& s = S();
  if (!s.videoUp) return false;
  // Asking the display server on every look for messages costs more than it
  // brings: it is asked every 4 ms, or at once when a wait saw input.
  const std::uint32_t now = SDL_GetTicks();
  if (s.pumpNow || now - s.lastPump >= 4) {
    SDL_PumpEvents();
    s.lastPump = now;
    s.pumpNow = false;
  }
  SDL_Event e;
  // Taking events this way does not pump, so the 4 ms limit above holds.
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    // Cleared on each pass, so nothing set for a dropped event stays in the next one. The time is
    // when the event is read, not when it happened.
    out = Event{};
    out.time = SDL_GetTicks();
    switch (e.type) {
      case SDL_QUIT: out.type = EventType::Quit; return true;
      // The contents of render targets are lost, so the next frame must be drawn whole even if its
      // pixels are unchanged.
      case SDL_RENDER_TARGETS_RESET: s.dirty = true; break;
      case SDL_SYSWMEVENT:
        if (s.path == Path::Xlib && e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11)
          s.ximage.Notice(&e.syswm.msg->msg.x11.event);
        break;
      case SDL_RENDER_DEVICE_RESET:
        // Every texture is gone: they are made again for the next frame.
        s.gpu.Release();
        if (s.target) SDL_DestroyTexture(s.target);
        s.target = nullptr;
        s.relayout = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key gives a single KeyDown.
        if (e.key.repeat) break;
        out.vk = VkFromScancode(e.key.keysym.scancode);
        if (!out.vk) break;
        out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          KeepFullScreen();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
            e.window.event == SDL_WINDOWEVENT_SHOWN) {
          s.dirty = true;
          if (s.path == Path::Xlib && e.window.event != SDL_WINDOWEVENT_EXPOSED) s.ximage.ShowColours();
        }
        // Only marked here: PresentFrame measures the window once, however many size events came
        // before it.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) s.relayout = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          out.type = EventType::FocusLost;
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          out.type = EventType::FocusGained;
          return true;
        }
        break;
      case SDL_CONTROLLERAXISMOTION: {
        int pad = PadIndex(e.caxis.which);
        if (pad < 0) break;
        // Only the left stick counts: X is axis 0 and Y is axis 1, as the raw joystick branch
        // numbers them.
        int axis = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1 : -1;
        if (axis < 0) break;
        out.type = EventType::PadAxis;
        out.device = pad;
        out.index = axis;
        out.value = e.caxis.value;
        return true;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        int pad = PadIndex(e.cbutton.which);
        if (pad < 0 || e.cbutton.button > SDL_CONTROLLER_BUTTON_Y) break;
        out.type = EventType::PadButton;
        out.device = pad;
        out.index = e.cbutton.button;  // A, B, X, Y are buttons 0 to 3
        out.value = e.type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0;
        return true;
      }
      case SDL_JOYAXISMOTION: {
        int pad = PadIndex(e.jaxis.which);
        // A pad opened as a controller sends raw joystick events too; without this check each
        // movement would be reported twice.
        if (pad < 0 || s.pads[pad].controller || e.jaxis.axis > 1) break;
        out.type = EventType::PadAxis;
        out.device = pad;
        out.index = e.jaxis.axis;
        out.value = e.jaxis.value;
        return true;
      }
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP: {
        int pad = PadIndex(e.jbutton.which);
        if (pad < 0 || s.pads[pad].controller || e.jbutton.button > 3) break;
        out.type = EventType::PadButton;
        out.device = pad;
        out.index = e.jbutton.button;
        out.value = e.type == SDL_JOYBUTTONDOWN ? 1 : 0;
        return true;
      }
      case SDL_JOYDEVICEREMOVED: {
        int pad = PadIndex(e.jdevice.which);
        if (pad < 0) break;
        // The pad keeps its entry in the list, so the device numbers of the others do not shift.
        out.type = EventType::PadRemoved;
        out.device = pad;
        return true;
      }
      default: break;
    }
  }
  return false;
}

// Returns true when there may be something to look at, which need not become an event from
// PollEvent, and false when the time ran out. The ready function is asked once, before the wait,
// not during it.
bool WaitEvent(std::uint32_t ms, bool (*ready)()) {
  auto& s = S();
  if (ready && ready()) return true;
  if (!s.videoUp) {
    SDL_Delay(ms);
    return false;
  }
  // Events already in SDL's queue have left the connection and would not wake the poll below.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  bool input;
  if (s.x11) {
    // Events Xlib has already read (while a frame was handed over) would
    // not wake the poll.
    if (XEventsQueued(s.x11, QueuedAlready) > 0) {
      input = true;
    } else {
      // Requests still buffered must reach the server before sleeping, or their answers could not
      // end the wait.
      XFlush(s.x11);
      pollfd fd{ConnectionNumber(s.x11), POLLIN, 0};
      // A wait lasts at most a second: with ms at 5000 it can return false after 1000. A poll that
      // fails or is interrupted gives -1 and counts as input, so the caller looks again.
      input = ::poll(&fd, 1, static_cast<int>(std::min<std::uint32_t>(ms, 1000))) != 0;
    }
  } else {
    // With no event to fill in, SDL leaves what it found in the queue for PollEvent.
    input = SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<std::uint32_t>(ms, 1000))) == 1;
  }
  // The poll has only seen data waiting on the connection. Without a pump at the next look,
  // PollEvent could find nothing and the next wait would end at once on the same data.
  if (input) s.pumpNow = true;
  return input;
}

int PadCount() {
  // Opens the pads if OpenWindow has not done so yet.
  OpenPads();
  return static_cast<int>(S().pads.size());
}

// Does not open the pads itself: before OpenPads has run, or for a number out of range, the name
// is empty.
std::string PadName(int pad) {
  auto& pads = S().pads;
  return pad >= 0 && pad < static_cast<int>(pads.size()) ? pads[pad].name : std::string();
}

}  // namespace plat::backend
