/*
 * Maps a device ID read from the PIC to one of kPicParts, describes the result as text, and
 * decodes the configuration word with the identified part's layout. Identify comes first.
 * DescribeChip and ConfigOf only read its result, and `part` is set only when the kind is kKnown.
 */
#include "pic/pic_parts.h"

#include "base/text.h"

namespace pic {

// Program memory and EEPROM take the part's own sizes, so a 0x1000-word part covers 0x0000 to
// 0x0FFF. The configuration area is the same for every part.
std::array<MemoryArea, 3> PicPart::Areas() const {
  return {MemoryArea{kProgramArea.start, programWords, kProgramArea.keptBits, kProgramArea.erased},
          kConfigArea,
          MemoryArea{kEepromArea.start, eepromBytes, kEepromArea.keptBits, kEepromArea.erased}};
}

Identification Identify(uint16_t deviceId) {
  Identification id;
  id.deviceId = deviceId;
  id.revision = deviceId & kDeviceIdRevisionMask;
  // An erased or floating bus reads all ones; a missing PIC on a board that pulls down reads 0.
  if ((deviceId & 0x3FFF) == 0x3FFF || deviceId == 0) {
    id.kind = ChipKind::kNoChip;
    return id;
  }
  for (const PicPart& part : kPicParts) {
    // The revision bits are masked off before matching. For example, 0x0E23 & 0x3FE0 gives 0x0E20,
    // the PIC16F877A, with revision 3 kept in id.revision.
    if ((deviceId & kDeviceIdPartMask) == part.deviceId) {
      id.kind = ChipKind::kKnown;
      id.part = &part;
      return id;
    }
  }
  id.kind = ChipKind::kUnknown;
  return id;
}

std::string DescribeChip(const Identification& id) {
  switch (id.kind) {
    case ChipKind::kKnown:
      return base::Format("%.*s revision %u, device ID 0x%04X",
                          static_cast<int>(id.part->name.size()), id.part->name.data(),
                          static_cast<unsigned>(id.revision), static_cast<unsigned>(id.deviceId));
    case ChipKind::kNoChip:
      return base::Format("no PIC answered (device ID 0x%04X)", static_cast<unsigned>(id.deviceId));
    case ChipKind::kUnknown:
      break;
  }
  return base::Format("unknown PIC, device ID 0x%04X", static_cast<unsigned>(id.deviceId));
}

std::optional<ConfigWord> ConfigOf(const Identification& id, uint16_t word) {
  if (id.kind != ChipKind::kKnown) return std::nullopt;
  // The part pointer is dereferenced only here, after the kind check, because it is null for
  // kNoChip and kUnknown.
  return DecodeConfigWord(word,
                          id.part->revisionA ? ConfigLayout::kRevisionA : ConfigLayout::kWithoutA,
                          id.part->programWords);
}

}  // namespace pic
