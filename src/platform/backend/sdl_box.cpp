// The SDL2 backend's message box, drawn in the game's face, and the signals
// that end the game while it is up.
#include <SDL.h>
#include <SDL_syswm.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl.h"
#include "platform/backend/x11_image.h"
#include "platform/engine/text.h"

namespace plat::backend {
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

}  // namespace plat::backend
