/*
 * Small string helpers: trimming by a set of blank characters, quoting, printf-style formatting
 * into a std::string, and greedy word wrapping.
 */
#include "base/text.h"

#include <cstdarg>
#include <cstdio>

namespace base {

bool IsBlank(char c, std::string_view blanks) {
  // NUL never counts as blank, whatever `blanks` holds.
  return c != '\0' && blanks.find(c) != std::string_view::npos;
}

std::string_view Trim(std::string_view s, std::string_view blanks) {
  while (!s.empty() && IsBlank(s.front(), blanks)) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back(), blanks)) s.remove_suffix(1);
  return s;
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The sizing call consumes `args`, so a copy is made first to feed the real write.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace base

namespace base {

std::vector<std::string> WrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  if (width == 0) return lines;
  text = Trim(text, " ");
  while (text.size() > width) {
    std::size_t cut = text.rfind(' ', width);
    // With no blank before the width, or one only at the start, the word is cut at the width:
    // "abcdefgh" at width 3 gives "abc", "def", "gh".
    if (cut == std::string_view::npos || cut == 0) cut = width;
    lines.emplace_back(Trim(text.substr(0, cut), " "));
    text = Trim(text.substr(cut), " ");
  }
  // Blank or empty input still yields one empty line.
  if (!text.empty() || lines.empty()) lines.emplace_back(text);
  return lines;
}

}  // namespace base
