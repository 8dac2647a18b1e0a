#include "pic/memory_map.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The edges of every area: the bits kept there and what an erased word reads. Outside the areas a
// word is taken as flash.
TEST(MemoryMap, BitsKeptAndErasedValuesAtTheAreaEdges) {
  const struct {
    uint32_t address;
    const pic::MemoryArea* area;
    uint16_t keptBits;
    uint16_t erased;
  } cases[] = {
      {0x0000, &pic::kProgramArea, 0x3FFF, 0x3FFF},
      {0x1FFF, &pic::kProgramArea, 0x3FFF, 0x3FFF},
      {0x2000, &pic::kConfigArea, 0x3FFF, 0x3FFF},
      {0x2007, &pic::kConfigArea, 0x3FFF, 0x3FFF},
      {0x2008, nullptr, 0x3FFF, 0x3FFF},
      {0x20FF, nullptr, 0x3FFF, 0x3FFF},
      {0x2100, &pic::kEepromArea, 0x00FF, 0x00FF},
      {0x21FF, &pic::kEepromArea, 0x00FF, 0x00FF},
      {0x2200, nullptr, 0x3FFF, 0x3FFF},
      {0xFFFF, nullptr, 0x3FFF, 0x3FFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(pic::AreaAt(c.address), c.area);
    EXPECT_EQ(pic::KeptBits(c.address), c.keptBits);
    EXPECT_TRUE(pic::IsErased(c.address, c.erased));
    // Bits the PIC does not keep do not matter; a kept bit cleared does.
    EXPECT_TRUE(pic::IsErased(c.address, static_cast<uint16_t>(c.erased | ~c.keptBits)));
    EXPECT_FALSE(pic::IsErased(c.address, static_cast<uint16_t>(c.erased & ~1u)));
  }
  EXPECT_EQ(pic::kProgramMemoryEnd, 0x2000);
  EXPECT_EQ(pic::kPicAddressEnd, 0x2200u);
  EXPECT_EQ(pic::kPicWordCapacity, 0x2000u + 8 + 256);
}

}  // namespace
