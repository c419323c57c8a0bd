// Sound effects, synthesised: 16-bit mono PCM at 44.1 kHz.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "art.h"
#include "audio.h"

namespace ag {

namespace {

constexpr int kRate = 44100;
constexpr float kTau = 6.28318530718f;

struct Buf {
  std::vector<float> s;
  explicit Buf(float seconds) : s(size_t(seconds * kRate), 0.0f) {}
  float T(size_t i) const { return float(i) / kRate; }
};

// Attack-decay envelope: rises over a, then falls exponentially with time constant d.
float Env(float t, float a, float d) {
  if (t < 0) return 0;
  if (t < a) return t / a;
  return std::exp(-(t - a) / d);
}

// A tone whose frequency follows f(t); shape 0 sine, 1 triangle, 2 square (soft), 3 bell (sine + partials).
template <class F>
void Tone(Buf& b, float start, float len, F freq, float amp, int shape, float a, float d) {
  double ph = 0;
  size_t i0 = size_t(start * kRate), n = size_t(len * kRate);
  for (size_t i = 0; i < n && i0 + i < b.s.size(); i++) {
    float t = float(i) / kRate;
    ph += freq(t) / kRate;
    float p = float(ph - std::floor(ph));
    float v;
    switch (shape) {
      case 1: v = 4 * std::fabs(p - 0.5f) - 1; break;
      case 2: v = std::tanh(std::sin(kTau * p) * 3.0f) * 0.8f; break;
      case 3:
        v = std::sin(kTau * p) + 0.4f * std::sin(kTau * p * 2.76f) * std::exp(-t * 6) +
            0.25f * std::sin(kTau * p * 5.4f) * std::exp(-t * 12);
        break;
      default: v = std::sin(kTau * p);
    }
    float fade = std::min(1.0f, float(n - i) / 200.0f);  // no click at the end
    b.s[i0 + i] += v * amp * Env(t, a, d) * fade;
  }
}

// Filtered noise burst: lowpass at `lp` Hz (a one-pole), amplitude envelope.
template <class F>
void Noise(Buf& b, float start, float len, F lp, float amp, float a, float d, uint64_t seed, bool high = false) {
  Rng rng(seed);
  float y = 0, prev = 0;
  size_t i0 = size_t(start * kRate), n = size_t(len * kRate);
  for (size_t i = 0; i < n && i0 + i < b.s.size(); i++) {
    float t = float(i) / kRate;
    float x = rng.Uni() * 2 - 1;
    float k = 1 - std::exp(-kTau * lp(t) / kRate);
    y += (x - y) * k;
    float v = high ? (y - prev) * 4 : y;
    prev = y;
    float fade = std::min(1.0f, float(n - i) / 200.0f);
    b.s[i0 + i] += v * amp * Env(t, a, d) * fade;
  }
}

bool WriteWav(const std::string& path, const Buf& b) {
  MakeDirs(path);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  float peak = 0;
  for (float v : b.s) peak = std::max(peak, std::fabs(v));
  float g = peak > 0.89f ? 0.89f / peak : 1.0f;
  uint32_t n = uint32_t(b.s.size());
  auto u32 = [&](uint32_t v) {
    uint8_t x[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(x, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    uint8_t x[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(x, 1, 2, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + n * 2);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(n * 2);
  std::vector<uint8_t> pcm(size_t(n) * 2);
  for (uint32_t i = 0; i < n; i++) {
    int v = int(std::lround(std::clamp(b.s[i] * g, -1.0f, 1.0f) * 32767.0f));
    pcm[i * 2] = uint8_t(v & 0xFF);
    pcm[i * 2 + 1] = uint8_t((v >> 8) & 0xFF);
  }
  std::fwrite(pcm.data(), 1, pcm.size(), f);
  std::fclose(f);
  return true;
}

float Midi(float n) { return 440.0f * std::pow(2.0f, (n - 69) / 12.0f); }
auto Fixed(float f) {
  return [f](float) { return f; };
}

}  // namespace

bool WriteSounds(const std::string& out) {
  const std::string se = out + "/music/SE/";
  bool ok = true;
  {
    // Logo chime: a rising arpeggio of bells.
    Buf b(1.5f);
    float notes[5] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; i++) Tone(b, i * 0.09f, 1.5f - i * 0.09f, Fixed(Midi(notes[i])), 0.28f, 3, 0.004f, 0.35f);
    ok &= WriteWav(out + "/music/BGM/logo/logo01.wav", b);
  }
  {
    // The logo jingle: a bouncy run, then a sparkling chord that rings out by 2.7 s.
    Buf b(2.7f);
    float run[6] = {79, 84, 86, 88, 91, 96};
    for (int i = 0; i < 6; i++) Tone(b, i * 0.1f, 0.5f, Fixed(Midi(run[i])), 0.22f, 3, 0.003f, 0.15f);
    float chord[4] = {72, 76, 79, 84};
    for (int i = 0; i < 4; i++) Tone(b, 0.62f + i * 0.015f, 2.05f, Fixed(Midi(chord[i])), 0.18f, 3, 0.005f, 0.7f);
    Tone(b, 0.62f, 2.05f, Fixed(Midi(48)), 0.25f, 1, 0.01f, 0.6f);
    for (int i = 0; i < 8; i++)
      Tone(b, 0.7f + i * 0.11f, 0.3f, Fixed(Midi(100 + (i % 3) * 3)), 0.05f, 0, 0.002f, 0.06f);
    ok &= WriteWav(out + "/music/BGM/logo/logo02.wav", b);
  }
  {
    Buf b(0.08f);  // cursor: a soft blip
    Tone(b, 0, 0.08f, Fixed(1480), 0.35f, 2, 0.002f, 0.025f);
    Tone(b, 0, 0.08f, Fixed(2960), 0.1f, 0, 0.002f, 0.015f);
    ok &= WriteWav(se + "cursor.wav", b);
  }
  {
    Buf b(0.45f);  // enter: two rising chimes
    Tone(b, 0, 0.45f, Fixed(Midi(84)), 0.3f, 3, 0.003f, 0.12f);
    Tone(b, 0.08f, 0.37f, Fixed(Midi(91)), 0.3f, 3, 0.003f, 0.18f);
    Noise(b, 0.08f, 0.3f, Fixed(9000), 0.05f, 0.01f, 0.08f, 3, true);
    ok &= WriteWav(se + "enter.wav", b);
  }
  {
    // The telephone: two bursts of a fast two-tone trill.
    Buf b(1.45f);
    for (int burst = 0; burst < 2; burst++) {
      float t0 = burst * 0.72f;
      Tone(
          b, t0, 0.55f, [](float t) { return std::fmod(t * 16, 1.0f) < 0.5f ? 1320.0f : 1650.0f; }, 0.32f, 2, 0.005f,
          10);
      Tone(
          b, t0, 0.55f, [](float t) { return std::fmod(t * 16, 1.0f) < 0.5f ? 2640.0f : 3300.0f; }, 0.06f, 0, 0.005f,
          10);
    }
    ok &= WriteWav(se + "colltel.wav", b);
  }
  {
    Buf b(0.2f);  // hang-up beep: "pi"
    Tone(b, 0, 0.16f, Fixed(1000), 0.4f, 2, 0.003f, 10);
    ok &= WriteWav(se + "pushtel.wav", b);
  }
  {
    Buf b(0.4f);  // gauge up: a bright rising sweep
    Tone(
        b, 0, 0.4f, [](float t) { return 420 + 1400 * t + 30 * std::sin(t * 90); }, 0.3f, 2, 0.005f, 0.18f);
    ok &= WriteWav(se + "gaugeup.wav", b);
  }
  {
    Buf b(0.4f);  // gauge down: the same, falling
    Tone(
        b, 0, 0.4f, [](float t) { return 980 - 1300 * t + 30 * std::sin(t * 90); }, 0.3f, 2, 0.005f, 0.18f);
    ok &= WriteWav(se + "gaugedown.wav", b);
  }
  {
    Buf b(0.1f);  // footstep: a soft tap
    Tone(
        b, 0, 0.1f, [](float t) { return 180 - 600 * t; }, 0.5f, 0, 0.001f, 0.02f);
    Noise(b, 0, 0.05f, Fixed(2500), 0.25f, 0.001f, 0.012f, 5);
    ok &= WriteWav(se + "raiwalk.wav", b);
  }
  {
    Buf b(0.32f);  // swing: a whoosh whose colour sweeps up and down
    Noise(
        b, 0, 0.32f, [](float t) { return 500 + 5000 * std::sin(t / 0.32f * 3.14159f); }, 0.9f, 0.12f, 0.08f, 7);
    ok &= WriteWav(se + "swing.wav", b);
  }
  {
    Buf b(0.2f);  // push: a punchy bump
    Tone(
        b, 0, 0.2f, [](float t) { return 260 * std::exp(-t * 12) + 90; }, 0.7f, 0, 0.001f, 0.06f);
    Noise(b, 0, 0.08f, Fixed(4000), 0.35f, 0.001f, 0.02f, 9);
    ok &= WriteWav(se + "sanz.wav", b);
  }
  {
    Buf b(0.35f);  // a cute "kyu!"
    Tone(
        b, 0, 0.35f, [](float t) { return 900 + 700 * std::min(t * 8, 1.0f) + 60 * std::sin(t * 70); }, 0.35f, 1, 0.01f,
        0.1f);
    Tone(
        b, 0, 0.35f, [](float t) { return 2 * (900 + 700 * std::min(t * 8, 1.0f)); }, 0.08f, 0, 0.01f, 0.08f);
    ok &= WriteWav(se + "voiceact01.wav", b);
  }
  {
    Buf b(0.75f);  // a falling cry: "pyuuu..."
    Tone(
        b, 0, 0.75f, [](float t) { return 1500 * std::exp(-t * 1.6f) + 250 + 70 * std::sin(t * 45); }, 0.35f, 1, 0.01f,
        0.4f);
    Tone(
        b, 0, 0.75f, [](float t) { return 2 * (1500 * std::exp(-t * 1.6f) + 250); }, 0.07f, 0, 0.01f, 0.3f);
    ok &= WriteWav(se + "voiceact02.wav", b);
  }
  {
    Buf b(0.12f);  // bubble pop
    Tone(
        b, 0, 0.12f, [](float t) { return 500 + 9000 * t; }, 0.45f, 0, 0.002f, 0.03f);
    ok &= WriteWav(se + "bab01.wav", b);
  }
  {
    Buf b(0.3f);  // collision: a springy "boing"
    Tone(
        b, 0, 0.3f, [](float t) { return 330 + 120 * std::sin(t * 60) * std::exp(-t * 8) - 150 * t; }, 0.5f, 0, 0.002f,
        0.1f);
    Tone(b, 0, 0.06f, Fixed(1200), 0.15f, 0, 0.001f, 0.01f);
    ok &= WriteWav(se + "bab02.wav", b);
  }
  {
    Buf b(0.22f);  // two bubbles
    Tone(
        b, 0, 0.1f, [](float t) { return 700 + 8000 * t; }, 0.4f, 0, 0.002f, 0.025f);
    Tone(
        b, 0.09f, 0.12f, [](float t) { return 950 + 9000 * t; }, 0.35f, 0, 0.002f, 0.025f);
    ok &= WriteWav(se + "bab03.wav", b);
  }
  {
    Buf b(0.5f);  // the banner lands: a heavy thud
    Tone(
        b, 0, 0.5f, [](float t) { return 110 * std::exp(-t * 4) + 38; }, 0.9f, 0.002f, 0.14f, 0);
    Noise(b, 0, 0.25f, Fixed(900), 0.5f, 0.001f, 0.05f, 11);
    ok &= WriteWav(se + "pos.wav", b);
  }
  {
    // The banner breaks: a clatter of pieces.
    Buf b(0.9f);
    Rng rng(13);
    for (int i = 0; i < 9; i++) {
      float t0 = i * 0.07f + rng.Range(0, 0.04f);
      float f = rng.Range(300, 900);
      Tone(b, t0, 0.2f, Fixed(f), 0.3f * (1 - i * 0.07f), 3, 0.001f, 0.04f);
      Noise(b, t0, 0.08f, Fixed(3000), 0.35f * (1 - i * 0.08f), 0.001f, 0.015f, 100 + i);
    }
    Noise(b, 0, 0.3f, Fixed(600), 0.5f, 0.001f, 0.08f, 17);
    ok &= WriteWav(se + "gata.wav", b);
  }
  return ok;
}

}  // namespace ag
