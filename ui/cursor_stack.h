#pragma once
// The wait-cursor stack every host keeps: which cursors restoring a token takes back.

#include "ui/window_port.h"

namespace ui {

class CursorStack {
 public:
  // A wait cursor goes on: its token.
  CursorToken Push() { return {++depth_}; }
  // How many cursors restoring `token` takes back, the innermost first: its own and those set
  // after it and not restored. None for the empty token or one already restored.
  int Pop(CursorToken token);
  // Takes back every cursor still on: how many.
  int Clear();
  int Depth() const { return depth_; }

 private:
  int depth_ = 0;
};

}  // namespace ui
