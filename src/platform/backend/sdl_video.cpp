// The SDL2 backend's video: start-up and the OpenGL probe, the window and
// the choice of the way frames reach it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl.h"

namespace plat::backend {

Sdl& S() {
  static Sdl s;
  return s;
}

namespace {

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

// Why SDL has no window surface, in a player's words: its Wayland backend
// has none at all and says nothing.
std::string NoSurfaceReason() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "wayland") == 0) return "SDL draws on Wayland only through OpenGL";
  const char* error = SDL_GetError();
  return error && *error ? error : "SDL gives no reason";
}

}  // namespace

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

// The display's format, which SDL gives, need not be the window's visual's.
bool ColourMapped(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  XWindowAttributes a{};
  if (SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11 &&
      XGetWindowAttributes(wm.info.x11.display, wm.info.x11.window, &a) && a.visual)
    return a.visual->c_class != TrueColor && a.visual->c_class != DirectColor;
  return SDL_ISPIXELFORMAT_INDEXED(SDL_GetWindowPixelFormat(window));
}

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

}  // namespace plat::backend
