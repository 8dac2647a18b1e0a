// DPI scaling and where a window goes on the screen: the arithmetic both hosts carry out.

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "ui/window_rules.h"

namespace {

auto Edges(const ui::Rect& r) {
  return std::tuple(r.left, r.top, r.right, r.bottom);
}

TEST(WindowPlacement, ScaleForDpiRoundsToTheNearestPixel) {
  struct Case {
    int value, from, to, want;
  };
  const Case cases[] = {
      {100, 96, 144, 150},
      {100, 96, 192, 200},
      {150, 144, 96, 100},
      {200, 192, 144, 150},
      {15, 96, 144, 23},    // 22.5: halves away from zero
      {-15, 96, 144, -23},  // symmetric about zero, not towards +infinity
      {1, 96, 144, 2},
      {1, 144, 96, 1},
      {7, 96, 120, 9},
      {0, 96, 192, 0},
      {13, 0, 0, 13},  // no DPI known: the design DPI both ways
      {13, 96, -1, 13},
      {13, 0, 192, 26},
      {INT_MAX / 2, 96, 192, INT_MAX - 1},  // computed wide, no overflow
      {INT_MAX, 96, 192, INT_MAX},          // clamped, not wrapped
      {INT_MIN, 96, 192, INT_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::ScaleForDpi(c.value, c.from, c.to), c.want)
        << c.value << " from " << c.from << " to " << c.to;
  }
  EXPECT_EQ(Edges(ui::ScaleRect({-3, 5, 101, 27}, 96, 144)), std::tuple(-5, 8, 152, 41));
}

TEST(WindowPlacement, TheTitleBarStaysOnTheWorkArea) {
  const ui::Rect screen{0, 0, 1920, 1040};
  // The second monitor, its task bar at the top.
  const ui::Rect right{1920, 40, 3840, 1080};
  struct Case {
    ui::Rect window, work, want;
  };
  const Case cases[] = {
      {{100, 100, 500, 400}, screen, {100, 100, 500, 400}},         // fits: stays
      {{-50, -30, 350, 270}, screen, {0, 0, 400, 300}},             // off the left and top
      {{1800, 1000, 2200, 1300}, screen, {1520, 740, 1920, 1040}},  // off the right and bottom
      {{-200, 100, 2200, 400}, screen, {0, 100, 2400, 400}},        // wider: at the left edge
      {{100, -80, 500, 1120}, screen, {100, 0, 500, 1200}},         // taller: at the top edge
      {{-240, -130, 2160, 1170}, screen, {0, 0, 2400, 1300}},       // both: at the top-left
      {{2500, 900, 4500, 2200}, screen, {0, 0, 2000, 1300}},        // far off, larger
      {{0, 0, 1920, 1040}, screen, {0, 0, 1920, 1040}},             // exactly the area's size
      {{0, 0, 400, 300}, right, {1920, 40, 2320, 340}},             // onto an area not at 0,0
      {{3700, 1000, 4100, 1300}, right, {3440, 780, 3840, 1080}},
      {{3000, 500, 5000, 700}, right, {1920, 500, 3920, 700}},
  };
  for (const auto& c : cases) {
    const ui::Rect placed = ui::PlaceOnWorkArea(c.window, c.work);
    EXPECT_EQ(Edges(placed), Edges(c.want)) << c.window.left << "," << c.window.top;
    EXPECT_EQ(placed.Width(), c.window.Width());
    EXPECT_EQ(placed.Height(), c.window.Height());
  }
}

TEST(WindowPlacement, CentredThenPlaced) {
  struct Case {
    ui::Rect window, area, centred, placed;
  };
  const ui::Rect work{0, 0, 1920, 1040};
  const Case cases[] = {
      {{0, 0, 400, 300}, work, {760, 370, 1160, 670}, {760, 370, 1160, 670}},
      // On a small owner near the corner: centred on it, then pulled onto the screen.
      {{0, 0, 400, 300}, {0, 0, 200, 100}, {-100, -100, 300, 200}, {0, 0, 400, 300}},
      // Larger than the screen: centring alone would put the title bar above it.
      {{0, 0, 2400, 1300}, work, {-240, -130, 2160, 1170}, {0, 0, 2400, 1300}},
      {{50, 60, 451, 361}, {100, 100, 1100, 700}, {400, 250, 801, 551}, {400, 250, 801, 551}},
  };
  for (const auto& c : cases) {
    const ui::Rect centred = ui::CentreIn(c.window, c.area);
    EXPECT_EQ(Edges(centred), Edges(c.centred));
    EXPECT_EQ(Edges(ui::PlaceOnWorkArea(centred, work)), Edges(c.placed));
  }
}

}  // namespace
