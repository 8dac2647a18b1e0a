/*
 * Depth counts cursors on: popping token 2 at depth 3 returns 2 and leaves depth 1.
 */
#include "ui/cursor_stack.h"

#include <utility>

namespace ui {

int CursorStack::Pop(CursorToken token) {
  if (token.depth <= 0 || token.depth > depth_) return 0;
  const int taken = depth_ - token.depth + 1;
  depth_ = token.depth - 1;
  return taken;
}

int CursorStack::Clear() {
  return std::exchange(depth_, 0);
}

}  // namespace ui
