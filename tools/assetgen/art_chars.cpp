/*
 * Builds the characters, the part and the scenery from signed-distance shapes, which are combined
 * or cut and then painted with Draw (fill plus outline) or FillShape (fill alone). Later calls
 * cover earlier ones, so the order of statements in a function is the depth order of the picture.
 * DrawRai and DrawRaiFace both turn their arguments into a HeadLook for RaiHead, which places the
 * features through Eye and Mouth, while DrawSupre works in its own body-local coordinates and
 * draws its face itself. Sizes follow a scale or radius argument, with minimum outline widths in
 * places. No state is kept between calls; the canvas passed in carries the result.
 */
#include <algorithm>

#include "art.h"

namespace ag {

using namespace pal;

namespace {

// Region below (or above) a horizontal line, for cutting arcs out of rings.
Shape Below(float y, float x0, float x1, float y1) {
  // The lambda gives a signed distance, negative inside the shape, and y grows downwards, so
  // points with py greater than y are inside. The four numbers after it are the box that bounds
  // the shape.
  return {[=](float, float py) { return y - py; }, x0, y, x1, y1};
}
Shape Above(float y, float x0, float x1, float y0) {
  return {[=](float, float py) { return py - y; }, x0, y0, x1, y};
}

// Lower half of a ring: a smiling mouth or a closed happy eye (upper half).
Shape Arc(float cx, float cy, float r, float hw, bool lower) {
  // The whole ring is built first and then cut at its centre line. The cutting box reaches r + hw
  // from the centre, so it takes nothing off the stroke's outer edge.
  Shape ring = Ring(cx, cy, r, hw);
  return lower ? Inter(ring, Below(cy, cx - r - hw, cx + r + hw, cy + r + hw))
               : Inter(ring, Above(cy, cx - r - hw, cx + r + hw, cy - r - hw));
}

// The position is the eye's centre and s scales every offset. look slides the pupil sideways in
// units of s; types 1 and 2 have no pupil and ignore it. Unknown types fall through to the
// ordinary open eye.
void Eye(Canvas& c, float x, float y, float s, int type, float look) {
  switch (type) {
    case 1:  // happy: upturned arcs
      // The arc's centre is lowered by 2 units so that the arch, whose middle line peaks at 4.2 -
      // 2 = 2.2 units above y, sits evenly around the eye's centre.
      FillShape(c, Arc(x, y + 2 * s, 4.2f * s, 1.3f * s, false), kInk);
      break;
    case 2:  // closed
      FillShape(c, Segment(x - 4 * s, y + 1 * s, x + 4 * s, y + 1 * s, 1.2f * s), kInk);
      break;
    case 3: {  // wide open
      Draw(c, Ellipse(x, y, 5.2f * s, 6.2f * s), kWhite, kInk, 1.3f * s);
      FillShape(c, Circle(x + look * s, y + 0.5f * s, 2.4f * s), kInk);
      FillShape(c, Circle(x + look * s + 0.8f * s, y - 0.6f * s, 0.8f * s), kWhite);
      break;
    }
    default: {
      // look counts half here but fully in the wide-open eye, because this pupil fills the eye and
      // has no white to travel across.
      FillShape(c, Ellipse(x + look * s * 0.5f, y, 3.3f * s, 4.6f * s), kInk);
      FillShape(c, Circle(x + look * s * 0.5f + 1.0f * s, y - 1.6f * s, 1.3f * s), kWhite);
      FillShape(c, Circle(x + look * s * 0.5f - 1.0f * s, y + 2.0f * s, 0.6f * s), Hex(0x9AB8FF));
    }
  }
}

void Mouth(Canvas& c, float x, float y, float s, int type) {
  switch (type) {
    case 1: {  // open grin
      // The lower half of a circle centred 2.5 units above y: a flat top edge at y - 2.5s and a
      // bottom at y + 3.5s.
      Shape m = Inter(Circle(x, y - 2.5f * s, 6 * s), Below(y - 2.5f * s, x - 7 * s, x + 7 * s, y + 4 * s));
      Draw(c, m, Hex(0xC8384E), kInk, 1.1f * s);
      // The tongue is clipped to the mouth shape m; its own circle reaches y + 7.8s and would
      // otherwise spill over the chin.
      FillShape(c, Inter(m, Circle(x, y + 4.2f * s, 3.6f * s)), Hex(0xFF8A9A));
      break;
    }
    case 2:  // "o"
      Draw(c, Ellipse(x, y, 2.6f * s, 3.2f * s), Hex(0xC8384E), kInk, 1.1f * s);
      break;
    case 3: {  // wobble
      std::vector<std::pair<float, float>> pts;
      // Five points run from x - 5s to x + 5s, alternately 1.3 units below and above y, joined by
      // four strokes. The first point has no predecessor, so the i > 0 test also keeps back() from
      // being called on an empty vector.
      for (int i = 0; i <= 4; i++) {
        float px = x - 5 * s + 2.5f * s * i, py = y + ((i % 2) ? -1.3f : 1.3f) * s;
        if (i > 0) FillShape(c, Segment(pts.back().first, pts.back().second, px, py, 0.9f * s), kInk);
        pts.push_back({px, py});
      }
      break;
    }
    case 4:  // flat
      FillShape(c, Segment(x - 3.5f * s, y, x + 3.5f * s, y, 0.9f * s), kInk);
      break;
    default: FillShape(c, Arc(x, y - 2.5f * s, 4 * s, 0.95f * s, true), kInk);
  }
}

}  // namespace

// ---- ライ ------------------------------------------------------------------

struct HeadLook {
  // eyes and mouth are the type numbers that Eye and Mouth switch on; look is added to the shift
  // that RaiHead derives from the turn of the head.
  int eyes = 0, mouth = 0, brows = 0;  // brows: 0 none, 1 worried, 2 raised, 3 determined
  bool blush = true, sweat = false;
  float look = 0;
};

// The head is turned by sliding its layers by different amounts. With f = 1 and s = 1 the back
// hair moves 2 units against the turn, while the face moves 2, the fringe 3 and the features 6
// units with it. With f = 0 these shifts vanish.
static void RaiHead(Canvas& c, float hx, float hy, float s, float f, const HeadLook& h) {
  float R = 25 * s;
  // Back hair, then the face, then the fringe over it.
  Shape back =
      Union(Circle(hx - f * 2 * s, hy - 3 * s, R + 3 * s), Ellipse(hx - f * 9 * s, hy + 4 * s, 18 * s, 20 * s));
  Draw(c, back, Shaded(back, kHair, 0.35f), kInk, 2.2f * s);
  Shape face = Ellipse(hx + f * 2 * s, hy + 1 * s, R, R * 0.96f);
  Draw(c, face, Shaded(face, kSkin, 0.18f), kInk, 2.2f * s);
  // Fringe: a zigzag of spikes along the top of the head.
  std::vector<std::pair<float, float>> pts;
  float fc = hx + f * 3 * s;
  pts.push_back({fc - R - 3 * s, hy + 2 * s});
  const int n = 7;
  for (int i = 0; i <= n; i++) {
    // The angle runs from pi to 2 pi. As y grows downwards, sine is negative there, so the points
    // go from the left side over the top to the right.
    float a = float(M_PI) * (1.0f + float(i) / n);
    float rOut = R + 4 * s;
    pts.push_back({fc + std::cos(a) * rOut, hy - 4 * s + std::sin(a) * rOut});
    // An inner point is placed halfway between two outer ones, so the last outer point gets none:
    // eight outer and seven inner points in all.
    if (i < n) {
      float am = float(M_PI) * (1.0f + (i + 0.5f) / n);
      float rin = R * 0.55f + ((i % 2) ? 2 * s : 0);
      // Spikes 2 and 4 hang lower than their neighbours. At s = 1 the tip of spike 2 ends about 3
      // units above hy, while the middle spike, number 3, ends about 9 above it.
      float dip = (i == 2 || i == 4) ? 9 * s : 5 * s;
      pts.push_back({fc + std::cos(am) * rin, hy - 6 * s + dip + std::sin(am) * rin * 0.5f});
    }
  }
  pts.push_back({fc + R + 3 * s, hy + 2 * s});
  pts.push_back({fc + R * 0.8f, hy - R * 0.9f});
  pts.push_back({fc - R * 0.8f, hy - R * 0.9f});
  // The zigzag's outer points overshoot the head, so it is trimmed to the back hair's circle. That
  // circle is grown by half a unit to let the fringe cover the hair's edge; keep its centre and
  // radius in step with the circle in back.
  Shape fringe = Inter(Grow(Poly(pts), 1.5f * s), Grow(Circle(hx - f * 2 * s, hy - 3 * s, R + 3 * s), 0.5f * s));
  Draw(c, fringe, Shaded(fringe, kHair, 0.3f), kInk, 1.8f * s);
  // Tuft on top.
  Shape tuft =
      Union(Segment(hx + f * 2 * s, hy - R - 1 * s, hx + f * 2 * s + 5 * s, hy - R - 10 * s, 2.6f * s),
            Segment(hx + f * 2 * s + 5 * s, hy - R - 10 * s, hx + f * 2 * s + 12 * s, hy - R - 9 * s, 2.2f * s));
  Draw(c, tuft, kHair, kInk, 1.8f * s);
  FillShape(c, Ellipse(hx - 8 * s + f * 2 * s, hy - R * 0.62f, 7 * s, 3 * s), WithAlpha(Lighter(kHair, 0.6f), 0.8f));

  // Face features.
  float ex = hx + f * 6 * s, ey = hy + 3 * s;
  // The eyes move together as the head turns, whichever way: 9 units from the middle when facing
  // front, about 7 when f is 1 or -1.
  float sep = 9 * s * (1 - 0.22f * std::fabs(f));
  // The slant carries the expression: worried brows have their inner ends higher than the outer
  // ones, determined brows have them lower. The second stroke of a pair mirrors the first around
  // ex.
  if (h.brows == 1) {
    FillShape(c, Segment(ex - sep - 4 * s, ey - 9 * s, ex - sep + 3 * s, ey - 11 * s, 1.2f * s), kInk);
    FillShape(c, Segment(ex + sep + 4 * s, ey - 9 * s, ex + sep - 3 * s, ey - 11 * s, 1.2f * s), kInk);
  } else if (h.brows == 2) {
    FillShape(c, Arc(ex - sep, ey - 8 * s, 4 * s, 1.0f * s, false), kInk);
    FillShape(c, Arc(ex + sep, ey - 8 * s, 4 * s, 1.0f * s, false), kInk);
  } else if (h.brows == 3) {
    FillShape(c, Segment(ex - sep - 4 * s, ey - 11 * s, ex - sep + 3 * s, ey - 8.5f * s, 1.3f * s), kInk);
    FillShape(c, Segment(ex + sep + 4 * s, ey - 11 * s, ex + sep - 3 * s, ey - 8.5f * s, 1.3f * s), kInk);
  }
  Eye(c, ex - sep, ey, s, h.eyes, h.look + f * 1.2f);
  Eye(c, ex + sep, ey, s, h.eyes, h.look + f * 1.2f);
  if (h.blush) {
    FillShape(c, Ellipse(ex - sep - 3 * s, ey + 7 * s, 4.5f * s, 2.5f * s), WithAlpha(kCheek, 0.55f));
    FillShape(c, Ellipse(ex + sep + 3 * s, ey + 7 * s, 4.5f * s, 2.5f * s), WithAlpha(kCheek, 0.55f));
  }
  Mouth(c, ex, ey + 11 * s, s, h.mouth);
  if (h.sweat) {
    Shape drop = Union(Circle(hx + R * 0.95f, hy - 2 * s, 3.5f * s), Poly({{hx + R * 0.95f - 3.3f * s, hy - 3 * s},
                                                                           {hx + R * 0.95f, hy - 11 * s},
                                                                           {hx + R * 0.95f + 3.3f * s, hy - 3 * s}}));
    Draw(c, drop, Hex(0x9FD8FF), kInk, 1.3f * s);
  }
}

// x, y is the point on the ground between the feet, and body offsets are negative because they go
// up. bob is added to everything but the feet, so a positive value sinks the body while the shoes
// stay planted.
void DrawRai(Canvas& c, float x, float y, float s, const RaiPose& p) {
  float f = p.facing;
  auto X = [&](float dx) { return x + dx * s; };
  auto Y = [&](float dy) { return y + dy * s; };
  float b = p.bob;
  // Scarf tail flutters behind him.
  float tailDir = f == 0 ? 1 : -f;
  Shape tail = Poly({{X(-2 * tailDir), Y(-55 + b)},
                     {X(tailDir * 20), Y(-52 + b + p.scarfWave * 3)},
                     {X(tailDir * 24), Y(-45 + b + p.scarfWave * 4)},
                     {X(tailDir * 6), Y(-47 + b)}});
  Draw(c, Grow(tail, 1.5f * s), kScarf, kInk, 2 * s);

  // Arms hang behind the body; the wand arm comes in front.
  float sideW = f > 0 ? -1 : 1;  // the wand hand: right hand on screen right when facing front
  // For a turned figure the wand goes to the side he faces; f = 0 leaves the value set above, 1.
  if (f < 0) sideW = -1;
  if (f > 0) sideW = 1;
  // ang is measured from hanging straight down and opens outwards on either side. At 2.7 the hand
  // is about 7 units outside the shoulder and 15 above it; at 0 it is 17 below. The hand's
  // position is returned so that the wand can start from it.
  auto arm = [&](float side, float ang) {
    float sx = X(side * 12), sy = Y(-50 + b);
    float hx = sx + side * std::sin(ang) * 17 * s, hy = sy + std::cos(ang) * 17 * s;
    Draw(c, Segment(sx, sy, hx, hy, 4.2f * s), Shaded(Circle(sx, sy, 17 * s), kTunic), kInk, 2 * s);
    Draw(c, Circle(hx, hy, 4.6f * s), kSkin, kInk, 1.8f * s);
    return std::pair<float, float>{hx, hy};
  };
  // Zero matches neither side, so both arms are drawn here when there is no wand. With a wand,
  // that arm is left out and drawn at the end, over the body and head.
  float wandSide = p.wand ? sideW : 0;
  if (wandSide != -1) arm(-1, p.armL);
  if (wandSide != 1) arm(1, p.armR);

  // Legs.
  float st = p.stride;
  float fx = f == 0 ? 0 : f;
  // The stride is multiplied by the facing, so a positive stride swings foot A forwards in either
  // direction and lifts it, and a negative one does this for foot B. With f = 1 and a stride of 1,
  // A lands at 4, raised by 4 units, and B at -4.
  float footAx = -6 + fx * st * 10, footAy = -std::max(0.0f, st) * 4;
  float footBx = 6 - fx * st * 10, footBy = -std::max(0.0f, -st) * 4;
  if (f == 0) {
    footAx = -7;
    footBx = 7;
  }
  // Only the hip end follows bob. The leg therefore lengthens or shortens as the body moves, and
  // the shoe keeps its height.
  auto leg = [&](float hipx, float fxp, float fyp) {
    Draw(c, Segment(X(hipx), Y(-30 + b), X(fxp), Y(fyp - 6), 4.6f * s), kPants, kInk, 2 * s);
    Shape shoe = Ellipse(X(fxp + fx * 2.5f), Y(fyp - 4), 7.5f * s, 4.6f * s);
    Draw(c, shoe, Shaded(shoe, kShoe, 0.3f), kInk, 2 * s);
  };
  leg(-5, footAx, footAy);
  leg(5, footBx, footBy);

  // Tunic.
  Shape body =
      Grow(Poly({{X(-11), Y(-55 + b)}, {X(11), Y(-55 + b)}, {X(15), Y(-28 + b)}, {X(-15), Y(-28 + b)}}), 3.5f * s);
  Draw(c, body, Shaded(body, kTunic, 0.3f), kInk, 2.2f * s);
  // The belt is drawn wider than the tunic and clipped to it, so its ends follow the sloping
  // sides.
  FillShape(c, Inter(body, RoundRect(X(-20), Y(-36 + b), X(20), Y(-32 + b), 1)), kGold);
  FillShape(c, Circle(X(0), Y(-34 + b), 2.6f * s), Hex(0xFFF2A8));
  // Scarf knot at the neck.
  Shape knot = Ellipse(X(f * 2), Y(-55 + b), 13 * s, 5.5f * s);
  Draw(c, knot, Shaded(knot, kScarf, 0.25f), kInk, 2 * s);

  HeadLook h;
  h.eyes = p.blink ? 2 : 0;
  h.mouth = p.mouth;
  // RaiHead adds another 1.2 * f, so the pupils shift by 2.7 * f in total.
  h.look = f * 1.5f;
  RaiHead(c, X(f * 1.5f), Y(-80 + b), s, f, h);

  if (p.wand) {
    auto hand = arm(sideW, sideW > 0 ? p.armR : p.armL);
    // The wand's angle is measured from straight up, positive to the right, unlike the arm's
    // angle, which starts from straight down.
    float wx = hand.first + std::sin(p.wandAngle) * 26 * s, wy = hand.second - std::cos(p.wandAngle) * 26 * s;
    Draw(c, Segment(hand.first, hand.second, wx, wy, 2.2f * s), Hex(0xFF9EC8), kInk, 1.6f * s);
    Shape star = Star(wx, wy, 9 * s, 4.2f * s, 5, p.wandAngle, 1.2f * s);
    Draw(c, star, Shaded(star, kGold, 0.3f), kInk, 1.8f * s);
    // The hand is painted a second time because the wand's stroke starts at its centre and has
    // just covered it; this makes the fingers close over the handle.
    Draw(c, Circle(hand.first, hand.second, 4.6f * s), kSkin, kInk, 1.8f * s);
  }
}

// A bust with the head facing front. cy is near the middle of the face, and the shoulders come
// first so that the chin overlaps the scarf. An expr other than 1, 2 or 3 gives the determined
// face.
void DrawRaiFace(Canvas& c, float cx, float cy, float s, int expr) {
  // Shoulders and scarf under the head.
  Shape shoulders = RoundRect(cx - 30 * s, cy + 22 * s, cx + 30 * s, cy + 60 * s, 14 * s);
  Draw(c, shoulders, Shaded(shoulders, kTunic, 0.3f), kInk, 2.2f * s);
  Shape knot = Ellipse(cx, cy + 23 * s, 17 * s, 6.5f * s);
  Draw(c, knot, Shaded(knot, kScarf, 0.25f), kInk, 2 * s);
  HeadLook h;
  switch (expr) {
    case 1:
      h.eyes = 1;
      h.mouth = 1;
      break;
    case 2:
      h.eyes = 0;
      h.mouth = 3;
      h.brows = 1;
      h.sweat = true;
      h.look = -1;
      break;
    case 3:
      h.eyes = 3;
      h.mouth = 2;
      h.brows = 2;
      break;
    default:
      h.eyes = 0;
      h.mouth = 0;
      h.brows = 3;
  }
  RaiHead(c, cx, cy - 6 * s, s, 0, h);
}

// ---- スプレ -----------------------------------------------------------------

void DrawSupre(Canvas& c, float x, float y, float r, const SuprePose& p) {
  float ang = p.turn;
  float ca = std::cos(ang), sa = std::sin(ang);
  // Squash comes before the turn, so it acts along the body's own height. With a quarter turn and
  // no squash, (0, -0.96) at the top of the head lands at x + 0.96r, y.
  auto P = [&](float dx, float dy) {  // body-local offset (in r units) to canvas, squash and turn applied
    dx *= r;
    dy *= r * p.squash;
    return std::pair<float, float>{x + dx * ca - dy * sa, y + dx * sa + dy * ca};
  };
  Col body = Mix(kSupre, Hex(0xB4BCD0), p.tint);
  Col deep = Mix(kSupreDeep, Hex(0x7A84A0), p.tint);

  // Body: a round head running into a wavy hem.
  Shape head = Circle(x, y - 0.12f * r, 0.86f * r);
  Shape skirt = RoundRect(x - 0.78f * r, y - 0.1f * r, x + 0.78f * r, y + 0.62f * r, 0.2f * r);
  // Four round bites are taken from the hem, one in the middle of each quarter of the skirt's
  // 1.56r width. At rest a bite reaches up to 0.55r, 0.07r into the hem; tail moves the bites by
  // different phases, so the hem ripples.
  for (int i = 0; i < 4; i++) {
    float sx = x - 0.78f * r + (i + 0.5f) * 0.39f * r + std::sin(p.tail + i) * 0.04f * r;
    float sy = y + 0.66f * r + std::sin(p.tail * 1.3f + i * 1.7f) * 0.05f * r;
    skirt = Sub(skirt, Circle(sx, sy + 0.02f * r, 0.13f * r));
  }
  Shape blob = Union(head, skirt);
  // The body was built upright and now gets the same squash and turn about (x, y) that P applies
  // to single points. The two must agree or the face and cap would drift off the body.
  blob = Xform(blob, x, y, 1, p.squash, ang, 0, 0);
  float ow = std::max(1.4f, r * 0.085f);
  // The shading uses canvas coordinates, not body-local ones, so the light stays at the upper left
  // while the body spins. At the centre t is 0, which gives the plain body colour.
  Paint fill = [=](float px, float py) {
    float t = ((px - x) * 0.4f + (py - y) * 0.9f) / r;
    Col hi = Lighter(body, 0.55f);
    return Mix(Mix(hi, body, Smooth(-1.0f, 0.0f, t)), deep, Smooth(0.1f, 1.1f, t) * 0.7f);
  };
  Draw(c, blob, fill, kInk, ow);
  // Shine.
  auto sh = P(-0.38f, -0.55f);
  FillShape(c, Ellipse(sh.first, sh.second, 0.2f * r, 0.13f * r), WithAlpha(kWhite, 0.85f));

  if (!p.cap) {
    auto t0 = P(0.0f, -0.96f), t1 = P(0.18f, -1.22f);
    Draw(c, Segment(t0.first, t0.second, t1.first, t1.second, 0.07f * r), deep, kInk, ow * 0.8f);
    Draw(c, Circle(t1.first, t1.second, 0.14f * r), Hex(0xFFE27A), kInk, ow * 0.8f);
  } else {
    auto cp = P(0.08f, -0.86f);
    // The cap is assembled around its already transformed centre and then turned about it, tilted
    // 0.18 radians from the body. Its scale stays 1, so squash moves the cap without flattening
    // it.
    Shape cap = Xform(Union(Ellipse(cp.first, cp.second, 0.62f * r, 0.27f * r),
                            Circle(cp.first + 0.12f * r, cp.second - 0.12f * r, 0.38f * r)),
                      cp.first, cp.second, 1, 1, ang - 0.18f, 0, 0);
    Draw(c, cap, Shaded(cap, kCap, 0.3f), kInk, ow);
    auto bp = P(0.3f, -0.98f);
    Shape badge = Star(bp.first, bp.second, 0.17f * r, 0.08f * r, 5, ang, 0.02f * r);
    Draw(c, badge, kGold, kInk, ow * 0.7f);
  }

  // Face.
  float es = r / 17.0f;
  auto el = P(-0.33f, -0.12f), er = P(0.33f, -0.12f);
  // side is -1 for the left eye and 1 for the right, and mirrors the slanted lids. The type
  // numbers are this character's own: 2 is sad here but closed in Eye.
  auto eye = [&](std::pair<float, float> e, int side) {
    float ex = e.first, ey = e.second;
    switch (p.eyes) {
      case 1: FillShape(c, Arc(ex, ey + 1.5f * es, 3.2f * es, 1.0f * es, false), kInk); break;
      case 2:  // sad: drooping lids
        FillShape(c, Ellipse(ex, ey + 0.8f * es, 2.4f * es, 2.8f * es), kInk);
        FillShape(c, Segment(ex - 3 * es * side, ey - 4.2f * es, ex + 2.5f * es * side, ey - 2.5f * es, 0.9f * es),
                  kInk);
        break;
      case 3: {  // dizzy spirals
        Shape sp = Ring(ex, ey, 2.6f * es, 0.75f * es);
        // A narrow wedge opening to the right is cut from the ring, which leaves an open curl
        // around the centre dot.
        FillShape(c, Sub(sp, Poly({{ex, ey}, {ex + 4 * es, ey - 1 * es}, {ex + 4 * es, ey + 1 * es}})), kInk);
        FillShape(c, Circle(ex, ey, 0.9f * es), kInk);
        break;
      }
      case 4:
        Draw(c, Circle(ex, ey, 3.6f * es), kWhite, kInk, 0.9f * es);
        FillShape(c, Circle(ex, ey + 0.4f * es, 1.8f * es), kInk);
        break;
      case 5:  // smug: half-lidded
        FillShape(
            c,
            Inter(Ellipse(ex, ey, 2.8f * es, 3.4f * es), Below(ey - 0.5f * es, ex - 4 * es, ex + 4 * es, ey + 4 * es)),
            kInk);
        FillShape(c, Segment(ex - 3.4f * es, ey - 0.6f * es, ex + 3.4f * es, ey - 0.9f * es, 0.8f * es), kInk);
        break;
      case 6:  // angry
        FillShape(c, Ellipse(ex, ey + 0.5f * es, 2.4f * es, 3.0f * es), kInk);
        FillShape(c, Segment(ex - 3.5f * es * side, ey - 5 * es, ex + 2.5f * es * side, ey - 2.6f * es, 1.0f * es),
                  kInk);
        break;
      case 7:  // teary
        Draw(c, Circle(ex, ey, 3.3f * es), Hex(0xE8F6FF), kInk, 0.9f * es);
        FillShape(c, Circle(ex, ey + 0.5f * es, 2.0f * es), kInk);
        FillShape(c, Circle(ex + 0.8f * es, ey - 0.6f * es, 0.8f * es), kWhite);
        FillShape(c, Ellipse(ex, ey + 3.3f * es, 3.2f * es, 0.9f * es), WithAlpha(Hex(0x8FD0FF), 0.9f));
        break;
      default:
        FillShape(c, Ellipse(ex, ey, 2.3f * es, 3.0f * es), kInk);
        FillShape(c, Circle(ex + 0.7f * es, ey - 1.0f * es, 0.9f * es), kWhite);
    }
  };
  eye(el, -1);
  eye(er, 1);
  auto ckl = P(-0.55f, 0.12f), ckr = P(0.55f, 0.12f);
  FillShape(c, Ellipse(ckl.first, ckl.second, 3.2f * es, 1.8f * es), WithAlpha(kCheek, 0.7f));
  FillShape(c, Ellipse(ckr.first, ckr.second, 3.2f * es, 1.8f * es), WithAlpha(kCheek, 0.7f));
  auto m = P(0.0f, 0.14f);
  // These numbers also differ from those in Mouth: 2 is a frown here and an "o" there.
  switch (p.mouth) {
    case 1:
      Draw(c,
           Inter(Circle(m.first, m.second - 1 * es, 2.8f * es),
                 Below(m.second - 1 * es, m.first - 3 * es, m.first + 3 * es, m.second + 3 * es)),
           Hex(0xD04060), kInk, 0.7f * es);
      break;
    case 2: FillShape(c, Arc(m.first, m.second + 2.2f * es, 2.2f * es, 0.7f * es, false), kInk); break;
    case 3:
      FillShape(
          c, Segment(m.first - 2.4f * es, m.second + 0.6f * es, m.first - 0.8f * es, m.second - 0.6f * es, 0.6f * es),
          kInk);
      FillShape(
          c, Segment(m.first - 0.8f * es, m.second - 0.6f * es, m.first + 0.8f * es, m.second + 0.6f * es, 0.6f * es),
          kInk);
      FillShape(
          c, Segment(m.first + 0.8f * es, m.second + 0.6f * es, m.first + 2.4f * es, m.second - 0.6f * es, 0.6f * es),
          kInk);
      break;
    case 4:  // smirk
      FillShape(c, Arc(m.first + 1.2f * es, m.second - 1.6f * es, 2.6f * es, 0.65f * es, true), kInk);
      break;
    case 5:
      Draw(c, Ellipse(m.first, m.second + 0.6f * es, 2.6f * es, 2.2f * es), Hex(0xD04060), kInk, 0.7f * es);
      break;
    default: FillShape(c, Arc(m.first, m.second - 1.2f * es, 2.0f * es, 0.6f * es, true), kInk);
  }
  if (p.tears) {
    for (int side = -1; side <= 1; side += 2) {
      // P places the drop on the cheek, but its tip points up the canvas whatever the turn.
      auto t = P(side * 0.5f, 0.16f);
      Shape drop =
          Union(Circle(t.first, t.second + 1.5f * es, 1.6f * es), Poly({{t.first - 1.5f * es, t.second + 1.2f * es},
                                                                        {t.first, t.second - 2.5f * es},
                                                                        {t.first + 1.5f * es, t.second + 1.2f * es}}));
      Draw(c, drop, Hex(0x9FDCFF), kInk, 0.6f * es);
    }
  }
  if (p.sweat) {
    auto t = P(0.82f, -0.5f);
    Shape drop =
        Union(Circle(t.first, t.second + 1.5f * es, 1.9f * es), Poly({{t.first - 1.8f * es, t.second + 1.1f * es},
                                                                      {t.first, t.second - 3 * es},
                                                                      {t.first + 1.8f * es, t.second + 1.1f * es}}));
    Draw(c, drop, Hex(0x9FDCFF), kInk, 0.6f * es);
  }
}

// ---- the part ---------------------------------------------------------------

void DrawPart(Canvas& c, float x, float y, float r, float glint) {
  float ow = std::max(1.5f, r * 0.07f);
  // The ring goes first so that the body hides its lower edge: the body's top is at y - 0.66r, and
  // the ring's middle line reaches down to y - 0.56r.
  Draw(c, Ring(x, y - r * 0.78f, r * 0.22f, r * 0.07f), kGold, kInk, ow);
  Shape body = Circle(x, y + r * 0.1f, r * 0.76f);
  Draw(c, body, Shaded(body, Hex(0x6A5AE0), 0.4f), kInk, ow);
  Shape band = Inter(body, RoundRect(x - r, y - r * 0.02f, x + r, y + r * 0.26f, 0));
  FillShape(c, band, Linear(x, y - r * 0.02f, Hex(0xFFE88A), x, y + r * 0.26f, Hex(0xF2A93A)));
  // The band's edge lines are clipped half a pixel inside the body so that they do not run out
  // past its rim.
  FillShape(c, Inter(Grow(body, -0.5f), Segment(x - r, y - r * 0.02f, x + r, y - r * 0.02f, ow * 0.45f)), kInk);
  FillShape(c, Inter(Grow(body, -0.5f), Segment(x - r, y + r * 0.26f, x + r, y + r * 0.26f, ow * 0.45f)), kInk);
  Shape star = Star(x, y + r * 0.12f, r * 0.27f, r * 0.12f, 5, 0, r * 0.02f);
  Draw(c, star, Hex(0xFFF6C8), kInk, ow * 0.7f);
  FillShape(c, Ellipse(x - r * 0.32f, y - r * 0.3f, r * 0.2f, r * 0.12f), WithAlpha(kWhite, 0.75f + 0.2f * glint));
  // At zero the highlight alone remains, and a star with no radius is never built. Larger values
  // lengthen the star's points and make the highlight more opaque, from 0.75 at 0 to 0.95 at 1.
  if (glint > 0) {
    Shape sp = Star(x + r * 0.4f, y - r * 0.32f, r * 0.26f * glint, r * 0.05f, 4, 0.3f);
    FillShape(c, sp, kWhite);
  }
}

// ---- scenery ----------------------------------------------------------------

void SkyGradient(Canvas& c, Col top, Col bottom, int y0, int y1) {
  // A negative y1 stands for the bottom edge of the canvas.
  if (y1 < 0) y1 = c.h;
  FillRect(c, 0, y0, c.w, y1, Linear(0, float(y0), top, 0, float(y1), bottom));
}

void Cloud(Canvas& c, float x, float y, float s, Col col, Col shade) {
  Shape cl = Union(Union(Circle(x, y, 22 * s), Circle(x - 24 * s, y + 8 * s, 15 * s)),
                   Union(Circle(x + 24 * s, y + 7 * s, 16 * s), Circle(x - 8 * s, y - 12 * s, 16 * s)));
  // The rounded bar fills the gaps between the lower puffs and gives the cloud a nearly flat base.
  cl = Union(cl, RoundRect(x - 38 * s, y + 4 * s, x + 38 * s, y + 22 * s, 9 * s));
  Draw(c, cl, Linear(x, y - 28 * s, col, x, y + 22 * s, shade), Mix(shade, kInk, 0.25f), std::max(1.0f, 2 * s));
}

void Sparkle(Canvas& c, float x, float y, float r, Col col) { FillShape(c, Star(x, y, r, r * 0.22f, 4, 0), col); }

void Bubble(Canvas& c, float x, float y, float r) {
  FillShape(c, Circle(x, y, r), WithAlpha(kWhite, 0.18f));
  // The rim's half width has a floor of 0.8, which applies to radii below 10, so small bubbles
  // keep a visible edge.
  FillShape(c, Ring(x, y, r, std::max(0.8f, r * 0.08f)), WithAlpha(kWhite, 0.8f));
  FillShape(c, Ellipse(x - r * 0.35f, y - r * 0.4f, r * 0.25f, r * 0.15f), WithAlpha(kWhite, 0.9f));
}

void Hill(Canvas& c, float baseY, float amp, float phase, float freq, Col col, Col line) {
  auto top = [=](float x) {
    // The two weights add up to 1, so the ridge stays within amp of baseY.
    return baseY - amp * (0.6f * std::sin(x * freq + phase) + 0.4f * std::sin(x * freq * 2.3f + phase * 1.7f));
  };
  // This measures straight down to the ridge, which overstates the distance on a slope; the factor
  // 0.9 shrinks it a little. The box starts 0.1 * amp above the highest possible crest and runs to
  // the canvas's right and bottom edges.
  Shape h = {[=](float x, float y) { return (top(x) - y) * 0.9f; }, 0, baseY - amp * 1.1f, float(c.w), float(c.h)};
  Draw(c, h, Linear(0, baseY - amp, col, 0, float(c.h), Darker(col, 0.15f)), line, 2.5f);
}

void Rainbow(Canvas& c, float cx, float cy, float r, float w, float alpha) {
  const uint32_t cols[6] = {0xFF6F8F, 0xFFA95A, 0xFFE066, 0x7EE08A, 0x6FC0FF, 0xA88CFF};
  for (int i = 0; i < 6; i++) {
    // r is the outer edge, and the bands go inwards. With r = 100 and w = 10 the first has its
    // middle at 95 and the last at 45. The extra 0.3 makes neighbours overlap and closes the
    // seams; r must exceed 6 * w for the inner band to stay clear of the centre.
    Shape band = Inter(Ring(cx, cy, r - w * i - w / 2, w / 2 + 0.3f), Above(cy, cx - r - 2, cx + r + 2, cy - r - 2));
    FillShape(c, band, Hex(cols[i], alpha));
  }
}

void Telephone(Canvas& c, float x, float y, float s, Col body) {
  Shape base =
      Poly({{x - 30 * s, y + 24 * s}, {x + 30 * s, y + 24 * s}, {x + 22 * s, y - 8 * s}, {x - 22 * s, y - 8 * s}});
  // Growing by 4 units lifts the base's top edge to y - 12s, exactly where the bar of the handset
  // ends, so the handset rests on it.
  base = Grow(base, 4 * s);
  Draw(c, base, Shaded(base, body, 0.3f), kInk, 2.2f * s);
  Draw(c, Circle(x, y + 9 * s, 11 * s), kCream, kInk, 1.8f * s);
  for (int i = 0; i < 8; i++) {
    float a = float(M_PI) * 2 * i / 8;
    FillShape(c, Circle(x + std::cos(a) * 7 * s, y + 9 * s + std::sin(a) * 7 * s, 1.6f * s), kInk);
  }
  Shape hand = Union(Union(RoundRect(x - 30 * s, y - 22 * s, x + 30 * s, y - 12 * s, 5 * s),
                           RoundRect(x - 38 * s, y - 22 * s, x - 22 * s, y - 4 * s, 5 * s)),
                     RoundRect(x + 22 * s, y - 22 * s, x + 38 * s, y - 4 * s, 5 * s));
  Draw(c, hand, Shaded(hand, body, 0.3f), kInk, 2.2f * s);
}

void PopText(Canvas& c, const std::string& s, int px, float cx, float cy, Col top, Col bottom, Col outline, float ow,
             float shadow, float tracking) {
  // The padding leaves room around the glyphs for the widened outline: ow = 4 and shadow = 2.5
  // give 7 + 2 = 9 pixels a side. It is equal on opposite sides, so centring the mask centres the
  // text.
  int pad = int(std::ceil(ow + shadow)) + 2;
  Mask m = TextMask(s, px, pad, true, 1.2f, tracking);
  float x = cx - m.w / 2.0f, y = cy - m.h / 2.0f;
  // The outline is a widened copy of the letters laid beneath them, so their own strokes keep full
  // thickness. Shadow, outline and face must be drawn in that order.
  Mask o = Dilate(m, ow);
  if (shadow > 0) DrawMask(c, o, x + shadow, y + shadow, Solid(Mix(outline, kInk, 0.5f)));
  DrawMask(c, o, x, y, Solid(outline));
  // The padding is left out of the gradient's span, so the colours fit the letters: the blend runs
  // from a quarter to four fifths of the unpadded height.
  float t0 = y + pad, t1 = y + m.h - pad;
  DrawMask(c, m, x, y, Linear(0, t0 + (t1 - t0) * 0.25f, top, 0, t0 + (t1 - t0) * 0.8f, bottom));
}

}  // namespace ag
