/*
 * Checks the pure rules behind the window host: sorted list insertion, list and selection indexes,
 * progress texts and strip layout, shortcut parsing, input filtering during a long run, typed
 * characters passing through a control hook, edit selections, menu assembly and the recent-files
 * list. Most tests walk a table of cases through one or two free functions and stream the case's
 * inputs into any failure message. Overlap, Menu and Shape turn results into values that compare
 * easily, and UpperHook records every key message it is shown. Each case builds its own objects,
 * so no state carries over between cases except the kept map in the recent-files test, which is
 * reused on purpose.
 */
#include "ui/window_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ui/long_run.h"
#include "ui/recent_files.h"

namespace {

// SortedPosition compares raw bytes and returns the index just past any equal entries: "b" in
// {"a","b","b","c"} gives 3, and "COM1" in {"COM1","COM10","COM2"} gives 1, with no numeric
// ordering.
TEST(WindowRules, SortedPositionAfterEqualsInByteOrder) {
  struct Case {
    std::vector<std::string> entries;
    std::string text;
    int at;
  };
  const Case cases[] = {
      {{}, "a", 0},
      {{"b"}, "a", 0},
      {{"b"}, "c", 1},
      {{"b"}, "b", 1},
      {{"a", "b", "b", "c"}, "b", 3},
      {{"a", "b", "b", "c"}, "bb", 3},
      {{"a", "c"}, "B", 0},         // bytes: upper case before lower
      {{"a", "z"}, "\xC3\xA9", 2},  // bytes: non-ASCII after ASCII
      {{"COM1", "COM10", "COM2"}, "COM1", 1},
      {{"", "a"}, "", 1},
  };
  for (const auto& c : cases) {
    // SortedPosition is handed only a count and this accessor, never the vector; the int index is
    // cast to size_t to index it.
    const auto textAt = [&c](int i) { return c.entries[static_cast<std::size_t>(i)]; };
    EXPECT_EQ(ui::SortedPosition(static_cast<int>(c.entries.size()), textAt, c.text), c.at)
        << '"' << c.text << '"';
  }
}

// With count 3, indexes 0 to 2 are entries, -1 appends at 3, 3 itself is an insertion point but
// not an entry, and -2 or 4 give LB_ERR; with count 0, both -1 and 0 insert at 0.
TEST(WindowRules, EntryAndInsertionIndexes) {
  struct Case {
    int index;
    int count;
    bool entry;
    int insertion;
  };
  const Case cases[] = {
      {-2, 3, false, ui::LB_ERR}, {-1, 3, false, 3},         {0, 3, true, 0},   {2, 3, true, 2},
      {3, 3, false, 3},           {4, 3, false, ui::LB_ERR}, {-1, 0, false, 0}, {0, 0, false, 0},
      {1, 0, false, ui::LB_ERR},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::IsEntryIndex(c.index, c.count), c.entry) << c.index << " of " << c.count;
    EXPECT_EQ(ui::InsertionIndex(c.index, c.count), c.insertion) << c.index << " of " << c.count;
  }
}

// An insertion at or before the selection moves it up one (2 at 2 gives 3, 2 at 3 stays 2); a
// deletion before it moves it down (2 at 0 gives 1), and deleting the selected entry leaves none.
TEST(WindowRules, SelectionStaysOnItsEntry) {
  struct Case {
    int selection;
    int at;
    int afterInsertion;
    int afterDeletion;
  };
  const Case cases[] = {
      {-1, 0, -1, -1},  // none stays none
      {0, 0, 1, -1},    // the selected entry goes: none
      {2, 0, 3, 1},    {2, 2, 3, -1}, {2, 3, 2, 2}, {2, 5, 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::SelectionAfterInsertion(c.selection, c.at), c.afterInsertion)
        << c.selection << " at " << c.at;
    EXPECT_EQ(ui::SelectionAfterDeletion(c.selection, c.at), c.afterDeletion)
        << c.selection << " at " << c.at;
  }
}

// The bar's range is int while the counts are uint32, so a total of 4294967295 clamps the maximum
// to 2147483647, and the value is clamped to the maximum (41 of 40 shows value 40).
TEST(WindowRules, ProgressTexts) {
  struct Case {
    std::uint32_t done;
    std::uint32_t total;
    const char* text;
    int maximum;
    int value;
  };
  const Case cases[] = {
      {0, 1, "0 of 1", 1, 0},
      {12, 40, "12 of 40", 40, 12},
      {40, 40, "40 of 40", 40, 40},
      {41, 40, "41 of 40", 40, 40},  // the bar stops at its end; the text says what it was told
      {4294967295u, 4294967295u, "4294967295 of 4294967295", 2147483647, 2147483647},
      {5, 4294967295u, "5 of 4294967295", 2147483647, 5},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ui::ProgressEnds(c.total));
    EXPECT_EQ(ui::ProgressText(c.done, c.total), c.text);
    // The title suffix is the progress text after a space, an em dash and a space.
    EXPECT_EQ(ui::ProgressTitleSuffix(c.done, c.total), std::string(" \u2014 ") + c.text);
    const ui::ProgressRange range = ui::ProgressBarRange(c.done, c.total);
    EXPECT_EQ(range.maximum, c.maximum) << c.text;
    EXPECT_EQ(range.value, c.value) << c.text;
  }
  // Only a zero total ends progress; every nonzero total in the table keeps it going.
  EXPECT_TRUE(ui::ProgressEnds(0));
}

// Rectangles are half-open, so a shared edge is not an overlap and a strip starting at the
// client's bottom passes.
bool Overlap(const ui::Rect& a, const ui::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// First case traced: the strip spans 300 to 330; the gap insets bar and stop to 304..326; the
// stop's right is 400-4=396 and its left 396-80=316; the bar runs from 4 to 316-4=312.
TEST(WindowRules, ProgressStripBelowTheDialogHidesNothing) {
  struct Case {
    ui::Rect client;
    int height, stopWidth, gap;
    ui::Rect bar, stop;
  };
  const Case cases[] = {
      {{0, 0, 400, 300}, 30, 80, 4, {4, 304, 312, 326}, {316, 304, 396, 326}},
      {{10, 20, 210, 120}, 26, 60, 3, {13, 123, 144, 143}, {147, 123, 207, 143}},
      // Narrower than the button: nothing turns inside out.
      {{0, 0, 50, 10}, 20, 80, 4, {4, 14, 4, 26}, {4, 14, 46, 26}},
  };
  for (const auto& c : cases) {
    const ui::ProgressStripPlace p = ui::PlaceProgressStrip(c.client, c.height, c.stopWidth, c.gap);
    EXPECT_EQ(p.strip.top, c.client.bottom);
    EXPECT_EQ(p.strip.Height(), c.height);
    EXPECT_FALSE(Overlap(p.strip, c.client));
    EXPECT_FALSE(Overlap(p.bar, p.stop));
    EXPECT_GE(p.bar.Width(), 0);
    EXPECT_EQ(std::tuple(p.bar.left, p.bar.top, p.bar.right, p.bar.bottom),
              std::tuple(c.bar.left, c.bar.top, c.bar.right, c.bar.bottom));
    EXPECT_EQ(std::tuple(p.stop.left, p.stop.top, p.stop.right, p.stop.bottom),
              std::tuple(c.stop.left, c.stop.top, c.stop.right, c.stop.bottom));
  }
}

// Ctrl+letter, Ctrl+Shift+C and F1 to F12 parse; the edit control's own Ctrl combinations, bare or
// Shift-only letters, Enter, Escape, F13 and malformed texts give nullopt.
TEST(WindowRules, ShortcutsLeaveTheControlsKeysAlone) {
  struct Case {
    const char* text;
    std::optional<ui::ShortcutKeys> keys;
  };
  const Case cases[] = {
      {"Ctrl+P", ui::ShortcutKeys{true, false, 'P'}},
      {"Ctrl+Shift+C", ui::ShortcutKeys{true, true, 'C'}},  // Ctrl+C alone is the edit's
      {"F1", ui::ShortcutKeys{false, false, ui::VK_F1}},
      {"F12", ui::ShortcutKeys{false, false, ui::VK_F1 + 11}},
      {"Ctrl+C", std::nullopt},
      {"Ctrl+X", std::nullopt},
      {"Ctrl+V", std::nullopt},
      {"Ctrl+Z", std::nullopt},
      {"Ctrl+Shift+Z", std::nullopt},
      {"Ctrl+A", std::nullopt},
      {"P", std::nullopt},  // typed text
      {"Shift+P", std::nullopt},
      {"Enter", std::nullopt},
      {"Escape", std::nullopt},
      {"F13", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::ParseShortcut(c.text), c.keys) << c.text;
    // ShortcutAllowed must agree with whether ParseShortcut yields keys.
    EXPECT_EQ(ui::ShortcutAllowed(c.text), c.keys.has_value()) << c.text;
  }
}

// RunInput is filled positionally: kind, key, whether the key is going down, then whether the
// input targets the Stop button. Pointer input and keys are dropped unless aimed at Stop, only an
// Escape press stops, a close request stops first, and input that is neither passes through.
TEST(WindowRules, InputDuringARun) {
  using K = ui::InputKind;
  using V = ui::InputDuringRun;
  struct Case {
    ui::RunInput input;
    V verdict;
  };
  const Case cases[] = {
      {{K::kNotInput}, V::kDeliver},
      {{K::kPointer}, V::kDrop},                     // a click on Status: dropped, not queued
      {{K::kPointer, 0, false, true}, V::kDeliver},  // the Stop button
      {{K::kKey, 'A', true}, V::kDrop},
      {{K::kKey, ui::VK_RETURN, true}, V::kDrop},
      {{K::kKey, ui::VK_RETURN, true, true}, V::kDeliver},  // Enter on the focused Stop
      {{K::kKey, ui::VK_ESCAPE, true}, V::kStop},
      {{K::kKey, ui::VK_ESCAPE, false}, V::kDrop},  // its release does not stop twice
      {{K::kClose}, V::kStopThenClose},
      {{K::kMenu}, V::kDrop},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::FilterRunInput(c.input), c.verdict);
}

// A hook that swallows 'x', turns 'a' into 'A' and lets the rest through.
class UpperHook : public ui::ControlHook {
 public:
  // The message is recorded before deciding, so seen holds even the swallowed ones; the empty
  // decision lets the character through unchanged.
  ui::KeyDecision PreTranslateKey(const ui::KeyMessage& message) override {
    seen.push_back(message);
    if (message.ch == U'x') return {ui::KeyVerdict::Swallow, 0};
    if (message.ch == U'a') return {ui::KeyVerdict::Replace, U'A'};
    return {};
  }
  // Refuses exactly the text "no", letting the insertion tests see both answers.
  bool AcceptInsertion(std::string_view text) override { return text != "no"; }
  std::vector<ui::KeyMessage> seen;
};

// FilterTyped runs each character through the hook first and the digits rule second: with both on,
// "a9x0" turns a into A (not a digit, dropped), keeps 9, swallows x and keeps 0, giving "90".
TEST(WindowRules, TypedCharactersThroughTheHookThenTheDigitsRule) {
  struct Case {
    bool hook;
    bool digitsOnly;
    std::u32string typed;
    std::u32string in;
  };
  const Case cases[] =
      {
          {false, false, U"ax1", U"ax1"},   {true, false, U"ax1", U"A1"},
          {false, true, U"ax1", U"1"},      {true, true, U"a9x0", U"90"},
          {false, true, U"\u0661 5", U"5"},  // Arabic-Indic digits are no digits here
          {true, false, U"", U""},
      };
  for (const auto& c : cases) {
    UpperHook hook;
    EXPECT_EQ(ui::FilterTyped(c.hook ? &hook : nullptr, c.typed, true, false, c.digitsOnly), c.in);
    // The hook sees every typed character, including ones the digits rule later drops, and with no
    // hook nothing is recorded.
    EXPECT_EQ(hook.seen.size(), c.hook ? c.typed.size() : 0u);
    // FilterTyped is called with ctrl true and shift false, and the hook must receive those flags
    // on Char messages.
    for (const auto& m : hook.seen) {
      EXPECT_EQ(m.kind, ui::KeyMessage::Char);
      EXPECT_TRUE(m.ctrl);
      EXPECT_FALSE(m.shift);
    }
  }
  UpperHook hook;
  EXPECT_EQ(ui::ThroughHook(&hook, U'x', false, false), std::nullopt);
  EXPECT_EQ(ui::ThroughHook(&hook, U'a', false, false), U'A');
  // Character 8 passes the hook unchanged though DigitsOnlyAccepts still rejects it.
  EXPECT_EQ(ui::ThroughHook(&hook, 8, false, false), char32_t{8});
  EXPECT_EQ(ui::ThroughHook(nullptr, U'x', false, false), U'x');
  for (char32_t ch : {U'0', U'5', U'9'}) EXPECT_TRUE(ui::DigitsOnlyAccepts(ch));
  // Only ASCII '0' to '9' count; the fullwidth zero and the neighbours '/' and ':' do not.
  for (char32_t ch : {U'/', U':', U'a', char32_t{8}, U'\uFF10'}) {
    EXPECT_FALSE(ui::DigitsOnlyAccepts(ch));
  }
  // With no hook every insertion is accepted.
  EXPECT_TRUE(ui::AcceptsInsertion(nullptr, "no"));
  EXPECT_TRUE(ui::AcceptsInsertion(&hook, "yes"));
  EXPECT_FALSE(ui::AcceptsInsertion(&hook, "no"));
}

// End -1 means the text's end, both ends are clamped to the length (7,1 in 5 gives 5,1) and their
// order is kept, while a start of -1 removes the selection.
TEST(WindowRules, EditSelections) {
  struct Case {
    int start;
    int end;
    int length;
    std::optional<ui::EditSelection> sel;
  };
  const Case cases[] = {
      {0, 0, 5, ui::EditSelection{0, 0}},  {1, 3, 5, ui::EditSelection{1, 3}},
      {3, 1, 5, ui::EditSelection{3, 1}},  // the caret goes to the end given
      {0, -1, 5, ui::EditSelection{0, 5}}, {2, 9, 5, ui::EditSelection{2, 5}},
      {7, 9, 5, ui::EditSelection{5, 5}},  {7, 1, 5, ui::EditSelection{5, 1}},
      {0, -1, 0, ui::EditSelection{0, 0}}, {-1, 0, 5, std::nullopt},  // the selection goes
      {-1, -1, 5, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::NormaliseSelection(c.start, c.end, c.length), c.sel)
        << c.start << ", " << c.end << " in " << c.length;
  }
  // Low and High give the smaller and larger end whichever way the selection runs.
  EXPECT_EQ((ui::EditSelection{3, 1}.Low()), 1);
  EXPECT_EQ((ui::EditSelection{3, 1}.High()), 3);
  EXPECT_EQ((ui::EditSelection{1, 3}.Low()), 1);
  EXPECT_EQ((ui::EditSelection{1, 3}.High()), 3);
}

std::vector<ui::MenuItem> Menu(const char* shape) {
  // '-' a separator, a letter an item whose id is the letter.
  std::vector<ui::MenuItem> items;
  for (const char* p = shape; *p; ++p) {
    if (*p == '-') {
      items.push_back({0, "", true, false});
    } else {
      // An item's id and one-character text are both the shape letter, which Shape reads back.
      items.push_back({*p, std::string(1, *p), false, false});
    }
  }
  return items;
}

std::string Shape(const std::vector<ui::MenuItem>& items) {
  std::string out;
  for (const auto& item : items) out += item.separator ? '-' : static_cast<char>(item.id);
  return out;
}

// Leading, trailing and repeated separators go ("--a-b--" becomes "a-b"); FirstCommand is the
// first non-separator id, or nullopt when there is none.
TEST(WindowRules, SeparatorsOnlyBetweenItems) {
  struct Case {
    const char* menu;
    const char* trimmed;
    std::optional<int> first;
  };
  const Case cases[] = {
      {"", "", std::nullopt}, {"-", "", std::nullopt}, {"--", "", std::nullopt},
      {"a", "a", 'a'},        {"-a", "a", 'a'},        {"a-", "a", 'a'},
      {"a--b", "a-b", 'a'},   {"--a-b--", "a-b", 'a'}, {"ab-c", "ab-c", 'a'},
      {"-b-a-", "b-a", 'b'},
  };
  for (const auto& c : cases) {
    const auto menu = Menu(c.menu);
    EXPECT_EQ(Shape(ui::TrimSeparators(menu)), c.trimmed) << '"' << c.menu << '"';
    EXPECT_EQ(ui::FirstCommand(menu), c.first) << '"' << c.menu << '"';
  }
}

TEST(WindowRules, MenuListsTakeTheirPlaceInTheMenu) {
  using K = ui::MenuEntryKind;
  const ui::MenuEntry table[] = {
      {"&File", {}, 'a', "&Open", "Ctrl+O"},
      {"&File", K::kSeparator},
      {"&File", K::kList, 'r'},  // no stand-in: nothing while empty
      {"&File", K::kSeparator},
      {"&File", {}, 'x', "E&xit", ""},
      {"&Board", K::kList, 'b', "No board"},
      {"&Board", K::kSeparator},
      {"&Board", {}, 'i', "&Identify", ""},
  };
  struct Case {
    const char* menu;
    ui::MenuLists lists;
    const char* shape;
  };
  const Case cases[] = {
      {"&File", {}, "a-x"},
      {"&File", {{'r', {}}}, "a-x"},
      {"&File", {{'r', {{'r', "1"}, {'s', "2"}}}}, "a-rs-x"},
      {"&Board", {}, "b-i"},
      {"&Board", {{'b', {{'b', "one"}, {'c', "two", false, false, true}}}}, "bc-i"},
      {"&Help", {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shape(ui::MenuItems(table, c.menu, c.lists)), c.shape) << c.menu;
  }
  const auto file = ui::MenuItems(table, "&File", {});
  EXPECT_EQ(file[0].shortcut, "Ctrl+O");
  const auto board = ui::MenuItems(table, "&Board", {});
  EXPECT_TRUE(board[0].grayed);
  EXPECT_EQ(board[0].text, "No board");
  const auto listed =
      ui::MenuItems(table, "&Board", {{'b', {{'b', "one"}, {'c', "two", false, false, true}}}});
  EXPECT_FALSE(listed[0].checked);
  EXPECT_TRUE(listed[1].checked);
}

// Numbers 1 to 9 get an accelerator, ampersands in the text are doubled so they show literally,
// and 10 gets none.
TEST(WindowRules, NumberedMenuTexts) {
  const std::tuple<int, const char*, const char*> cases[] = {
      {1, "/home/a/chip.hex", "&1 /home/a/chip.hex"},
      {5, "C:\\R&D\\x.hex", "&5 C:\\R&&D\\x.hex"},
      {9, "&&", "&9 &&&&"},
      {10, "ten", "10 ten"},
  };
  for (const auto& [number, text, shown] : cases) {
    EXPECT_EQ(ui::NumberedMenuText(number, text), shown);
  }
}

// Empty paths are ignored and a repeat moves to the front: after a, b, c and b the list is b, c,
// a; d, e and f push it to f, e, d, b, c, a, and the cap of five drops a.
TEST(RecentFiles, NewestFirstOnceAndAtMostFive) {
  ui::RecentFiles recent;
  for (const char* path : {"a", "b", "c", "", "b", "d", "e", "f"}) recent.Add(path);
  EXPECT_EQ(recent.Paths(), (std::vector<std::string>{"f", "e", "d", "b", "c"}));

  std::map<std::string, std::string, std::less<>> kept{{"File1", "old1"}, {"File6", "never"}};
  // Save writes the slots File1 to File5 through the callback and leaves other names alone.
  recent.Save([&](std::string_view name, std::string_view value) {
    kept[std::string(name)] = std::string(value);
  });
  EXPECT_EQ(kept["File1"], "f");
  EXPECT_EQ(kept["File5"], "c");
  EXPECT_EQ(kept["File6"], "never");  // not a slot of ours

  // A shorter list empties the slots after it, so an old entry does not come back.
  ui::RecentFiles shorter;
  shorter.Add("z");
  shorter.Save([&](std::string_view name, std::string_view value) {
    kept[std::string(name)] = std::string(value);
  });
  EXPECT_EQ(kept["File1"], "z");
  EXPECT_EQ(kept["File2"], "");

  // Loading skips holes and repeats, and reads no slot past the fifth.
  const std::map<std::string, std::string, std::less<>> stored{
      {"File1", "x"}, {"File2", ""}, {"File3", "y"}, {"File4", "x"}, {"File6", "w"}};
  ui::RecentFiles loaded;
  // The std::less<> comparator lets stored.find take the string_view name without building a
  // string.
  loaded.Load([&](std::string_view name) -> std::optional<std::string> {
    const auto it = stored.find(name);
    if (it == stored.end()) return std::nullopt;
    return it->second;
  });
  EXPECT_EQ(loaded.Paths(), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
