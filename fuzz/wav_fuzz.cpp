// RIFF WAVE bytes: the reader on its own, then the segment loader, played
// as the game plays its effects (secondary, over everything else).
#include "platform/engine/synth.h"
#include "platform/engine/wav.h"
#include "segment_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::InputFile file(".wav");
  fuzz::StartMusic();
  plat::wav::Sound sound;
  std::string why;
  if (plat::wav::Parse(data, size, plat::synth::kRate, sound, &why)) {
    if (sound.samples.size() != static_cast<std::size_t>(sound.frames) * 2) fuzz::Broken("sample count");
  }
  fuzz::LoadAndPlay(file.Write(data, size), false);
  return 0;
}
