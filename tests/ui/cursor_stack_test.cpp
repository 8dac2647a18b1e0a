#include "ui/cursor_stack.h"

#include <gtest/gtest.h>

namespace {

TEST(CursorStack, TokensAreTheDepthWithTheirCursorOn) {
  ui::CursorStack stack;
  EXPECT_EQ(stack.Depth(), 0);
  EXPECT_EQ(stack.Push().depth, 1);
  EXPECT_EQ(stack.Push().depth, 2);
  EXPECT_EQ(stack.Depth(), 2);
}

TEST(CursorStack, RestoringTakesBackItsOwnAndLaterCursors) {
  // Pushes, then the token restored (by its push's number, 1 for the first): the cursors taken
  // back and the depth left.
  struct Case {
    int pushes;
    int restored;  // 0: the empty token
    int taken;
    int depthLeft;
  };
  const Case cases[] = {
      {1, 1, 1, 0}, {2, 2, 1, 1}, {2, 1, 2, 0},
      {3, 2, 2, 1}, {0, 0, 0, 0}, {2, 0, 0, 2},  // the empty token takes nothing back
  };
  for (const auto& c : cases) {
    ui::CursorStack stack;
    ui::CursorToken token;
    for (int i = 1; i <= c.pushes; ++i) {
      const ui::CursorToken t = stack.Push();
      if (i == c.restored) token = t;
    }
    EXPECT_EQ(stack.Pop(token), c.taken) << c.pushes << " restore " << c.restored;
    EXPECT_EQ(stack.Depth(), c.depthLeft) << c.pushes << " restore " << c.restored;
  }
}

TEST(CursorStack, RestoringTwiceOrOutOfOrderTakesNothingMore) {
  ui::CursorStack stack;
  const ui::CursorToken outer = stack.Push();
  const ui::CursorToken inner = stack.Push();
  EXPECT_EQ(stack.Pop(outer), 2);
  EXPECT_EQ(stack.Pop(inner), 0);  // already taken back with the outer one
  EXPECT_EQ(stack.Pop(outer), 0);
  EXPECT_EQ(stack.Depth(), 0);
  // A new cursor after all that is the first again.
  EXPECT_EQ(stack.Push().depth, 1);
}

TEST(CursorStack, ClearTakesBackEverything) {
  ui::CursorStack stack;
  stack.Push();
  stack.Push();
  stack.Push();
  EXPECT_EQ(stack.Clear(), 3);
  EXPECT_EQ(stack.Depth(), 0);
  EXPECT_EQ(stack.Clear(), 0);
}

}  // namespace
