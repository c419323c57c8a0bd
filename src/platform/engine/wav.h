// RIFF WAVE files (PCM 8, 16 or 24 bits, or 32-bit float; mono or stereo;
// any common rate) decoded to interleaved stereo float at the mixer's rate.
// Every chunk size is checked against the file; a malformed or truncated
// file fails, never crashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::wav {

struct Sound {
  std::vector<float> samples;  // L, R, L, R ... at the requested rate
  std::int64_t frames = 0;
  int sourceRate = 0, sourceChannels = 0, sourceBits = 0;
};

bool Parse(const std::uint8_t* data, std::size_t size, int outRate, Sound& out, std::string* error = nullptr);

}  // namespace plat::wav
