// The accelerated present: the frame goes to the renderer at its own size
// and is scaled there, so what crosses to the graphics driver each frame is
// the 640 x 480 picture (its changed rows only), not a window-sized one.
// Two steps give the look of our sharp scaler at any size: nearest-neighbour
// up to the whole-number scale at or above the window's, then one linear
// step down into the window, which leaves every source pixel an even solid
// core with at most one blended pixel at each edge. At a whole scale the
// first step is the final size and the result is plain nearest-neighbour.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/scale.h"

namespace plat::present {

class GpuScaler {
 public:
  GpuScaler() = default;
  GpuScaler(const GpuScaler&) = delete;
  GpuScaler& operator=(const GpuScaler&) = delete;
  ~GpuScaler() { Release(); }

  // Whether `renderer` can take this path: it needs render-target textures.
  static bool Supports(SDL_Renderer* renderer);

  // Prepares for srcW x srcH frames shown at `place` in the renderer's
  // output. `fresh` is set when the textures were made anew: the next
  // update must then carry the whole frame. False when a texture cannot be
  // made.
  bool Configure(SDL_Renderer* renderer, int srcW, int srcH, const scale::Rect& place, bool& fresh);

  // Uploads `count` regions of the frame (pixels 0xAARRGGBB, `pitch` pixels
  // a row) and brings them to the first step's size.
  bool Update(const std::uint32_t* argb, int pitch, const scale::Region* regions, int count);

  // Draws the whole output: black, then the picture in its place. The
  // caller presents.
  bool Compose() const;

  // Forgets the textures (a lost device, a closed window).
  void Release();

  // Fills the render target with `argb`, as a device that lost its targets
  // leaves it undefined, for the tests that check it is drawn again. False
  // when there is none (the frame is drawn straight into place).
  bool SpoilTarget(std::uint32_t argb);

  // The first step's whole-number scale along x and y; 0 when the frame is
  // drawn straight into place (a whole scale, or smaller than the frame).
  int StepX() const { return step_ ? stepW_ / srcW_ : 0; }
  int StepY() const { return step_ ? stepH_ / srcH_ : 0; }
  // Bytes of pixels handed to the renderer since the textures were made.
  std::uint64_t BytesUploaded() const { return uploaded_; }

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;  // the frame at its own size, sampled nearest
  SDL_Texture* step_ = nullptr;   // the whole-number scale, sampled linearly
  int srcW_ = 0, srcH_ = 0, stepW_ = 0, stepH_ = 0;
  scale::Rect place_;
  std::uint64_t uploaded_ = 0;
};

}  // namespace plat::present
