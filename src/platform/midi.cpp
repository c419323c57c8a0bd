/*
 * Turns a standard MIDI file in memory, bare or wrapped in RIFF, into one list of channel events
 * timed in output frames. Parse resets the result and hands over to ParseSong, which checks the
 * header and runs ParseTrack on each track chunk. Events and tempo changes from all tracks gather
 * in two shared lists, still in ticks. Once both are sorted, the tempo map is built, and only then
 * can FrameAtTick place the song's end and its events. A last pass over the sorted events also
 * notes which presets the notes need.
 */
#include "platform/midi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace plat::midi {
namespace {

constexpr std::size_t kMaxTracks = 1024;
constexpr std::size_t kMaxEvents = 4u << 20;  // a few million notes is already absurd
// Tested after each delta of at most 28 bits, so the 64-bit tick sum cannot wrap; ticks this small
// are also exact in a double.
constexpr std::uint64_t kMaxTick = 1ull << 40;
constexpr double kMaxSeconds = 4.0 * 3600.0;

// A bounded cursor. Reading past the end yields 0 and clears ok, which no method sets again, so a
// caller may read several values and test ok once.
struct Reader {
  const std::uint8_t* p;
  const std::uint8_t* end;
  bool ok = true;

  std::size_t left() const { return static_cast<std::size_t>(end - p); }
  std::uint8_t u8() {
    if (p >= end) {
      ok = false;
      return 0;
    }
    return *p++;
  }
  std::uint32_t be(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | u8();
    return v;
  }
  // Variable-length quantity: at most four bytes, 28 bits.
  std::uint32_t vlq() {
    // Seven bits a byte, high group first: 0x81 0x48 gives (1 << 7) + 72 = 200. A fourth byte that
    // still has its top bit set fails the reader.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b = u8();
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  bool skip(std::size_t n) {
    // On failure the position stays where it was.
    if (n > left()) return ok = false;
    p += n;
    return true;
  }
};

struct RawEvent {
  std::uint64_t tick;
  std::uint8_t status, data1, data2;
};

struct TempoChange {
  std::uint64_t tick;
  std::uint32_t usPerQuarter;
};

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// One MTrk body. Appends its channel events and tempo changes; returns the
// track's end tick in `endTick`.
bool ParseTrack(Reader r, std::vector<RawEvent>& events, std::vector<TempoChange>& tempos, std::uint64_t& endTick,
                std::string* error) {
  std::uint64_t tick = 0;
  std::uint8_t running = 0;
  while (r.left() > 0) {
    tick += r.vlq();
    if (!r.ok) return Fail(error, "truncated delta time");
    if (tick > kMaxTick) return Fail(error, "track too long");
    std::uint8_t status = r.u8();
    if (!r.ok) return Fail(error, "truncated event");
    std::uint8_t first = 0;
    bool haveFirst = false;
    if (status < 0x80) {
      // Running status: this byte is the first data byte.
      if (!running) return Fail(error, "data byte without status");
      first = status;
      haveFirst = true;
      status = running;
    }
    if (status < 0xF0) {
      // Stored before the note-on rewrite below, so after a 0x90 note with velocity 0, further
      // notes under running status still count as note-ons.
      running = status;
      const std::uint8_t kind = status & 0xF0;
      const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      std::uint8_t d1 = haveFirst ? first : r.u8();
      std::uint8_t d2 = dataBytes == 2 ? r.u8() : 0;
      if (!r.ok) return Fail(error, "truncated channel message");
      d1 &= 0x7F;
      d2 &= 0x7F;
      // A note-on with velocity 0 means note-off: 0x93 becomes 0x83, the channel kept. Later code
      // can therefore take every 0x90 event as a sounding note.
      if (kind == 0x90 && d2 == 0) status = static_cast<std::uint8_t>(0x80 | (status & 0x0F));
      if (events.size() >= kMaxEvents) return Fail(error, "too many events");
      events.push_back({tick, status, d1, d2});
      continue;
    }
    running = 0;  // system and meta events cancel running status
    if (status == 0xF0 || status == 0xF7) {
      std::uint32_t len = r.vlq();
      if (!r.ok || !r.skip(len)) return Fail(error, "truncated system exclusive");
      continue;
    }
    if (status != 0xFF) return Fail(error, "unknown status byte");
    std::uint8_t type = r.u8();
    std::uint32_t len = r.vlq();
    if (!r.ok || len > r.left()) return Fail(error, "truncated meta event");
    const std::uint8_t* body = r.p;
    // Skipped before the type is looked at, so meta events of unknown type are passed over by
    // their length.
    r.skip(len);
    if (type == 0x2F) {
      endTick = tick;
      return true;
    }
    if (type == 0x51 && len == 3) {
      std::uint32_t us = (std::uint32_t{body[0]} << 16) | (std::uint32_t{body[1]} << 8) | body[2];
      // A tempo of 0 would give ticks no duration and pile all that follows onto one frame, so it
      // is dropped.
      if (us > 0) tempos.push_back({tick, us});
    }
  }
  endTick = tick;  // no end-of-track event: the chunk's end is the track's end
  return true;
}

}  // namespace

std::int64_t Song::FrameAtTick(std::uint64_t tick) const {
  if (tempo.empty()) return 0;
  // Finds the first point after the tick, then steps back to the one in force. The points must be
  // in tick order. At 48000 frames a second, 480 ticks a quarter and 500000 us, a tick is 50
  // frames, so tick 960 is frame 48000.
  auto it = std::upper_bound(tempo.begin(), tempo.end(), tick,
                             [](std::uint64_t t, const TempoPoint& p) { return t < p.tick; });
  if (it != tempo.begin()) --it;
  return static_cast<std::int64_t>(std::llround(it->frame + static_cast<double>(tick - it->tick) * it->framesPerTick));
}

namespace {

bool ParseSong(const std::uint8_t* data, std::size_t size, int frameRate, Song& out, std::string* error) {
  if (!data || size < 14 || frameRate <= 0) return Fail(error, "too short");
  Reader r{data, data + size};
  // An RMID file wraps the standard file in a RIFF "data" chunk.
  if (std::memcmp(data, "RIFF", 4) == 0 && size >= 20 && std::memcmp(data + 8, "RMID", 4) == 0) {
    r.p = data + 12;
    for (;;) {
      if (r.left() < 8) return Fail(error, "no data chunk");
      char id[4];
      std::memcpy(id, r.p, 4);
      r.p += 4;
      std::uint32_t len = 0;
      // RIFF sizes are little-endian, unlike those of the MIDI chunks, so be() does not serve
      // here.
      for (int i = 0; i < 4; ++i) len |= std::uint32_t{r.u8()} << (8 * i);
      if (len > r.left()) return Fail(error, "truncated chunk");
      if (std::memcmp(id, "data", 4) == 0) {
        r.end = r.p + len;
        break;
      }
      // RIFF pads an odd-sized chunk with one byte, which is skipped if the data has it.
      r.skip(len + ((len & 1) && r.left() > len ? 1 : 0));
    }
  }
  if (r.left() < 14 || std::memcmp(r.p, "MThd", 4) != 0) return Fail(error, "not a standard MIDI file");
  r.p += 4;
  std::uint32_t headerLen = r.be(4);
  if (headerLen < 6 || headerLen > r.left()) return Fail(error, "bad header length");
  const std::uint8_t* headerEnd = r.p + headerLen;
  const std::uint32_t format = r.be(2);
  const std::uint32_t trackCount = r.be(2);
  const std::uint32_t division = r.be(2);
  // A header longer than the six bytes read is allowed; its extra bytes are passed over.
  r.p = headerEnd;
  if (format > 1) return Fail(error, "only formats 0 and 1 are played");
  if (trackCount == 0 || trackCount > kMaxTracks) return Fail(error, "bad track count");
  if (division == 0) return Fail(error, "bad time division");

  double secondsPerTickFixed = 0;  // SMPTE timing does not follow tempo changes
  if (division & 0x8000) {
    // The high byte is the negated frame rate: 0xE728 gives 25 frames a second of 40 ticks each,
    // or 1 ms a tick.
    const int fps = -static_cast<std::int8_t>(division >> 8);
    const int perFrame = division & 0xFF;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || perFrame == 0) return Fail(error, "bad SMPTE division");
    secondsPerTickFixed = 1.0 / ((fps == 29 ? 29.97 : fps) * perFrame);
  } else {
    out.ticksPerQuarter = static_cast<int>(division);
  }

  std::vector<RawEvent> events;
  std::vector<TempoChange> tempos;
  std::uint64_t lengthTicks = 0;
  std::uint32_t found = 0;
  while (found < trackCount) {
    if (r.left() < 8) return Fail(error, "missing tracks");
    const bool isTrack = std::memcmp(r.p, "MTrk", 4) == 0;
    r.p += 4;
    const std::uint32_t len = r.be(4);
    if (len > r.left()) return Fail(error, "truncated track");
    if (isTrack) {
      std::uint64_t endTick = 0;
      // The reader is a copy ending at the chunk's end, so a track cannot read into the next
      // chunk, and this loop advances by the declared length even when the track ends early.
      if (!ParseTrack(Reader{r.p, r.p + len}, events, tempos, endTick, error)) return false;
      lengthTicks = std::max(lengthTicks, endTick);
      ++found;
    }
    r.p += len;  // chunks of other kinds are skipped
  }

  // Format 1: all tracks play together, so merge them by tick; a stable sort
  // keeps track order, and file order within a track, for equal ticks.
  std::stable_sort(events.begin(), events.end(), [](const RawEvent& a, const RawEvent& b) { return a.tick < b.tick; });
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });

  const double rate = frameRate;
  auto framesPerTick = [&](std::uint32_t us) {
    return secondsPerTickFixed > 0 ? secondsPerTickFixed * rate
                                   : static_cast<double>(us) * 1e-6 / out.ticksPerQuarter * rate;
  };
  // Until the first tempo event a quarter lasts 500000 us. This point at tick 0 also ensures that
  // FrameAtTick finds one for every tick.
  out.tempo.push_back({0, 0.0, framesPerTick(500000)});
  if (secondsPerTickFixed == 0) {
    for (const TempoChange& t : tempos) {
      Song::TempoPoint& last = out.tempo.back();
      // Kept unrounded, so rounding errors do not add up over many changes. With 50 frames a tick,
      // a change to 250000 us at tick 960 starts at frame 48000 with 25 a tick, putting tick 1440
      // at frame 60000.
      const double frame = last.frame + static_cast<double>(t.tick - last.tick) * last.framesPerTick;
      if (t.tick == last.tick)
        last.framesPerTick = framesPerTick(t.usPerQuarter);  // the later change at one tick wins
      else
        out.tempo.push_back({t.tick, frame, framesPerTick(t.usPerQuarter)});
    }
  }

  const double lengthFrames = static_cast<double>(out.FrameAtTick(lengthTicks));
  if (lengthFrames > kMaxSeconds * rate) return Fail(error, "song too long");
  out.lengthTicks = lengthTicks;
  out.lengthFrames = static_cast<std::int64_t>(lengthFrames);

  // Instruments in use: follow bank and program per channel up to each note.
  int bank[16] = {}, program[16] = {};
  bool programSet[16] = {};
  out.events.reserve(events.size());
  for (const RawEvent& e : events) {
    out.events.push_back({out.FrameAtTick(e.tick), e.status, e.data1, e.data2});
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0xB0:
        if (e.data1 == 0) bank[ch] = e.data2;
        break;
      case 0xC0:
        program[ch] = e.data1;
        programSet[ch] = true;
        break;
      case 0x90: {
        if (!programSet[ch]) out.defaultChannels |= static_cast<std::uint16_t>(1u << ch);
        // Channel 9, the drum channel, takes bank 128 whatever bank was selected. Each preset is
        // listed once, in order of first use.
        Preset p{ch == 9 ? 128 : bank[ch], program[ch]};
        if (std::find(out.presets.begin(), out.presets.end(), p) == out.presets.end()) out.presets.push_back(p);
        break;
      }
      default: break;
    }
  }
  return true;
}

}  // namespace

// After a failure the result may be partly filled, so it is meaningful only when this returns
// true.
bool Parse(const std::uint8_t* data, std::size_t size, int frameRate, Song& out, std::string* error) {
  out = Song{};
  // Out of memory for the events refuses the song as a damaged one is.
  try {
    return ParseSong(data, size, frameRate, out, error);
  } catch (const std::bad_alloc&) {
    out = Song{};
    return Fail(error, "out of memory");
  }
}

}  // namespace plat::midi
