#pragma once
// The rules every host follows where its controls and windows behave as the native ones do: list
// and combo entries, a long run's progress, typed characters, edit selections and popup menus.
// The Win32 host's controls keep most of them themselves; the Qt and headless hosts carry them
// out from here, so the three agree.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/resources.h"
#include "ui/window_port.h"

namespace ui {

// ---------------------------------------------------------------------------------------------
// Lists and combo boxes

// Where a sorted list or combo puts `text` among its `count` entries, `textAt(i)` giving the
// i-th: in the order of their bytes, after those equal to it.
template <class TextFn>
int SortedPosition(int count, TextFn&& textAt, std::string_view text) {
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (text < std::string_view(textAt(mid))) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// Whether `index` names one of `count` entries.
constexpr bool IsEntryIndex(int index, int count) {
  return index >= 0 && index < count;
}

// Where InsertString puts an entry given `index` among `count`: -1 is the end; LB_ERR for an
// index outside 0..count.
constexpr int InsertionIndex(int index, int count) {
  if (index < -1 || index > count) return LB_ERR;
  return index == -1 ? count : index;
}

// The selection once an entry has gone in at `inserted`: it stays on its entry.
constexpr int SelectionAfterInsertion(int selection, int inserted) {
  return selection >= inserted ? selection + 1 : selection;
}

// The selection once the entry at `deleted` has gone: none when it was the selected one, else it
// stays on its entry.
constexpr int SelectionAfterDeletion(int selection, int deleted) {
  if (selection == deleted) return -1;
  return selection > deleted ? selection - 1 : selection;
}

// ---------------------------------------------------------------------------------------------
// A long run's progress

// A total of 0 ends the run: neither the bar nor the title shows it any more.
constexpr bool ProgressEnds(std::uint32_t total) {
  return total == 0;
}

// "12 of 40": the bar's text.
std::string ProgressText(std::uint32_t done, std::uint32_t total);
// What follows the window's own title while the run goes: " — 12 of 40".
std::string ProgressTitleSuffix(std::uint32_t done, std::uint32_t total);

// The bar's range and position: `done` never past `total`, both within a toolkit's int.
struct ProgressRange {
  int maximum = 0;
  int value = 0;
};
ProgressRange ProgressBarRange(std::uint32_t done, std::uint32_t total);

// The progress strip: a band of `height` below the dialog's client area `client` (the window
// grows by it while a run shows progress), so that it covers no control and no log line. The
// Stop button of `stopWidth` sits at its right, the bar fills the rest; `gap` pixels around each.
struct ProgressStripPlace {
  Rect strip;
  Rect bar;
  Rect stop;
};
ProgressStripPlace PlaceProgressStrip(const Rect& client, int height, int stopWidth, int gap);

// ---------------------------------------------------------------------------------------------
// DPI and window placement

// The DPI that dialog units, icon sizes and drawings are designed at (100 %).
inline constexpr int kDesignDpi = 96;

// `value` pixels at `fromDpi` as pixels at `toDpi`, to the nearest pixel (halves away from zero),
// as the system's own MulDiv rounds. A DPI of 0 or less is taken as the design DPI.
int ScaleForDpi(int value, int fromDpi, int toDpi);
// Each edge of `r` so scaled: a rectangle relative to an origin that stays put (a client area, a
// child's place in it).
Rect ScaleRect(const Rect& r, int fromDpi, int toDpi);

// `window` moved, its size kept, so that its centre is the centre of `area` (an owner window or
// a screen's work area).
Rect CentreIn(const Rect& window, const Rect& area);
// `window` moved, its size kept, so that its top-left corner and so its title bar lie on
// `workArea` (the screen less its task bars): inside the area where it fits, else at the area's
// left or top edge, so that a window larger than the area still shows its title bar.
Rect PlaceOnWorkArea(const Rect& window, const Rect& workArea);

// ---------------------------------------------------------------------------------------------
// Typed characters

// A typed character after the control's hook (if any) has judged it: nullopt when swallowed, the
// replacement when replaced.
std::optional<char32_t> ThroughHook(ControlHook* hook, char32_t ch, bool ctrl, bool shift);
// A digits-only (number) edit takes these characters only.
constexpr bool DigitsOnlyAccepts(char32_t ch) {
  return ch >= U'0' && ch <= U'9';
}
// Typed text as the edit takes it: each character through the hook, then, for a digits-only
// edit, the digits alone.
std::u32string FilterTyped(ControlHook* hook, std::u32string_view text, bool ctrl, bool shift,
                           bool digitsOnly);
// Text arriving by a route other than the keyboard: an edit without a hook takes any.
bool AcceptsInsertion(ControlHook* hook, std::string_view text);

// ---------------------------------------------------------------------------------------------
// Edit selections

// A selection as SetSel gives it: from `start` (the anchor) to `end` (where the caret goes), in
// either order.
struct EditSelection {
  int start = 0;
  int end = 0;
  int Low() const { return start < end ? start : end; }
  int High() const { return start < end ? end : start; }
  friend bool operator==(const EditSelection&, const EditSelection&) = default;
};

// The selection SetSel(start, end) makes in a text of `length` bytes, as the native edit does:
// an end of -1 or past the text is the end of the text, so is a start past it. nullopt for a
// negative start: the selection goes and the caret stays.
std::optional<EditSelection> NormaliseSelection(int start, int end, int length);

// ---------------------------------------------------------------------------------------------
// Menus

// The items with separators only between items: none leading, trailing or doubled.
std::vector<MenuItem> TrimSeparators(std::span<const MenuItem> items);
// Whether a menu bar shortcut ("Ctrl+Shift+S", "F1") leaves every key a control needs alone: the
// edit keys (Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Z, Ctrl+A, Ctrl+Insert, Shift+Insert, Shift+Delete),
// Enter, Escape, Tab, Space and the keys that move or type. A shortcut must have Ctrl or be a
// function key.
bool ShortcutAllowed(std::string_view shortcut);

// A shortcut's keys: modifiers and the key code ('A'..'Z', '0'..'9', VK_F1 + n - 1).
struct ShortcutKeys {
  bool ctrl = false;
  bool shift = false;
  int key = 0;
  friend bool operator==(const ShortcutKeys&, const ShortcutKeys&) = default;
};
// nullopt for a text that is not a shortcut ShortcutAllowed lets through.
std::optional<ShortcutKeys> ParseShortcut(std::string_view shortcut);

// The menus of a menu bar table, in the order their first entries come.
std::vector<std::string_view> MenuNames(std::span<const MenuEntry> entries);

// The lists of a menu bar as the window holds them now, by their first command.
using MenuLists = std::map<int, std::vector<MenuItem>>;

// What menu `menu` of a menu bar table shows: its commands with their shortcuts, each list as
// `lists` holds it (or its grayed stand-in), and separators only between items.
std::vector<MenuItem> MenuItems(std::span<const MenuEntry> entries, std::string_view menu,
                                const MenuLists& lists);

// The text of the n-th entry (from 1) of a list such as the recent files: "&1 " and the text,
// whose own '&' are doubled so that they show; from the 10th on there is no mnemonic.
std::string NumberedMenuText(int number, std::string_view text);

// The first command of a menu (the program's About item in the system menu, which F1 asks for);
// nullopt when it has none.
std::optional<int> FirstCommand(std::span<const MenuItem> items);

}  // namespace ui
