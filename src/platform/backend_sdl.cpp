// The SDL2 backend: desktop full screen window, keyboard, game pads and the
// audio device for the real game.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/pixel_writer.h"
#include "platform/scale.h"
#include "platform/sdl_present.h"
#include "platform/text_render.h"
#include "platform/window_readback.h"
#include "platform/x11_image.h"

namespace plat::backend {
namespace {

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

Sdl& S() {
  static Sdl s;
  return s;
}

// Game pads are found once, at start-up, as the input system expects.
void OpenPads() {
  auto& s = S();
  if (s.padsUp) return;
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
      p.joystick = SDL_GameControllerGetJoystick(p.controller);
      const char* nm = SDL_GameControllerName(p.controller);
      p.name = nm ? nm : "Game Controller";
    } else {
      p.joystick = SDL_JoystickOpen(i);
      if (!p.joystick) continue;
      const char* nm = SDL_JoystickName(p.joystick);
      p.name = nm ? nm : "Joystick";
    }
    p.id = SDL_JoystickInstanceID(p.joystick);
    s.pads.push_back(p);
  }
}

int PadIndex(SDL_JoystickID id) {
  auto& pads = S().pads;
  for (std::size_t i = 0; i < pads.size(); ++i)
    if (pads[i].id == id) return static_cast<int>(i);
  return -1;
}

int VkFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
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

void AudioTrampoline(void* user, Uint8* stream, int len) {
  auto& s = *static_cast<Sdl*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  int frames = len / static_cast<int>(2 * sizeof(float));
  for (int i = 0; i < frames * 2; ++i) out[i] = 0.0f;
  if (s.audioCb) s.audioCb(out, frames, s.audioUser);
}

// Xlib's own handler for a lost display connection calls exit(), whose static
// destructors call into SDL on the dead connection and never return. Nothing
// can be shown or saved any more: say so and end at once.
int OnDisplayLost(Display*) {
  static const char kLine[] = "yurapone: the connection to the display was lost\n";
  if (write(STDERR_FILENO, kLine, sizeof kLine - 1) < 0) {
  }
  _exit(1);
}

bool EnsureVideo() {
  auto& s = S();
  if (s.videoUp) return true;
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "yurapone: no display (%s)\n", SDL_GetError());
    return false;
  }
  // Without a desktop SDL falls back to drawing nowhere; a game nobody can
  // see would run on unnoticed, so that counts as no display unless asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(wanted && std::strcmp(wanted, driver) == 0)) {
    std::fprintf(stderr,
                 "yurapone: no display found; start the game from a desktop session (DISPLAY or "
                 "WAYLAND_DISPLAY must name a running display)\n");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(OnDisplayLost);
  s.videoUp = true;
  return true;
}

}  // namespace

std::uint32_t Millis() { return SDL_GetTicks(); }
void SleepMs(std::uint32_t ms) { SDL_Delay(ms); }

namespace {

// Which OpenGL the desktop gives, asked by a short-lived child process: a
// software rasteriser, once loaded, keeps tens of megabytes in the process
// even after its context is gone, and the game would not use it. Runs while
// the game opens its window; Finish waits for the answer.
class GlProbe {
 public:
  void Start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ < 0) {
      close(fds[0]);
      close(fds[1]);
      return;
    }
    if (pid_ == 0) {
      close(fds[0]);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        SDL_Window* w = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext gl = w ? SDL_GL_CreateContext(w) : nullptr;
        using GetString = const unsigned char* (*)(unsigned);
        auto getString = gl ? reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")) : nullptr;
        const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
        if (name) {
          const ssize_t n = write(fds[1], name, std::strlen(reinterpret_cast<const char*>(name)));
          (void)n;
        }
      }
      _exit(0);
    }
    close(fds[1]);
    fd_ = fds[0];
  }

  bool Started() const { return pid_ > 0; }
  ~GlProbe() {
    if (pid_ > 0 || fd_ >= 0) Finish();
  }

  // The OpenGL renderer's name; empty when there is no OpenGL (or no answer
  // within a few seconds).
  std::string Finish() {
    std::string name;
    const std::uint32_t until = SDL_GetTicks() + 4000;
    char buf[256];
    while (fd_ >= 0) {
      const int left = static_cast<int>(until - SDL_GetTicks());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) break;
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      name.append(buf, static_cast<std::size_t>(n));
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    return name;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

bool IsSoftwareGl(std::string name) {
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft : {"llvmpipe", "softpipe", "lavapipe", "software", "swrast", "swr"})
    if (name.find(soft) != std::string::npos) return true;
  return false;
}

// Whether the window shows its pixels through a colour map (8-bit screens
// but DirectColor's and TrueColor's): SDL's renderers draw black there, as
// they set no palette. The display's format, which SDL gives, need not be
// the window's visual's.
bool ColourMapped(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  XWindowAttributes a{};
  if (SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11 &&
      XGetWindowAttributes(wm.info.x11.display, wm.info.x11.window, &a) && a.visual)
    return a.visual->c_class != TrueColor && a.visual->c_class != DirectColor;
  return SDL_ISPIXELFORMAT_INDEXED(SDL_GetWindowPixelFormat(window));
}

// Whether our scaler's pixels can be converted to this surface's.
bool Writable(const SDL_PixelFormat* f) {
  return f && !SDL_ISPIXELFORMAT_INDEXED(f->format) && f->BytesPerPixel >= 2 && f->format != SDL_PIXELFORMAT_UNKNOWN;
}

// The renderer made anew, the same driver with the same flags: a graphics
// driver may keep the buffers of the largest picture it drew for as long as
// the renderer lives (Mesa's software OpenGL keeps a huge window's back
// buffers and render target after the window has shrunk).
bool RemakeRenderer() {
  auto& s = S();
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(s.renderer, &info) != 0 || !info.name) return false;
  int index = -1;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo driver{};
    if (SDL_GetRenderDriverInfo(i, &driver) == 0 && driver.name && std::strcmp(driver.name, info.name) == 0) index = i;
  }
  s.gpu.Release();
  if (s.target) SDL_DestroyTexture(s.target);
  s.target = nullptr;
  SDL_DestroyRenderer(s.renderer);
  s.renderer = SDL_CreateRenderer(s.window, index, info.flags & (SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  return s.renderer != nullptr;
}

// Reads the window's drawable size and prepares the target of that size,
// black; the next frame is then scaled and shown whole.
bool Relayout() {
  auto& s = S();
  int w = 0, h = 0;
  s.inPlace = false;
  switch (s.path) {
    case Path::Gpu:
    case Path::Canvas:
      if (SDL_GetRendererOutputSize(s.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
      // Shrunk to a quarter of the largest size drawn or less: what the
      // driver holds for that size goes with the old renderer.
      if (std::int64_t{w} * h * 4 <= s.rendererPeak) {
        s.rendererPeak = 0;
        if (!RemakeRenderer() || SDL_GetRendererOutputSize(s.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
      }
      s.rendererPeak = std::max(s.rendererPeak, std::int64_t{w} * h);
      if (s.path == Path::Canvas && (!s.target || w != s.winW || h != s.winH)) {
        if (s.target) SDL_DestroyTexture(s.target);
        s.target = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!s.target) return false;
      }
      break;
    case Path::Surface: {
      SDL_Surface* surf = SDL_GetWindowSurface(s.window);
      if (!surf || surf->w <= 0 || surf->h <= 0) return false;
      const SDL_PixelFormat* f = surf->format;
      if (!Writable(f)) {
        SDL_SetError("the window's pixel format %s cannot be written", SDL_GetPixelFormatName(f->format));
        return false;
      }
      w = surf->w;
      h = surf->h;
      s.inPlace = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu;
      if (!s.inPlace && !s.surfacePixels.ForMasks(f->Rmask, f->Gmask, f->Bmask)) {
        SDL_SetError("the window's pixel format %s has an empty channel", SDL_GetPixelFormatName(f->format));
        return false;
      }
      SDL_FillRect(surf, nullptr, SDL_MapRGB(f, 0, 0, 0));
      break;
    }
    case Path::Xlib:
      if (!s.ximage.WindowSize(w, h)) return false;
      break;
  }
  // Made anew at another size: assigned, a vector keeps its largest size,
  // and a window once made huge would keep that memory for good.
  const std::size_t pixels = s.inPlace || s.path == Path::Gpu ? 0 : static_cast<std::size_t>(w) * h;
  if (s.canvas.capacity() == pixels)
    s.canvas.assign(pixels, 0xFF000000u);
  else
    std::vector<std::uint32_t>(pixels, 0xFF000000u).swap(s.canvas);
  s.winW = w;
  s.winH = h;
  s.place = scale::Fit(s.frameW, s.frameH, w, h);
  s.relayout = false;
  s.dirty = true;
  return true;
}

// Hands the canvas's changed rectangles to the display.
bool PutCanvas(SDL_Surface* surf, const SDL_Rect* rects, int n) {
  auto& s = S();
  if (s.path == Path::Xlib) {
    present::PixelRect put[kStrips];
    for (int i = 0; i < n; ++i) put[i] = present::PixelRect{rects[i].x, rects[i].y, rects[i].w, rects[i].h};
    return s.ximage.Put(s.canvas.data(), s.winW, s.winH, put, n);
  }
  if (surf) return SDL_UpdateWindowSurfaceRects(s.window, rects, n) == 0;
  for (int i = 0; i < n; ++i)
    if (SDL_UpdateTexture(s.target, &rects[i],
                          s.canvas.data() + static_cast<std::size_t>(rects[i].y) * s.winW + rects[i].x,
                          s.winW * 4) != 0)
      return false;
  // The texture is the whole window, bars included: nothing to clear.
  SDL_RenderCopy(s.renderer, s.target, nullptr, nullptr);
  SDL_RenderPresent(s.renderer);
  return true;
}

// Scales the regions of the frame that changed into the target and hands
// what they cover (the whole window after a relayout) to the display.
bool ShowRegions(const std::uint32_t* argb, int width, const scale::Region* regions, int count, bool whole) {
  auto& s = S();
  if (s.path == Path::Gpu) {
    if (!s.gpu.Update(argb, width, regions, count) || !s.gpu.Compose()) return false;
    SDL_RenderPresent(s.renderer);
    return true;
  }
  SDL_Surface* surf = s.path == Path::Surface ? SDL_GetWindowSurface(s.window) : nullptr;
  if (s.path == Path::Surface && !surf) return false;
  const bool lock = surf && SDL_MUSTLOCK(surf);
  if (lock && SDL_LockSurface(surf) != 0) return false;
  std::uint32_t* pixels = s.inPlace ? static_cast<std::uint32_t*>(surf->pixels) : s.canvas.data();
  const int pitch = s.inPlace ? surf->pitch / 4 : s.winW;
  scale::Rect written[kStrips];
  s.scaler.Scale(argb, width, regions, count, pixels + static_cast<std::size_t>(s.place.y) * pitch + s.place.x, pitch,
                 written);
  SDL_Rect rects[kStrips];
  int n = 0;
  if (whole)
    rects[n++] = SDL_Rect{0, 0, s.winW, s.winH};
  else
    for (int i = 0; i < count; ++i)
      if (written[i].w > 0 && written[i].h > 0)
        rects[n++] = SDL_Rect{s.place.x + written[i].x, s.place.y + written[i].y, written[i].w, written[i].h};
  // Fewer bits than ours are dithered as on the Xlib path, not truncated
  // into bands.
  for (int i = 0; i < n && surf && !s.inPlace; ++i)
    s.surfacePixels.Write(s.canvas.data() + static_cast<std::size_t>(rects[i].y) * s.winW + rects[i].x, s.winW,
                          rects[i].x, rects[i].y, rects[i].w, rects[i].h,
                          static_cast<std::uint8_t*>(surf->pixels) + static_cast<std::size_t>(rects[i].y) * surf->pitch +
                              rects[i].x * surf->format->BytesPerPixel,
                          surf->pitch, surf->format->BytesPerPixel);
  if (lock) SDL_UnlockSurface(surf);
  if (n == 0) return true;
  return PutCanvas(surf, rects, n);
}

// What differs from the frame shown, strip by strip: per strip the rows
// from its first to its last changed one. Whole rows are compared first, so
// an unchanged frame costs one pass over it. Returns the number of regions.
int Changed(const std::uint32_t* argb, int width, int height, scale::Region* regions) {
  const auto& shown = S().shown;
  const int strip = (width + kStrips - 1) / kStrips;
  scale::Region found[kStrips];
  for (int i = 0; i < kStrips; ++i)
    found[i] = scale::Region{i * strip, std::min(width, (i + 1) * strip) - 1, height, -1};
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* now = argb + static_cast<std::size_t>(y) * width;
    const std::uint32_t* was = &shown[static_cast<std::size_t>(y) * width];
    if (std::memcmp(now, was, rowBytes) == 0) continue;
    for (auto& r : found)
      if (r.x0 <= r.x1 && std::memcmp(now + r.x0, was + r.x0, static_cast<std::size_t>(r.x1 - r.x0 + 1) * 4) != 0) {
        r.y0 = std::min(r.y0, y);
        r.y1 = y;
      }
  }
  int n = 0;
  for (const auto& r : found)
    if (r.x0 <= r.x1 && r.y0 <= r.y1) regions[n++] = r;
  return n;
}

// A window manager may place the window as an ordinary one although SDL
// asked for full screen before mapping it (weston's for XWayland, one start
// in three or so when the game is its first X program): where the window's
// state lacks full screen as it moves or changes size, it is asked again,
// as for a window shown. A few times only, so as not to fight one that
// will not.
void KeepFullScreen() {
  auto& s = S();
  if (!s.x11 || s.fullScreenAsks >= 3) return;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(s.window, &wm) || wm.subsystem != SDL_SYSWM_X11) return;
  const Atom state = XInternAtom(s.x11, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(s.x11, "_NET_WM_STATE_FULLSCREEN", False);
  const Atom managed = XInternAtom(s.x11, "_NET_SUPPORTING_WM_CHECK", False);
  // What a property holds, as atoms or windows; empty where it is not set.
  auto read = [&](Window w, Atom name) {
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(s.x11, w, name, 0, 64, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
            Success &&
        data && format == 32)
      values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + n);
    if (data) XFree(data);
    return values;
  };
  // On a bare X server the window covers the screen by its own size.
  if (read(DefaultRootWindow(s.x11), managed).empty()) return;
  const auto now = read(wm.info.x11.window, state);
  if (std::find(now.begin(), now.end(), full) != now.end()) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = wm.info.x11.window;
  e.xclient.message_type = state;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // add
  e.xclient.data.l[1] = static_cast<long>(full);
  e.xclient.data.l[3] = 1;  // from an ordinary program
  XSendEvent(s.x11, DefaultRootWindow(s.x11), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
  XFlush(s.x11);
  ++s.fullScreenAsks;
}

// Why SDL has no window surface, in a player's words: its Wayland backend
// has none at all and says nothing.
std::string NoSurfaceReason() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "wayland") == 0) return "SDL draws on Wayland only through OpenGL";
  const char* error = SDL_GetError();
  return error && *error ? error : "SDL gives no reason";
}

}  // namespace

bool OpenWindow(const std::string& title, int width, int height, const IconImage* icon) {
  auto& s = S();
  // SDL's own choice of renderer, when the user made one, decides the path:
  // "software" takes our scaler, anything else that renderer.
  const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (forced && !*forced) forced = nullptr;
  GlProbe probe;
  if (!forced && !s.videoUp) probe.Start();  // before this process talks to the display
  if (!EnsureVideo()) {
    probe.Finish();
    return false;
  }
  OpenPads();
  // Created at the desktop's size and place, borderless, so that the window
  // fills the screen where no window manager honours the full-screen request
  // (a bare X server); where one does, it makes the window full screen.
  SDL_Rect desk{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height};
  if (SDL_GetDisplayBounds(0, &desk) != 0)
    desk = SDL_Rect{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height};
  s.window = SDL_CreateWindow(title.c_str(), desk.x, desk.y, desk.w, desk.h,
                              SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
  if (!s.window) {
    probe.Finish();
    std::fprintf(stderr, "yurapone: cannot open the window (%s)\n", SDL_GetError());
    return false;
  }
  if (icon && icon->argb) {
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon->argb), icon->width,
                                                           icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surf) {
      SDL_SetWindowIcon(s.window, surf);
      SDL_FreeSurface(surf);
    }
  }
  std::string why;
  bool accelerated;
  if (forced) {
    accelerated = std::strcmp(forced, "software") != 0;
    why = std::string("SDL_RENDER_DRIVER=") + forced;
  } else {
    // Asked once: a window opened again keeps the first answer.
    static std::string gl;
    if (probe.Started()) gl = probe.Finish();
    accelerated = !gl.empty() && !IsSoftwareGl(gl);
    why = gl.empty() ? "no OpenGL" : "OpenGL renderer is " + gl;
  }
  s.frameW = width;
  s.frameH = height;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(s.window, &wm) && wm.subsystem == SDL_SYSWM_X11) s.x11 = wm.info.x11.display;
  SDL_ShowCursor(SDL_DISABLE);
  // A renderer on a colour-mapped window draws black (SDL sets no palette
  // for it): such a window takes the Xlib path, which fills the screen's map.
  const bool indexed = ColourMapped(s.window);
  if (indexed) why += "; colour-mapped window";
  if (accelerated && !indexed) {
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!s.renderer) why += std::string("; no accelerated renderer: ") + SDL_GetError();
  }
  bool up = false, xlibTried = false;
  auto tryXlib = [&] {
    xlibTried = true;
    std::string fault;
    s.path = Path::Xlib;
    // Read again: a renderer that was tried may have made the window anew.
    up = SDL_GetWindowWMInfo(s.window, &wm) && wm.subsystem == SDL_SYSWM_X11 &&
         s.ximage.Open(reinterpret_cast<_XDisplay*>(s.x11), wm.info.x11.window, fault) && Relayout();
    if (!up) {
      why += "; Xlib: " + (fault.empty() ? std::string("the window's size cannot be read") : fault);
      s.ximage.Close();
    }
  };
  if (!s.renderer && !indexed) {
    // Without this SDL backs the window surface with an OpenGL renderer of
    // its own, the very cost this path is there to avoid.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    s.path = Path::Surface;
    up = Relayout();
    // Deep-colour screens: SDL has no window surface for them.
    if (!up) why += "; no window surface: " + NoSurfaceReason();
  }
  // There, where OpenGL is software, our scaler through Xlib costs a small
  // part of what a renderer on it costs; a renderer only where Xlib fails.
  if (!up && !s.renderer && s.x11 && (!accelerated || indexed)) tryXlib();
  if (!up && !s.renderer && !indexed) {
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!s.renderer) why += std::string("; no renderer: ") + SDL_GetError();
  }
  if (!up && s.renderer) {
    s.path = present::GpuScaler::Supports(s.renderer) ? Path::Gpu : Path::Canvas;
    up = Relayout();
    if (!up) {
      why += std::string("; the renderer cannot draw: ") + SDL_GetError();
      s.gpu.Release();
      if (s.target) SDL_DestroyTexture(s.target);
      s.target = nullptr;
      SDL_DestroyRenderer(s.renderer);
      s.renderer = nullptr;
    }
  }
  if (!up && s.x11 && !xlibTried) tryXlib();
  // SDL picks DirectColor visuals first; its ramps there are uneven where a
  // channel has fewer bits than another (16-bit screens).
  if (up && s.path == Path::Surface && s.x11 && SDL_GetWindowWMInfo(s.window, &wm) && wm.subsystem == SDL_SYSWM_X11 &&
      !present::EvenDirectColourRamps(reinterpret_cast<_XDisplay*>(s.x11), wm.info.x11.window))
    why += "; the window's colour ramps cannot be set";
  // The Xlib path hears of other clients' colour maps through SDL's events.
  if (up && s.path == Path::Xlib) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (!up) {
    std::fprintf(stderr, "yurapone: cannot draw into the window (%s)\n", why.c_str());
    CloseWindow();
    return false;
  }
  SDL_RendererInfo info{};
  const char* name = s.renderer && SDL_GetRendererInfo(s.renderer, &info) == 0 && info.name ? info.name : "?";
  switch (s.path) {
    case Path::Gpu:
      std::fprintf(stderr, "present: %s renderer with vertical sync, the frame scaled there (%s)\n", name,
                   why.c_str());
      break;
    case Path::Canvas:
      std::fprintf(stderr, "present: %s renderer with vertical sync, our scaler into a window-sized texture (%s)\n",
                   name, why.c_str());
      break;
    case Path::Surface: std::fprintf(stderr, "present: software scaler (%s)\n", why.c_str()); break;
    case Path::Xlib:
      std::fprintf(stderr, "present: software scaler through Xlib, %s (%s)\n", s.ximage.Describe().c_str(),
                   why.c_str());
      break;
  }
  if (s.renderer) {
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    SDL_RenderPresent(s.renderer);
  } else if (s.path == Path::Surface) {
    SDL_UpdateWindowSurface(s.window);
  }
  return true;
}

void CloseWindow() {
  auto& s = S();
  s.ximage.Close();
  s.gpu.Release();
  if (s.target) SDL_DestroyTexture(s.target);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.window) SDL_DestroyWindow(s.window);
  s.target = nullptr;
  s.renderer = nullptr;
  s.window = nullptr;
  s.x11 = nullptr;
  s.fullScreenAsks = 0;
  s.winW = s.winH = 0;
  s.rendererPeak = 0;
  s.relayout = true;
  std::vector<std::uint32_t>().swap(s.canvas);
  s.shown.clear();
  s.dirty = true;
}

bool WindowOpen() { return S().window != nullptr; }
bool WantsPixels() { return true; }

bool PresentFrame(const std::uint32_t* argb, int width, int height, bool video, bool same) {
  auto& s = S();
  if (!s.window || !argb || width <= 0 || height <= 0) return false;
  // A movie frame of another size fills the same place as the game's frame.
  auto prepare = [&](bool again) {
    if ((s.relayout || again) && !Relayout()) return false;
    if (s.path == Path::Gpu) {
      bool fresh = false;
      if (!s.gpu.Configure(s.renderer, width, height, s.place, fresh)) return false;
      if (fresh) s.dirty = true;
      return true;
    }
    if (!s.scaler.Matches(width, height, s.place.w, s.place.h)) {
      s.scaler.Configure(width, height, s.place.w, s.place.h);
      s.dirty = true;
    }
    return true;
  };
  if (!prepare(false)) return false;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // Only what changed since the last frame shown is scaled and handed over,
  // found strip by strip: in play the side panel and the field change apart.
  scale::Region regions[kStrips];
  int n = 0;
  const bool whole = s.dirty || video != s.shownVideo || width != s.shownW || height != s.shownH;
  if (whole) {
    regions[n++] = scale::Region{0, width - 1, 0, height - 1};
  } else {
    if (same) return true;
    n = Changed(argb, width, height, regions);
    if (n == 0) return true;
  }
  if (!ShowRegions(argb, width, regions, n, whole)) {
    // A size change can make the window's surface stale before its event
    // arrives: read the size again and show the whole frame once more.
    n = 0;
    regions[n++] = scale::Region{0, width - 1, 0, height - 1};
    if (!prepare(true) || !ShowRegions(argb, width, regions, n, true)) return false;
  }
  if (s.shown.size() != count) s.shown.resize(count);
  for (int i = 0; i < n; ++i)
    for (int y = regions[i].y0; y <= regions[i].y1; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * width + regions[i].x0;
      std::memcpy(&s.shown[at], argb + at, static_cast<std::size_t>(regions[i].x1 - regions[i].x0 + 1) * 4);
    }
  s.shownW = width;
  s.shownH = height;
  s.shownVideo = video;
  s.dirty = false;
  return true;
}

bool ReadBackWindow(std::vector<std::uint32_t>& argb, int& width, int& height) {
  auto& s = S();
  if (!s.window || s.winW <= 0 || s.winH <= 0 || s.path == Path::Xlib) return false;
  width = s.winW;
  height = s.winH;
  argb.assign(static_cast<std::size_t>(width) * height, 0);
  if (s.path == Path::Surface) {
    SDL_Surface* surf = SDL_GetWindowSurface(s.window);
    return surf && surf->w == width && surf->h == height &&
           SDL_ConvertPixels(width, height, surf->format->format, surf->pixels, surf->pitch,
                             SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) == 0;
  }
  // A presented back buffer is undefined: the picture is drawn again, read,
  // and shown again as it was.
  const bool drawn = s.path == Path::Gpu ? s.gpu.Compose() : SDL_RenderCopy(s.renderer, s.target, nullptr, nullptr) == 0;
  const bool ok = drawn && SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) == 0;
  SDL_RenderPresent(s.renderer);
  for (auto& p : argb) p |= 0xFF000000u;
  return ok;
}

std::uint64_t UploadedBytes() { return S().gpu.BytesUploaded(); }

bool SpoilRenderTarget(std::uint32_t argb) { return S().path == Path::Gpu && S().gpu.SpoilTarget(argb); }

std::string PresentPath() {
  switch (S().path) {
    case Path::Gpu: return "gpu";
    case Path::Canvas: return "canvas";
    case Path::Surface: return "surface";
    case Path::Xlib: return "xlib";
  }
  return "";
}

namespace {

SDL_Texture* TextTexture(SDL_Renderer* r, const std::string& text, int px, int maxWidth, std::uint32_t rgb, int& w,
                         int& h) {
  std::vector<std::uint8_t> cov;
  if (!text::RenderCoverage(text, px, maxWidth, cov, w, h)) return nullptr;
  std::vector<std::uint32_t> argb(cov.size());
  for (std::size_t i = 0; i < cov.size(); ++i) argb[i] = (std::uint32_t(cov[i]) << 24) | rgb;
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, argb.data(), w * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

// A modal box of our own: SDL's own box draws with the X server's core fonts,
// which cannot show the game's Japanese messages.
bool OwnMessageBox(const std::string& text, const std::string& caption) {
  SDL_Window* box = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 420, 160,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
  if (!box) return false;
  // A renderer on a colour-mapped window draws black.
  const bool mapped = ColourMapped(box);
  SDL_Renderer* r = mapped ? nullptr : SDL_CreateRenderer(box, -1, SDL_RENDERER_SOFTWARE);
  // Where SDL has no window surface (8-bit and deep-colour screens) the box
  // is drawn in memory and put with Xlib, as the game's frames are there;
  // another renderer only where that cannot be done.
  SDL_Surface* canvas = nullptr;
  present::XImagePresenter xlib;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!r && SDL_GetWindowWMInfo(box, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    std::vector<std::uint8_t> cov;
    int mw = 0, mh = 0;
    std::string why;
    if (text::RenderCoverage(text, 18, 520, cov, mw, mh) &&
        xlib.Open(reinterpret_cast<_XDisplay*>(wm.info.x11.display), wm.info.x11.window, why))
      canvas = SDL_CreateRGBSurfaceWithFormat(0, std::max(320, mw + 64), mh + 120, 32, SDL_PIXELFORMAT_ARGB8888);
    r = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
  }
  if (!r && !mapped) {
    xlib.Close();
    if (canvas) SDL_FreeSurface(canvas);
    canvas = nullptr;
    r = SDL_CreateRenderer(box, -1, 0);
  }
  int tw = 0, th = 0, bw = 0, bh = 0;
  SDL_Texture* message = r ? TextTexture(r, text, 18, 520, 0x202028, tw, th) : nullptr;
  SDL_Texture* ok = r ? TextTexture(r, "OK", 18, 200, 0x202028, bw, bh) : nullptr;
  if (!message || !ok) {
    if (message) SDL_DestroyTexture(message);
    if (ok) SDL_DestroyTexture(ok);
    if (r) SDL_DestroyRenderer(r);
    if (canvas) SDL_FreeSurface(canvas);
    xlib.Close();  // while its window is still there
    SDL_DestroyWindow(box);
    return false;
  }
  const int W = std::max(320, tw + 64), H = th + 120;
  SDL_SetWindowSize(box, W, H);
  SDL_SetWindowPosition(box, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_ShowWindow(box);
  SDL_RaiseWindow(box);
  xlib.ShowColours();
  const SDL_Rect button{W / 2 - 50, H - 64, 100, 40};
  const Uint32 id = SDL_GetWindowID(box);
  for (bool done = false; !done;) {
    SDL_SetRenderDrawColor(r, 246, 244, 250, 255);
    SDL_RenderClear(r);
    const SDL_Rect textAt{(W - tw) / 2, 28, tw, th};
    SDL_RenderCopy(r, message, nullptr, &textAt);
    SDL_SetRenderDrawColor(r, 220, 214, 236, 255);
    SDL_RenderFillRect(r, &button);
    SDL_SetRenderDrawColor(r, 90, 80, 120, 255);
    SDL_RenderDrawRect(r, &button);
    const SDL_Rect okAt{button.x + (button.w - bw) / 2, button.y + (button.h - bh) / 2, bw, bh};
    SDL_RenderCopy(r, ok, nullptr, &okAt);
    SDL_RenderPresent(r);
    if (canvas) {
      const present::PixelRect all{0, 0, W, H};
      xlib.Put(static_cast<const std::uint32_t*>(canvas->pixels), W, H, &all, 1);
    }
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, 200)) continue;
    switch (e.type) {
      case SDL_QUIT: done = true; break;
      case SDL_SYSWMEVENT:
        if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) xlib.Notice(&e.syswm.msg->msg.x11.event);
        break;
      case SDL_KEYDOWN:
        if (e.key.windowID == id && !e.key.repeat &&
            (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER || e.key.keysym.sym == SDLK_SPACE ||
             e.key.keysym.sym == SDLK_ESCAPE))
          done = true;
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == id && e.button.x >= button.x && e.button.x < button.x + button.w &&
            e.button.y >= button.y && e.button.y < button.y + button.h)
          done = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_CLOSE) done = true;
        break;
      default: break;
    }
  }
  SDL_DestroyTexture(ok);
  SDL_DestroyTexture(message);
  SDL_DestroyRenderer(r);
  xlib.Close();
  if (canvas) SDL_FreeSurface(canvas);
  SDL_DestroyWindow(box);
  // The box's colour map went with it: the game's is shown again.
  if (S().path == Path::Xlib) S().ximage.ShowColours();
  return true;
}

// While a box is up, SIGTERM and SIGINT end the game at once, as the box's
// OK would end it. SDL's own handlers only queue a quit event, which a box
// of SDL's (drawn by a child process that SDL waits for) never reads, and
// closing our own box with it would only bring up the step's next box.
class BoxSignals {
 public:
  BoxSignals() {
    static const bool watched = pthread_atfork(nullptr, nullptr, OnFork) == 0;
    (void)watched;
    parent_ = getpid();
    up_ = 1;
    Catch(SIGTERM, term_);
    Catch(SIGINT, int_);
  }
  ~BoxSignals() {
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGINT, &int_, nullptr);
    up_ = 0;
  }
  BoxSignals(const BoxSignals&) = delete;
  BoxSignals& operator=(const BoxSignals&) = delete;

 private:
  // Every box the game shows is an error box, after which it ends with 1.
  static void End(int) { _exit(1); }
  // A signal the game was started with ignored (SIGINT in a script's
  // background job) stays ignored, as SDL leaves it.
  static void Catch(int sig, struct sigaction& was) {
    sigaction(sig, nullptr, &was);
    if (was.sa_handler == SIG_IGN) return;
    struct sigaction end{};
    end.sa_handler = End;
    sigemptyset(&end.sa_mask);
    sigaction(sig, &end, nullptr);
  }
  // A child forked while a box is up (SDL's box) must not outlive the game:
  // it would keep the box, and the game's display connection, open.
  static void OnFork() {
    if (!up_) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent_) _exit(1);  // the game ended before the line above
  }

  static inline volatile sig_atomic_t up_ = 0;
  static inline pid_t parent_ = 0;
  struct sigaction term_{}, int_{};
};

}  // namespace

void MessageBox(const std::string& text, const std::string& caption) {
  // The text also goes to standard error, for a game started from a terminal.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  auto& s = S();
  if (!s.videoUp) return;
  const BoxSignals endOnSignal;
  // A full-screen window would hide the box.
  if (s.window) SDL_SetWindowFullscreen(s.window, 0);
  if (!OwnMessageBox(text, caption))
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), s.window);
  s.dirty = true;
}

void DebugOutput(const std::string& text) { std::fputs(text.c_str(), stderr); }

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
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    out = Event{};
    out.time = SDL_GetTicks();
    switch (e.type) {
      case SDL_QUIT: out.type = EventType::Quit; return true;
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
        out.type = EventType::PadRemoved;
        out.device = pad;
        return true;
      }
      default: break;
    }
  }
  return false;
}

bool WaitEvent(std::uint32_t ms, bool (*ready)()) {
  auto& s = S();
  if (ready && ready()) return true;
  if (!s.videoUp) {
    SDL_Delay(ms);
    return false;
  }
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  bool input;
  if (s.x11) {
    // Events Xlib has already read (while a frame was handed over) would
    // not wake the poll.
    if (XEventsQueued(s.x11, QueuedAlready) > 0) {
      input = true;
    } else {
      XFlush(s.x11);
      pollfd fd{ConnectionNumber(s.x11), POLLIN, 0};
      input = ::poll(&fd, 1, static_cast<int>(std::min<std::uint32_t>(ms, 1000))) != 0;
    }
  } else {
    input = SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<std::uint32_t>(ms, 1000))) == 1;
  }
  if (input) s.pumpNow = true;
  return input;
}

int PadCount() {
  OpenPads();
  return static_cast<int>(S().pads.size());
}

std::string PadName(int pad) {
  auto& pads = S().pads;
  return pad >= 0 && pad < static_cast<int>(pads.size()) ? pads[pad].name : std::string();
}

bool OpenAudio(int sampleRate, AudioCallback cb, void* user) {
  auto& s = S();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = AudioTrampoline;
  want.userdata = &s;
  s.audioCb = cb;
  s.audioUser = user;
  s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!s.audio) {
    s.audioCb = nullptr;
    s.audioUser = nullptr;
    return false;
  }
  SDL_PauseAudioDevice(s.audio, 0);
  return true;
}

void CloseAudio() {
  auto& s = S();
  if (s.audio) SDL_CloseAudioDevice(s.audio);
  s.audio = 0;
  s.audioCb = nullptr;
  s.audioUser = nullptr;
}

void LockAudio() {
  if (S().audio) SDL_LockAudioDevice(S().audio);
}
void UnlockAudio() {
  if (S().audio) SDL_UnlockAudioDevice(S().audio);
}

}  // namespace plat::backend
