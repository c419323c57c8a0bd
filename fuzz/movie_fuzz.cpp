// MPEG file bytes through the movie decoder: open (probe, first picture),
// take a few pictures from the worker and turn them into pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/engine/video.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // FFmpeg's complaints about broken streams are expected here.
  setenv("AV_LOG_FORCE_NOCOLOR", "1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::InputFile file(".mpg");
  plat::video::OpenResult result{};
  auto decoder = plat::video::Decoder::Open(file.Write(data, size), &result);
  if (!decoder) {
    if (result == plat::video::OpenResult::Ok) fuzz::Broken("no decoder, yet Ok");
    return 0;
  }
  if (decoder->Width() <= 0 || decoder->Height() <= 0 || decoder->FrameDurationUs() <= 0)
    fuzz::Broken("opened with no picture size or rate");
  std::vector<std::uint32_t> pixels;
  plat::video::Picture picture;
  for (int i = 0; i < 6 && decoder->Next(picture); ++i) {
    if (decoder->Render(picture, 64, 48, pixels) && pixels.size() != 64u * 48u) fuzz::Broken("picture size");
  }
  return 0;
}
