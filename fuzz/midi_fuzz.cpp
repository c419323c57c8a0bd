// Standard MIDI file bytes: the reader on its own, then the segment loader,
// played as the game plays its music (looping without end).
#include "platform/engine/midi.h"
#include "platform/engine/synth.h"
#include "segment_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::InputFile file(".mid");
  fuzz::StartMusic();
  plat::midi::Song song;
  std::string why;
  if (plat::midi::Parse(data, size, plat::synth::kRate, song, &why)) {
    for (std::size_t i = 1; i < song.events.size(); ++i)
      if (song.events[i].frame < song.events[i - 1].frame) fuzz::Broken("events out of order");
    song.FrameAtTick(song.lengthTicks);
  }
  fuzz::LoadAndPlay(file.Write(data, size), true);
  return 0;
}
