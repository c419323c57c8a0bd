// The game's music: short General MIDI pieces that loop. Each piece is a
// chord progression that ends on the chord leading back to its first bar,
// with a melody built from a few motifs that return (so it stays catchy),
// a bass line, a chord part and drums on channel 10.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "art.h"
#include "audio.h"
#include "midi.h"

namespace ag {

namespace {

// Ticks per quarter note; an eighth is 240 ticks, and rhythms below are counted in eighths.
constexpr int kPpq = 480;
constexpr int k8 = kPpq / 2;

enum ChordStyle { kPad, kArp, kStab, kStrum, kWaltz, kPower };
enum DrumStyle { kNone, kLight, kPop, kDrive, kIntense, kBallad, kWaltzDrums };
enum BassStyle { kBassRoot, kBassFifth, kBassEighth, kBassWalk };

// Everything that sets one piece apart. The length of prog is the number of bars, and the seed
// fixes every random choice, so a piece comes out the same on each run.
struct Piece {
  const char* path;
  uint64_t seed;
  double bpm;
  int beats;  // per bar
  int key;    // MIDI note of the tonic (melody octave)
  bool minor;
  std::vector<int> prog;          // scale degree per bar, 0 = tonic
  int lead, chords, bass, extra;  // GM programs (extra: -1 none; a second voice doubling the melody an octave below)
  ChordStyle cs;
  DrumStyle ds;
  BassStyle bs;
  float density;  // 0 sparse .. 1 busy melody
  int leadVel;
  // Loudness of the piece against the others, so that scene changes do not
  // jump in level: below 0 by the channels' expression, above by velocities.
  float levelDb = 0;
};

// Semitones above the tonic for the seven scale steps.
const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Turns scale steps into MIDI keys, so the parts can think in steps and stay in the scale.
struct Harmony {
  bool minor;
  int key;
  // Pitch of scale step `step` (may be negative or above 7) over a chord of degree `deg`.
  int Pitch(int step, int deg) const {
    // Division that rounds down, so that idx stays in 0 to 6 below the tonic too: step -1 gives
    // octave -1 and index 6, step -7 gives octave -1 and index 0.
    int oct = step >= 0 ? step / 7 : -((-step + 6) / 7);
    int idx = step - oct * 7;
    int p = key + oct * 12 + (minor ? kMinor[idx] : kMajor[idx]);
    // Step 6 is the third of the chord on degree 4; raising it from 10 to 11 semitones makes that
    // chord major.
    if (minor && idx == 6 && deg == 4) p += 1;  // leading tone over the dominant
    return p;
  }
  bool ChordTone(int step, int deg) const {
    // The second modulo makes negative differences positive. Step 7 over degree 5 gives 2, the
    // third of the chord.
    int d = ((step - deg) % 7 + 7) % 7;
    return d == 0 || d == 2 || d == 4;
  }
};

// Rhythms of one bar in eighths.
const std::vector<std::vector<int>> kRhythms4[3] = {
    {{4, 4}, {2, 2, 4}, {6, 2}, {3, 1, 4}, {4, 2, 2}, {8}},
    {{2, 2, 2, 2}, {3, 1, 2, 2}, {2, 1, 1, 4}, {2, 2, 4}, {1, 1, 2, 2, 2}, {3, 3, 2}},
    {{1, 1, 1, 1, 2, 2}, {2, 1, 1, 2, 2}, {1, 1, 2, 1, 1, 2}, {3, 1, 1, 1, 2}, {2, 2, 1, 1, 2}, {1, 1, 1, 1, 1, 1, 2}}};
// Each row here adds up to 6 eighths and each one above to 8. A row with another sum would pull
// the motif away from the bar lines.
const std::vector<std::vector<int>> kRhythms3[2] = {{{6}, {4, 2}, {2, 4}, {3, 1, 2}},
                                                    {{2, 2, 2}, {2, 1, 1, 2}, {4, 1, 1}, {3, 1, 2}}};

// Both lists have the same length; moves[i] is applied before note i sounds.
struct Motif {
  std::vector<int> rhythm;
  std::vector<int> moves;  // step moves between notes
};

// Writes one piece as a MIDI file. All parts draw from one random sequence, so an added, removed
// or reordered draw changes the notes and velocities that come after it. The Piece is held by
// reference and must outlive the composer.
class Composer {
 public:
  Composer(const Piece& p) : p_(p), rng_(p.seed), h_{p.minor, p.key} {}

  std::vector<uint8_t> Build() {
    int bars = int(p_.prog.size());
    uint32_t barT = uint32_t(p_.beats * kPpq);
    // Must be set before any part is written, since N drops notes at or beyond it.
    end_ = barT * bars;
    MidiTrack meta, lead, chords, bass, drums, extra;
    meta.Name(p_.path);
    // The 2 is a power of two: quarter notes as the beat unit.
    meta.TimeSignature(0, p_.beats, 2);
    meta.Tempo(0, p_.bpm);
    auto setup = [&](MidiTrack& t, int ch, int prog, int vol, int pan, int rev, const char* name) {
      t.Name(name);
      // Controller 121 resets the channel's controllers, so it goes before the values that follow.
      // They all share tick 0 and the same rank, where Encode keeps the order of the calls.
      t.Control(0, ch, 121, 0);
      t.Program(0, ch, prog);
      t.Control(0, ch, 7, vol);
      t.Control(0, ch, 10, pan);
      t.Control(0, ch, 91, rev);
      // Expression is sent only to make a piece quieter. A positive level is handled in N, because
      // expression stops at 127.
      if (p_.levelDb < 0) t.Control(0, ch, 11, Expression());
    };
    setup(lead, 0, p_.lead, 104, 64, 50, "melody");
    setup(chords, 1, p_.chords, 78, 44, 60, "chords");
    setup(bass, 2, p_.bass, 96, 64, 20, "bass");
    if (p_.extra >= 0) setup(extra, 3, p_.extra, 66, 88, 60, "counter");
    drums.Name("drums");
    // Channel 9 counted from zero is General MIDI's percussion channel, where the key picks the
    // instrument.
    drums.Control(0, 9, 7, 92);
    drums.Control(0, 9, 91, 30);
    if (p_.levelDb < 0) drums.Control(0, 9, 11, Expression());

    // The melody is written in one pass because its motifs span two bars and its pitch carries
    // over from phrase to phrase. The other parts need only the current bar and, for the bass, the
    // next chord.
    Melody(lead, extra, barT);
    for (int b = 0; b < bars; b++) {
      uint32_t t0 = b * barT;
      int deg = p_.prog[b];
      Chords(chords, t0, barT, deg, b);
      Bass(bass, t0, barT, deg, b);
      Drums(drums, t0, b, bars);
    }
    std::vector<MidiTrack> tracks = {meta, lead, chords, bass};
    if (p_.extra >= 0) tracks.push_back(extra);
    if (p_.ds != kNone) tracks.push_back(drums);
    return EncodeMidiFile(tracks, kPpq, end_);
  }

 private:
  // Notes never run past the loop point, so the join is clean.
  void N(MidiTrack& t, uint32_t at, uint32_t dur, int ch, int key, int vel) {
    if (at >= end_) return;
    // The last 8 ticks stay silent: in a piece of 7680 ticks, a note at 7200 asked to last 600 is
    // cut to 472.
    if (at + dur > end_ - 8) dur = end_ - 8 - at;
    // A small random spread keeps repeated notes from sounding mechanical.
    int v = vel + rng_.Int(-4, 4);
    // The synthesizer's level follows velocity and expression squared.
    if (p_.levelDb > 0) v = int(std::lround(v * std::pow(10.0, p_.levelDb / 40.0)));
    t.Note(at, dur, ch, key, std::clamp(v, 1, 127));
  }
  // The same law for a reduction: -3.1 dB gives 127 * 0.837, rounded to 106.
  int Expression() const { return std::clamp(int(std::lround(127 * std::pow(10.0, p_.levelDb / 40.0))), 1, 127); }

  // Joins two random one-bar rhythms and draws a pitch move for each note. Three-beat bars have
  // two density tables instead of three, so density 2 shares the second one.
  Motif MakeMotif(int density) {
    Motif m;
    const auto& set = p_.beats == 3 ? kRhythms3[std::min(density, 1)] : kRhythms4[density];
    for (int bar = 0; bar < 2; bar++) {
      const auto& r = set[rng_.Int(0, int(set.size()) - 1)];
      m.rhythm.insert(m.rhythm.end(), r.begin(), r.end());
    }
    for (size_t i = 0; i < m.rhythm.size(); i++) {
      int mv = rng_.Int(-2, 2);
      // Now and then the move is drawn again from a wider range, which keeps leaps rare among
      // mostly small steps.
      if (rng_.Uni() < 0.2f) mv = rng_.Int(-4, 4);
      m.moves.push_back(mv);
    }
    return m;
  }

  // Walks through the scale step by step, two bars at a time, and bends the notes to the chord
  // where the ear expects it. Since step is never reset, each return of a motif starts from where
  // the last phrase ended.
  void Melody(MidiTrack& t, MidiTrack& extra, uint32_t barT) {
    int bars = int(p_.prog.size());
    int dens = p_.density < 0.34f ? 0 : (p_.density < 0.67f ? 1 : 2);
    // The motif c is one density level calmer than the others, which suits the closing phrases
    // that it is used for.
    Motif a = MakeMotif(dens), b = MakeMotif(dens), c = MakeMotif(std::max(0, dens - 1));
    int step = 7;  // the tonic an octave up: the middle of the singing range
    for (int pair = 0; pair * 2 < bars; pair++) {
      // Eight-bar sections: A A' B A'' (the last pair of each section cadences).
      int inSection = pair % 4;
      bool secondHalf = (pair / 4) % 2 == 1;
      // In every second section c also takes the place of b, so the third and fourth pairs share a
      // motif.
      const Motif& m = inSection == 2 ? (secondHalf ? c : b) : (inSection == 3 ? c : a);
      uint32_t t0 = pair * 2 * barT;
      uint32_t pos = 0;
      // The second pair starts one scale step higher; only its first note gets the shift, and the
      // rest follow by their moves.
      int transpose = (inSection == 1) ? 1 : 0;
      for (size_t i = 0; i < m.rhythm.size(); i++) {
        uint32_t at = t0 + pos;
        uint32_t dur = uint32_t(m.rhythm[i]) * k8;
        int bar = int((at) / barT);
        // With an odd number of bars the last motif has just one bar to fill.
        if (bar >= bars) break;
        int deg = p_.prog[bar];
        step += m.moves[i] + (i == 0 ? transpose : 0);
        // Stay in the singing range, drift back to the middle.
        if (step > 12) step -= 2;
        if (step < 4) step += 2;
        // Strong means the start of each half bar in four beats, the start of the bar in three, or
        // any note of at least a half note.
        bool strong = (pos % (2 * k8 * (p_.beats == 3 ? 3 : 2))) == 0 || dur >= 4 * k8;
        if (strong && !h_.ChordTone(step, deg)) {
          int up = step + 1, dn = step - 1;
          // One step is always enough: above the chord root, offsets 1, 3 and 6 reach a chord tone
          // by going up, and offset 5 by going down.
          step = h_.ChordTone(up, deg) ? up : dn;
        }
        // Cadence: the last note of a section lands on a chord tone and rests.
        bool last = i + 1 == m.rhythm.size();
        if (last && inSection == 3) {
          while (!h_.ChordTone(step, deg)) step--;
        }
        int vel = p_.leadVel + (strong ? 8 : 0);
        // Short notes are cut more: an eighth sounds for 192 of its 240 ticks, a quarter for 441
        // of 480.
        uint32_t len = uint32_t(dur * (dur <= k8 ? 0.8f : 0.92f));
        // Some closing notes are left out as a breath. The random draw happens only at those
        // notes, because the conditions before it fail elsewhere.
        if (!(last && inSection == 3 && rng_.Uni() < 0.2f)) {
          N(t, at, len, 0, h_.Pitch(step, deg), vel);
          // The second voice rests for the first four bars. It sits two scale steps and an octave
          // below the melody and is softer by 24.
          if (p_.extra >= 0 && (inSection >= 2 || pair >= 4))
            N(extra, at, len, 3, h_.Pitch(step - 2, deg) - 12, vel - 24);
        }
        pos += dur;
      }
    }
  }

  std::vector<int> ChordNotes(int deg, int base) {
    // Close voicing near `base`.
    std::vector<int> n;
    for (int k : {0, 2, 4}) {
      // Takes the root, third and fifth, then folds each into the twelve keys from base up. In C
      // major with base 55, degree 0 gives 60, 64, 67, and 67 folds to 55, so the result is 55,
      // 60, 64. Successive chords therefore stay close together.
      int p = h_.Pitch(deg + k, deg) - 12;
      while (p < base) p += 12;
      while (p >= base + 12) p -= 12;
      n.push_back(p);
    }
    std::sort(n.begin(), n.end());
    return n;
  }

  void Chords(MidiTrack& t, uint32_t t0, uint32_t barT, int deg, int bar) {
    // Exactly three notes in rising order; the patterns below rely on n[0] being the lowest.
    auto n = ChordNotes(deg, 55);
    int v = 62;
    switch (p_.cs) {
      case kPad:
        for (int k : n) N(t, t0, barT - 20, 1, k, v - 6);
        break;
      case kArp: {
        // Index 3 stands for the lowest note an octave up. Each note lasts two eighths, so a key
        // can end on the tick where it starts again, as n[2] does at i = 4. Encode puts the
        // release first, so the new note is not cut off.
        int seq[8] = {0, 1, 2, 3, 2, 1, 0, 1};
        for (int i = 0; i < p_.beats * 2; i++) {
          int idx = seq[i % 8];
          int key = idx == 3 ? n[0] + 12 : n[idx];
          N(t, t0 + i * k8, k8 * 2, 1, key, v - (i % 2) * 8);
        }
        break;
      }
      case kStab:
        for (int i = 0; i < p_.beats; i++)
          for (int k : n) N(t, t0 + i * kPpq + k8, k8 - 40, 1, k, v - 4);
        break;
      case kStrum:
        for (int i = 0; i < p_.beats; i++) {
          uint32_t at = t0 + i * kPpq;
          // Notes start 12 ticks apart from low to high; the octave note follows as the fourth, at
          // 36.
          for (size_t j = 0; j < n.size(); j++) N(t, at + j * 12, kPpq - 60, 1, n[j], v - (i % 2) * 10);
          N(t, at + 36, kPpq - 60, 1, n[0] + 12, v - 14);
        }
        break;
      case kWaltz:
        N(t, t0, barT - 30, 1, n[0] - 12, v);
        for (int i = 1; i < p_.beats; i++)
          for (int k : n) N(t, t0 + i * kPpq, kPpq - 60, 1, k + 12, v - 14);
        break;
      case kPower: {
        int r = h_.Pitch(deg, deg) - 24;
        while (r < 40) r += 12;
        for (int i = 0; i < p_.beats * 2; i++) {
          // Stresses the first and third beats, and in odd bars also the fourth eighth.
          bool accent = (i % 4) == 0 || (i == 3 && bar % 2);
          N(t, t0 + i * k8, k8 - 30, 1, r, accent ? v + 10 : v - 6);
          N(t, t0 + i * k8, k8 - 30, 1, r + 7, accent ? v + 6 : v - 10);
        }
        break;
      }
    }
  }

  void Bass(MidiTrack& t, uint32_t t0, uint32_t barT, int deg, int bar) {
    // Brings the root into keys 34 to 47, whatever the key of the piece.
    int root = h_.Pitch(deg, deg) - 24;
    while (root > 47) root -= 12;
    while (root < 34) root += 12;
    int fifth = root + 7;
    // Wraps round, so the last bar leads to the chord of the first one when the piece loops.
    int next = p_.prog[(bar + 1) % p_.prog.size()];
    int nroot = h_.Pitch(next, next) - 24;
    while (nroot > 47) nroot -= 12;
    while (nroot < 34) nroot += 12;
    int v = 92;
    switch (p_.bs) {
      case kBassRoot:
        // The length is two beats less 30 ticks in both metres: 960 - 30 in four, and 720 + 240 -
        // 30 in three.
        N(t, t0, barT / 2 + (p_.beats == 3 ? kPpq / 2 : 0) - 30, 2, root, v);
        if (p_.beats == 4) N(t, t0 + barT / 2, barT / 2 - 30, 2, rng_.Uni() < 0.5f ? fifth : root, v - 8);
        break;
      case kBassFifth:
        for (int i = 0; i < p_.beats; i++) N(t, t0 + i * kPpq, kPpq - 50, 2, (i % 2) ? fifth : root, v - (i % 2) * 6);
        break;
      case kBassEighth:
        for (int i = 0; i < p_.beats * 2; i++) {
          int k = root;
          // The last two eighths of a four-beat bar leave the root and lead into the next bar.
          if (i == 6) k = root + 12;
          if (i == 7) k = fifth;
          N(t, t0 + i * k8, k8 - 30, 2, k, v - (i % 2) * 10);
        }
        break;
      case kBassWalk: {
        int third = h_.Pitch(deg + 2, deg) - 24;
        while (third < root) third += 12;
        while (third > root + 12) third -= 12;
        // The fourth note lies a semitone from the next root, below it if the line rises and above
        // it otherwise. From root 36 to 43 it plays 42.
        int seq[4] = {root, third, fifth, nroot + (nroot > root ? -1 : 1)};
        for (int i = 0; i < p_.beats; i++) N(t, t0 + i * kPpq, kPpq - 40, 2, seq[i % 4], v - (i % 2) * 6);
        break;
      }
    }
  }

  void Drums(MidiTrack& t, uint32_t t0, int bar, int bars) {
    const int kick = 36, snare = 38, rim = 37, hat = 42, ohat = 46, crash = 49, ride = 51, tomH = 50, tomM = 47,
              tomL = 45, shaker = 70;
    // A fill closes every eighth bar and the last bar of the piece; a crash opens each group of
    // eight.
    bool fill = (bar % 8) == 7 || bar == bars - 1;
    bool crashHere = bar == 0 || (bar % 8) == 0;
    // Offsets are counted from the start of the bar. kLight, kPop, kDrive and kIntense place hits
    // on the fourth beat, so they belong to bars of four beats.
    auto hit = [&](uint32_t off, int key, int vel) { N(t, t0 + off, 60, 9, key, vel); };
    switch (p_.ds) {
      case kNone: break;
      case kLight:
        for (int i = 0; i < p_.beats * 2; i++) hit(i * k8, (i % 2) ? shaker : hat, (i % 2) ? 44 : 56);
        hit(0, kick, 76);
        hit(2 * kPpq, kick, 66);
        hit(kPpq, rim, 64);
        hit(3 * kPpq, rim, 64);
        break;
      case kBallad:
        for (int i = 0; i < p_.beats * 2; i++) hit(i * k8, ride, (i % 2) ? 40 : 52);
        hit(0, kick, 70);
        hit(2 * kPpq + k8, kick, 52);
        hit(2 * kPpq, rim, 58);
        if (crashHere) hit(0, crash, 60);
        break;
      case kWaltzDrums:
        hit(0, kick, 64);
        hit(kPpq, hat, 44);
        hit(2 * kPpq, hat, 44);
        break;
      case kPop:
        // The last eighth opens the hi-hat, except in a fill bar, where the snare leads on.
        for (int i = 0; i < 8; i++) hit(i * k8, (i == 7 && !fill) ? ohat : hat, (i % 2) ? 52 : 68);
        hit(0, kick, 96);
        hit(3 * k8, kick, 74);
        hit(4 * k8, kick, 88);
        hit(kPpq, snare, 90);
        hit(3 * kPpq, snare, 92);
        if (crashHere) hit(0, crash, 84);
        if (fill) {
          hit(3 * kPpq + k8, snare, 70);
          hit(3 * kPpq + k8 + k8 / 2, snare, 80);
        }
        break;
      case kDrive:
        for (int i = 0; i < 8; i++) hit(i * k8, (i % 2) ? ohat : hat, (i % 2) ? 60 : 72);
        for (int i = 0; i < 4; i++) hit(i * kPpq, kick, 100);
        hit(kPpq, snare, 96);
        hit(3 * kPpq, snare, 98);
        if (crashHere || bar % 4 == 0) hit(0, crash, 88);
        if (fill) {
          // The fill starts on the third beat, and its four eighths go down from the high tom to
          // the low one.
          int toms[4] = {tomH, tomH, tomM, tomL};
          for (int i = 0; i < 4; i++) hit(2 * kPpq + i * k8, toms[i], 96);
        }
        break;
      case kIntense:
        // Sixteenths of 120 ticks in three strengths: the beats loudest, the halves between them
        // softer, the rest softest.
        for (int i = 0; i < 16; i++) hit(i * k8 / 2, hat, (i % 4 == 0) ? 80 : ((i % 2) ? 48 : 62));
        hit(0, kick, 108);
        hit(3 * k8, kick, 90);
        hit(4 * k8, kick, 104);
        hit(5 * k8, kick, 84);
        hit(kPpq, snare, 104);
        hit(3 * kPpq, snare, 108);
        if (crashHere || bar % 4 == 0) hit(0, crash, 96);
        if (fill) {
          int toms[8] = {snare, snare, tomH, tomH, tomM, tomM, tomL, tomL};
          // Eight sixteenths over the last two beats, which grow from velocity 90 to 104 before
          // the random spread.
          for (int i = 0; i < 8; i++) hit(2 * kPpq + i * k8 / 2, toms[i], 90 + i * 2);
        }
        break;
    }
  }

  const Piece& p_;
  Rng rng_;
  Harmony h_;
  uint32_t end_ = 0;
};

// Writes a short progression out several times; with Cat it builds the bar list of a piece. Cat
// copies its first list, so the calls can be nested freely.
std::vector<int> Repeat(std::initializer_list<int> a, int times) {
  std::vector<int> v;
  for (int i = 0; i < times; i++)
    for (int d : a) v.push_back(d);
  return v;
}
std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
  for (int d : b) a.push_back(d);
  return a;
}

}  // namespace

// Composes and writes the pieces one after another and returns false at the first file that cannot
// be opened, leaving those already written in place.
bool WriteMusic(const std::string& out) {
  // Degrees: 0 I, 1 ii, 2 iii, 3 IV, 4 V, 5 vi, 6 vii. Every progression ends
  // on a chord that leads back into its first bar.
  const std::vector<Piece> pieces = {
      {"music/BGM/start/02.mid", 102, 96, 4, 72, false, Cat(Repeat({0, 4, 5, 3}, 2), {5, 3, 0, 4, 5, 3, 1, 4}), 73, 0,
       32, 10, kArp, kLight, kBassRoot, 0.45f, 92, -1.2f},
      {"music/BGM/start/01.mid", 101, 112, 4, 72, false, Cat(Repeat({0, 5, 3, 4}, 3), {3, 4, 2, 5}), 12, 48, 33, -1,
       kPad, kPop, kBassFifth, 0.6f, 96, 2.3f},
      {"music/BGM/speak/op01.mid", 201, 90, 3, 72, false,
       Cat(Cat(Repeat({0, 5, 3, 4}, 2), Repeat({0, 2, 5, 3}, 2)), Cat(Repeat({3, 4, 2, 5}, 2), {1, 4, 0, 0, 3, 4})), 8,
       46, 42, 49, kWaltz, kNone, kBassRoot, 0.2f, 84, 3.2f},
      {"music/BGM/speak/part1_01.mid", 301, 112, 4, 67, false, Cat(Repeat({0, 3, 4, 0}, 3), {5, 1, 3, 4}), 71, 0, 33,
       -1, kStab, kLight, kBassWalk, 0.55f, 90, -0.7f},
      {"music/BGM/speak/part1_02.mid", 302, 104, 4, 62, false, Cat(Repeat({0, 5, 1, 4}, 3), {3, 3, 4, 4}), 70, 45, 32,
       -1, kStab, kLight, kBassFifth, 0.5f, 94, -0.3f},
      {"music/BGM/speak/part1_03.mid", 303, 90, 4, 69, true, Cat(Repeat({0, 5, 3, 4}, 3), {5, 6, 4, 4}), 11, 4, 33, -1,
       kPad, kBallad, kBassRoot, 0.4f, 86, 4.2f},
      {"music/BGM/speak/part2.mid", 304, 120, 4, 70, false, Cat(Repeat({0, 2, 3, 4}, 3), {5, 3, 1, 4}), 13, 0, 33, 71,
       kStab, kPop, kBassWalk, 0.65f, 92, 4.5f},
      {"music/BGM/speak/part3_01.mid", 305, 84, 4, 65, false, Cat(Repeat({0, 5, 1, 4}, 3), {3, 2, 1, 4}), 73, 24, 32,
       -1, kArp, kBallad, kBassRoot, 0.35f, 88, -0.3f},
      {"music/BGM/speak/part3_02.mid", 306, 76, 4, 63, false,
       Cat(Repeat({0, 4, 5, 2, 3, 0, 1, 4}, 1), {0, 4, 5, 2, 3, 0, 3, 4}), 0, 48, 42, 60, kPad, kBallad, kBassRoot,
       0.35f, 90, 2.6f},
      {"music/BGM/play/02.mid", 402, 128, 4, 64, true,
       Cat(Repeat({0, 5, 6, 0}, 2), Cat(Repeat({3, 4, 0, 0}, 2), Repeat({5, 3, 6, 4}, 2))), 80, 48, 38, -1, kStab,
       kDrive, kBassEighth, 0.6f, 96, -3.1f},
      {"music/BGM/play/03.mid", 403, 140, 4, 62, true,
       Cat(Repeat({0, 6, 5, 4}, 3), Cat(Repeat({3, 4, 5, 4}, 2), {0, 6, 5, 4})), 81, 61, 39, 80, kStab, kDrive,
       kBassEighth, 0.75f, 100, -5.7f},
      {"music/BGM/play/04.mid", 404, 152, 4, 60, true,
       Cat(Repeat({0, 0, 5, 6}, 3), Cat(Repeat({3, 4, 0, 0}, 2), Repeat({5, 6, 4, 4}, 1))), 81, 30, 38, 29, kPower,
       kIntense, kBassEighth, 0.9f, 104, -5.4f},
      {"music/BGM/score/01.mid", 501, 126, 4, 72, false, Cat(Repeat({0, 3, 4, 0}, 2), Repeat({5, 3, 1, 4}, 2)), 56, 0,
       33, -1, kStab, kPop, kBassFifth, 0.6f, 98, 0.9f},
      {"music/BGM/staff/01.mid", 601, 80, 4, 67, false,
       Cat(Repeat({0, 4, 5, 3}, 2), Cat(Repeat({1, 4, 0, 5}, 2), Cat(Repeat({3, 4, 2, 5}, 1), {3, 4}))), 0, 48, 32, 25,
       kPad, kBallad, kBassRoot, 0.35f, 90, 4.8f},
      {"mid/menu.mid", 701, 100, 4, 65, false, Cat(Repeat({0, 5, 3, 4}, 3), {1, 4, 1, 4}), 10, 89, 33, -1, kPad, kLight,
       kBassRoot, 0.45f, 90, 1.5f},
  };
  for (auto& p : pieces) {
    // Each piece has its own composer and seed, so adding or reordering pieces leaves the notes of
    // the others unchanged.
    Composer comp(p);
    auto bytes = comp.Build();
    std::string path = out + "/" + p.path;
    // Comes before fopen, which does not create directories.
    MakeDirs(path);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
      return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return true;
}

}  // namespace ag
