/*
 * Draws the frame through a short chain of textures: a streaming one at the frame's own size and,
 * when the place is not a whole scale, a render target at a whole multiple of it. Configure has to
 * succeed first; Update then refreshes changed regions in each texture of the chain, and Compose
 * draws the chain's last texture into the output. A null step_ is what tells Update and Compose
 * that the frame goes straight into place. Failures come back as false, with the render target
 * handed back to the output where it had been switched.
 */
#include "platform/sdl_present.h"

#include <algorithm>

namespace plat::present {

bool GpuScaler::Supports(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
}

// Puts each field back to its initial value, so it may run twice, from the destructor or halfway
// through Configure. SDL frees a renderer's textures together with the renderer, so call this
// while the renderer still exists.
void GpuScaler::Release() {
  if (step_) SDL_DestroyTexture(step_);
  if (frame_) SDL_DestroyTexture(frame_);
  step_ = frame_ = nullptr;
  renderer_ = nullptr;
  srcW_ = srcH_ = stepW_ = stepH_ = 0;
  place_ = scale::Rect{};
  uploaded_ = 0;
}

bool GpuScaler::SpoilTarget(std::uint32_t argb) {
  if (!step_ || SDL_SetRenderTarget(renderer_, step_) != 0) return false;
  // Only the colour bytes of `argb` count; the alpha is fixed at 255.
  SDL_SetRenderDrawColor(renderer_, argb >> 16 & 255, argb >> 8 & 255, argb & 255, 255);
  const bool ok = SDL_RenderClear(renderer_) == 0;
  return SDL_SetRenderTarget(renderer_, nullptr) == 0 && ok;
}

bool GpuScaler::Configure(SDL_Renderer* renderer, int srcW, int srcH, const scale::Rect& place, bool& fresh) {
  fresh = false;
  if (!renderer || srcW <= 0 || srcH <= 0 || place.w <= 0 || place.h <= 0) return false;
  // The first step: the whole-number scale at or above the place's, along
  // each axis. Where the place is a whole scale already (or smaller than the
  // frame) the frame is drawn straight into it, nearest.
  int kx = std::max(1, (place.w + srcW - 1) / srcW), ky = std::max(1, (place.h + srcH - 1) / srcH);
  // Both axes must fit for the direct path: 640 x 480 into 1280 x 960 is direct, but into 960 x
  // 720 it is not, and kx = (960 + 639) / 640 = 2 gives a step of 1280 x 960.
  const bool direct = (place.w <= srcW || place.w % srcW == 0) && (place.h <= srcH || place.h % srcH == 0);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    // Past the largest texture the step is as large as it can be; the
    // linear step then blends a little more, but the picture still fills.
    if (info.max_texture_width > 0) kx = std::max(1, std::min(kx, info.max_texture_width / srcW));
    if (info.max_texture_height > 0) ky = std::max(1, std::min(ky, info.max_texture_height / srcH));
  }
  const int stepW = direct ? 0 : kx * srcW, stepH = direct ? 0 : ky * srcH;
  // A move or resize that keeps the same step size reuses the textures and their contents, so
  // `fresh` stays false. Going from 960 x 720 to 1000 x 750, for instance, stays at a step of 1280
  // x 960.
  if (renderer == renderer_ && frame_ && srcW == srcW_ && srcH == srcH_ && stepW == stepW_ && stepH == stepH_ &&
      (direct || step_)) {
    place_ = place;
    return true;
  }
  Release();
  renderer_ = renderer;
  frame_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, srcW, srcH);
  if (!frame_) return false;
  SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  if (!direct) {
    step_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, stepW, stepH);
    if (!step_) {
      Release();
      return false;
    }
    SDL_SetTextureBlendMode(step_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(step_, SDL_ScaleModeLinear);
  }
  srcW_ = srcW;
  srcH_ = srcH;
  stepW_ = stepW;
  stepH_ = stepH;
  place_ = place;
  fresh = true;
  return true;
}

bool GpuScaler::Update(const std::uint32_t* argb, int pitch, const scale::Region* regions, int count) {
  if (!frame_) return false;
  for (int i = 0; i < count; ++i) {
    const auto& r = regions[i];
    if (r.x1 < r.x0 || r.y1 < r.y0) continue;
    const SDL_Rect rect{r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1};
    // `pitch` counts pixels but SDL wants bytes, hence the factor of four. Regions are not clipped
    // here, so they must lie inside the frame.
    if (SDL_UpdateTexture(frame_, &rect, argb + static_cast<std::size_t>(r.y0) * pitch + r.x0, pitch * 4) != 0)
      return false;
    uploaded_ += static_cast<std::uint64_t>(rect.w) * rect.h * 4;
  }
  if (!step_) return true;
  const int kx = stepW_ / srcW_, ky = stepH_ / srcH_;
  if (SDL_SetRenderTarget(renderer_, step_) != 0) return false;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    const auto& r = regions[i];
    if (r.x1 < r.x0 || r.y1 < r.y0) continue;
    const SDL_Rect from{r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1};
    // Whole multiples keep region edges on pixel edges: columns 10..19 at kx = 2 fill 20..39
    // exactly, leaving their neighbours alone.
    const SDL_Rect to{from.x * kx, from.y * ky, from.w * kx, from.h * ky};
    ok = SDL_RenderCopy(renderer_, frame_, &from, &to) == 0;
  }
  // The target is restored even after a failed copy; otherwise Compose would draw into step_
  // instead of the output.
  return SDL_SetRenderTarget(renderer_, nullptr) == 0 && ok;
}

bool GpuScaler::Compose() const {
  if (!frame_) return false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (SDL_RenderClear(renderer_) != 0) return false;
  const SDL_Rect to{place_.x, place_.y, place_.w, place_.h};
  return SDL_RenderCopy(renderer_, step_ ? step_ : frame_, nullptr, &to) == 0;
}

}  // namespace plat::present
