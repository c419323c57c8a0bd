// Present cost per frame, scaling and hand-over to the display server, of the
// ways the game can show its 640 x 480 frame in a 1280 x 960, a 1920 x 1080
// and a 3840 x 2160 window, side by side:
//   GlScaledTexture   the frame as a texture that SDL's OpenGL renderer scales
//                     (how the game presented before it had its own scaler)
//   ScalerSurface     our sharp scaler into the window's surface, handed over
//                     by SDL (shared-memory images on X11): the path taken
//                     where OpenGL is a software rasteriser or absent
//   ScalerTexture     our sharp scaler into a window-sized texture shown by
//                     SDL's OpenGL renderer: the accelerated path before it
//                     scaled on the GPU
//   GpuTwoStep        the frame as a texture, scaled by the renderer in two
//                     steps (the game's GpuScaler): the accelerated path now
//   ScalerOnly        the scaling alone, into memory
// Every frame differs from the one before on every row, as in a stage. The
// figures that count are the main thread's CPU time per frame (the benchmark
// runs there; the OpenGL driver's own threads stand in for a GPU) and the
// bytes of pixels handed to OpenGL per frame (counter `uploaded`), which
// hold on any driver; `process` is the whole process's CPU per frame.
// Needs a display at least 3840 x 2160 without a window manager, e.g.
//   Xvfb :9 -screen 0 3840x2160x24 & DISPLAY=:9 build/bench/present_bench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/scale.h"
#include "platform/backend/sdl_present.h"

namespace {

constexpr int kW = 640, kH = 480;

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The per-frame counters every benchmark reports: bytes of pixels handed to
// OpenGL and the whole process's CPU time (ms).
class Counters {
 public:
  explicit Counters(benchmark::State& state) : state_(state), from_(ProcessSeconds()) {}
  ~Counters() {
    const double frames = static_cast<double>(std::max<std::int64_t>(1, state_.iterations()));
    state_.counters["uploaded"] = benchmark::Counter(static_cast<double>(bytes_) / frames);
    state_.counters["process_ms"] = benchmark::Counter((ProcessSeconds() - from_) * 1000.0 / frames);
  }
  void Uploaded(std::uint64_t bytes) { bytes_ += bytes; }

 private:
  benchmark::State& state_;
  double from_;
  std::uint64_t bytes_ = 0;
};

const std::vector<std::uint32_t>& FrameFor(std::int64_t i) {
  static std::vector<std::uint32_t> frames[2];
  if (frames[0].empty())
    for (int f = 0; f < 2; ++f) {
      frames[f].resize(kW * kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          frames[f][y * kW + x] = 0xFF000000u | std::uint32_t((x + f * 7) * 3 & 255) << 16 |
                                  std::uint32_t((y + f * 5) * 5 & 255) << 8 | std::uint32_t((x ^ y) & 255);
    }
  return frames[i & 1];
}

// A borderless window of exactly w x h at the display's corner (no window
// manager to move or resize it).
struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  Window(int w, int h) {
    window = SDL_CreateWindow("present_bench", 0, 0, w, h, SDL_WINDOW_BORDERLESS);
    for (int i = 0; i < 20; ++i) {
      SDL_PumpEvents();
      SDL_Delay(5);
    }
  }
  ~Window() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }
  bool Renderer(int texW, int texH) {
    renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
    texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, texW, texH)
                       : nullptr;
    return texture != nullptr;
  }
};

void BM_GlScaledTexture(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Window win(w, h);
  if (!win.Renderer(kW, kH)) return state.SkipWithError(SDL_GetError());
  SDL_RenderSetLogicalSize(win.renderer, kW, kH);
  std::int64_t n = 0;
  Counters counters(state);
  for (auto _ : state) {
    SDL_UpdateTexture(win.texture, nullptr, FrameFor(n++).data(), kW * 4);
    counters.Uploaded(kW * kH * 4);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    SDL_RenderPresent(win.renderer);
  }
}

void BM_ScalerSurface(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Window win(w, h);
  SDL_Surface* surf = win.window ? SDL_GetWindowSurface(win.window) : nullptr;
  if (!surf || surf->format->BytesPerPixel != 4) return state.SkipWithError("no 32-bit window surface");
  const auto place = plat::scale::Fit(kW, kH, surf->w, surf->h);
  plat::scale::SharpScaler scaler;
  scaler.Configure(kW, kH, place.w, place.h);
  auto* pixels = static_cast<std::uint32_t*>(surf->pixels) + place.y * (surf->pitch / 4) + place.x;
  const SDL_Rect rect{place.x, place.y, place.w, place.h};
  std::int64_t n = 0;
  Counters counters(state);
  for (auto _ : state) {
    int first = 0, last = 0;
    scaler.Scale(FrameFor(n++).data(), kW, 0, kH - 1, pixels, surf->pitch / 4, first, last);
    SDL_UpdateWindowSurfaceRects(win.window, &rect, 1);
  }
}

void BM_ScalerTexture(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Window win(w, h);
  if (!win.Renderer(w, h)) return state.SkipWithError(SDL_GetError());
  const auto place = plat::scale::Fit(kW, kH, w, h);
  plat::scale::SharpScaler scaler;
  scaler.Configure(kW, kH, place.w, place.h);
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(w) * h, 0xFF000000u);
  std::int64_t n = 0;
  Counters counters(state);
  for (auto _ : state) {
    int first = 0, last = 0;
    scaler.Scale(FrameFor(n++).data(), kW, 0, kH - 1, canvas.data() + place.y * w + place.x, w, first, last);
    const SDL_Rect rect{place.x, place.y, place.w, place.h};
    SDL_UpdateTexture(win.texture, &rect, canvas.data() + place.y * w + place.x, w * 4);
    counters.Uploaded(static_cast<std::uint64_t>(place.w) * place.h * 4);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    SDL_RenderPresent(win.renderer);
  }
}

void BM_GpuTwoStep(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Window win(w, h);
  if (!win.Renderer(kW, kH)) return state.SkipWithError(SDL_GetError());
  plat::present::GpuScaler gpu;
  bool fresh = false;
  if (!gpu.Configure(win.renderer, kW, kH, plat::scale::Fit(kW, kH, w, h), fresh))
    return state.SkipWithError(SDL_GetError());
  const plat::scale::Region whole{0, kW - 1, 0, kH - 1};
  std::int64_t n = 0;
  {
    Counters counters(state);
    for (auto _ : state) {
      gpu.Update(FrameFor(n++).data(), kW, &whole, 1);
      gpu.Compose();
      SDL_RenderPresent(win.renderer);
    }
    counters.Uploaded(gpu.BytesUploaded());
  }
  state.counters["step"] = gpu.StepX();
}

void BM_ScalerOnly(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const auto place = plat::scale::Fit(kW, kH, w, h);
  plat::scale::SharpScaler scaler;
  scaler.Configure(kW, kH, place.w, place.h);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  std::int64_t n = 0;
  for (auto _ : state) {
    int first = 0, last = 0;
    scaler.Scale(FrameFor(n++).data(), kW, 0, kH - 1, out.data() + place.y * w + place.x, w, first, last);
    benchmark::DoNotOptimize(out[w * h / 2]);
  }
}

// CPU time is the main thread's (the benchmark's own), real time the
// frame's, so a driver that waits for vertical sync does not count as work.
#define SIZES \
  ->Args({1280, 960})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_GlScaledTexture) SIZES;
BENCHMARK(BM_ScalerSurface) SIZES;
BENCHMARK(BM_ScalerTexture) SIZES;
BENCHMARK(BM_GpuTwoStep) SIZES;
BENCHMARK(BM_ScalerOnly) SIZES;
#undef SIZES

// Keeps each result's CPU time so the ratios can be printed after the run.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_repetitions the median stands for the benchmark.
    for (const auto& r : runs)
      if (!r.error_occurred && r.iterations > 0 && (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")) {
        cpu[r.run_name.str()] = r.GetAdjustedCPUTime();
        const auto up = r.counters.find("uploaded");
        if (up != r.counters.end()) bytes[r.run_name.str()] = up->second.value;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> cpu, bytes;
};

}  // namespace

int main(int argc, char** argv) {
  // As the game does: the window surface must not be backed by OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "present_bench needs a display: %s\n", SDL_GetError());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* size : {"1280/960", "1920/1080", "3840/2160"}) {
    auto get = [&](const std::map<std::string, double>& m, const char* name) {
      auto it = m.find(std::string(name) + "/" + size + "/real_time");
      return it == m.end() ? 0.0 : it->second;
    };
    const double gl = get(reporter.cpu, "BM_GlScaledTexture"), surface = get(reporter.cpu, "BM_ScalerSurface");
    const double before = get(reporter.cpu, "BM_ScalerTexture"), after = get(reporter.cpu, "BM_GpuTwoStep");
    const double bytesBefore = get(reporter.bytes, "BM_ScalerTexture"), bytesAfter = get(reporter.bytes, "BM_GpuTwoStep");
    if (gl > 0 && surface > 0) std::printf("%s: main-thread CPU, ScalerSurface / GlScaledTexture = %.3f\n", size, surface / gl);
    if (before > 0 && after > 0)
      std::printf("%s: accelerated path, GpuTwoStep / ScalerTexture: main-thread CPU %.3f, bytes to OpenGL %.3f "
                  "(%.2f MB -> %.2f MB a frame)\n",
                  size, after / before, bytesBefore > 0 ? bytesAfter / bytesBefore : 0.0, bytesBefore / 1e6,
                  bytesAfter / 1e6);
  }
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
