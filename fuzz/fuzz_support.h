// Shared set-up of the fuzz targets: the headless platform, a device on its
// window, and inputs handed to loaders that read files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/backend.h"
#include "platform/win32/d3d8.h"
#include "platform/backend/headless.h"
#include "platform/win32/win32.h"

namespace fuzz {

// Stops at the first inconsistency of a target's own set-up, which is no
// finding of the loader under test.
[[noreturn]] inline void SetupFailed(const char* what) {
  std::fprintf(stderr, "fuzz set-up failed: %s\n", what);
  std::abort();
}

// The headless backend with a window, and COM as the game starts it.
inline void StartPlatform() {
  plat::headless::Reset(100000, 0, true);
  if (!plat::backend::OpenWindow("fuzz", 640, 480, nullptr)) SetupFailed("window");
  if (CoInitialize(nullptr) < 0) SetupFailed("CoInitialize");
}

// A loader broke a promise of its contract (a finding, like a crash).
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

// A device made the way the game makes it (on the headless window).
inline IDirect3DDevice8* MakeDevice() {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) SetupFailed("Direct3DCreate8");
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice8* device = nullptr;
  static int window = 1;  // any non-null handle stands for the one window
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(&window),
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device)) ||
      !device)
    SetupFailed("CreateDevice");
  d3d->Release();
  return device;
}

// One file per process, rewritten for every input (file loaders read paths).
class InputFile {
 public:
  explicit InputFile(const char* suffix) {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/yura-fuzz-" + std::to_string(getpid()) + suffix;
  }
  ~InputFile() { std::remove(path_.c_str()); }
  const std::string& Write(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) SetupFailed("temporary file");
    if (size && std::fwrite(data, 1, size, f) != size) SetupFailed("temporary file write");
    std::fclose(f);
    return path_;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace fuzz
