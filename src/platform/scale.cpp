#include "platform/scale.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/cpu.h"

namespace plat::scale {
namespace {

// The rounded-up mean of two pixels, byte by byte (what _mm256_avg_epu8
// gives), so a blend of two equal pixels is that pixel exactly.
inline std::uint32_t Mean(std::uint32_t p, std::uint32_t q) { return (p | q) - (((p ^ q) >> 1) & 0x7F7F7F7Fu); }

void MeanRowScalar(const std::uint32_t* p, const std::uint32_t* q, std::uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = Mean(p[i], q[i]);
}

__attribute__((target("avx2"))) void MeanRowAvx2(const std::uint32_t* p, const std::uint32_t* q, std::uint32_t* out,
                                                 int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_avg_epu8(a, b));
  }
  MeanRowScalar(p + i, q + i, out + i, n - i);
}

// The kernel the last picture was scaled with, for LastKernel.
std::atomic<const char*> g_lastKernel{""};

}  // namespace

const char* LastKernel() { return g_lastKernel.load(std::memory_order_relaxed); }

Rect Fit(int srcW, int srcH, int winW, int winH) {
  Rect r;
  if (srcW <= 0 || srcH <= 0 || winW <= 0 || winH <= 0) return r;
  const long long sw = srcW, sh = srcH, ww = winW, wh = winH;
  if (ww * sh <= wh * sw) {  // as wide as the window, bars above and below
    r.w = winW;
    r.h = static_cast<int>(std::max(1LL, (ww * sh * 2 + sw) / (sw * 2)));
  } else {  // as high as the window, bars left and right
    r.h = winH;
    r.w = static_cast<int>(std::max(1LL, (wh * sw * 2 + sh) / (sh * 2)));
  }
  r.w = std::min(r.w, winW);
  r.h = std::min(r.h, winH);
  r.x = (winW - r.w) / 2;
  r.y = (winH - r.h) / 2;
  return r;
}

AxisMap MapAxis(int src, int dst) {
  AxisMap m;
  if (src <= 0 || dst <= 0) return m;
  m.a.resize(dst);
  m.b.resize(dst);
  if (dst < src) {
    for (int d = 0; d < dst; ++d)
      m.a[d] = m.b[d] = static_cast<std::int32_t>(std::min<long long>(src - 1, (2LL * d + 1) * src / (2LL * dst)));
    return m;
  }
  m.core = dst / src;
  // The pixels left over after every source pixel has its core become
  // blended pixels, one in each of `extra` of the gaps, spread evenly
  // (Bresenham over the src - 1 gaps).
  const long long extra = dst - static_cast<long long>(m.core) * src, gaps = src - 1, half = gaps / 2;
  int d = 0;
  for (int k = 0; k < src; ++k) {
    for (int j = 0; j < m.core; ++j, ++d) m.a[d] = m.b[d] = k;
    if (extra > 0 && k < gaps && ((k + 1) * extra + half) / gaps > (k * extra + half) / gaps) {
      m.a[d] = k;
      m.b[d] = k + 1;
      ++d;
    }
  }
  return m;
}

void SharpScaler::Configure(int srcW, int srcH, int dstW, int dstH) {
  srcW_ = srcW;
  srcH_ = srcH;
  dstW_ = dstW;
  dstH_ = dstH;
  cols_ = MapAxis(srcW, dstW);
  rows_ = MapAxis(srcH, dstH);
  // Eight destination pixels come from at most eight source pixels when
  // enlarging; those blocks are done with one load and two permutes from the
  // block's first source pixel instead of gathers.
  blocks_ = dstW / 8;
  // Made anew rather than assigned, which would keep a larger window's memory.
  base_ = std::vector<std::int32_t>(static_cast<std::size_t>(blocks_), -1);
  relA_ = std::vector<std::int32_t>(static_cast<std::size_t>(blocks_) * 8, 0);
  relB_ = std::vector<std::int32_t>(static_cast<std::size_t>(blocks_) * 8, 0);
  for (int k = 0; k < blocks_; ++k) {
    const int x = k * 8, base = cols_.a[x];
    if (cols_.b[x + 7] - base > 7 || base + 8 > srcW) continue;
    base_[k] = base;
    for (int i = 0; i < 8; ++i) {
      relA_[x + i] = cols_.a[x + i] - base;
      relB_[x + i] = cols_.b[x + i] - base;
    }
  }
}

std::size_t SharpScaler::TableBytes() const {
  std::size_t n = 0;
  for (const auto* v : {&cols_.a, &cols_.b, &rows_.a, &rows_.b, &base_, &relA_, &relB_}) n += v->capacity();
  return n * sizeof(std::int32_t);
}

void SharpScaler::DestRows(int srcFirst, int srcLast, int& first, int& last) const {
  const auto& a = rows_.a;
  const auto& b = rows_.b;
  first = static_cast<int>(std::lower_bound(b.begin(), b.end(), srcFirst) - b.begin());
  last = static_cast<int>(std::upper_bound(a.begin(), a.end(), srcLast) - a.begin()) - 1;
}

void SharpScaler::ScaleRowScalar(const std::uint32_t* src, std::uint32_t* out, int from, int to) const {
  for (int x = from; x < to; ++x) out[x] = Mean(src[cols_.a[x]], src[cols_.b[x]]);
}

// Writes destination columns [from, to) of the scaled row (`from` a multiple
// of eight) into `copies` rows `pitch` pixels apart. Where the rows are
// aligned the stores bypass the cache: the picture is read next by the
// display server, not by us, and it saves reading every line first.
__attribute__((target("avx2"))) void SharpScaler::ScaleRowAvx2(const std::uint32_t* src, std::uint32_t* out, int copies,
                                                               int pitch, int from, int to) const {
  const bool stream = (reinterpret_cast<std::uintptr_t>(out) & 31) == 0 && (pitch & 7) == 0;
  int k = from / 8;
  for (; k < blocks_ && k * 8 + 8 <= to; ++k) {
    const int x = k * 8;
    __m256i p, q;
    if (base_[k] >= 0) {
      const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + base_[k]));
      p = _mm256_permutevar8x32_epi32(pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&relA_[x])));
      q = _mm256_permutevar8x32_epi32(pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&relB_[x])));
    } else {
      const int* s = reinterpret_cast<const int*>(src);
      p = _mm256_i32gather_epi32(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&cols_.a[x])), 4);
      q = _mm256_i32gather_epi32(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&cols_.b[x])), 4);
    }
    const __m256i v = _mm256_avg_epu8(p, q);
    for (int c = 0; c < copies; ++c) {
      auto* at = reinterpret_cast<__m256i*>(out + static_cast<std::size_t>(c) * pitch + x);
      if (stream)
        _mm256_stream_si256(at, v);
      else
        _mm256_storeu_si256(at, v);
    }
  }
  for (int c = 0; c < copies; ++c)
    ScaleRowScalar(src, out + static_cast<std::size_t>(c) * pitch, std::max(from, k * 8), to);
}

void SharpScaler::Scale(const std::uint32_t* src, int srcPitch, int srcFirst, int srcLast, std::uint32_t* dst,
                        int dstPitch, int& first, int& last) const {
  const Region whole{0, srcW_ - 1, srcFirst, srcLast};
  Rect written;
  Scale(src, srcPitch, &whole, 1, dst, dstPitch, &written);
  first = written.y;
  last = written.y + written.h - 1;
}

void SharpScaler::Scale(const std::uint32_t* src, int srcPitch, const Region* regions, int count, std::uint32_t* dst,
                        int dstPitch, Rect* written) const {
  for (int i = 0; i < count; ++i) written[i] = Rect{};
  if (!src || !dst || dstW_ <= 0 || dstH_ <= 0 || srcW_ <= 0 || srcH_ <= 0) return;
  const bool avx2 = cpu::UseAvx2();
  g_lastKernel.store(avx2 ? "avx2" : "scalar", std::memory_order_relaxed);
  auto row = [&](int y) { return dst + static_cast<std::size_t>(y) * dstPitch; };
  for (int i = 0; i < count; ++i) {
    const Region& r = regions[i];
    const int x0 = std::max(0, r.x0), x1 = std::min(srcW_ - 1, r.x1);
    const int y0 = std::max(0, r.y0), y1 = std::min(srcH_ - 1, r.y1);
    if (x0 > x1 || y0 > y1) continue;
    int first = 0, last = -1;
    DestRows(y0, y1, first, last);
    // The destination columns the source columns reach, widened to whole
    // blocks of eight: a column written needlessly gets its right value.
    const int c0 = static_cast<int>(std::lower_bound(cols_.b.begin(), cols_.b.end(), x0) - cols_.b.begin());
    const int c1 = static_cast<int>(std::upper_bound(cols_.a.begin(), cols_.a.end(), x1) - cols_.a.begin());
    const int from = c0 & ~7, to = std::min(dstW_, c1);
    written[i] = Rect{from, first, to - from, last - first + 1};
  }
  // Solid rows first, of every region: each source row is scaled once and
  // stored in every row of its core.
  for (int i = 0; i < count; ++i) {
    const Rect& w = written[i];
    for (int y = w.y; y < w.y + w.h;) {
      const int k = rows_.a[y];
      if (k != rows_.b[y]) {
        ++y;
        continue;
      }
      int copies = 1;
      while (y + copies < w.y + w.h && rows_.a[y + copies] == k && rows_.b[y + copies] == k) ++copies;
      const std::uint32_t* in = src + static_cast<std::size_t>(k) * srcPitch;
      if (avx2) {
        ScaleRowAvx2(in, row(y), copies, dstPitch, w.x, w.x + w.w);
      } else {
        ScaleRowScalar(in, row(y), w.x, w.x + w.w);
        for (int c = 1; c < copies; ++c) std::memcpy(row(y + c) + w.x, row(y) + w.x, static_cast<std::size_t>(w.w) * 4);
      }
      y += copies;
    }
  }
  if (avx2) _mm_sfence();  // the streamed rows are read back below
  // A blended row lies between the last row of one core and the first of the
  // next, so it is the mean of its two neighbours, which are all up to date
  // now, whichever region they belong to.
  for (int i = 0; i < count; ++i) {
    const Rect& w = written[i];
    for (int y = w.y; y < w.y + w.h; ++y) {
      if (rows_.a[y] == rows_.b[y]) continue;
      if (avx2)
        MeanRowAvx2(row(y - 1) + w.x, row(y + 1) + w.x, row(y) + w.x, w.w);
      else
        MeanRowScalar(row(y - 1) + w.x, row(y + 1) + w.x, row(y) + w.x, w.w);
    }
  }
}

}  // namespace plat::scale
