// The wiring picture the hosts paint: what it says and where, for the panels a user meets.

#include "params/wiring_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "params/parameter_tables.h"

namespace {

using params::DrawItem;
using params::DrawShape;

// Generation 1 picks entries 0 to 3 of its 4-entry lists; the other generations use data bits, odd
// for Step and even for Dir. Lists count as filled only above generation 0, so 0 and -1 give the
// BRAXO and not-set pictures.
params::PanelSnapshot Panel(int generation) {
  params::PanelSnapshot p;
  p.generation = generation;
  p.listsFilled = generation > 0;
  p.pinEntry = generation == 1 ? std::array<int, 8>{0, 1, 2, 3, 0, 1, 2, 3}
                               : std::array<int, 8>{1, 3, 5, 7, 0, 2, 4, 6};
  p.motorOnPin = params::kMotorOnPin17;
  p.activeHigh = true;
  p.stepDurationUs = 2;
  p.dirDelayUs = 2;
  // 127 ticks of 100 µs make the 12700 µs period that the pulse test reads back.
  p.stepRate = 127;
  return p;
}

// True only for a text item whose whole text equals the given string.
bool Says(const params::Drawing& d, const std::string& text) {
  return std::any_of(d.items.begin(), d.items.end(), [&](const DrawItem& i) {
    return i.shape == DrawShape::kText && i.text == text;
  });
}

TEST(WiringDrawing, EveryItemLiesInsideThePicture) {
  for (int generation : {-1, 0, 1, 2, 3}) {
    params::PanelSnapshot p = Panel(generation);
    p.pinEntry[1] = p.pinEntry[0];  // a conflict adds its own line
    // The widest values (50 kHz timer, 510 µs pulse and delay, the shortest rate) are set so that
    // the longest texts are drawn.
    p.timerChoice = 2;
    p.stepDurationUs = 510;
    p.dirDelayUs = 510;
    p.stepRate = 1;
    const auto d = params::DrawWiring(p, "board");
    for (const DrawItem& i : d.items) {
      // A line's w and h may be negative, so its left and lower ends are whichever end lies
      // further left or lower; text not aligned left is skipped, since its x is not its left edge.
      const int left = i.shape == DrawShape::kLine ? std::min(i.x, i.x + i.w) : i.x;
      const int bottom = i.shape == DrawShape::kLine ? std::max(i.y, i.y + i.h) : i.y + i.h;
      if (i.shape == DrawShape::kText && i.align != params::TextAlign::kLeft) continue;
      EXPECT_GE(left, 0) << generation << " " << i.text;
      EXPECT_LE(bottom, d.height) << generation << " " << i.text;
    }
  }
}

TEST(WiringDrawing, A2MicrosecondPulseAndA12_7MillisecondPeriodTogether) {
  const auto d = params::DrawWiring(Panel(2), "board");
  EXPECT_TRUE(Says(d, "Step 2 \xC2\xB5s"));
  EXPECT_TRUE(Says(d, "Dir before Step 2 \xC2\xB5s"));
  EXPECT_TRUE(Says(d,
                   "step period 12700 \xC2\xB5s = 127 ticks of 100 \xC2\xB5s (Step rate 127 x "
                   "100 \xC2\xB5s)"));
  // Every level of the Step line, the 2 µs pulse included, is drawn wide enough to see.
  int shortest = d.width;
  for (const DrawItem& i : d.items) {
    // The Step line's levels are picked out as horizontal lines drawn with pen width 3 and a blue
    // stroke part of 180.
    if (i.shape == DrawShape::kLine && i.h == 0 && i.penWidth == 3 && i.stroke.b == 180) {
      shortest = std::min(shortest, std::abs(i.w));
    }
  }
  EXPECT_GE(shortest, 6);
}

TEST(WiringDrawing, AConflictPinIsMarkedAndNamed) {
  params::PanelSnapshot p = Panel(2);
  p.pinEntry[6] = 3;  // Motor3 Dir onto pin 5, Motor2's Step
  const auto d = params::DrawWiring(p, "board");
  EXPECT_TRUE(Says(d, "Conflict: Pin5(D3) carries Motor2 (XL) Step and Motor3 (YR) Dir"));
  EXPECT_TRUE(Says(d, "Motor2 (XL) Step and Motor3 (YR) Dir: conflict"));
  const params::Rgb red{214, 39, 40};
  const bool redPin = std::any_of(d.items.begin(), d.items.end(), [&](const DrawItem& i) {
    // The conflict pin is the 28-wide ellipse filled with this red.
    return i.shape == DrawShape::kEllipse && i.fill == red && i.w == 28;
  });
  EXPECT_TRUE(redPin);
}

TEST(WiringDrawing, PinsNotSetFromHereSaySo) {
  EXPECT_TRUE(
      Says(params::DrawWiring(Panel(0), "b"), "BRAXO board: its pins are not set from here"));
  EXPECT_TRUE(
      Says(params::DrawWiring(Panel(-1), "b"), "Not set yet: Connect ZBK fills the pin lists"));
}

}  // namespace
