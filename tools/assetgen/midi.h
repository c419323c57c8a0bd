// A small standard MIDI file writer (format 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ag {

// Appends a variable-length quantity (7 bits per byte, high bit = more follows).
void PutVlq(std::vector<uint8_t>& out, uint32_t v);

class MidiTrack {
 public:
  void Note(uint32_t tick, uint32_t dur, int ch, int key, int vel);
  void Program(uint32_t tick, int ch, int program);
  void Control(uint32_t tick, int ch, int cc, int value);
  void Tempo(uint32_t tick, double bpm);
  void TimeSignature(uint32_t tick, int num, int denPow2);
  void Name(const std::string& name);
  // Track chunk ("MTrk"), events in time order, end-of-track at endTick.
  std::vector<uint8_t> Encode(uint32_t endTick) const;
  size_t NoteCount() const { return notes_; }

 private:
  struct Ev {
    uint32_t tick;
    int order;  // at one tick: meta first, then note-offs, then the rest
    uint32_t seq;
    std::vector<uint8_t> bytes;
  };
  void Add(uint32_t tick, int order, std::vector<uint8_t> bytes);
  std::vector<Ev> evs_;
  size_t notes_ = 0;
};

std::vector<uint8_t> EncodeMidiFile(const std::vector<MidiTrack>& tracks, int ppq, uint32_t endTick);

}  // namespace ag
