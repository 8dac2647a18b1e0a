// The wiring and timing picture as a list of shapes and texts in pixels, made once from the
// panel so that every host paints the same picture and the PNG is that picture too. The hosts
// only paint the items in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "params/wiring.h"

namespace params {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct DrawPoint {
  int x = 0, y = 0;
  friend bool operator==(const DrawPoint&, const DrawPoint&) = default;
};

enum class DrawShape {
  kRect,     // x, y, w, h; rounded by `radius`
  kEllipse,  // in the box x, y, w, h
  kLine,     // from x, y to x + w, y + h
  kPolygon,  // `points`, closed
  kText,     // in the box x, y, w, h, vertically centred
};

enum class TextAlign { kLeft, kCentre, kRight };

struct DrawItem {
  DrawShape shape = DrawShape::kRect;
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<DrawPoint> points;
  Rgb stroke;
  int penWidth = 1;  // 0: no outline
  bool dashed = false;
  bool filled = false;
  Rgb fill;
  int radius = 0;
  std::string text;  // UTF-8
  int textPx = 13;   // the font's pixel size
  bool bold = false;
  TextAlign align = TextAlign::kLeft;

  friend bool operator==(const DrawItem&, const DrawItem&) = default;
};

struct Drawing {
  int width = 0;
  int height = 0;
  Rgb background;
  std::vector<DrawItem> items;

  friend bool operator==(const Drawing&, const Drawing&) = default;
};

// The picture for the panel; `boardText` says what the board is ("ZBK 2.1, generation 2").
Drawing DrawWiring(const PanelSnapshot& panel, const std::string& boardText);

// What the title line says about the board: "ZBK board, generation 2: \"ZBK 2.1\"".
std::string BoardDescription(int generation, bool boardPresent, std::string_view version = {});

}  // namespace params
