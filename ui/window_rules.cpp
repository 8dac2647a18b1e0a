/*
 * Carries out the shared window rules as functions of their arguments alone: progress text and
 * geometry, DPI scaling and placement, typed-character filtering, edit selections and menu
 * building. Nothing here keeps state, and hosts apply the results to their own controls. MenuItems
 * builds on TrimSeparators, and ShortcutAllowed on ParseShortcut.
 */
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
  // Values above INT_MAX become INT_MAX, and done is first cut to total, so done 50 of total 40
  // gives maximum 40 and value 40.
  const auto clamp = [](std::uint32_t v) { return int(std::min<std::uint32_t>(v, INT_MAX)); };
  return {clamp(total), clamp(std::min(done, total))};
}

ProgressStripPlace PlaceProgressStrip(const Rect& client, int height, int stopWidth, int gap) {
  ProgressStripPlace p;
  // The strip starts at the client's bottom edge, outside the client area. The max calls keep
  // widths from going negative on a narrow strip: width 50, stopWidth 80 and gap 4 put stopLeft at
  // left + 4 and leave the bar 0 wide.
  p.strip = {client.left, client.bottom, client.right, client.bottom + height};
  const int top = p.strip.top + gap;
  const int bottom = std::max(top, p.strip.bottom - gap);
  const int stopLeft = std::max(p.strip.left + gap, p.strip.right - gap - stopWidth);
  p.stop = {stopLeft, top, std::max(stopLeft, p.strip.right - gap), bottom};
  p.bar = {p.strip.left + gap, top, std::max(p.strip.left + gap, stopLeft - gap), bottom};
  return p;
}

int ScaleForDpi(int value, int fromDpi, int toDpi) {
  if (fromDpi <= 0) fromDpi = kDesignDpi;
  if (toDpi <= 0) toDpi = kDesignDpi;
  // Works in 64 bits so the product cannot overflow, and adds half of fromDpi to the magnitude,
  // which rounds halves away from zero for both signs. For 5 from 96 to 144, (720 + 48) / 96 = 8,
  // and -5 gives -8.
  const long long scaled = static_cast<long long>(value) * toDpi;
  const long long half = fromDpi / 2;
  const long long q = scaled >= 0 ? (scaled + half) / fromDpi : -((-scaled + half) / fromDpi);
  return static_cast<int>(std::clamp<long long>(q, INT_MIN, INT_MAX));
}

Rect ScaleRect(const Rect& r, int fromDpi, int toDpi) {
  return {ScaleForDpi(r.left, fromDpi, toDpi), ScaleForDpi(r.top, fromDpi, toDpi),
          ScaleForDpi(r.right, fromDpi, toDpi), ScaleForDpi(r.bottom, fromDpi, toDpi)};
}

namespace {

Rect MovedTo(const Rect& r, int left, int top) {
  return {left, top, left + r.Width(), top + r.Height()};
}

// Where an extent of `size` starting at `at` goes on [low, high): inside where it fits, else at
// `low`.
int OntoSpan(int at, int size, int low, int high) {
  // An extent at least as wide as the span goes to low, so an oversized window keeps its left or
  // top edge visible.
  if (size >= high - low) return low;
  return std::clamp(at, low, high - size);
}

}  // namespace

Rect CentreIn(const Rect& window, const Rect& area) {
  // Halved apart so that a large area cannot overflow.
  const int left = area.left + area.Width() / 2 - window.Width() / 2;
  const int top = area.top + area.Height() / 2 - window.Height() / 2;
  return MovedTo(window, left, top);
}

Rect PlaceOnWorkArea(const Rect& window, const Rect& workArea) {
  return MovedTo(window, OntoSpan(window.left, window.Width(), workArea.left, workArea.right),
                 OntoSpan(window.top, window.Height(), workArea.top, workArea.bottom));
}

std::optional<char32_t> ThroughHook(ControlHook* hook, char32_t ch, bool ctrl, bool shift) {
  // Without a hook the character passes unchanged; the hook sees it as a Char message with key 0.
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
    // The digit test runs on the hook's result, so a letter that the hook replaces with a digit
    // still reaches a digits-only edit.
    if (!ch || (digitsOnly && !DigitsOnlyAccepts(*ch))) continue;
    out += *ch;
  }
  return out;
}

bool AcceptsInsertion(ControlHook* hook, std::string_view text) {
  return !hook || hook->AcceptInsertion(text);
}

std::optional<EditSelection> NormaliseSelection(int start, int end, int length) {
  // A start past the text is cut to length, but start and end are not ordered against each other:
  // SetSel(7, 2) on length 5 gives start 5 and end 2.
  if (start < 0) return std::nullopt;
  if (end < 0 || end > length) end = length;
  return EditSelection{std::min(start, length), end};
}

std::vector<MenuItem> TrimSeparators(std::span<const MenuItem> items) {
  std::vector<MenuItem> out;
  for (const auto& item : items) {
    // A separator is skipped when nothing or another separator precedes it; a trailing one is
    // dropped after the loop.
    if (item.separator && (out.empty() || out.back().separator)) continue;
    out.push_back(item);
  }
  while (!out.empty() && out.back().separator) out.pop_back();
  return out;
}

std::optional<ShortcutKeys> ParseShortcut(std::string_view shortcut) {
  ShortcutKeys keys;
  for (;;) {
    if (shortcut.starts_with("Ctrl+")) {
      keys.ctrl = true;
      shortcut.remove_prefix(5);
    } else if (shortcut.starts_with("Shift+")) {
      keys.shift = true;
      shortcut.remove_prefix(6);
    } else {
      break;
    }
  }
  const std::string_view key = shortcut;
  // F1 to F12, with or without modifiers: no control takes them.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
    int n = key[1] - '0';
    if (key.size() == 3) {
      if (key[1] != '1' || key[2] < '0' || key[2] > '2') return std::nullopt;
      n = 10 + (key[2] - '0');
    }
    keys.key = VK_F1 + n - 1;
    return keys;
  }
  // Any other key needs Ctrl and exactly one uppercase letter or digit; a lowercase letter fails.
  if (!keys.ctrl || key.size() != 1) return std::nullopt;
  const char c = key[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
  // The edit commands, with or without Shift (Ctrl+Shift+Z is redo in many edits).
  constexpr std::string_view kEditKeys = "CXVZAY";
  // With Shift only Z is refused; without it C, X, V, Z, A and Y are. So Ctrl+Shift+C passes while
  // Ctrl+C does not.
  if (keys.shift ? c == 'Z' : kEditKeys.find(c) != std::string_view::npos) return std::nullopt;
  keys.key = c;
  return keys;
}

bool ShortcutAllowed(std::string_view shortcut) {
  return ParseShortcut(shortcut).has_value();
}

std::vector<std::string_view> MenuNames(std::span<const MenuEntry> entries) {
  std::vector<std::string_view> names;
  for (const auto& e : entries) {
    if (std::find(names.begin(), names.end(), e.menu) == names.end()) names.push_back(e.menu);
  }
  return names;
}

std::vector<MenuItem> MenuItems(std::span<const MenuEntry> entries, std::string_view menu,
                                const MenuLists& lists) {
  std::vector<MenuItem> items;
  for (const MenuEntry& e : entries) {
    if (e.menu != menu) continue;
    switch (e.kind) {
      case MenuEntryKind::kCommand:
        items.push_back(CommandItem(e.command, std::string(e.text)));
        items.back().shortcut = std::string(e.shortcut);
        break;
      case MenuEntryKind::kSeparator:
        items.push_back(SeparatorItem());
        break;
      case MenuEntryKind::kList: {
        const auto list = lists.find(e.command);
        // A list that is present and not empty is spliced in whole; otherwise a grayed item takes
        // the entry's own command and text, or nothing is added when that text is empty.
        if (list != lists.end() && !list->second.empty()) {
          items.insert(items.end(), list->second.begin(), list->second.end());
        } else if (!e.text.empty()) {
          items.push_back(CommandItem(e.command, std::string(e.text), true));
        }
        break;
      }
    }
  }
  return TrimSeparators(items);
}

std::string NumberedMenuText(int number, std::string_view text) {
  // Only 1 to 9 get the '&' mnemonic; 0, negative numbers and 10 on get just the number and a
  // space. A path "A&B" as entry 1 becomes "&1 A&&B".
  std::string out = number >= 1 && number <= 9 ? "&" + std::to_string(number) + " "
                                               : std::to_string(number) + " ";
  for (const char c : text) {
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}

std::optional<int> FirstCommand(std::span<const MenuItem> items) {
  for (const auto& item : items) {
    if (!item.separator) return item.id;
  }
  return std::nullopt;
}

}  // namespace ui
