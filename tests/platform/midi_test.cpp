// The standard MIDI file reader: timing, merging, running status, and
// refusal of broken files.
#include <gtest/gtest.h>

#include <ostream>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/midi.h"
#include "support/failing_new.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kRate = 44100;

void Be(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Vlq(Bytes& b, std::uint32_t v) {
  std::uint8_t tmp[4];
  int n = 0;
  do {
    tmp[n++] = v & 0x7F;
    v >>= 7;
  } while (v);
  while (n--) b.push_back(static_cast<std::uint8_t>(tmp[n] | (n ? 0x80 : 0)));
}

// A track body from (delta, bytes) pairs; end of track is added.
Bytes Track(std::vector<std::pair<std::uint32_t, Bytes>> events, std::uint32_t endDelta = 0) {
  Bytes body;
  for (auto& [delta, bytes] : events) {
    Vlq(body, delta);
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  Vlq(body, endDelta);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  return body;
}

Bytes File(int format, int division, const std::vector<Bytes>& tracks) {
  Bytes f = {'M', 'T', 'h', 'd'};
  Be(f, 6, 4);
  Be(f, format, 2);
  Be(f, static_cast<std::uint32_t>(tracks.size()), 2);
  Be(f, division, 2);
  for (const Bytes& t : tracks) {
    f.insert(f.end(), {'M', 'T', 'r', 'k'});
    Be(f, static_cast<std::uint32_t>(t.size()), 4);
    f.insert(f.end(), t.begin(), t.end());
  }
  return f;
}

Bytes Tempo(std::uint32_t us) {
  return {0xFF, 0x51, 0x03, std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us)};
}

bool Parse(const Bytes& b, plat::midi::Song& song) { return plat::midi::Parse(b.data(), b.size(), kRate, song); }

TEST(Midi, RunningStatusAndZeroVelocityNoteOn) {
  // note-on C, then running status: D on, C off (velocity 0), D off.
  Bytes file = File(0, 480, {Track({{0, {0x90, 60, 100}}, {0, {62, 90}}, {480, {60, 0}}, {0, {62, 0}}})});
  plat::midi::Song song;
  ASSERT_TRUE(Parse(file, song));
  ASSERT_EQ(song.events.size(), 4u);
  EXPECT_EQ(song.events[0].status, 0x90);
  EXPECT_EQ(song.events[1].status, 0x90);
  EXPECT_EQ(song.events[1].data1, 62);
  EXPECT_EQ(song.events[1].data2, 90);
  EXPECT_EQ(song.events[2].status, 0x80) << "velocity 0 ends the note";
  EXPECT_EQ(song.events[3].status, 0x80);
  EXPECT_EQ(song.events[2].frame, kRate / 2) << "480 ticks at the default 120 per minute";
}

TEST(Midi, TempoChangesMoveLaterEventsOnly) {
  // Quarter = 0.5 s, then from tick 480 quarter = 0.25 s.
  Bytes file = File(0, 480,
                    {Track({{0, Tempo(500000)},
                            {0, {0x90, 60, 100}},
                            {480, Tempo(250000)},
                            {0, {0x80, 60, 0}},
                            {480, {0x90, 61, 100}},
                            {480, {0x80, 61, 0}}})});
  plat::midi::Song song;
  ASSERT_TRUE(Parse(file, song));
  ASSERT_EQ(song.events.size(), 4u);
  EXPECT_EQ(song.events[1].frame, 22050);
  EXPECT_EQ(song.events[2].frame, 22050 + 11025);
  EXPECT_EQ(song.events[3].frame, 22050 + 2 * 11025);
  EXPECT_EQ(song.lengthFrames, 22050 + 2 * 11025);
}

// Format 1: a tempo track and two note tracks play together, merged by time;
// the song lasts until the latest end of track.
TEST(Midi, FormatOneTracksMergeByTime) {
  Bytes tempo = Track({{0, Tempo(1000000)}});  // quarter = 1 s
  Bytes a = Track({{0, {0xC0, 19}}, {0, {0x90, 60, 100}}, {960, {0x80, 60, 0}}});
  Bytes b = Track({{480, {0x99, 36, 100}}, {240, {0x89, 36, 0}}}, 960);
  plat::midi::Song song;
  ASSERT_TRUE(Parse(File(1, 480, {tempo, a, b}), song));
  std::vector<std::pair<std::int64_t, int>> got;
  for (const auto& e : song.events) got.push_back({e.frame, e.status});
  const std::vector<std::pair<std::int64_t, int>> want = {
      {0, 0xC0}, {0, 0x90}, {kRate, 0x99}, {kRate * 3 / 2, 0x89}, {kRate * 2, 0x80}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(song.lengthTicks, 1680u);
  EXPECT_EQ(song.lengthFrames, kRate * 1680 / 480);
  // Instruments in use: program 19 on channel 1, the drum kit on channel 10.
  ASSERT_EQ(song.presets.size(), 2u);
  EXPECT_EQ(song.presets[0], (plat::midi::Preset{0, 19}));
  EXPECT_EQ(song.presets[1], (plat::midi::Preset{128, 0}));
}

TEST(Midi, MetaAndSystemExclusiveEventsAreSkipped) {
  Bytes file = File(0, 96,
                    {Track({{0, {0xFF, 0x03, 4, 'S', 'o', 'n', 'g'}},
                            {0, {0xF0, 3, 0x7E, 0x7F, 0xF7}},
                            {0, {0xB0, 7, 100}},
                            {96, {0x90, 64, 80}}})});
  plat::midi::Song song;
  ASSERT_TRUE(Parse(file, song));
  ASSERT_EQ(song.events.size(), 2u);
  EXPECT_EQ(song.events[0].status, 0xB0);
  EXPECT_EQ(song.events[1].frame, kRate / 2);
}

// Out of memory while a song is read refuses it as a damaged one is,
// whichever allocation runs out: the events, the tempo map, the instruments.
TEST(Midi, EachAllocationFailingRefusesTheSong) {
  Bytes tempo = Track({{0, Tempo(600000)}, {960, Tempo(400000)}});
  Bytes a = Track({{0, {0xC0, 19}}, {0, {0x90, 60, 100}}, {480, {62, 90}}, {480, {60, 0}}, {0, {62, 0}}});
  Bytes b = Track({{240, {0x99, 36, 100}}, {240, {0x89, 36, 0}}, {0, {0xB1, 0, 1}}, {0, {0x91, 64, 80}}});
  const Bytes file = File(1, 480, {tempo, a, b});
  failing_new::EachAllocationFailing([&] {
    plat::midi::Song song;
    return Parse(file, song) && song.events.size() == 9u && song.presets.size() == 3u;
  });
}

struct BadCase {
  const char* name;
  Bytes file;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class MidiRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(MidiRefuses, BrokenFile) {
  plat::midi::Song song;
  std::string why;
  EXPECT_FALSE(plat::midi::Parse(GetParam().file.data(), GetParam().file.size(), kRate, song, &why));
  EXPECT_FALSE(why.empty());
}

Bytes WithHeaderField(Bytes f, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
  return f;
}

// A format 0 file of one track whose body is exactly `body` (no end of track
// added), so the track's own length holds and the cut lies inside its events.
Bytes TrackBody(Bytes body) { return File(0, 480, {body}); }

// A tempo track of `count` deltas of the largest quantity, each with a meta event.
Bytes LongDeltas(int count) {
  Bytes body;
  for (int i = 0; i < count; ++i) {
    Vlq(body, 0x0FFFFFFF);
    body.insert(body.end(), {0xFF, 0x01, 0x00});
  }
  return body;
}

Bytes Rmid(const Bytes& chunks) {
  Bytes f = {'R', 'I', 'F', 'F'};
  const std::uint32_t size = static_cast<std::uint32_t>(4 + chunks.size());
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  f.insert(f.end(), {'R', 'M', 'I', 'D'});
  f.insert(f.end(), chunks.begin(), chunks.end());
  return f;
}

const Bytes kGood = File(1, 480, {Track({{0, Tempo(500000)}}), Track({{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}})});

INSTANTIATE_TEST_SUITE_P(
    Files, MidiRefuses,
    ::testing::Values(
        BadCase{"Empty", {}}, BadCase{"NotMidi", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}},
        BadCase{"HugeHeaderLength", WithHeaderField(kGood, 4, 0xFFFFFFFF, 4)},
        BadCase{"FormatTwo", WithHeaderField(kGood, 8, 2, 2)}, BadCase{"NoTracks", WithHeaderField(kGood, 10, 0, 2)},
        BadCase{"MoreTracksThanThere", WithHeaderField(kGood, 10, 3, 2)},
        BadCase{"ZeroDivision", WithHeaderField(kGood, 12, 0, 2)},
        BadCase{"HugeTrackLength", WithHeaderField(kGood, 18, 0xFFFFFFF0, 4)},
        BadCase{"DataByteWithoutStatus", File(0, 480, {Track({{0, {60, 100}}})})},
        BadCase{"RunningStatusAfterMeta",
                File(0, 480, {Track({{0, {0x90, 60, 100}}, {0, {0xFF, 0x01, 0}}, {0, {62, 100}}})})},
        BadCase{"MetaLongerThanTrack", File(0, 480, {Track({{0, {0xFF, 0x01, 0x7F, 'x'}}})})},
        BadCase{"OverlongDeltaTime", File(0, 480, {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100}})},
        // A track body that ends inside a meta event: before its type, before or inside its
        // length, inside its data (a tempo would be read past the end), or an end of track
        // that claims more data than there is.
        BadCase{"TrackEndsAfterMetaStatus", TrackBody({0x00, 0xFF})},
        BadCase{"TrackEndsAfterMetaType", TrackBody({0x00, 0xFF, 0x51})},
        BadCase{"TrackEndsInsideMetaLength", TrackBody({0x00, 0xFF, 0x01, 0x81})},
        BadCase{"TrackEndsInsideTempo", TrackBody({0x00, 0xFF, 0x51, 0x03, 0x07})},
        BadCase{"EndOfTrackLongerThanTrack", TrackBody({0x00, 0xFF, 0x2F, 0x05, 0x00})},
        // The other cuts inside a track body.
        BadCase{"TrackEndsInsideDeltaTime", TrackBody({0x81})}, BadCase{"TrackEndsAfterDeltaTime", TrackBody({0x00})},
        BadCase{"TrackEndsInsideChannelMessage", TrackBody({0x00, 0x90, 60})},
        BadCase{"TrackEndsInsideRunningStatus", TrackBody({0x00, 0x90, 60, 100, 0x00, 62})},
        BadCase{"TrackEndsInsideSystemExclusive", TrackBody({0x00, 0xF0, 0x05, 0x01, 0x02})},
        BadCase{"TrackEndsInsideSystemExclusiveLength", TrackBody({0x00, 0xF7, 0x82})},
        BadCase{"UnknownStatusByte", TrackBody({0x00, 0xF8, 0x00, 0xFF, 0x2F, 0x00})},
        // The header and the file's shape.
        BadCase{"ShortHeaderLength", WithHeaderField(kGood, 4, 5, 4)},
        BadCase{"TooManyTracks", WithHeaderField(kGood, 10, 1025, 2)},
        BadCase{"SmpteRateOfNoStandard", WithHeaderField(kGood, 12, 0xE928, 2)},
        BadCase{"SmpteNoTicksPerFrame", WithHeaderField(kGood, 12, 0xE700, 2)},
        BadCase{"TicksPastTheLimit", File(0, 480, {LongDeltas(4097)})},
        BadCase{"LongerThanFourHours", File(0, 1, {Track({{0, Tempo(0xFFFFFF)}}, 1000)})},
        BadCase{"RmidWithoutDataChunk", Rmid({'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'})},
        BadCase{"RmidDataChunkPastTheEnd", Rmid({'d', 'a', 't', 'a', 0xFF, 0, 0, 0, 'M', 'T', 'h', 'd'})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Midi, EveryTruncationOfAGoodFileFails) {
  plat::midi::Song song;
  ASSERT_TRUE(Parse(kGood, song));
  for (std::size_t n = 0; n < kGood.size(); ++n) {
    Bytes cut(kGood.begin(), kGood.begin() + n);
    EXPECT_FALSE(Parse(cut, song)) << "cut at " << n;
  }
}

// Random damage never crashes the reader (and under the sanitizers never
// reads out of bounds); whatever it accepts stays within its bounds.
TEST(Midi, DamagedFilesNeverCrash) {
  std::mt19937 rng(7);
  const Bytes base = File(1, 480,
                          {Track({{0, Tempo(400000)}, {0, {0xF0, 2, 1, 0xF7}}}),
                           Track({{0, {0xC0, 5}}, {0, {0x90, 60, 100}}, {10, {62, 100}}, {480, {0x80, 60, 0}}})});
  for (int round = 0; round < 3000; ++round) {
    Bytes f = base;
    const int hits = 1 + static_cast<int>(rng() % 4);
    for (int h = 0; h < hits; ++h) f[rng() % f.size()] = static_cast<std::uint8_t>(rng());
    plat::midi::Song song;
    if (Parse(f, song)) {
      for (const auto& e : song.events) {
        ASSERT_GE(e.frame, 0);
        ASSERT_LE(e.frame, song.lengthFrames);
      }
    }
  }
}

}  // namespace
