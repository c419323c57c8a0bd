/*
 * Turns a WAVE file held in memory into interleaved stereo floats at the rate the caller asks for.
 * Parse empties the result and runs Decode, which finds the format and data chunks, checks them,
 * converts each frame with Sample and passes the lot to Resample if the rates differ. The format
 * is fully checked before any sample is read, because the strides in the conversion loop depend on
 * it.
 */
#include "platform/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace plat::wav {
namespace {

constexpr double kMaxSeconds = 600.0;  // an effect or jingle; bounds the decoded size
constexpr int kMinRate = 1000, kMaxRate = 384000;

// Reads little-endian whatever the host's byte order or the pointer's alignment, for up to four
// bytes: 44 AC 00 00 gives 0xAC44 = 44100.
std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t{p[i]} << (8 * i);
  return v;
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

float Sample(const std::uint8_t* p, int bits, bool isFloat) {
  switch (bits) {
    // Eight-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 becomes 127/128;
    // the wider integer formats are signed.
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: return static_cast<std::int16_t>(Le(p, 2)) / 32768.0f;
    case 24: {
      // Shifting up and back down copies the sign bit into the top byte: FF FF FF becomes
      // 0xFFFFFF00, then -1.
      std::int32_t v = static_cast<std::int32_t>(Le(p, 3) << 8) >> 8;
      return v / 8388608.0f;
    }
    default: {
      std::uint32_t u = Le(p, 4);
      if (isFloat) {
        float f;
        std::memcpy(&f, &u, 4);
        // Clamping alone would let a NaN through, so non-finite values become silence first.
        return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
      }
      return static_cast<float>(static_cast<std::int32_t>(u) / 2147483648.0);
    }
  }
}

// Catmull-Rom interpolation between stereo frames; good enough for effects
// and cheap, since it runs once at load time.
std::vector<float> Resample(const std::vector<float>& in, std::int64_t frames, int inRate, int outRate,
                            std::int64_t& outFrames) {
  // Rounded down, so a very short sound can end up with no frames: one frame from 48000 to 44100
  // gives 0.
  outFrames = static_cast<std::int64_t>(std::floor(static_cast<double>(frames) * outRate / inRate));
  std::vector<float> out(static_cast<std::size_t>(outFrames) * 2);
  const double step = static_cast<double>(inRate) / outRate;
  auto at = [&](std::int64_t i, int c) {
    // Neighbours beyond either end repeat the edge frame. This needs at least one frame, which
    // Decode ensures before calling.
    i = std::clamp<std::int64_t>(i, 0, frames - 1);
    return in[static_cast<std::size_t>(i) * 2 + c];
  };
  for (std::int64_t o = 0; o < outFrames; ++o) {
    // Computed from `o` each time rather than summed, so rounding errors do not build up. With a
    // step of 0.5, o = 3 gives pos 1.5: frame 1 and t = 0.5.
    const double pos = o * step;
    const auto i = static_cast<std::int64_t>(pos);
    const float t = static_cast<float>(pos - i);
    for (int c = 0; c < 2; ++c) {
      const float p0 = at(i - 1, c), p1 = at(i, c), p2 = at(i + 1, c), p3 = at(i + 2, c);
      const float v = p1 + 0.5f * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
      out[static_cast<std::size_t>(o) * 2 + c] = v;
    }
  }
  return out;
}

bool Decode(const std::uint8_t* data, std::size_t size, int outRate, Sound& out, std::string* error) {
  if (!data || size < 12 || outRate <= 0) return Fail(error, "too short");
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return Fail(error, "not a WAVE file");
  // The RIFF size is often wrong in the wild; the file's real end bounds every chunk.
  std::size_t end = size;
  const std::uint32_t riffSize = Le(data + 4, 4);
  // The RIFF size leaves out the first 8 bytes. In a 100-byte buffer a size of 50 ends the chunks
  // at 58, while 200 is ignored and the end stays at 100.
  if (riffSize >= 4 && riffSize <= size - 8) end = 8 + static_cast<std::size_t>(riffSize);

  const std::uint8_t* fmt = nullptr;
  std::uint32_t fmtLen = 0;
  const std::uint8_t* pcm = nullptr;
  std::uint32_t pcmLen = 0;
  std::size_t pos = 12;
  while (pos + 8 <= end) {
    const std::uint8_t* id = data + pos;
    const std::uint32_t len = Le(data + pos + 4, 4);
    pos += 8;
    // `pos` never passes `end`, so the subtraction cannot wrap, whereas adding a huge `len` to
    // `pos` could where size_t is 32 bits.
    if (len > end - pos) return Fail(error, "truncated chunk");
    // The first chunk of each kind wins; repeats and unknown chunks are stepped over.
    if (std::memcmp(id, "fmt ", 4) == 0 && !fmt) {
      fmt = data + pos;
      fmtLen = len;
    } else if (std::memcmp(id, "data", 4) == 0 && !pcm) {
      pcm = data + pos;
      pcmLen = len;
    }
    pos += len;
    if ((len & 1) && pos < end) ++pos;  // chunks are padded to even sizes
  }
  if (!fmt || fmtLen < 16) return Fail(error, "no format chunk");
  if (!pcm) return Fail(error, "no data chunk");

  std::uint32_t tag = Le(fmt, 2);
  const int channels = static_cast<int>(Le(fmt + 2, 2));
  const std::uint32_t rate = Le(fmt + 4, 4);
  const std::uint32_t blockAlign = Le(fmt + 12, 2);
  const int bits = static_cast<int>(Le(fmt + 14, 2));
  if (tag == 0xFFFE) {  // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes give the real tag
    if (fmtLen < 40) return Fail(error, "short extensible format");
    tag = Le(fmt + 24, 2);
  }
  const bool isFloat = tag == 3;
  if (tag != 1 && !isFloat) return Fail(error, "not PCM");
  if (channels < 1 || channels > 2) return Fail(error, "only mono and stereo");
  if (rate < kMinRate || rate > kMaxRate) return Fail(error, "unsupported rate");
  if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return Fail(error, "unsupported sample size");
  const std::uint32_t frameBytes = static_cast<std::uint32_t>(channels) * (bits / 8);
  // The loop below strides by frameBytes, so the header has to agree: 16-bit stereo needs 2 * 2 =
  // 4.
  if (blockAlign != frameBytes) return Fail(error, "bad block alignment");

  // An incomplete last frame is dropped: 10 bytes of 4-byte frames make 2 frames. The length limit
  // is applied before the sample buffer is allocated.
  const std::int64_t frames = pcmLen / frameBytes;
  if (static_cast<double>(frames) / rate > kMaxSeconds) return Fail(error, "too long");

  std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
  const int bytes = bits / 8;
  for (std::int64_t f = 0; f < frames; ++f) {
    const std::uint8_t* p = pcm + f * frameBytes;
    const float l = Sample(p, bits, isFloat);
    const float r = channels == 2 ? Sample(p + bytes, bits, isFloat) : l;
    stereo[static_cast<std::size_t>(f) * 2] = l;
    stereo[static_cast<std::size_t>(f) * 2 + 1] = r;
  }
  out.sourceRate = static_cast<int>(rate);
  out.sourceChannels = channels;
  out.sourceBits = bits;
  // An empty sound skips Resample, which has no edge frame to repeat.
  if (static_cast<int>(rate) == outRate || frames == 0) {
    out.samples = std::move(stereo);
    out.frames = frames;
  } else {
    out.samples = Resample(stereo, frames, static_cast<int>(rate), outRate, out.frames);
  }
  return true;
}

}  // namespace

bool Parse(const std::uint8_t* data, std::size_t size, int outRate, Sound& out, std::string* error) {
  out = Sound{};
  // Out of memory for the samples refuses the sound as a damaged one is.
  try {
    return Decode(data, size, outRate, out, error);
  } catch (const std::bad_alloc&) {
    // Decode may already have filled in the source fields when an allocation fails, so the result
    // is emptied again.
    out = Sound{};
    return Fail(error, "out of memory");
  }
}

}  // namespace plat::wav
