#include "platform/toolkit/symbols.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <mutex>
#include <numbers>
#include <utility>

#include "platform/toolkit/type_table.hpp"

namespace toolkit {

namespace {

PathCommand moveTo(double x, double y) {
    return {PathCommand::Verb::moveTo, x, y};
}
PathCommand curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    return {PathCommand::Verb::curveTo, x1, y1, x2, y2, x3, y3};
}
PathCommand close() {
    return {PathCommand::Verb::close};
}

// A flame leaning slightly right with a small lick on its left, and a teardrop cut out of its
// lower half so it still reads as a flame at 12 pt. Taller than the caps, it stands on the
// baseline with its round bottom a little below it, as round letters overshoot it: half a point
// at 12 pt.
Symbol flame() {
    return Symbol{
        0.9,
        1.12,
        {
            moveTo(0.50, 1.00),
            curveTo(0.22, 1.00, 0.03, 0.84, 0.04, 0.62),
            curveTo(0.05, 0.46, 0.12, 0.36, 0.19, 0.28),
            curveTo(0.21, 0.36, 0.25, 0.42, 0.31, 0.45),
            curveTo(0.30, 0.26, 0.38, 0.10, 0.55, 0.00),
            curveTo(0.58, 0.16, 0.70, 0.27, 0.82, 0.39),
            curveTo(0.92, 0.49, 0.97, 0.59, 0.96, 0.67),
            curveTo(0.95, 0.86, 0.77, 1.00, 0.50, 1.00),
            close(),
            moveTo(0.50, 0.93),
            curveTo(0.64, 0.93, 0.73, 0.85, 0.73, 0.75),
            curveTo(0.73, 0.65, 0.64, 0.58, 0.53, 0.49),
            curveTo(0.52, 0.57, 0.46, 0.62, 0.38, 0.68),
            curveTo(0.31, 0.73, 0.27, 0.78, 0.28, 0.82),
            curveTo(0.30, 0.89, 0.39, 0.93, 0.50, 0.93),
            close(),
        },
        0.03,
    };
}

// --- Drawing in ems -----------------------------------------------------------------------------
//
// The symbols below are drawn in ems from their frame's top-left corner, so that a circle stays
// round in a frame that is not square; the pen divides by the frame when it stores a point.

constexpr double kPi = std::numbers::pi;

// The thickness of a symbol's lines at the regular weight, in ems: the stem of the regular text
// face beside it (the guidelines' page on symbols: symbols come in the weights of the system font
// and match the weight of the text next to them). Our regular "l" is 8.4 px wide at 100 pt and a
// pixel a point; the symbols test keeps the two alike.
constexpr double kStroke = 0.084;

struct Point {
    double x = 0;
    double y = 0;
};

Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
Point operator*(double k, Point a) {
    return {k * a.x, k * a.y};
}
double cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}
double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
double length(Point a) {
    return std::hypot(a.x, a.y);
}
Point unit(Point a) {
    const double l = length(a);
    return l > 0 ? (1 / l) * a : Point{};
}
// The point at `angle` on a circle, angles on screen: 0 at 3 o'clock, growing clockwise.
Point polar(Point centre, double radius, double angle) {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}
double angleOf(Point a) {
    return std::atan2(a.y, a.x);
}

class Pen {
  public:
    Pen(double widthEm, double heightEm) : width_(widthEm), height_(heightEm) {}

    void moveTo(Point p) {
        commands_.push_back({PathCommand::Verb::moveTo, p.x / width_, p.y / height_});
    }
    void lineTo(Point p) {
        commands_.push_back({PathCommand::Verb::lineTo, p.x / width_, p.y / height_});
    }
    void curveTo(Point a, Point b, Point p) {
        commands_.push_back({PathCommand::Verb::curveTo, a.x / width_, a.y / height_, b.x / width_,
                             b.y / height_, p.x / width_, p.y / height_});
    }
    void close() { commands_.push_back({PathCommand::Verb::close}); }

    // Along a circle from the current point, which lies on it at angle `from`, to angle `to`
    // (clockwise when `to` is greater). Cubic pieces break at every quarter turn, so their control
    // points stay inside the circle's box as the curve does.
    void arc(Point centre, double radius, double from, double to) {
        const double quarter = kPi / 2;
        const double direction = to > from ? 1 : -1;
        double a0 = from;
        while (direction * (to - a0) > 1e-12) {
            // The next quarter-turn line past a0 in the direction of travel, or the end.
            double a1 = direction > 0 ? (std::floor(a0 / quarter + 1e-9) + 1) * quarter
                                      : (std::ceil(a0 / quarter - 1e-9) - 1) * quarter;
            if (direction * (a1 - to) > 0) a1 = to;
            const double handle = 4.0 / 3.0 * std::tan((a1 - a0) / 4) * radius;
            const Point p0 = polar(centre, radius, a0);
            const Point p1 = polar(centre, radius, a1);
            curveTo(p0 + handle * Point{-std::sin(a0), std::cos(a0)},
                    p1 - handle * Point{-std::sin(a1), std::cos(a1)}, p1);
            a0 = a1;
        }
    }

    void circle(Point centre, double radius) {
        moveTo(polar(centre, radius, 0));
        arc(centre, radius, 0, 2 * kPi);
        close();
    }

    // A closed polygon with its corners rounded to `radius` (0: sharp). Rounding takes only
    // what the corner's two edges can spare.
    void polygon(const std::vector<Point>& points, double radius = 0) {
        const std::size_t n = points.size();
        if (n < 3) return;
        for (std::size_t i = 0; i < n; ++i) {
            const Point before = points[(i + n - 1) % n];
            const Point corner = points[i];
            const Point after = points[(i + 1) % n];
            const Point in = unit(corner - before);
            const Point out = unit(after - corner);
            const double turn = std::atan2(cross(in, out), dot(in, out));
            double r = radius;
            double cut = r * std::tan(std::abs(turn) / 2);
            const double room = std::min(length(corner - before), length(after - corner)) / 2;
            if (cut > room) {
                r *= room / cut;
                cut = room;
            }
            const Point enter = corner - cut * in;
            if (i == 0) {
                moveTo(enter);
            } else {
                lineTo(enter);
            }
            if (r <= 0 || std::abs(turn) < 1e-9) continue;
            // The centre lies a radius from both edges, on the side the path turns to.
            const Point side = turn > 0 ? Point{-in.y, in.x} : Point{in.y, -in.x};
            const Point centre = enter + r * side;
            const double from = angleOf(enter - centre);
            arc(centre, r, from, from + turn);
        }
        close();
    }

    // The outline of a line of `thickness` through `points`, with round ends and round outer
    // corners, as the platform draws its stroked symbols at the regular weight.
    void stroke(const std::vector<Point>& points, double thickness = kStroke) {
        if (points.size() < 2) return;
        const double half = thickness / 2;
        std::vector<Point> back(points.rbegin(), points.rend());
        side(points, half, true);
        const Point end = points.back();
        const double endAngle = angleOf(points.back() - points[points.size() - 2]);
        arc(end, half, endAngle - kPi / 2, endAngle + kPi / 2);
        side(back, half, false);
        const double startAngle = angleOf(points[0] - points[1]);
        arc(points[0], half, startAngle - kPi / 2, startAngle + kPi / 2);
        close();
    }

    // A line of `thickness` along a circle from angle `from` to `to` (to > from), round ends.
    void strokeArc(Point centre, double radius, double from, double to,
                   double thickness = kStroke) {
        const double half = thickness / 2;
        moveTo(polar(centre, radius + half, from));
        arc(centre, radius + half, from, to);
        arc(polar(centre, radius, to), half, to, to + kPi);
        arc(centre, radius - half, to, from);
        arc(polar(centre, radius, from), half, from + kPi, from + 2 * kPi);
        close();
    }

    // Two lines of `thickness` crossing at `centre`, each `span` long from end to end including
    // its round ends, the first at `angle`: one outline, so the crossing is not cut out.
    void crossing(Point centre, double span, double angle, double thickness = kStroke) {
        const double half = thickness / 2;
        const double reach = span / 2 - half;  // from the centre to the middle of an end's arc
        auto direction = [&](double a) { return Point{std::cos(a), std::sin(a)}; };
        for (int arm = 0; arm < 4; ++arm) {
            const double a = angle + arm * kPi / 2;
            const Point along = direction(a);
            const Point before = direction(a - kPi / 2);
            const Point after = direction(a + kPi / 2);
            const Point corner = centre + half * along + half * before;
            if (arm == 0) moveTo(corner);
            lineTo(centre + reach * along + half * before);
            arc(centre + reach * along, half, a - kPi / 2, a + kPi / 2);
            if (arm < 3) lineTo(centre + half * along + half * after);
        }
        close();
    }

    Symbol symbol() const { return Symbol{width_, height_, commands_}; }

  private:
    // One side of a stroke, on the left of the way `points` run: round where the side is on the
    // outside of a bend, where the two edges meet where it is on the inside.
    void side(const std::vector<Point>& points, double half, bool first) {
        auto left = [&](Point direction) { return half * Point{direction.y, -direction.x}; };
        Point direction = unit(points[1] - points[0]);
        const Point start = points[0] + left(direction);
        if (first) {
            moveTo(start);
        } else {
            lineTo(start);
        }
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            const Point next = unit(points[i + 1] - points[i]);
            const double turn = std::atan2(cross(direction, next), dot(direction, next));
            if (turn > 0) {
                const double from = angleOf(direction) - kPi / 2;
                lineTo(points[i] + left(direction));
                arc(points[i], half, from, from + turn);
            } else if (turn < 0) {
                // The inner edges meet: solve points[i-1] + l(d) + s d = points[i] + l(n) + t n.
                const Point a = points[i - 1] + left(direction);
                const Point b = points[i] + left(next);
                const double s = cross(b - a, next) / cross(direction, next);
                lineTo(a + s * direction);
            }
            direction = next;
        }
        lineTo(points.back() + left(direction));
    }

    double width_;
    double height_;
    std::vector<PathCommand> commands_;
};

// The polygon `distance` inside `points` (outside when negative), every edge moved by as much.
// Rounding the corners of the polygon `r` outside a spine by `r` gives a shape that reaches
// exactly `r` beyond the spine's points: that is how a rounded shape is made to fill its frame.
std::vector<Point> inset(const std::vector<Point>& points, double distance) {
    const std::size_t n = points.size();
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) area += cross(points[i], points[(i + 1) % n]);
    // Clockwise on screen (area > 0): the inside is on the right of each edge.
    const double toInside = area > 0 ? 1 : -1;
    std::vector<Point> result;
    for (std::size_t i = 0; i < n; ++i) {
        const Point a0 = points[(i + n - 1) % n];
        const Point a1 = points[i];
        const Point b1 = points[(i + 1) % n];
        const Point d0 = unit(a1 - a0);
        const Point d1 = unit(b1 - a1);
        const Point shift0 = distance * toInside * Point{-d0.y, d0.x};
        const Point shift1 = distance * toInside * Point{-d1.y, d1.x};
        const Point p = a0 + shift0;
        const Point q = a1 + shift1;
        const double s = cross(q - p, d1) / cross(d0, d1);
        result.push_back(p + s * d0);
    }
    return result;
}

// --- Frames -------------------------------------------------------------------------------------
//
// No table of the platform's symbol frames is public, so each frame below is our judgement from
// what is known:
// - A symbol image's box hugs its drawing (plus a little room) and is centred near half the cap
//   height of its font: a developer measured a wide chevron at 64 pt as 70.33 x 25.67 pt, its box
//   from 10.33 to 36 pt above the baseline, centred 0.36 em up where half the cap height is
//   0.35 em (the platform's developer forums, thread 716773, on a symbol image's size against its
//   bitmap's). So the symbols here have no baseline of their own: they are centred on the cap
//   height, and each frame is its own drawing's size, not a common square.
// - Symbols are drawn to the size of the text beside them at the medium scale (the guidelines'
//   page on symbols). Our notes on the platform's layout give a roughly square symbol about
//   1.15 x 1.0 em and flame.fill 0.9 x 1.12 em, best guesses without a public table; a box that
//   hugs a circle has no reason to be wider than high, so the round symbols get 1.0 x 1.0 em.
// - Their disc is 0.96 em across: at 17 pt it reaches 2.2 pt above the caps and below the
//   baseline, as the platform's round symbols overshoot both lines further than its round letters
//   do. Symbols of lines (checkmark, xmark, plus, chevron) are about as tall as the caps; the
//   others get the proportions of their shape at about the round ones' size.

constexpr double kRound = 1.0;               // frame of the round symbols, square
constexpr double kDisc = kRound / 2 - 0.02;  // radius of their disc, with room for its soft edge
constexpr Point kMiddle{kRound / 2, kRound / 2};

// The check inside a circle: its long arm runs through the circle's centre, so the centre of
// checkmark.circle.fill is the one spot that is surely cut out.
const std::vector<Point> kCircleCheck{{0.27, 0.53}, {0.40, 0.66}, {0.65, 0.26}};

Symbol circleOutline() {
    Pen pen(kRound, kRound);
    pen.circle(kMiddle, kDisc);
    pen.circle(kMiddle, kDisc - kStroke);
    return pen.symbol();
}

Symbol circleFill() {
    Pen pen(kRound, kRound);
    pen.circle(kMiddle, kDisc);
    return pen.symbol();
}

Symbol checkmarkCircleFill() {
    Pen pen(kRound, kRound);
    pen.circle(kMiddle, kDisc);
    pen.stroke(kCircleCheck);
    return pen.symbol();
}

Symbol checkmarkCircle() {
    Pen pen(kRound, kRound);
    pen.circle(kMiddle, kDisc);
    pen.circle(kMiddle, kDisc - kStroke);
    pen.stroke(kCircleCheck);
    return pen.symbol();
}

// A check from just below the middle of the caps' height down to the baseline and up past the
// cap line on the right.
Symbol checkmark() {
    Pen pen(0.86, 0.78);
    pen.stroke({{0.07, 0.44}, {0.30, 0.71}, {0.79, 0.07}});
    return pen.symbol();
}

// An "i" with a flag and a foot, in a ring.
Symbol infoCircle() {
    Pen pen(kRound, kRound);
    pen.circle(kMiddle, kDisc);
    pen.circle(kMiddle, kDisc - kStroke);
    const double stem = kStroke / 2;
    const double x = kMiddle.x;
    pen.circle({x, 0.28}, 0.06);
    pen.polygon({{x - stem - 0.05, 0.40},
                 {x + stem, 0.40},
                 {x + stem, 0.66},
                 {x + 0.10, 0.66},
                 {x + 0.10, 0.66 + 0.07},
                 {x - 0.10, 0.66 + 0.07},
                 {x - 0.10, 0.66},
                 {x - stem, 0.66},
                 {x - stem, 0.40 + 0.07},
                 {x - stem - 0.05, 0.40 + 0.07}},
                0.015);
    return pen.symbol();
}

// A dial with its hands at twelve and a little past four.
Symbol clock() {
    Pen pen(kRound, kRound);
    pen.circle(kMiddle, kDisc);
    pen.circle(kMiddle, kDisc - kStroke);
    pen.stroke({{kMiddle.x, kMiddle.y - 0.26}, kMiddle, {kMiddle.x + 0.18, kMiddle.y + 0.11}});
    return pen.symbol();
}

// A dial open at twelve, a mark dropping into the opening and a hand from the centre towards
// half past ten.
Symbol timer() {
    Pen pen(kRound, kRound);
    const double radius = kDisc - kStroke / 2;
    const double gap = 0.42;  // radians either side of twelve
    pen.strokeArc(kMiddle, radius, -kPi / 2 + gap, 3 * kPi / 2 - gap);
    pen.stroke({{kMiddle.x, kMiddle.y - radius}, {kMiddle.x, kMiddle.y - radius + 0.17}});
    pen.stroke({kMiddle, polar(kMiddle, 0.22, -3 * kPi / 4)});
    return pen.symbol();
}

Symbol xmark() {
    const double size = 0.72;
    Pen pen(size, size);
    // The round end of each arm comes within 0.01 em of the frame's sides.
    const double half = kStroke / 2;
    const double reach = (size / 2 - 0.01 - half) * std::numbers::sqrt2;
    pen.crossing({size / 2, size / 2}, 2 * (reach + half), kPi / 4);
    return pen.symbol();
}

Symbol plus() {
    const double size = 0.80;
    Pen pen(size, size);
    pen.crossing({size / 2, size / 2}, size - 0.02, 0);
    return pen.symbol();
}

Symbol minus() {
    const double width = 0.80;
    const double height = kStroke + 0.02;
    Pen pen(width, height);
    pen.stroke({{0.01 + kStroke / 2, height / 2}, {width - 0.01 - kStroke / 2, height / 2}});
    return pen.symbol();
}

Symbol chevronRight() {
    Pen pen(0.46, 0.82);
    const double half = kStroke / 2;
    pen.stroke({{0.01 + half + 0.02, 0.01 + half},
                {0.45 - half, 0.41},
                {0.01 + half + 0.02, 0.81 - half}});
    return pen.symbol();
}

// Five points with slightly rounded tips, the top one straight up.
Symbol starFill() {
    const double width = 1.06;
    const double height = 1.02;
    const double corner = 0.035;
    // The tips reach `outer` + `corner` from the centre: 1.04 em across the two side tips and
    // 0.99 em from the top tip down to the two bottom ones (1 + cos 36 degrees of it).
    const double outer = 0.545 - corner;
    const double inner = outer * 0.47;
    const double reach = outer + corner;
    const Point centre{width / 2, (height - reach * (1 + std::cos(kPi / 5))) / 2 + reach};
    std::vector<Point> spine;
    for (int i = 0; i < 10; ++i) {
        spine.push_back(polar(centre, i % 2 == 0 ? outer : inner, -kPi / 2 + i * kPi / 5));
    }
    Pen pen(width, height);
    pen.polygon(inset(spine, -corner), corner);
    return pen.symbol();
}

Symbol heartFill() {
    const double width = 1.04;
    const double x = width / 2;
    Pen pen(width, 0.92);
    pen.moveTo({x, 0.20});
    pen.curveTo({x + 0.08, 0.06}, {x + 0.18, 0.01}, {x + 0.27, 0.01});
    pen.curveTo({x + 0.41, 0.01}, {x + 0.50, 0.12}, {x + 0.50, 0.27});
    pen.curveTo({x + 0.50, 0.52}, {x + 0.22, 0.71}, {x + 0.03, 0.89});
    pen.curveTo({x + 0.01, 0.91}, {x - 0.01, 0.91}, {x - 0.03, 0.89});
    pen.curveTo({x - 0.22, 0.71}, {x - 0.50, 0.52}, {x - 0.50, 0.27});
    pen.curveTo({x - 0.50, 0.12}, {x - 0.41, 0.01}, {x - 0.27, 0.01});
    pen.curveTo({x - 0.18, 0.01}, {x - 0.08, 0.06}, {x, 0.20});
    pen.close();
    return pen.symbol();
}

// A bell with a knob on top, a flared rim and the clapper apart below it.
Symbol bellFill() {
    const double width = 0.94;
    const double x = width / 2;
    Pen pen(width, 1.02);
    pen.moveTo({x - 0.06, 0.135});
    pen.curveTo({x - 0.06, 0.03}, {x + 0.06, 0.03}, {x + 0.06, 0.135});
    pen.curveTo({x + 0.24, 0.17}, {x + 0.33, 0.30}, {x + 0.33, 0.48});
    pen.curveTo({x + 0.33, 0.62}, {x + 0.36, 0.70}, {x + 0.42, 0.76});
    pen.curveTo({x + 0.47, 0.81}, {x + 0.46, 0.86}, {x + 0.40, 0.86});
    pen.lineTo({x - 0.40, 0.86});
    pen.curveTo({x - 0.46, 0.86}, {x - 0.47, 0.81}, {x - 0.42, 0.76});
    pen.curveTo({x - 0.36, 0.70}, {x - 0.33, 0.62}, {x - 0.33, 0.48});
    pen.curveTo({x - 0.33, 0.30}, {x - 0.24, 0.17}, {x - 0.06, 0.135});
    pen.close();
    pen.moveTo({x - 0.11, 0.905});
    pen.arc({x, 0.905}, 0.11, kPi, 0);
    pen.close();
    return pen.symbol();
}

// A lightning bolt: a blunt top on the right, a step half way down, a sharp tip at the bottom
// left; every corner rounded a little.
constexpr double kBoltWidth = 0.68;
constexpr double kBoltHeight = 1.12;
constexpr double kBoltCorner = 0.025;

std::vector<Point> boltOutline() {
    // The spine, a corner's radius inside the frame, as fractions of what is left.
    auto at = [](double x, double y) {
        return Point{kBoltCorner + x * (kBoltWidth - 2 * kBoltCorner),
                     kBoltCorner + y * (kBoltHeight - 2 * kBoltCorner)};
    };
    return inset({at(0.60, 0.0), at(0.0, 0.62), at(0.42, 0.62), at(0.26, 1.0), at(1.0, 0.38),
                  at(0.58, 0.38), at(0.82, 0.0)},
                 -kBoltCorner);
}

Symbol boltFill() {
    Pen pen(kBoltWidth, kBoltHeight);
    pen.polygon(boltOutline(), kBoltCorner);
    return pen.symbol();
}

Symbol bolt() {
    Pen pen(kBoltWidth, kBoltHeight);
    pen.polygon(boltOutline(), kBoltCorner);
    pen.polygon(inset(boltOutline(), kStroke), 0.01);
    return pen.symbol();
}

// A full battery: a rounded case, its charge filling it with a gap all round, and the terminal
// apart on the right.
Symbol battery100() {
    const double width = 1.58;
    const double height = 0.74;
    const double caseRight = 1.43;
    const double corner = 0.20;
    auto box = [](double left, double top, double right, double bottom) {
        return std::vector<Point>{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    };
    Pen pen(width, height);
    pen.polygon(box(0.01, 0.01, caseRight, height - 0.01), corner);
    const double wall = 0.01 + kStroke;
    pen.polygon(box(wall, wall, caseRight - kStroke, height - wall), corner - kStroke);
    const double charge = wall + 0.055;
    pen.polygon(box(charge, charge, caseRight - kStroke - 0.055, height - charge),
                corner - kStroke - 0.055);
    pen.polygon(box(caseRight + 0.05, height / 2 - 0.13, width - 0.01, height / 2 + 0.13), 0.05);
    return pen.symbol();
}

// A house with eaves, its door a notch in the floor line.
Symbol houseFill() {
    const double width = 1.14;
    const double height = 0.98;
    const double x = width / 2;
    const double eave = 0.02;          // the roof's lower corners
    const double slope = 0.44 / 0.55;  // rise over run of the roof
    const double roof = 0.13;          // thickness of the roof's edge above the walls
    const double wall = 0.42;          // half the width between the walls
    const double door = 0.12;          // half the door's width
    const double doorTop = 0.62;
    const double floor = height - 0.02;
    const double apexY = 0.02;
    const double eaveY = apexY + slope * (x - eave);
    const double wallTop = apexY + roof + slope * wall;
    Pen pen(width, height);
    pen.polygon({{x, apexY},
                 {width - eave, eaveY},
                 {width - eave - 0.02, eaveY + 0.07},
                 {x + wall, wallTop},
                 {x + wall, floor},
                 {x + door, floor},
                 {x + door, doorTop},
                 {x - door, doorTop},
                 {x - door, floor},
                 {x - wall, floor},
                 {x - wall, wallTop},
                 {eave + 0.02, eaveY + 0.07},
                 {eave, eaveY}},
                0.03);
    return pen.symbol();
}

// A warning sign: a well rounded triangle with an exclamation mark cut out of it.
Symbol exclamationmarkTriangleFill() {
    const double width = 1.10;
    const double height = 0.98;
    const double corner = 0.10;
    const double x = width / 2;
    Pen pen(width, height);
    pen.polygon(
        inset({{x, corner}, {width - corner, height - corner}, {corner, height - corner}}, -corner),
        corner);
    pen.stroke({{x, 0.36}, {x, 0.60}}, 0.10);
    pen.circle({x, 0.78}, 0.06);
    return pen.symbol();
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, Symbol, std::less<>> symbols;
    Registry() {
        symbols.emplace("flame.fill", flame());
        symbols.emplace("checkmark.circle.fill", checkmarkCircleFill());
        symbols.emplace("checkmark.circle", checkmarkCircle());
        symbols.emplace("checkmark", checkmark());
        symbols.emplace("bolt.fill", boltFill());
        symbols.emplace("bolt", bolt());
        symbols.emplace("circle", circleOutline());
        symbols.emplace("circle.fill", circleFill());
        symbols.emplace("xmark", xmark());
        symbols.emplace("plus", plus());
        symbols.emplace("minus", minus());
        symbols.emplace("star.fill", starFill());
        symbols.emplace("heart.fill", heartFill());
        symbols.emplace("bell.fill", bellFill());
        symbols.emplace("timer", timer());
        symbols.emplace("clock", clock());
        symbols.emplace("battery.100", battery100());
        symbols.emplace("house.fill", houseFill());
        symbols.emplace("chevron.right", chevronRight());
        symbols.emplace("info.circle", infoCircle());
        symbols.emplace("exclamationmark.triangle.fill", exclamationmarkTriangleFill());
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void registerSymbol(std::string name, Symbol symbol) {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.symbols.insert_or_assign(std::move(name), std::move(symbol));
}

std::optional<Symbol> findSymbol(std::string_view name) {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto found = shared.symbols.find(name);
    if (found == shared.symbols.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> symbolNames() {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    std::vector<std::string> names;
    names.reserve(shared.symbols.size());
    for (const auto& entry : shared.symbols) names.push_back(entry.first);
    return names;
}

Size symbolSize(std::string_view name, double fontSize) {
    std::optional<Symbol> symbol = findSymbol(name);
    if (!symbol) return {fontSize, fontSize};
    return {symbol->widthEm * fontSize, symbol->heightEm * fontSize};
}

double symbolDescent(std::string_view name, double fontSize) {
    std::optional<Symbol> symbol = findSymbol(name);
    if (symbol && symbol->descentEm) return *symbol->descentEm * fontSize;
    return (symbolSize(name, fontSize).height - kCapHeight * fontSize) / 2;
}

}  // namespace toolkit
