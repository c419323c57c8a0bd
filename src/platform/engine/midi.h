// Standard MIDI files (format 0 and 1) read into one time-ordered list of
// channel events at audio-frame times. Every size read from the file is
// checked against what is left of it; a malformed file fails, never crashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::midi {

struct Event {
  std::int64_t frame = 0;   // from the start of the song, at the song's frame rate
  std::uint8_t status = 0;  // 0x80..0xEF; a note-on of velocity 0 is stored as a note-off
  std::uint8_t data1 = 0, data2 = 0;
};

struct Preset {
  int bank = 0, program = 0;  // bank 128: the drum kits of channel 10
  bool operator==(const Preset&) const = default;
};

struct Song {
  std::vector<Event> events;      // sorted by frame; ties keep track and file order
  std::int64_t lengthFrames = 0;  // the latest end of track
  std::uint64_t lengthTicks = 0;
  int ticksPerQuarter = 0;            // 0 for SMPTE timing
  std::vector<Preset> presets;        // every instrument a note is played with
  std::uint16_t defaultChannels = 0;  // channels that play notes before any program change
  // Tempo map, for converting song positions: (tick, frame, frames per tick).
  struct TempoPoint {
    std::uint64_t tick;
    double frame;
    double framesPerTick;
  };
  std::vector<TempoPoint> tempo;
  std::int64_t FrameAtTick(std::uint64_t tick) const;
};

// Fails on anything that is not a complete format 0 or 1 file; `error`
// (when given) says why.
bool Parse(const std::uint8_t* data, std::size_t size, int frameRate, Song& out, std::string* error = nullptr);

}  // namespace plat::midi
