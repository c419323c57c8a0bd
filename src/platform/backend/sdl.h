// The SDL2 backend's shared state, for its files by job: video start-up
// and the window (sdl_video), the present paths (sdl_frame), events and
// pads (sdl_events), the audio device (sdl_audio), the message box and its
// signals (sdl_box). Seen only inside the SDL backend.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl_present.h"
#include "platform/backend/x11_image.h"
#include "platform/engine/pixel_writer.h"
#include "platform/engine/scale.h"

namespace plat::backend {

struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID id = -1;
  std::string name;
  int lastAxis[2] = {0, 0};
};

// How frames reach the window.
enum class Path {
  Surface,  // our scaler into the window's own surface, handed over by SDL
  Gpu,      // the frame as a texture, scaled by the renderer (vertical sync)
  Canvas,   // our scaler into a window-sized texture: a renderer without render targets
  Xlib,     // our scaler, turned into the screen's pixels and put by Xlib
};

struct Sdl {
  bool videoUp = false;
  bool padsUp = false;
  SDL_Window* window = nullptr;
  Path path = Path::Surface;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* target = nullptr;  // the canvas path's window-sized texture
  std::int64_t rendererPeak = 0;  // the largest output (pixels) the renderer drew
  present::GpuScaler gpu;
  present::XImagePresenter ximage;
  int frameW = 640, frameH = 480;  // the picture the game draws, before scaling
  // The window's drawable size, read again after every size change.
  int winW = 0, winH = 0;
  bool relayout = true;
  scale::Rect place;
  scale::SharpScaler scaler;
  // The scaled picture where it cannot be written in place: for the canvas
  // and Xlib paths, and for a window surface that is not 32-bit RGB.
  std::vector<std::uint32_t> canvas;
  bool inPlace = false;
  // A window surface of other pixels (16-, 15-bit) is written through this.
  present::PixelWriter surfacePixels;
  std::vector<Pad> pads;
  // The last frame shown, so an unchanged frame is not scaled and presented
  // again (the title and the conversations stand still most of the time).
  std::vector<std::uint32_t> shown;
  int shownW = 0, shownH = 0;
  bool shownVideo = false;
  bool dirty = true;
  std::uint32_t lastPump = 0;
  bool pumpNow = false;  // a wait saw input: the next poll asks SDL at once
  // The X connection of the window, for waiting on it; null elsewhere.
  Display* x11 = nullptr;
  int fullScreenAsks = 0;  // asked again of a window manager that placed the window as an ordinary one
  SDL_AudioDeviceID audio = 0;
  AudioCallback audioCb = nullptr;
  void* audioUser = nullptr;
  ~Sdl() {
    if (audio) SDL_CloseAudioDevice(audio);
    for (auto& p : pads) {
      if (p.controller)
        SDL_GameControllerClose(p.controller);
      else if (p.joystick)
        SDL_JoystickClose(p.joystick);
    }
    ximage.Close();
    gpu.Release();
    if (target) SDL_DestroyTexture(target);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// The frame is compared with the one shown in this many vertical strips.
constexpr int kStrips = 10;

// The one state of the SDL backend, made at first use.
Sdl& S();

// Whether the window shows its pixels through a colour map (8-bit screens
// but DirectColor's and TrueColor's): SDL's renderers draw black there, as
// they set no palette (sdl_video).
bool ColourMapped(SDL_Window* window);
// Opens the game pads once (sdl_events).
void OpenPads();
// Asks again for full screen where a window manager placed the window as
// an ordinary one (sdl_video).
void KeepFullScreen();
// Reads the window's drawable size and prepares the target of that size,
// black; the next frame is then scaled and shown whole (sdl_frame).
bool Relayout();

}  // namespace plat::backend
