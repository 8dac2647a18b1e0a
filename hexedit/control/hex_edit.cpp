/*
 * Puts the hex edit's behaviour on the shared rules: each key, insertion, removal or menu command
 * turns the edit's text and selection into an EditState and acts only when the rules allow it. The
 * clipboard is opened only for paste keys, for the context menu and for the menu's commands, whose
 * text is normalized before any of them runs. m_bHex records whether the text is hexadecimal; it
 * is refreshed on each Update notification and read by GetValue and by the conversion.
 */
#include "hexedit/control/hex_edit.h"

#include <string>
#include <vector>

#include "hexedit/hex_edit_rules.h"
#include "ui/window_port.h"

namespace hexedit {

namespace {

inline constexpr int VK_INSERT = 0x2D;

// Availability is read before opening. When the open fails, the user is told and the facts come
// back with opened false and no text. The clipboard is closed only after a successful open.
ClipboardFacts ExamineClipboard() {
  auto& host = ui::CurrentHost();
  ClipboardFacts facts;
  facts.hasText = host.IsClipboardTextAvailable();
  facts.opened = host.OpenClipboard();
  if (!facts.opened) {
    ui::AfxMessageBox(kCannotOpenClipboardText, ui::MB_OK);
    return facts;
  }
  if (auto text = host.GetClipboardText()) {
    facts.textRead = true;
    facts.text = std::move(*text);
  }
  host.CloseClipboard();
  return facts;
}

}  // namespace

void CHexEdit::SetValue(int nValue) {
  SetWindowText(FormatValue(nValue));
}

std::uint32_t CHexEdit::GetValue() const {
  return ParseValue(GetWindowText(), m_bHex);
}

void CHexEdit::OnTextUpdate() {
  m_bHex = IsHexText(GetWindowText());
}

void CHexEdit::OnReflectedNotify(ui::Notification code) {
  if (code == ui::Notification::Update) OnTextUpdate();
}

void CHexEdit::OnConvert() {
  SetWindowText(ConvertedText(GetWindowText(), m_bHex));
}

// Negative positions from GetSel become 0, so a -1 can never turn into a huge size_t.
static EditState StateOf(const CHexEdit& edit) {
  EditState state;
  state.text = edit.GetWindowText();
  int s = 0, e = 0;
  edit.GetSel(s, e);
  state.s = static_cast<std::size_t>(s < 0 ? 0 : s);
  state.e = static_cast<std::size_t>(e < 0 ? 0 : e);
  return state;
}

ui::KeyDecision CHexEdit::PreTranslateKey(const ui::KeyMessage& message) {
  const EditState state = StateOf(*this);
  if (message.kind == ui::KeyMessage::KeyDown) {
    KeyStroke key;
    key.ctrl = message.ctrl;
    key.shift = message.shift;
    switch (message.key) {
      case 'X':
        key.key = Key::kX;
        break;
      case 'V':
        key.key = Key::kV;
        break;
      case ui::VK_DELETE:
        key.key = Key::kDelete;
        break;
      case VK_INSERT:
        key.key = Key::kInsert;
        break;
      default:
        key.key = Key::kOther;
        break;
    }
    // Only paste keys open the clipboard; every other key is judged with empty facts.
    const ClipboardFacts facts = IsPasteKey(key) ? ExamineClipboard() : ClipboardFacts{};
    return FilterKeyDown(state, key, facts);
  }
  // Any message that is not a key-down is filtered as a typed character.
  return FilterChar(state, message.ch);
}

bool CHexEdit::AcceptInsertion(std::string_view text) {
  return IsInsertionAllowed(StateOf(*this), text);
}

// A removal is a cut of those characters: it may not take the '0' of a prefix alone.
bool CHexEdit::AcceptRemoval(std::size_t start, std::size_t end) {
  EditState state = StateOf(*this);
  state.s = start;
  state.e = end;
  // An empty range (start >= end) removes nothing and is accepted without asking the rules.
  return start >= end || IsCutAllowed(state);
}

bool CHexEdit::OnContextMenu(ui::Point screenPoint) {
  auto* port = Port();
  // With no port, no menu can be shown; false leaves the context menu unhandled.
  if (!port) return false;
  SetFocus();
  const EditState state = StateOf(*this);
  MenuFacts facts;
  facts.canUndo = CanUndo();
  facts.readOnly = IsReadOnly();
  facts.clipboardHasText = ui::CurrentHost().IsClipboardTextAvailable();
  const ClipboardFacts clip = ExamineClipboard();
  facts.clipboardTextAllowed = IsClipboardPasteAllowed(state, clip);

  std::vector<ui::MenuItem> items;
  for (const auto& entry : kContextMenu) {
    if (entry.separator) {
      items.push_back(ui::SeparatorItem());
    } else {
      items.push_back(ui::CommandItem(static_cast<int>(entry.id), std::string(entry.text),
                                      IsMenuEntryGreyed(entry.id, state, facts)));
    }
  }
  // A result of 0 means no item was chosen, so no command runs.
  const int chosen = port->TrackPopupMenu(items, screenPoint);
  if (chosen != 0) OnCommand(static_cast<unsigned>(chosen));
  return true;
}

void CHexEdit::NormalizeClipboardText() {
  auto& host = ui::CurrentHost();
  if (host.IsClipboardTextAvailable()) {
    // Writing the clipboard replaces everything on it: only a text that changes is written back.
    if (auto text = host.GetClipboardText()) {
      std::string normalized = NormalizedClipboardText(*text);
      if (normalized != *text) host.SetClipboardText(normalized);
    }
  }
  host.CloseClipboard();
}

bool CHexEdit::OnCommand(unsigned id) {
  switch (id) {
    case kIdUndo:
    case kIdCut:
    case kIdCopy:
    case kIdPaste:
    case kIdClear: {
      // NormalizeClipboardText closes the clipboard itself, so it is called only after an open
      // that succeeded.
      if (ui::CurrentHost().OpenClipboard()) NormalizeClipboardText();
      // The menu was built from an earlier look at the text and the clipboard: check again.
      const EditState state = StateOf(*this);
      if (id == kIdUndo) Undo();
      if (id == kIdCopy) Copy();
      // Cut and Clear need a non-empty selection that the rules allow to be removed; otherwise
      // they do nothing.
      if ((id == kIdCut || id == kIdClear) && IsCutAllowed(state) && state.s != state.e) {
        id == kIdCut ? Cut() : Clear();
      }
      if (id == kIdPaste) {
        auto& host = ui::CurrentHost();
        std::optional<std::string> text;
        // The text is read again after normalizing, so the paste rules judge what Paste will
        // actually insert.
        if (host.OpenClipboard()) {
          text = host.GetClipboardText();
          host.CloseClipboard();
        }
        if (text && IsPasteAllowed(state, *text)) Paste();
      }
      return true;
    }
    case ID_HEXEDIT_SELECTALL:
      SetSel(0, -1);
      return true;
    case ID_HEXEDIT_CONVERT:
      OnConvert();
      return true;
    // Returning false for other ids lets the caller handle commands that are not the menu's.
    default:
      return false;
  }
}

}  // namespace hexedit
