#include "ui/window_rules.h"

#include <algorithm>
#include <climits>

namespace ui {

std::string ProgressText(std::uint32_t done, std::uint32_t total) {
  return std::to_string(done) + " of " + std::to_string(total);
}

std::string ProgressTitleSuffix(std::uint32_t done, std::uint32_t total) {
  return " \u2014 " + ProgressText(done, total);
}

ProgressRange ProgressBarRange(std::uint32_t done, std::uint32_t total) {
  const auto clamp = [](std::uint32_t v) { return int(std::min<std::uint32_t>(v, INT_MAX)); };
  return {clamp(total), clamp(std::min(done, total))};
}

int LargestArea(std::span<const Rect> areas) {
  int found = -1;
  long long largest = 0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const long long size = static_cast<long long>(areas[i].Width()) * areas[i].Height();
    if (size > largest) {
      largest = size;
      found = static_cast<int>(i);
    }
  }
  return found;
}

Rect ProgressBarPlace(const Rect& area, int height) {
  return {area.left + 4, area.bottom - height - 4, area.right - 4, area.bottom - 4};
}

std::optional<char32_t> ThroughHook(ControlHook* hook, char32_t ch, bool ctrl, bool shift) {
  if (!hook) return ch;
  const KeyDecision d = hook->PreTranslateKey({KeyMessage::Char, 0, ch, ctrl, shift});
  if (d.verdict == KeyVerdict::Swallow) return std::nullopt;
  if (d.verdict == KeyVerdict::Replace) return d.replacement;
  return ch;
}

std::u32string FilterTyped(ControlHook* hook, std::u32string_view text, bool ctrl, bool shift,
                           bool digitsOnly) {
  std::u32string out;
  for (char32_t typed : text) {
    const std::optional<char32_t> ch = ThroughHook(hook, typed, ctrl, shift);
    if (!ch || (digitsOnly && !DigitsOnlyAccepts(*ch))) continue;
    out += *ch;
  }
  return out;
}

bool AcceptsInsertion(ControlHook* hook, std::string_view text) {
  return !hook || hook->AcceptInsertion(text);
}

std::optional<EditSelection> NormaliseSelection(int start, int end, int length) {
  if (start < 0) return std::nullopt;
  if (end < 0 || end > length) end = length;
  return EditSelection{std::min(start, length), end};
}

std::vector<MenuItem> TrimSeparators(std::span<const MenuItem> items) {
  std::vector<MenuItem> out;
  for (const auto& item : items) {
    if (item.separator && (out.empty() || out.back().separator)) continue;
    out.push_back(item);
  }
  while (!out.empty() && out.back().separator) out.pop_back();
  return out;
}

std::optional<int> FirstCommand(std::span<const MenuItem> items) {
  for (const auto& item : items) {
    if (!item.separator) return item.id;
  }
  return std::nullopt;
}

}  // namespace ui
