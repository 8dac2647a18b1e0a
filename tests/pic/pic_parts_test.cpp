// The part table: device IDs name the part and its silicon revision, and the part sets its areas.

#include "pic/pic_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One expected identification; for kinds other than kKnown, the test checks only kind, described
// and a null part, so name stays null and the numbers stay zero.
struct IdCase {
  uint16_t deviceId;
  pic::ChipKind kind;
  const char* name;  // kKnown
  bool revisionA;
  uint16_t revision;
  uint32_t programWords;
  const char* described;
};

// Each part at the low and high end of its range, no chip both ways, and IDs between the ranges.
const IdCase kIds[] = {
    {0x0E23, pic::ChipKind::kKnown, "PIC16F877A", true, 3, 0x2000,
     "PIC16F877A revision 3, device ID 0x0E23"},
    {0x0E3F, pic::ChipKind::kKnown, "PIC16F877A", true, 31, 0x2000,
     "PIC16F877A revision 31, device ID 0x0E3F"},
    {0x0E00, pic::ChipKind::kKnown, "PIC16F876A", true, 0, 0x2000,
     "PIC16F876A revision 0, device ID 0x0E00"},
    {0x0E5F, pic::ChipKind::kKnown, "PIC16F873A", true, 31, 0x1000,
     "PIC16F873A revision 31, device ID 0x0E5F"},
    {0x0E61, pic::ChipKind::kKnown, "PIC16F874A", true, 1, 0x1000,
     "PIC16F874A revision 1, device ID 0x0E61"},
    {0x09A6, pic::ChipKind::kKnown, "PIC16F877", false, 6, 0x2000,
     "PIC16F877 revision 6, device ID 0x09A6"},
    {0x09FF, pic::ChipKind::kKnown, "PIC16F876", false, 31, 0x2000,
     "PIC16F876 revision 31, device ID 0x09FF"},
    {0x0960, pic::ChipKind::kKnown, "PIC16F873", false, 0, 0x1000,
     "PIC16F873 revision 0, device ID 0x0960"},
    {0x093F, pic::ChipKind::kKnown, "PIC16F874", false, 31, 0x1000,
     "PIC16F874 revision 31, device ID 0x093F"},
    {0x3FFF, pic::ChipKind::kNoChip, nullptr, false, 0, 0, "no PIC answered (device ID 0x3FFF)"},
    {0x0000, pic::ChipKind::kNoChip, nullptr, false, 0, 0, "no PIC answered (device ID 0x0000)"},
    // The 'r' reply carries 16 bits; the PIC drives 14 of them.
    {0xFFFF, pic::ChipKind::kNoChip, nullptr, false, 0, 0, "no PIC answered (device ID 0xFFFF)"},
    {0x0E80, pic::ChipKind::kUnknown, nullptr, false, 0, 0, "unknown PIC, device ID 0x0E80"},
    {0x0980, pic::ChipKind::kUnknown, nullptr, false, 0, 0, "unknown PIC, device ID 0x0980"},
    {0x0DFF, pic::ChipKind::kUnknown, nullptr, false, 0, 0, "unknown PIC, device ID 0x0DFF"},
};

// Kind and the described text are checked for every case. Only a known kind carries a part, so the
// others stop after checking that the part is null and never dereference it.
TEST(PicParts, DeviceIdNamesThePartAndItsRevision) {
  for (const IdCase& c : kIds) {
    SCOPED_TRACE(c.described);
    const pic::Identification id = pic::Identify(c.deviceId);
    EXPECT_EQ(id.kind, c.kind);
    EXPECT_EQ(pic::DescribeChip(id), c.described);
    if (c.kind != pic::ChipKind::kKnown) {
      EXPECT_EQ(id.part, nullptr);
      continue;
    }
    // ASSERT rather than EXPECT, so a missing part ends this case before the dereferences below.
    ASSERT_NE(id.part, nullptr);
    EXPECT_EQ(id.part->name, c.name);
    EXPECT_EQ(id.part->revisionA, c.revisionA);
    // The revision comes from the ID, not the part. In the table's cases it is the low five bits:
    // 0x0E23 & 0x1F gives 3, and 0x0E3F gives 31.
    EXPECT_EQ(id.revision, c.revision);
    EXPECT_EQ(id.part->programWords, c.programWords);
  }
}

// 0x0E41 falls in the PIC16F873A range at revision 1. The areas come in the order program,
// configuration, EEPROM, and each end() is one past its last word. That gives 0x1000 program words
// and 0x80 EEPROM words, against 0x2000 and 0x100 on the PIC16F877.
TEST(PicParts, SmallPartsHaveHalfTheProgramMemoryAndEeprom) {
  const pic::Identification small = pic::Identify(0x0E41);  // PIC16F873A
  ASSERT_EQ(small.kind, pic::ChipKind::kKnown);
  const auto areas = small.part->Areas();
  EXPECT_EQ(areas[0].start, 0x0000u);
  EXPECT_EQ(areas[0].end(), 0x1000u);
  EXPECT_EQ(areas[1].start, 0x2000u);
  EXPECT_EQ(areas[1].end(), 0x2008u);
  EXPECT_EQ(areas[2].start, 0x2100u);
  EXPECT_EQ(areas[2].end(), 0x2180u);
  EXPECT_EQ(areas[2].erased, 0x00FF);

  // 0x09A0 is the PIC16F877 at revision 0, the same range as 0x09A6 in the table.
  const auto big = pic::Identify(0x09A0).part->Areas();  // PIC16F877
  EXPECT_EQ(big[0].end(), 0x2000u);
  EXPECT_EQ(big[2].end(), 0x2200u);
}

TEST(PicParts, NoTwoPartsShareADeviceId) {
  for (const pic::PicPart& a : pic::kPicParts) {
    // A part's ID must have every revision bit clear. The inner loop visits each ordered pair, so
    // a duplicate shows as two failures.
    EXPECT_EQ(a.deviceId & pic::kDeviceIdRevisionMask, 0) << a.name;
    for (const pic::PicPart& b : pic::kPicParts) {
      if (&a != &b) EXPECT_NE(a.deviceId, b.deviceId) << a.name << " " << b.name;
    }
  }
}

// Of the configuration words tried, 0x2004 to 0x2006 are unwritten, while their neighbours 0x2003
// and 0x2007 are written.
TEST(PicParts, OnlyReservedWordsAndTheDeviceIdAreUnwritten) {
  EXPECT_FALSE(pic::IsUnwritten(0x2003));
  EXPECT_TRUE(pic::IsUnwritten(0x2004));
  EXPECT_TRUE(pic::IsUnwritten(0x2005));
  EXPECT_TRUE(pic::IsUnwritten(0x2006));
  EXPECT_FALSE(pic::IsUnwritten(0x2007));
}

}  // namespace
