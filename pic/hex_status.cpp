/*
 * Joins file name, line number (left out when 0) and reason into one message.
 */
#include "pic/hex_status.h"

namespace pic {

std::string HexStatus::Message() const {
  if (line == 0) return fileName + ": " + reason;
  return fileName + ": " + std::to_string(line) + ": " + reason;
}

}  // namespace pic
