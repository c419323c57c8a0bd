// What the real game's window shows, read back for the window checks: the
// picture as the present path draws it, window-sized, 0xFFRRGGBB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::backend {

// The last frame presented, drawn once more and read from the renderer
// (SDL_RenderReadPixels) or the window's surface; false on the Xlib path or
// without a window.
bool ReadBackWindow(std::vector<std::uint32_t>& argb, int& width, int& height);

// Bytes of pixels handed to the renderer on the accelerated path since its
// textures were made (a window opened or resized).
std::uint64_t UploadedBytes();

// Fills the accelerated path's render target with `argb`, as a lost device
// leaves it; false where that path has none.
bool SpoilRenderTarget(std::uint32_t argb);

// Which way frames go: "gpu", "canvas", "surface" or "xlib".
std::string PresentPath();

}  // namespace plat::backend
