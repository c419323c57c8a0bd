// The SDL2 backend's present paths: how a frame reaches the window, only
// what changed since the last one shown.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl.h"
#include "platform/backend/window_readback.h"
#include "platform/engine/scale.h"

namespace plat::backend {
namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace plat::backend
