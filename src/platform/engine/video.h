// The movie decoder behind the filter graph: FFmpeg demuxes and decodes an
// MPEG file on a worker thread that keeps a few pictures ready; the caller
// takes them in display order and turns the one it shows into pixels.
//
// Everything read from the file is bounded: its size, the probe, the picture
// size and the number of failed or empty packets in a row. Times come from
// the frame rate, not from the file's timestamps. A damaged file ends early
// or fails to open; it never hangs or reads without end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFrame;

namespace plat::video {

struct FrameDeleter {
  void operator()(AVFrame* frame) const;
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// One decoded picture and the time it is due, from the stream's start.
struct Picture {
  FramePtr frame;
  std::int64_t timeUs = 0;  // by the frame rate: picture n of a 25 fps stream at n * 40 ms
};

enum class OpenResult {
  Ok,
  NotFound,       // no such regular file
  InvalidFormat,  // not an MPEG program or video stream, or too large
  Undecodable,    // no MPEG video stream, or its first picture does not decode
};

class Decoder {
 public:
  // Opens the file and decodes its first picture on the calling thread, then
  // starts the worker. Null with *result set when the movie cannot be shown.
  static std::unique_ptr<Decoder> Open(const std::string& utf8Path, OpenResult* result);
  ~Decoder();  // stops and joins the worker

  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  int Width() const;
  int Height() const;
  // Time one picture stays on screen, from the stream's frame rate (1 to 120
  // frames a second; 25 when the stream gives none).
  std::int64_t FrameDurationUs() const;

  // The next picture in display order; waits for the worker when it has none
  // ready. False once the stream has ended (or could not go on).
  bool Next(Picture& out);

  // Stretches a picture to width x height 0xAARRGGBB pixels (opaque).
  // False when it cannot be converted; `out` is then left as it was.
  bool Render(const Picture& picture, int width, int height, std::vector<std::uint32_t>& out);

  // Bounds on what a file may ask for.
  static constexpr std::uint64_t kMaxFileBytes = 512ull << 20;
  static constexpr int kMaxSide = 4096;

 private:
  struct Impl;
  explicit Decoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::video
