// A look-ahead player for stage runs. Every value of play is a global and a
// headless run is deterministic, so at each decision the process forks one
// child per candidate strike (an object, a push direction, how many swings,
// where the part stands); each child plays its strike, goes on as a simple
// player would (push the cheapest object into its neighbour) for a fixed
// number of frames, then reports through a pipe how the stage stands. The
// parent plays the best strike and decides again once it is over. What the
// parent presses is the stage's input, to be recorded and replayed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "play/play.h"

namespace stagesearch {

// Presses ('L', 'R', 'U', 'D' arrows, 'Z' button 1, 'X' button 2) or
// releases a key before the next frame.
using Press = std::function<void(char, bool)>;

// One strike: walk the part onto `target`, swing, and push it left or right;
// `dx`/`dy` shift where the part stands against the object, `follow` keeps the
// part on the object while the strike pushes it. A plan with `wait` frames
// only stands still.
struct Plan {
  int target = -1;
  bool left = true;
  float dx = 0.0f, dy = 0.0f;
  bool follow = true;
  int swings = 1;  // swings pressed one after another on the same object
  int wait = 0;
};

struct Options {
  int horizon = 500;     // frames each child plays before it reports
  int waitFrames = 10;   // length of the standing-still candidate
  int maxChildren = 14;  // children running at once
  bool verbose = false;
};

inline const ReleaseRow* RowOf(int slot) {
  if (g_Stage < 0 || g_Stage > 2) return nullptr;
  for (int r = 0; r < ReleaseRowCount[g_Stage]; ++r)
    if (ReleaseSchedule[g_Stage][r].slot == slot) return &ReleaseSchedule[g_Stage][r];
  return nullptr;
}

// How the stage will end if nothing else happens: every object knocked down
// lowers the gauge when it lands, every object at the top line raises it.
inline double StageValue() {
  static const double kLanding[3] = {7.5, 6.5, 5.5};
  static const double kEscape[3] = {5.0, 6.0, 8.0};
  if (g_Stage < 0 || g_Stage > 2) return 0.0;
  double v = 0.0;
  for (int r = 0; r < ReleaseRowCount[g_Stage]; ++r) {
    const int s = ReleaseSchedule[g_Stage][r].slot;
    const int st = g_ObjState[s];
    if (st == ObjFalling || st == ObjCleared) v += kLanding[g_Stage];
    if (st == ObjSinking || st == ObjEscaped || st == ObjCounted) v -= kEscape[g_Stage];
  }
  return v;
}

class Searcher {
 public:
  explicit Searcher(Options o = Options{}) : opt_(o) {}

  // Called after every frame of a stage visit, `t` counted from its start.
  void Step(int t, const Press& press) {
    if (child_ && t >= deadline_) Report(StageValue());
    if (g_IntroCount > 0 || g_PlayResult != 0) {
      Keys(0, 0, press);
      ReleaseSwing(press);
      done_ = true;
      return;
    }
    ReleaseSwing(press);
    if (done_ && !child_) Decide(t);
    // A child plays its candidate, then goes on as the simple player would.
    if (done_ && child_) Start(DefaultPlan(), t);
    Run(t, press);
  }

  // The stage visit ended (cleared or lost) before a child's horizon.
  void StageEnded(bool cleared) {
    if (child_) Report(cleared ? 1e6 : StageValue() - 1e6);
  }

  int decisions() const { return decisions_; }

 private:
  // ---- children ----
  [[noreturn]] void Report(double value) {
    ssize_t n = write(pipe_, &value, sizeof value);
    (void)n;
    _exit(0);
  }

  // The simple player: the rising object that is cheapest to push into a
  // neighbour, pushed toward it until the two collide.
  Plan DefaultPlan() const {
    Plan best;
    best.wait = opt_.waitFrames;
    if (g_Stage < 0 || g_Stage > 2) return best;
    const float px = 420.0f + g_PlayerDX, py = 250.0f + g_PartDY;
    float bestCost = 1e9f;
    for (int r = 0; r < ReleaseRowCount[g_Stage]; ++r) {
      const ReleaseRow& row = ReleaseSchedule[g_Stage][r];
      const int a = row.slot;
      if (g_ObjState[a] != ObjRising || !ReleaseRowDue(row) || row.pushX <= 0.0f) continue;
      const float xa = g_ObjPos[a].x, ya = g_ObjPos[a].y;
      if (ya < 175.0f || ya > 465.0f) continue;
      for (int b = 0; b < kObjectSlots; ++b) {
        if (b == a || (g_ObjState[b] != ObjRising && g_ObjState[b] != ObjFalling)) continue;
        const float xb = g_ObjPos[b].x, yb = g_ObjPos[b].y;
        if (yb < 160.0f || yb > 465.0f || std::fabs(yb - ya) > 30.0f) continue;
        const float gap = std::max(0.0f, std::fabs(xb - xa) - 34.0f);
        const float pushFrames = gap / std::min(row.pushX, 4.0f) * 1.6f;
        const float walk = std::max(std::fabs(xa - px), std::fabs(ya - py)) / 4.0f;
        const float left = (ya - 150.0f) / std::max(row.rise, 0.05f);
        if (pushFrames + walk + 12.0f > left) continue;
        const float cost = pushFrames + walk;
        if (cost < bestCost) {
          bestCost = cost;
          best = Plan{};
          best.target = a;
          best.left = xb < xa;
          best.swings = 12;
        }
      }
    }
    return best;
  }

  std::vector<Plan> Candidates() const {
    std::vector<Plan> out;
    Plan stay;
    stay.wait = opt_.waitFrames;
    out.push_back(stay);
    const Plan simple = DefaultPlan();
    if (simple.target >= 0) out.push_back(simple);
    if (g_Stage < 0 || g_Stage > 2) return out;
    for (int r = 0; r < ReleaseRowCount[g_Stage]; ++r) {
      const ReleaseRow& row = ReleaseSchedule[g_Stage][r];
      const int i = row.slot;
      if (g_ObjState[i] != ObjRising || !ReleaseRowDue(row)) continue;
      const float y = g_ObjPos[i].y;
      if (y < 162.0f || y > 470.0f) continue;
      for (int dir = 0; dir < 2; ++dir)
        for (int swings : {1, 3, 12}) {
          Plan p;
          p.target = i;
          p.left = dir == 0;
          p.swings = swings;
          out.push_back(p);
          if (swings == 1) {
            p.dy = 14.0f;
            out.push_back(p);
            p.dy = 0.0f;
            p.follow = false;
            out.push_back(p);
          }
        }
    }
    return out;
  }

  void Decide(int t) {
    const std::vector<Plan> cands = Candidates();
    std::vector<double> values(cands.size(), -1e18);
    std::fflush(stdout);
    std::fflush(stderr);
    size_t next = 0;
    struct Child {
      pid_t pid;
      int fd;
      size_t index;
    };
    std::vector<Child> running;
    auto reap = [&](const Child& c) {
      double v = -1e18;
      if (read(c.fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) values[c.index] = v;
      close(c.fd);
      int status = 0;
      waitpid(c.pid, &status, 0);
    };
    while (next < cands.size() || !running.empty()) {
      if (next < cands.size() && static_cast<int>(running.size()) < opt_.maxChildren) {
        int fds[2];
        if (pipe(fds) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
          close(fds[0]);
          for (const Child& c : running) close(c.fd);
          child_ = true;
          pipe_ = fds[1];
          deadline_ = t + opt_.horizon;
          Start(cands[next], t);
          return;
        }
        close(fds[1]);
        running.push_back({pid, fds[0], next});
        ++next;
        continue;
      }
      reap(running.front());
      running.erase(running.begin());
    }
    size_t best = 0;
    for (size_t k = 1; k < values.size(); ++k)
      if (values[k] > values[best] + 1e-9) best = k;
    ++decisions_;
    if (opt_.verbose && cands[best].target >= 0)
      std::fprintf(stderr, "t %d tick %u/%u: %zu plans, strike %d %s%s dy %.0f -> %.1f (stand %.1f) gauge %.1f\n", t,
                   g_Phase, g_Tick, cands.size(), cands[best].target, cands[best].left ? "left" : "right",
                   cands[best].follow ? "" : " still", static_cast<double>(cands[best].dy), values[best], values[0],
                   static_cast<double>(g_GaugeTop));
    Start(cands[best], t);
  }

  // ---- carrying out a plan ----
  enum class Phase { Approach, Windup, Done };

  void Start(const Plan& p, int t) {
    plan_ = p;
    start_ = t;
    done_ = false;
    phase_ = Phase::Approach;
    struck_ = false;
  }

  static float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }

  void Run(int t, const Press& press) {
    if (done_) {
      Keys(0, 0, press);
      return;
    }
    if (plan_.wait > 0) {
      Keys(0, 0, press);
      if (t - start_ >= plan_.wait) done_ = true;
      return;
    }
    const int i = plan_.target;
    const ReleaseRow* row = RowOf(i);
    const float rise = row ? row->rise : 0.0f, drift = row ? row->drift : 0.0f;
    const float pushX = row ? row->pushX : 0.0f;
    const float px = 420.0f + g_PlayerDX, py = 250.0f + g_PartDY;
    const float ox = g_ObjPos[i].x, oy = g_ObjPos[i].y;
    float cx = 0, cy = 0;
    if (phase_ == Phase::Approach) {
      if (g_ObjState[i] != ObjRising || t - start_ > 160) {
        done_ = true;
        Keys(0, 0, press);
        return;
      }
      // Where the object is when a swing pressed now strikes.
      const float lead = 10.0f;
      const float sx = Clamp(ox + drift * lead, 280.0f, 585.0f), sy = oy - rise * lead;
      cx = Clamp(sx + 5.0f + plan_.dx + (plan_.left ? 8.0f : -8.0f), 268.0f, 596.0f);
      cy = Clamp(sy + 5.0f + plan_.dy, 154.0f, 434.0f);
      const bool inBox = sx >= px - 27 && sx <= px + 17 && sy >= py - 27 && sy <= py + 17;
      if (inBox && std::fabs(cx - px) <= 6.0f && std::fabs(cy - py) <= 6.0f && g_SwingAnim == 0 && g_Swing == 0) {
        const char key = plan_.left ? 'Z' : 'X';
        press(key, true);
        swingHeld_ = key;
        phase_ = Phase::Windup;
        swingAt_ = t;
        swingsLeft_ = plan_.swings - 1;
        Keys(0, 0, press);
        return;
      }
    } else {
      if (g_Swing != 0) struck_ = true;
      const bool last = swingsLeft_ <= 0;
      if ((last && struck_ && g_Swing == 0) || t - swingAt_ > 40 || (g_ObjState[i] != ObjRising && last)) {
        done_ = true;
        Keys(0, 0, press);
        return;
      }
      if (g_ObjState[i] != ObjRising) swingsLeft_ = 0;
      if (!last && g_SwingAnim == 0 && struck_) {
        const char key = plan_.left ? 'Z' : 'X';
        press(key, true);
        swingHeld_ = key;
        swingAt_ = t;
        struck_ = false;
        --swingsLeft_;
        Keys(0, 0, press);
        return;
      }
      if (!plan_.follow || g_ObjState[i] != ObjRising) {
        Keys(0, 0, press);
        return;
      }
      const float step = g_Swing != 0 ? pushX : 0.0f;
      cx = Clamp(ox + drift + (plan_.left ? -step : step) + 5.0f + plan_.dx, 268.0f, 596.0f);
      cy = Clamp(oy - rise + 5.0f + plan_.dy, 154.0f, 434.0f);
    }
    char wx = 0, wy = 0;
    if (cx < px - 2.0f) wx = 'L';
    if (cx > px + 2.0f) wx = 'R';
    if (cy < py - 2.0f) wy = 'U';
    if (cy > py + 2.0f) wy = 'D';
    Keys(wx, wy, press);
  }

  // ---- keys ----
  static std::int32_t Field(char key) {
    const InputState& in = g_Input[0];
    switch (key) {
      case 'L': return in.Left;
      case 'R': return in.Right;
      case 'U': return in.Up;
      case 'D': return in.Down;
      default: return 0;
    }
  }

  // Holds one arrow per axis; a swing start clears the arrows in the game, so
  // a held arrow that no longer reads as held is pressed anew.
  static void Hold(char& held, char want, const Press& press) {
    if (held == want && (want == 0 || Field(want) != 0)) return;
    if (held != 0) press(held, false);
    if (want != 0) press(want, true);
    held = want;
  }
  void Keys(char wx, char wy, const Press& press) {
    Hold(heldX_, wx, press);
    Hold(heldY_, wy, press);
  }
  void ReleaseSwing(const Press& press) {
    if (swingHeld_ != 0) {
      press(swingHeld_, false);
      swingHeld_ = 0;
    }
  }

  Options opt_;
  bool child_ = false;
  int pipe_ = -1;
  int deadline_ = 0;
  int decisions_ = 0;

  Plan plan_;
  Phase phase_ = Phase::Done;
  bool done_ = true;
  bool struck_ = false;
  int start_ = 0;
  int swingAt_ = 0;
  int swingsLeft_ = 0;
  char heldX_ = 0, heldY_ = 0, swingHeld_ = 0;
};

}  // namespace stagesearch
