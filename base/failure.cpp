/*
 * Words failures: the system's text for an error code, and one sentence joining the action, an
 * optional path and the reason.
 */
#include "base/failure.h"

#include <cstring>

namespace base {

std::string SystemReason(int code, const char* fallback) {
  if (code == 0) return fallback;
  return std::strerror(code);
}

std::string Describe(const Failure& failure) {
  std::string text = "cannot " + failure.what;
  if (!failure.path.empty()) text += " " + failure.path;
  return text + ": " + failure.reason;
}

}  // namespace base
