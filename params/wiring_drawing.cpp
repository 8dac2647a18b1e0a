/*
 * Builds the wiring and timing picture as an ordered list of draw items on a page 960 pixels wide.
 * DrawWiring takes the wiring from WiringOf and has DrawConnector lay out the connector, leaders,
 * banner and key. It stacks one box per conflicting pin below that, then hands the rest of the
 * page to DrawTiming, whose returned bottom becomes the drawing's height. Canvas is the only
 * writer of the item list. Hosts paint the items in order, so later items cover earlier ones,
 * which the axis breaks depend on. BoardDescription makes the title's board text on its own.
 */
#include "params/wiring_drawing.h"

#include <algorithm>
#include <cmath>

#include "params/parameter_tables.h"

namespace params {

namespace {

constexpr int kWidth = 960;

constexpr Rgb kPaper{255, 255, 255};
constexpr Rgb kInk{33, 37, 41};
constexpr Rgb kMuted{108, 117, 125};
constexpr Rgb kFaint{206, 212, 218};
constexpr Rgb kShell{233, 236, 239};
constexpr Rgb kStep{31, 119, 180};
constexpr Rgb kDir{44, 160, 44};
constexpr Rgb kMotorOn{148, 103, 189};
constexpr Rgb kGround{73, 80, 87};
constexpr Rgb kConflict{214, 39, 40};
constexpr Rgb kGood{25, 135, 84};
constexpr Rgb kGoodBack{209, 231, 221};
constexpr Rgb kBadBack{248, 215, 218};
constexpr Rgb kNote{176, 96, 0};
constexpr Rgb kNoteBack{255, 243, 205};

// Connector geometry: pins 1 to 13 on the top row, 14 to 25 below, pin 1 on the left.
constexpr int kPitch = 48;
constexpr int kPinRadius = 14;
constexpr int kRowTop = 300;
constexpr int kRowBottom = 344;
// (960 − 12 × 48) / 2 = 192, so the 13 top pins run from x 192 to x 768, centred on the page.
constexpr int kFirstPinX = (kWidth - 12 * kPitch) / 2;

const std::string kMicro = "\xC2\xB5s";

// Every microsecond figure in the picture is formatted here, with one blank between the number and
// the unit.
std::string Us(std::int64_t us) {
  return std::to_string(us) + " " + kMicro;
}

// Each call appends one DrawItem to the wrapped drawing and sets only the fields that shape uses.
// Only a reference is kept, so the drawing must outlive the canvas.
class Canvas {
 public:
  explicit Canvas(Drawing& d) : d_(d) {}

  void Rect(int x, int y, int w, int h, Rgb stroke, int pen, bool filled, Rgb fill,
            int radius = 0) {
    DrawItem i;
    i.shape = DrawShape::kRect;
    i.x = x, i.y = y, i.w = w, i.h = h;
    i.stroke = stroke, i.penWidth = pen, i.filled = filled, i.fill = fill, i.radius = radius;
    d_.items.push_back(std::move(i));
  }
  void Circle(int cx, int cy, int r, Rgb stroke, int pen, Rgb fill, bool dashed = false) {
    DrawItem i;
    i.shape = DrawShape::kEllipse;
    // A circle is stored as its bounding box: a centre of 300 with radius 14 gives x 286 and width
    // 28.
    i.x = cx - r, i.y = cy - r, i.w = 2 * r, i.h = 2 * r;
    i.stroke = stroke, i.penWidth = pen, i.filled = true, i.fill = fill, i.dashed = dashed;
    d_.items.push_back(std::move(i));
  }
  void Line(int x1, int y1, int x2, int y2, Rgb color, int pen = 1, bool dashed = false) {
    DrawItem i;
    i.shape = DrawShape::kLine;
    // The end is kept as an offset from the start, so w and h may be negative, as for a leader
    // drawn upward.
    i.x = x1, i.y = y1, i.w = x2 - x1, i.h = y2 - y1;
    i.stroke = color, i.penWidth = pen, i.dashed = dashed;
    d_.items.push_back(std::move(i));
  }
  void Polygon(std::vector<DrawPoint> points, Rgb stroke, int pen, Rgb fill) {
    DrawItem i;
    i.shape = DrawShape::kPolygon;
    i.points = std::move(points);
    i.stroke = stroke, i.penWidth = pen, i.filled = true, i.fill = fill;
    d_.items.push_back(std::move(i));
  }
  // Text whose box starts at x (left), is centred on x (centre) or ends at x (right).
  void Text(int x, int cy, std::string text, Rgb color, int px = 13, bool bold = false,
            TextAlign align = TextAlign::kLeft, int boxWidth = 600) {
    DrawItem i;
    i.shape = DrawShape::kText;
    i.w = boxWidth;
    i.h = px + 8;
    // The box is placed so that x is its left edge, its centre or its right edge. The alignment is
    // also stored, so the host aligns the text inside the box the same way. Example: centred on
    // 576 with a width of 300, the box runs from 426 to 726.
    i.x = align == TextAlign::kLeft     ? x
          : align == TextAlign::kCentre ? x - boxWidth / 2
                                        : x - boxWidth;
    // The box is centred on cy: a 13 px font gives a 21 px box that starts at cy − 10.
    i.y = cy - i.h / 2;
    i.text = std::move(text);
    i.stroke = color, i.penWidth = 0, i.textPx = px, i.bold = bold, i.align = align;
    d_.items.push_back(std::move(i));
  }
  // A dimension line with arrow ends and its label above.
  void Span(int x1, int x2, int y, const std::string& label, Rgb color) {
    Line(x1, y, x2, y, color);
    Line(x1, y - 5, x1, y + 5, color);
    Line(x2, y - 5, x2, y + 5, color);
    // Arrow heads need room, so a span of 8 px or less keeps only its end ticks.
    if (x2 - x1 > 8) {
      Line(x1, y, x1 + 5, y - 3, color);
      Line(x1, y, x1 + 5, y + 3, color);
      Line(x2, y, x2 - 5, y - 3, color);
      Line(x2, y, x2 - 5, y + 3, color);
    }
    Text((x1 + x2) / 2, y - 11, label, color, 12, true, TextAlign::kCentre, 560);
  }
  // The sign of a broken axis.
  void Break(int x, int y, int half) {
    // The paper-coloured rect blanks whatever already crosses the break, so it works only when
    // drawn after the lines it cuts. The two slanted strokes then mark the gap.
    Rect(x - 6, y - half, 12, 2 * half, kPaper, 0, true, kPaper);
    Line(x - 8, y + half, x - 2, y - half, kMuted, 2);
    Line(x + 2, y + half, x + 8, y - half, kMuted, 2);
  }

 private:
  Drawing& d_;
};

// The bottom row sits half a pitch right of the top row: pin 14 is at x 216 and pin 25 at 216 + 11
// × 48 = 744.
int PinX(int pin) {
  return pin <= 13 ? kFirstPinX + (pin - 1) * kPitch
                   : kFirstPinX + kPitch / 2 + (pin - 14) * kPitch;
}
int PinY(int pin) {
  return pin <= 13 ? kRowTop : kRowBottom;
}

// Step lists get the step colour; every other list kind gets the Dir colour.
Rgb SignalColour(int position) {
  return PinListKindAt(position) == PinListKind::kStep ? kStep : kDir;
}

std::string PinLabel(const PinUse& use) {
  std::string label;
  for (std::size_t i = 0; i < use.carried.size(); ++i) {
    // Names are joined as a list: one signal as is, two with " and ", three as "A, B and C".
    if (i > 0) label += i + 1 == use.carried.size() ? " and " : ", ";
    label += SignalName(use.carried[i]);
  }
  if (use.conflict()) label += ": conflict";
  return label;
}

void DrawConnector(Canvas& c, const Wiring& w) {
  c.Text(40, 74, "Connector", kInk, 16, true);
  c.Text(40, 96, "25 pins seen from the cable side: 1 to 13 over 14 to 25", kMuted, 13);

  // The shell: the wider row on top.
  const int left = kFirstPinX - 34, right = PinX(13) + 34;
  // The shell reaches 34 px past the outer top pins and narrows by 22 px on each side at the
  // bottom. It is drawn before the pins so their circles paint over it.
  c.Polygon({{left, kRowTop - 28},
             {right, kRowTop - 28},
             {right - 22, kRowBottom + 28},
             {left + 22, kRowBottom + 28}},
            kGround, 2, kShell);

  // Leaders for the top row: the leftmost label highest, so no label crosses another leader.
  std::vector<const PinUse*> top;
  // Only pins 1 to 13 get upward leaders; Motor ON on pin 17 gets its own leader below the
  // connector, further down.
  for (int pin = 1; pin <= 13; ++pin) {
    const PinUse& use = w.pins[static_cast<std::size_t>(pin - 1)];
    if (!use.carried.empty() || use.role == PinRole::kMotorOn) top.push_back(&use);
  }
  for (std::size_t j = 0; j < top.size(); ++j) {
    const PinUse& use = *top[j];
    const int x = PinX(use.pin);
    // Example with three labelled pins: the leftmost label sits at y 216, the next at 235 and the
    // last at 254, 19 px apart.
    const int y = kRowTop - 46 - static_cast<int>(top.size() - 1 - j) * 19;
    // A conflict's red takes precedence over the Motor ON and signal colours, and its leader uses
    // a 2 px pen.
    const Rgb colour = use.conflict()                  ? kConflict
                       : use.role == PinRole::kMotorOn ? kMotorOn
                                                       : SignalColour(use.carried.front());
    c.Line(x, kRowTop - kPinRadius, x, y, colour, use.conflict() ? 2 : 1);
    c.Line(x, y, x + 10, y, colour, use.conflict() ? 2 : 1);
    const std::string label =
        use.role == PinRole::kMotorOn
            ? std::string("Motor ON, ") + (w.activeHigh ? "active high" : "active low")
            : PinLabel(use);
    c.Text(x + 14, y, label, colour, 13, true);
  }

  // All 25 pins are drawn after the shell and the leaders, so the circles sit on top. The leaders
  // start at the circle's edge, kRowTop − kPinRadius.
  for (const PinUse& use : w.pins) {
    const int x = PinX(use.pin), y = PinY(use.pin);
    Rgb stroke = kMuted, fill = kPaper, number = kMuted;
    int pen = 1;
    bool dashed = false;
    switch (use.role) {
      case PinRole::kGround:
        stroke = kGround, fill = kGround, number = kPaper;
        break;
      case PinRole::kMotorOn:
        stroke = kMotorOn, fill = kMotorOn, number = kPaper, pen = 2;
        break;
      case PinRole::kData:
        // Before a Connect, or on a BRAXO board, a data pin is drawn dashed and faint whatever it
        // carries.
        if (w.state != PinsState::kSet) {
          stroke = kMuted, fill = kFaint, number = kInk, dashed = true;
        } else if (use.conflict()) {
          stroke = kConflict, fill = kConflict, number = kPaper, pen = 3;
        } else if (!use.carried.empty()) {
          stroke = SignalColour(use.carried.front()), fill = stroke, number = kPaper, pen = 2;
        } else {
          stroke = kMuted, fill = kPaper, number = kInk;
        }
        break;
      case PinRole::kUnused:
        break;
    }
    c.Circle(x, y, kPinRadius, stroke, pen, fill, dashed);
    c.Text(x, y, std::to_string(use.pin), number, 12, true, TextAlign::kCentre, 40);
  }

  // Under the bottom row: the ground bracket and the data bits of the data pins.
  const int by = kRowBottom + 44;
  c.Line(PinX(18), by, PinX(25), by, kGround, 2);
  c.Line(PinX(18), by - 6, PinX(18), by, kGround, 2);
  c.Line(PinX(25), by - 6, PinX(25), by, kGround, 2);
  c.Text((PinX(18) + PinX(25)) / 2, by + 14, "ground (18 to 25)", kGround, 13, true,
         TextAlign::kCentre, 300);
  // The upward leaders cannot reach pin 17 in the bottom row, so its label hangs below. It is
  // right-aligned to end 14 px left of the leader, away from the ground label centred at 576.
  if (w.motorOnPin == 17) {
    const int x = PinX(17);
    c.Line(x, kRowBottom + kPinRadius, x, by + 14, kMotorOn, 1);
    c.Line(x - 10, by + 14, x, by + 14, kMotorOn, 1);
    c.Text(x - 14, by + 14,
           std::string("Motor ON, ") + (w.activeHigh ? "active high" : "active low"), kMotorOn, 13,
           true, TextAlign::kRight, 300);
  }

  // A word where the lists do not set the pins.
  std::string banner;
  if (w.state == PinsState::kBraxo) banner = "BRAXO board: its pins are not set from here";
  if (w.state == PinsState::kNotSet) banner = "Not set yet: Connect ZBK fills the pin lists";
  if (!banner.empty()) {
    // The banner box spans pins 2 to 9, from x 220 to x 596, and sits 120 px above the top row.
    c.Rect(PinX(2) - 20, kRowTop - 120, PinX(9) - PinX(2) + 40, 36, kMuted, 1, true, kNoteBack, 6);
    c.Text((PinX(2) + PinX(9)) / 2, kRowTop - 102, banner, kInk, 14, true, TextAlign::kCentre,
           PinX(9) - PinX(2) + 40);
  }

  // The key, and generation 1's fixed sets.
  int ky = by + 42;
  int kx = 40;
  // Each key entry moves kx on by 30 px plus 7 px per character of its text.
  auto key = [&](Rgb colour, const std::string& text, bool dashed = false) {
    c.Circle(kx + 7, ky, 7, colour, 1, dashed ? kFaint : colour, dashed);
    c.Text(kx + 20, ky, text, kInk, 12);
    kx += 30 + static_cast<int>(text.size()) * 7;
  };
  key(kStep, "Step");
  key(kDir, "Dir");
  key(kMotorOn, "Motor ON");
  key(kGround, "ground");
  key(kConflict, "two signals on one pin");
  // This line sits 24 px under the key; DrawWiring moves everything below it down by the same 24
  // px when it is shown.
  if (w.generation1Sets) {
    c.Text(40, ky + 24,
           "Generation 1, fixed sets: Step only on pins 3, 5, 7, 9 (odd bits), Dir only on pins 2, "
           "4, 6, 8 (even bits)",
           kInk, 13, true, TextAlign::kLeft, kWidth - 80);
  }
}

// Draws one step's waveform from `top` down and returns the y just under its last box; DrawWiring
// uses that as the page height.
int DrawTiming(Canvas& c, const PanelSnapshot& panel, int top) {
  const StepTiming t = TimingOf(panel);
  c.Line(40, top - 20, kWidth - 40, top - 20, kFaint, 1);
  c.Text(40, top + 8, "One step", kInk, 16, true);
  std::string timer =
      "Timer " + std::to_string(t.timerKilohertz) + " kHz: one tick is " + Us(t.tickUs);
  if (t.braxo) timer = "BRAXO mode, fixed values: " + timer;
  c.Text(kWidth - 40, top + 8, timer, kMuted, 13, false, TextAlign::kRight, 600);

  const int dirHigh = top + 52, dirLow = top + 78;
  const int stepHigh = top + 122, stepLow = top + 148;
  const int axis = top + 196;
  c.Text(40, (dirHigh + dirLow) / 2, "Dir", kDir, 14, true);
  c.Text(40, (stepHigh + stepLow) / 2, "Step", kStep, 14, true);

  // Time from the Dir change; the view is broken between the first step and the next.
  const int x0 = 150;         // Dir changes here
  const int zoomWidth = 380;  // the first microseconds
  const std::int64_t delay = std::max(0, t.dirDelayUs);
  const std::int64_t pulse = std::max(0, t.stepDurationUs);
  // The 35 % headroom keeps the first pulse's end inside the zoomed part. The 4 µs floor keeps the
  // scale finite when delay and pulse are both 0. Example: delay 5 and pulse 10 give 20.25 µs, and
  // 380 / 20.25 ≈ 18.8 px per µs.
  const double zoomUs = std::max<double>(static_cast<double>(delay + pulse) * 1.35, 4.0);
  const double scale = zoomWidth / zoomUs;
  // Spans too short to see are drawn a few pixels wide; their labels give the real figure.
  const int delayPx = delay == 0 ? 0 : std::max(6, static_cast<int>(std::lround(delay * scale)));
  const int pulsePx = std::max(6, static_cast<int>(std::lround(pulse * scale)));
  const int rise = x0 + delayPx, fall = rise + pulsePx;
  // The break lies 20 px past the zoomed part or past fall + 40, whichever is further. In the
  // example: rise 244, fall 432, break 550, next rise 640, next fall min(828, 870) = 828.
  const int breakX = std::max(x0 + zoomWidth, fall + 40) + 20;
  const int next = breakX + 90;
  // After the break only the start of the next pulse matters; a long one is cut at the edge.
  const int nextFall = std::min(next + pulsePx, kWidth - 90);
  const int end = kWidth - 60;

  // Dir: low, then high for the rest of the move.
  c.Line(x0 - 60, dirLow, x0, dirLow, kDir, 3);
  c.Line(x0, dirLow, x0, dirHigh, kDir, 3);
  c.Line(x0, dirHigh, end, dirHigh, kDir, 3);
  // Step: a pulse after the delay, and the next one a period later.
  c.Line(x0 - 60, stepLow, rise, stepLow, kStep, 3);
  c.Line(rise, stepLow, rise, stepHigh, kStep, 3);
  c.Line(rise, stepHigh, fall, stepHigh, kStep, 3);
  c.Line(fall, stepHigh, fall, stepLow, kStep, 3);
  c.Line(fall, stepLow, next, stepLow, kStep, 3);
  c.Line(next, stepLow, next, stepHigh, kStep, 3);
  c.Line(next, stepHigh, nextFall, stepHigh, kStep, 3);
  c.Line(nextFall, stepHigh, nextFall, stepLow, kStep, 3);
  c.Line(nextFall, stepLow, end, stepLow, kStep, 3);

  // The spans, each in microseconds.
  c.Line(x0, dirHigh, x0, axis, kFaint, 1, true);
  c.Line(rise, stepHigh, rise, axis, kFaint, 1, true);
  c.Line(fall, stepHigh, fall, axis, kFaint, 1, true);
  c.Line(next, stepHigh, next, axis, kFaint, 1, true);
  // A zero delay leaves no width for a Span, so its figure is written as plain text beside the Dir
  // edge.
  if (delayPx > 0) {
    c.Span(x0, rise, dirLow + 22, "Dir before Step " + Us(t.dirDelayUs), kDir);
  } else {
    c.Text(x0 + 8, dirHigh - 12, "Dir before Step 0 " + kMicro, kDir, 12, true);
  }
  c.Span(rise, fall, stepHigh - 14, "Step " + Us(t.stepDurationUs), kStep);
  // The tick count uses integer division, so a period that is not a whole number of ticks shows
  // the truncated count.
  c.Span(rise, next, stepLow + 24,
         "step period " + Us(t.periodUs) + " = " + std::to_string(t.periodUs / t.tickUs) +
             " ticks of " + Us(t.tickUs) + " (Step rate " + std::to_string(t.stepRate) + " x 100 " +
             kMicro + ")",
         kInk);

  // The axis, broken; ticks of the board's timer where they are far enough apart to see.
  c.Line(x0 - 60, axis, end, axis, kInk, 1);
  // Marks step from the Dir change toward the break and are drawn only when they are at least 8 px
  // apart. With a 100 µs tick at 18.8 px per µs, only the mark at 0 falls before the break, and
  // the caption says the tick is longer than the zoomed part.
  const double tickPx = t.tickUs * scale;
  if (tickPx >= 8) {
    for (double x = x0; x < breakX - 10; x += tickPx) {
      c.Line(static_cast<int>(x), axis - 4, static_cast<int>(x), axis + 4, kMuted, 1);
    }
  }
  c.Text(x0, axis + 16, "0", kInk, 12, false, TextAlign::kCentre, 60);
  if (delayPx > 0) c.Text(rise, axis + 16, Us(delay), kInk, 12, false, TextAlign::kCentre, 80);
  // The total's label moves 30 px right when a delay label is shown and the pulse is under 50 px
  // wide, so the two labels do not overlap.
  c.Text(fall + (delayPx > 0 && fall - rise < 50 ? 30 : 0), axis + 16, Us(delay + pulse), kInk, 12,
         false, TextAlign::kCentre, 80);
  // Time counts from the Dir change, so the next rise is at delay + period.
  c.Text(next, axis + 16, Us(delay + t.periodUs), kInk, 12, false, TextAlign::kCentre, 100);
  // The breaks come after the waveforms, spans and axis so their blanking rects cut them: across
  // Dir high, across Step low and across the axis.
  for (int y : {dirHigh + 13, stepHigh + 13, axis}) c.Break(breakX, y, 14);
  c.Break(breakX, stepLow + 24, 6);  // small: the period's label passes above it
  std::string tickText =
      tickPx >= 8 && tickPx < zoomWidth
          ? "marks: one timer tick (" + Us(t.tickUs) + ") apart"
          : "one timer tick (" + Us(t.tickUs) + ") is longer than the zoomed part";
  c.Text(end, axis + 36,
         "Zoomed from 0 to " + Us(static_cast<std::int64_t>(zoomUs)) + ", " + tickText +
             "; the view is broken between the steps",
         kMuted, 12, false, TextAlign::kRight, 800);

  // The verdict.
  int y = axis + 70;
  const std::string sum = Us(delay + pulse);
  // The verdict and the fastest rate come from TimingOf; only the sum shown here is built from the
  // clamped delay and pulse.
  if (t.fits) {
    c.Rect(40, y - 16, kWidth - 80, 32, kGood, 1, true, kGoodBack, 6);
    c.Text(56, y,
           "Fits: delay and pulse take " + sum + " of the " + Us(t.periodUs) + " step period",
           kGood, 14, true, TextAlign::kLeft, kWidth - 110);
  } else {
    c.Rect(40, y - 16, kWidth - 80, 32, kConflict, 2, true, kBadBack, 6);
    c.Text(56, y,
           "Does not fit: delay and pulse take " + sum + ", more than the " + Us(t.periodUs) +
               " step period. Fastest Step rate that fits: " + std::to_string(t.fastestRate) +
               " (" + Us(std::int64_t{t.fastestRate} * 100) + ")",
           kConflict, 14, true, TextAlign::kLeft, kWidth - 110);
  }
  // Each note adds a 38 px row under the verdict, and the returned height lies 34 px under the
  // last row.
  for (const auto& note : t.notes) {
    y += 38;
    c.Rect(40, y - 15, kWidth - 80, 30, kNote, 1, true, kNoteBack, 6);
    c.Text(56, y, note, kNote, 13, true, TextAlign::kLeft, kWidth - 110);
  }
  return y + 34;
}

}  // namespace

std::string BoardDescription(int generation, bool boardPresent, std::string_view version) {
  if (!boardPresent) return "No board connected";
  std::string out;
  switch (generation) {
    case kGenerationBraxo:
      out = "BRAXO board (generation 0)";
      break;
    case kGeneration1:
    case kGeneration2:
    case kGeneration3:
      out = "ZBK board, generation " + std::to_string(generation);
      break;
    // Any generation other than BRAXO and generations 1 to 3 is reported as not identified.
    default:
      out = "Board not identified yet";
      break;
  }
  // Control characters are not drawn: the board's text is shown as far as it is printable.
  std::string shown;
  // Bytes below 0x20 become '?'. The unsigned cast keeps bytes from 0x80 up, so UTF-8 text passes
  // through. An empty result adds no quoted part.
  for (char c : version) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  if (!shown.empty()) out += ": \"" + shown + "\"";
  return out;
}

Drawing DrawWiring(const PanelSnapshot& panel, const std::string& boardText) {
  Drawing d;
  d.width = kWidth;
  d.background = kPaper;
  Canvas c(d);
  c.Text(40, 30, "Wiring and timing", kInk, 20, true);
  c.Text(kWidth - 40, 30, boardText, kMuted, 14, false, TextAlign::kRight, 500);

  const Wiring w = WiringOf(panel);
  DrawConnector(c, w);
  // 344 + 130 = 474 px, or 498 with generation 1's extra line. Each conflict box then adds 38 px,
  // and the timing section starts 30 px lower.
  int top = kRowBottom + 130 + (w.generation1Sets ? 24 : 0);
  for (int pin : w.conflictPins) {
    c.Rect(40, top - 15, kWidth - 80, 30, kConflict, 2, true, kBadBack, 6);
    c.Text(56, top, "Conflict: " + ConflictText(w, pin), kConflict, 14, true, TextAlign::kLeft,
           kWidth - 110);
    top += 38;
  }
  // The height is known only once the timing section and its notes are laid out.
  d.height = DrawTiming(c, panel, top + 30);
  return d;
}

}  // namespace params
