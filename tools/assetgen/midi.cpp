/*
 * Collects events in any order and turns them into the bytes of a standard MIDI file. The
 * MidiTrack methods store ready-made messages with an absolute tick and a rank; Encode sorts a
 * copy, turns ticks into deltas and closes the track at a given tick. EncodeMidiFile passes one
 * end tick to every track, so all of them finish together and the piece can loop.
 */
#include "midi.h"

#include <algorithm>

namespace ag {

void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  // Groups come out lowest first, so they are stacked and then written in reverse. Five bytes hold
  // the 35 bits that a 32-bit value may need.
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
  while (n) out.push_back(buf[--n]);
}

void MidiTrack::Add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
  evs_.push_back({tick, order, uint32_t(evs_.size()), std::move(bytes)});
}

void MidiTrack::Note(uint32_t tick, uint32_t dur, int ch, int key, int vel) {
  if (dur == 0 || key < 0 || key > 127) return;
  // A velocity of 0 would turn the note-on into a release, so 1 is the floor.
  vel = std::clamp(vel, 1, 127);
  Add(tick, 2, {uint8_t(0x90 | ch), uint8_t(key), uint8_t(vel)});
  Add(tick + dur, 1, {uint8_t(0x80 | ch), uint8_t(key), 0});
  notes_++;
}

void MidiTrack::Program(uint32_t tick, int ch, int program) { Add(tick, 0, {uint8_t(0xC0 | ch), uint8_t(program)}); }

void MidiTrack::Control(uint32_t tick, int ch, int cc, int value) {
  Add(tick, 0, {uint8_t(0xB0 | ch), uint8_t(cc), uint8_t(std::clamp(value, 0, 127))});
}

void MidiTrack::Tempo(uint32_t tick, double bpm) {
  // The file stores microseconds per quarter note in three bytes: 120 bpm gives 500000.
  uint32_t us = uint32_t(60000000.0 / bpm + 0.5);
  Add(tick, 0, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

void MidiTrack::TimeSignature(uint32_t tick, int num, int denPow2) {
  Add(tick, 0, {0xFF, 0x58, 0x04, uint8_t(num), uint8_t(denPow2), 24, 8});
}

void MidiTrack::Name(const std::string& name) {
  std::vector<uint8_t> b = {0xFF, 0x03};
  PutVlq(b, uint32_t(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  Add(0, 0, b);
}

std::vector<uint8_t> MidiTrack::Encode(uint32_t endTick) const {
  std::vector<Ev> evs = evs_;
  std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.order != b.order) return a.order < b.order;
    return a.seq < b.seq;
  });
  std::vector<uint8_t> body;
  uint32_t last = 0;
  for (auto& e : evs) {
    // Events past the end are moved onto it instead of dropped, so a held note still gets its
    // release.
    uint32_t t = std::min(e.tick, endTick);
    PutVlq(body, t - last);
    last = t;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  PutVlq(body, endTick - last);
  for (uint8_t b : {0xFF, 0x2F, 0x00}) body.push_back(b);
  uint32_t n = uint32_t(body.size());
  std::vector<uint8_t> out = {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  out.reserve(out.size() + n);
  for (uint8_t b : body) out.push_back(b);
  return out;
}

std::vector<uint8_t> EncodeMidiFile(const std::vector<MidiTrack>& tracks, int ppq, uint32_t endTick) {
  uint16_t n = uint16_t(tracks.size());
  std::vector<uint8_t> out = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, uint8_t(n >> 8), uint8_t(n), uint8_t(ppq >> 8), uint8_t(ppq)};
  for (auto& t : tracks) {
    for (uint8_t b : t.Encode(endTick)) out.push_back(b);
  }
  return out;
}

}  // namespace ag
