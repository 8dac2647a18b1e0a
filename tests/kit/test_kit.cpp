#include "kit/test_kit.h"

TestKit::TestKit() : Rig(clock) {
  clock.SetCounter(123'456'789);  // not zero, as on a machine that has been up a while
}
