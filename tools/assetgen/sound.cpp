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
auto Decay(float a, float d) {
  return [a, d](float t) { return Env(t, a, d); };
}

// Attack-hold-release with raised-cosine edges: a body of even loudness that
// starts and ends without a click.
auto Ahr(float a, float h, float r) {
  return [a, h, r](float t) {
    if (t < 0) return 0.0f;
    if (t < a) return 0.5f - 0.5f * std::cos(3.14159265f * t / a);
    if (t < a + h) return 1.0f;
    if (t < a + h + r) return 0.5f + 0.5f * std::cos(3.14159265f * (t - a - h) / r);
    return 0.0f;
  };
}

// A tone whose frequency follows f(t); shape 0 sine, 1 triangle, 2 square (soft), 3 bell (sine + partials).
template <class F, class E>
void Tone(Buf& b, float start, float len, F freq, float amp, int shape, E env) {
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
    b.s[i0 + i] += v * amp * env(t) * fade;
  }
}
template <class F>
void Tone(Buf& b, float start, float len, F freq, float amp, int shape, float a, float d) {
  Tone(b, start, len, freq, amp, shape, Decay(a, d));
}

// Filtered noise burst: lowpass at `lp` Hz (a one-pole), amplitude envelope.
template <class F, class E>
void Noise(Buf& b, float start, float len, F lp, float amp, E env, uint64_t seed, bool high = false) {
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
    b.s[i0 + i] += v * amp * env(t) * fade;
  }
}
template <class F>
void Noise(Buf& b, float start, float len, F lp, float amp, float a, float d, uint64_t seed, bool high = false) {
  Noise(b, start, len, lp, amp, Decay(a, d), seed, high);
}

// Sets an effect's loudness: the RMS over the part that is heard (from the
// first to the last sample within 40 dB of its peak) becomes `db` dBFS.
void SetLevel(Buf& b, float db) {
  float peak = 0;
  for (float v : b.s) peak = std::max(peak, std::fabs(v));
  if (peak <= 0) return;
  size_t from = 0, to = b.s.size();
  while (from < to && std::fabs(b.s[from]) < peak * 0.01f) from++;
  while (to > from && std::fabs(b.s[to - 1]) < peak * 0.01f) to--;
  double sum = 0;
  for (size_t i = from; i < to; i++) sum += double(b.s[i]) * b.s[i];
  const float rms = float(std::sqrt(sum / double(to - from)));
  const float g = std::pow(10.0f, db / 20) / rms;
  for (float& v : b.s) v *= g;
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
  // The logo jingles play as music, alone: near the loudness of the songs
  // that follow them (about -24 to -26 dBFS), their peaks under -6 dBFS.
  constexpr float kJingle = -21.5f;
  {
    // Logo chime: a rising arpeggio of bells.
    Buf b(1.5f);
    float notes[5] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; i++) Tone(b, i * 0.09f, 1.5f - i * 0.09f, Fixed(Midi(notes[i])), 0.28f, 3, 0.004f, 0.35f);
    SetLevel(b, kJingle);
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
    SetLevel(b, kJingle);
    ok &= WriteWav(out + "/music/BGM/logo/logo02.wav", b);
  }
  // Effects ride a few dB over the music of their scene (the stage songs sit
  // near -24 dBFS, the title's and the calls' near -26) and no more: a stage
  // fires them many times a second, and their sum must not bury the music.
  // Each is written at its level (see SetLevel); envelopes are even rather
  // than spiky, so that the level is the loudness heard.
  constexpr float kPlay = -20.2f, kScene = -21.0f;
  auto effect = [&](const char* name, Buf& b, float db) {
    SetLevel(b, db);
    ok &= WriteWav(se + name, b);
  };
  {
    Buf b(0.07f);  // cursor: a soft blip
    Tone(b, 0, 0.07f, Fixed(1568), 1.0f, 2, Ahr(0.002f, 0.02f, 0.045f));
    Tone(b, 0, 0.05f, Fixed(3136), 0.25f, 0, Ahr(0.002f, 0.008f, 0.03f));
    effect("cursor.wav", b, kScene);
  }
  {
    Buf b(0.42f);  // enter: a rising chime of three bells
    float notes[3] = {84, 88, 91};
    for (int i = 0; i < 3; i++) Tone(b, i * 0.06f, 0.42f - i * 0.06f, Fixed(Midi(notes[i])), 0.3f, 3, 0.003f, 0.16f);
    Noise(b, 0.12f, 0.3f, Fixed(9000), 0.05f, 0.01f, 0.08f, 3, true);
    effect("enter.wav", b, kScene);
  }
  {
    // The telephone: two bursts of a fast two-tone trill.
    Buf b(1.45f);
    for (int burst = 0; burst < 2; burst++) {
      float t0 = burst * 0.72f;
      auto trill = [](float t) { return std::fmod(t * 16, 1.0f) < 0.5f ? 1320.0f : 1650.0f; };
      Tone(b, t0, 0.55f, trill, 0.32f, 2, Ahr(0.005f, 0.52f, 0.025f));
      Tone(
          b, t0, 0.55f, [&](float t) { return 2 * trill(t); }, 0.06f, 0, Ahr(0.005f, 0.52f, 0.025f));
    }
    effect("colltel.wav", b, kScene);
  }
  {
    Buf b(0.17f);  // hang-up beep: "pi"
    Tone(b, 0, 0.17f, Fixed(1000), 0.4f, 2, Ahr(0.004f, 0.14f, 0.025f));
    effect("pushtel.wav", b, kScene);
  }
  {
    Buf b(0.32f);  // gauge up: a bright rising sweep
    Tone(
        b, 0, 0.32f, [](float t) { return 440 + 1600 * t + 30 * std::sin(t * 90); }, 0.3f, 2, Ahr(0.005f, 0.2f, 0.11f));
    effect("gaugeup.wav", b, kPlay);
  }
  {
    Buf b(0.32f);  // gauge down: the same, falling
    Tone(
        b, 0, 0.32f, [](float t) { return 960 - 1400 * t + 30 * std::sin(t * 90); }, 0.3f, 2, Ahr(0.005f, 0.2f, 0.11f));
    effect("gaugedown.wav", b, kPlay);
  }
  {
    Buf b(0.07f);  // footstep: a soft, low tap
    Tone(
        b, 0, 0.07f, [](float t) { return 90 + 110 * std::exp(-t * 60); }, 1.0f, 0, Ahr(0.001f, 0.015f, 0.05f));
    Noise(b, 0, 0.03f, Fixed(1800), 0.4f, Ahr(0.0005f, 0.004f, 0.02f), 5);
    effect("raiwalk.wav", b, kPlay);
  }
  {
    // The swing: a whoosh that gathers over the wind-up (144 ms) and is
    // spent as the strike lands. A band of noise (the same noise lowpassed
    // twice, one taken from the other) whose colour sweeps up and down: air,
    // not hiss.
    Buf b(0.15f);
    auto colour = [](float t) { return 600 + 2400 * std::sin(t / 0.15f * 3.14159f); };
    Noise(b, 0, 0.15f, colour, 1.0f, Ahr(0.07f, 0.02f, 0.06f), 7);
    Noise(
        b, 0, 0.15f, [&](float t) { return colour(t) / 3; }, -1.0f, Ahr(0.07f, 0.02f, 0.06f), 7);
    effect("swing.wav", b, kPlay);
  }
  {
    // Push: started again in every frame an object is pushed, so it lasts
    // little more than a frame (24 ms). Alone it is a soft "thup"; restarted
    // every 16 ms the grains run together into a low, even rub that is no
    // louder than one strike.
    Buf b(0.024f);
    Tone(b, 0, 0.024f, Fixed(150), 0.6f, 0, Ahr(0.002f, 0.006f, 0.016f));
    Noise(b, 0, 0.024f, Fixed(900), 1.0f, Ahr(0.002f, 0.006f, 0.016f), 9);
    effect("sanz.wav", b, kPlay - 0.2f);
  }
  {
    Buf b(0.3f);  // a cute "kyu!"
    auto f = [](float t) { return 900 + 700 * std::min(t * 8, 1.0f) + 60 * std::sin(t * 70); };
    Tone(b, 0, 0.3f, f, 0.35f, 1, Ahr(0.01f, 0.17f, 0.12f));
    Tone(
        b, 0, 0.3f, [&](float t) { return 2 * f(t); }, 0.08f, 0, Ahr(0.01f, 0.12f, 0.12f));
    effect("voiceact01.wav", b, kPlay);
  }
  {
    Buf b(0.6f);  // a falling cry: "pyuuu..."
    auto f = [](float t) { return 1500 * std::exp(-t * 1.8f) + 250 + 70 * std::sin(t * 45); };
    Tone(b, 0, 0.6f, f, 0.35f, 1, Ahr(0.01f, 0.38f, 0.21f));
    Tone(
        b, 0, 0.6f, [&](float t) { return 2 * f(t); }, 0.07f, 0, Ahr(0.01f, 0.3f, 0.2f));
    effect("voiceact02.wav", b, kPlay);
  }
  {
    Buf b(0.1f);  // bubble pop
    Tone(
        b, 0, 0.1f, [](float t) { return 500 + 9000 * t; }, 0.45f, 0, Ahr(0.002f, 0.04f, 0.055f));
    effect("bab01.wav", b, kPlay);
  }
  {
    Buf b(0.28f);  // collision: a springy "boing"
    Tone(
        b, 0, 0.28f, [](float t) { return 330 + 120 * std::sin(t * 60) * std::exp(-t * 8) - 150 * t; }, 0.5f, 0,
        Ahr(0.002f, 0.12f, 0.155f));
    Tone(b, 0, 0.05f, Fixed(1200), 0.15f, 0, 0.001f, 0.01f);
    effect("bab02.wav", b, kPlay);
  }
  {
    Buf b(0.22f);  // two bubbles
    Tone(
        b, 0, 0.1f, [](float t) { return 700 + 8000 * t; }, 0.4f, 0, Ahr(0.002f, 0.04f, 0.055f));
    Tone(
        b, 0.1f, 0.12f, [](float t) { return 950 + 9000 * t; }, 0.35f, 0, Ahr(0.002f, 0.05f, 0.06f));
    effect("bab03.wav", b, kPlay);
  }
  {
    Buf b(0.4f);  // the banner lands: a heavy thud that settles
    Tone(
        b, 0, 0.4f, [](float t) { return 110 * std::exp(-t * 4) + 42; }, 0.9f, 0, Ahr(0.002f, 0.12f, 0.27f));
    Noise(b, 0, 0.2f, Fixed(900), 0.5f, 0.001f, 0.05f, 11);
    effect("pos.wav", b, kPlay);
  }
  {
    // The banner breaks: a clatter of pieces.
    Buf b(0.75f);
    Rng rng(13);
    for (int i = 0; i < 9; i++) {
      float t0 = i * 0.07f + rng.Range(0, 0.04f);
      float f = rng.Range(300, 900);
      Tone(b, t0, 0.15f, Fixed(f), 0.3f * (1 - i * 0.03f), 3, 0.001f, 0.04f);
      Noise(b, t0, 0.06f, Fixed(3000), 0.35f * (1 - i * 0.04f), 0.001f, 0.015f, 100 + i);
    }
    Noise(b, 0, 0.25f, Fixed(600), 0.2f, 0.001f, 0.08f, 17);
    effect("gata.wav", b, kPlay);
  }
  return ok;
}

}  // namespace ag
