/*
 * Connects a platform-independent dialog object to a Win32 dialog window built from a template,
 * and turns the window's messages into ui::Message values for that dialog. Create passes the
 * object's address through the window's creation, and DialogProc stores it on WM_INITDIALOG so
 * that every later message reaches HandleMessage. Controls are looked up by id through the
 * template: a control's position in the template is its position in controls_. During long runs
 * the window grows by a strip holding a progress bar and a Stop button. DPI changes are finished
 * by a posted message once the dialog manager has rescaled. Teardown runs in order: WM_DESTROY
 * detaches the dialog, and WM_NCDESTROY clears hwnd_, after which the methods do nothing.
 */
#include "win32/dialog_window.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "ui/long_run.h"
#include "ui/window_rules.h"
#include "win32/dialog_builder.h"
#include "win32/dpi.h"
#include "win32/text_convert.h"
#include "win32/win32_host.h"

namespace win32host {

using ui::ControlKind;
using ui::Notification;

namespace {

// Asks for the length first, allocates one extra slot for the terminator, then trims to the count
// actually copied. A text that changed between the two calls, or a failed copy (clamped to 0),
// leaves no trailing nulls. A length of 0 or less gives an empty string.
std::wstring WindowTextOf(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  if (n <= 0) return {};
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// The buffer holds 64 characters, so the call cuts class names longer than 63.
std::wstring ClassNameOf(HWND hwnd) {
  wchar_t name[64] = L"";
  GetClassNameW(hwnd, name, 64);
  return name;
}

// These five kinds are the ones whose notifications are read as BN_ codes and that accept
// BM_SETCHECK and BM_GETCHECK here. Push buttons are included, so GetCheck on one reads 0 unless
// it reports BST_CHECKED.
bool IsButtonKind(ControlKind k) {
  return k == ControlKind::PushButton || k == ControlKind::DefPushButton ||
         k == ControlKind::CheckBox || k == ControlKind::AutoCheckBox ||
         k == ControlKind::AutoRadioButton;
}

// Copies edges to edges: the fields are right and bottom, not width and height.
ui::Rect ToRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// A kind that no control has: ids the template does not know.
constexpr auto kNoKind = static_cast<ControlKind>(-1);

}  // namespace

// Only stores its arguments. No window exists until Create, so every method that checks hwnd_ does
// nothing until then.
DialogWindow::DialogWindow(Win32Host& host, ui::CDialog& dialog, const ui::DialogTemplate& tmpl,
                           Mode mode)
    : host_(host), dialog_(dialog), tmpl_(tmpl), mode_(mode) {}

// detached_ is set before DestroyWindow, so the WM_DESTROY handler sends no Destroy message and
// does not call AttachWindow(nullptr) on a dialog that may no longer exist.
DialogWindow::~DialogWindow() {
  if (accel_) DestroyAcceleratorTable(accel_);
  if (hwnd_) {
    // The dialog object may be gone by now: the window goes without telling it.
    detached_ = true;
    DestroyWindow(hwnd_);
  }
}

bool DialogWindow::Create(HWND owner) {
  // Stored before the window is made, because CentreOnOwner, run from OnInitDialog, reads it. The
  // LPARAM is the value DialogProc reads back as the object.
  owner_ = owner;
  return CreateDialogWindow(tmpl_, owner, &DialogWindow::DialogProc,
                            reinterpret_cast<LPARAM>(this)) != nullptr;
}

void DialogWindow::Destroy() {
  if (!hwnd_) return;
  // Hidden first, keeping its position, size, z-order and activation. hwnd_ stays set until
  // WM_NCDESTROY clears it.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  DestroyWindow(hwnd_);
}

HWND DialogWindow::ControlAt(std::size_t index) const {
  // Out-of-range indexes give null, and so do entries for template controls that FindControls did
  // not find.
  return index < controls_.size() ? controls_[index] : nullptr;
}

HWND DialogWindow::Control(int id) const {
  const ui::ControlTemplate* c = TemplateOf(id);
  if (!c) return nullptr;
  // The found entry's offset in tmpl_.controls is used as the index into controls_. This holds
  // only while controls_ stays parallel to the template's list. An unknown id gives null.
  return ControlAt(static_cast<std::size_t>(c - tmpl_.controls.data()));
}

const ui::ControlTemplate* DialogWindow::TemplateOf(int id) const {
  return tmpl_.FindControl(id);
}

ControlKind DialogWindow::KindOf(int id) const {
  const ui::ControlTemplate* c = TemplateOf(id);
  // kNoKind matches no case below, so every kind-checked method treats an unknown id as a control
  // it does not handle.
  return c ? c->kind : kNoKind;
}

ui::ControlHook* DialogWindow::HookOf(HWND control) const {
  auto it = hooks_.find(control);
  // Null for a control that SubclassControl never hooked.
  return it == hooks_.end() ? nullptr : it->second;
}

void DialogWindow::Send(const ui::Message& message) {
  // Every message to the dialog passes here. Once detached_ is set (in the destructor or at
  // WM_DESTROY), nothing reaches the dialog.
  if (detached_) return;
  dialog_.Dispatch(message);
}

void DialogWindow::Command(int id, Notification code) {
  Send({ui::MsgKind::Command, id, code, 0});
}

namespace {

// What a control's caption needs and the room the control gives it, in pixels, and its font's
// descent: "fit WxH/WxH/D"; "fit -" for a control whose text is its content (edits, lists) or
// that has none. Measured with the control's own font, so that a caption cut off at some DPI
// shows.
std::string CaptionFit(HWND w, const ui::ControlTemplate& c, int dpi) {
  // Only push buttons, check boxes, radio buttons, labels and group boxes with non-empty text are
  // measured.
  const std::wstring text = WindowTextOf(w);
  const bool button = c.kind == ControlKind::PushButton || c.kind == ControlKind::DefPushButton;
  const bool check = c.kind == ControlKind::CheckBox || c.kind == ControlKind::AutoCheckBox ||
                     c.kind == ControlKind::AutoRadioButton;
  if (text.empty() ||
      !(button || check || c.kind == ControlKind::Label || c.kind == ControlKind::GroupBox)) {
    return "fit -";
  }
  RECT client{};
  GetClientRect(w, &client);
  // The room starts as the full client size and is reduced per kind. For example, an edge of 2
  // pixels takes 8 from a button's width and 8 from its height.
  int roomW = client.right, roomH = client.bottom;
  if (button) {
    // Inside the button's edge and its focus rectangle.
    roomW -= 4 * SystemMetricForDpi(SM_CXEDGE, dpi);
    roomH -= 4 * SystemMetricForDpi(SM_CYEDGE, dpi);
  } else if (check) {
    // The 4-pixel gap between box and text is given at ui::kDesignDpi and scaled to dpi.
    roomW -= SystemMetricForDpi(SM_CXMENUCHECK, dpi) + ui::ScaleForDpi(4, ui::kDesignDpi, dpi);
  } else if (c.kind == ControlKind::GroupBox) {
    roomW -= ui::ScaleForDpi(16, ui::kDesignDpi, dpi);  // the frame's ends beside the caption
  }
  // Statics and multi-line buttons wrap at word breaks; the rest take one line.
  const bool wraps = c.kind == ControlKind::Label || (c.style & ui::kMultiline);
  // DT_CALCRECT measures without drawing. With word breaks, the width stays at roomW and the
  // height grows with the lines; a single line reports its full width instead.
  UINT format = DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE);
  if (c.style & ui::kNoPrefix) format |= DT_NOPREFIX;
  // The width is kept at 1 or more, so word breaking still has a positive width when the room is
  // used up.
  RECT need{0, 0, std::max(roomW, 1), 0};
  HDC dc = GetDC(w);
  // The control's own font is selected for measuring. The old object is put back before the DC is
  // released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0)));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, format);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  // The font's descent too: what of the last line lies below its baseline.
  char fit[80];
  // A 57 by 16 caption in a 67 by 15 room with a descent of 3 reads "fit 57x16/67x15/3": a height
  // above the room shows that the text is cut.
  std::snprintf(fit, sizeof fit, "fit %ldx%ld/%dx%d/%ld", need.right - need.left,
                need.bottom - need.top, roomW, roomH, metrics.tmDescent);
  return fit;
}

}  // namespace

std::string DialogWindow::DescribeControls() const {
  // Empty without a window. Otherwise there is one "window" line, then one line per template
  // control, in template order.
  std::string out;
  if (!hwnd_) return out;
  RECT frame{}, client{};
  ::GetWindowRect(hwnd_, &frame);
  GetClientRect(hwnd_, &client);
  // snprintf cuts any line longer than the buffer.
  char line[512];
  std::snprintf(line, sizeof line, "window %ldx%ld client %ldx%ld dpi %d %s \"%s\"\n",
                frame.right - frame.left, frame.bottom - frame.top, client.right, client.bottom,
                dpi_, DpiAwarenessName().c_str(), Narrow(WindowTextOf(hwnd_)).c_str());
  out += line;
  for (std::size_t i = 0; i < tmpl_.controls.size(); ++i) {
    const HWND w = ControlAt(i);
    if (!w) {
      // A template control with no window is reported by its template id, so the report keeps one
      // line per template entry.
      std::snprintf(line, sizeof line, "missing %d\n", tmpl_.controls[i].id);
      out += line;
      continue;
    }
    RECT r{};
    ::GetWindowRect(w, &r);
    // Maps both corners from screen to the dialog's client coordinates, so the rectangles are
    // comparable with template positions.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    // The id printed is the window's own, read by GetDlgCtrlID, not the template's.
    std::snprintf(line, sizeof line, "control %d %s %ld,%ld,%ld,%ld %s %s %s \"%s\"\n",
                  GetDlgCtrlID(w), Narrow(ClassNameOf(w)).c_str(), r.left, r.top, r.right - r.left,
                  r.bottom - r.top, (style & WS_VISIBLE) ? "visible" : "hidden",
                  ::IsWindowEnabled(w) ? "enabled" : "disabled",
                  CaptionFit(w, tmpl_.controls[i], dpi_).c_str(), Narrow(WindowTextOf(w)).c_str());
    out += line;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Messages

INT_PTR CALLBACK DialogWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_INITDIALOG carries the LPARAM given in Create. Storing it in DWLP_USER lets every later
  // message find the object.
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogWindow*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return self->OnInitDialog(hwnd);
  }
  auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Messages before WM_INITDIALOG, and any after WM_NCDESTROY clears the slot, find no object and
  // get the dialog manager's default handling.
  if (!self) return FALSE;
  return self->HandleMessage(message, wParam, lParam);
}

BOOL DialogWindow::OnInitDialog(HWND hwnd) {
  // Set first, because everything below works on hwnd_.
  hwnd_ = hwnd;

  // The DPI is read before FillControls and the strip measurements, both of which depend on it.
  dpi_ = WindowDpi(hwnd);
  controls_ = FindControls(hwnd, tmpl_);
  FillControls(controls_, tmpl_, host_.BigIcon(dpi_));
  SetIcons();
  // The progress strip's sizes in the dialog's own units, measured once at this DPI and scaled
  // from here: what MapDialogRect gives after a DPI change depends on the system's version.
  RECT units{0, 0, 4, 14};
  MapDialogRect(hwnd, &units);
  RECT stopUnits{0, 0, 50, 0};
  MapDialogRect(hwnd, &stopUnits);
  // For example, if 4 units across map to 6 pixels and 14 down to 22, then gap = max(2, 3) = 3 and
  // height = 22 + 2 * 3 = 28.
  stripBase_.gap = std::max(2, static_cast<int>(units.right) / 2);
  stripBase_.height = static_cast<int>(units.bottom) + 2 * stripBase_.gap;
  stripBase_.stopWidth = static_cast<int>(stopUnits.right);
  // StripSizesAt scales from this DPI, so the base never needs measuring again.
  stripBaseDpi_ = dpi_;

  // A window whose template has no system menu still gets one for the program's items, but no
  // close command: it ends by its buttons and Escape only.
  noClose_ = !(tmpl_.style & ui::kDsSysMenu);
  if (noClose_) {
    if (HMENU menu = GetSystemMenu(hwnd, FALSE)) {
      DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
      // After Close goes, a separator that stood above it would end the menu: it is removed too.
      const int last = GetMenuItemCount(menu) - 1;
      if (last >= 0 && GetMenuState(menu, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR) {
        DeleteMenu(menu, static_cast<UINT>(last), MF_BYPOSITION);
      }
    }
  }

  // The menu bar comes before centring, because it can grow the window, and centring uses the
  // final size.
  BuildMenuBar();
  CentreOnOwner();
  // Attached before the dialog's own OnInitDialog, so that the dialog can call back into this
  // window from there.
  dialog_.AttachWindow(this);
  // TRUE: the dialog manager gives the focus to the first tab stop.
  return dialog_.OnInitDialog() ? TRUE : FALSE;
}

void DialogWindow::BuildMenuBar() {
  // A template without menu entries gets no bar and no accelerators.
  if (tmpl_.menu.empty()) return;
  HMENU bar = CreateMenu();
  if (!bar) return;
  std::vector<ACCEL> keys;
  for (const ui::MenuEntry& entry : tmpl_.menu) {
    if (entry.kind != ui::MenuEntryKind::kCommand) continue;
    // Only command entries with a shortcut that parses become accelerators. Control and Shift map
    // to FCONTROL and FSHIFT, and the command id is cut to a WORD.
    if (const auto parsed = ui::ParseShortcut(entry.shortcut)) {
      ACCEL a{};
      a.fVirt = static_cast<BYTE>(FVIRTKEY | (parsed->ctrl ? FCONTROL : 0) |
                                  (parsed->shift ? FSHIFT : 0));
      a.key = static_cast<WORD>(parsed->key);
      a.cmd = static_cast<WORD>(entry.command);
      keys.push_back(a);
    }
  }
  for (const std::string_view name : ui::MenuNames(tmpl_.menu)) {
    HMENU popup = CreatePopupMenu();
    // The popup is registered before FillMenu, because FillMenu finds it by name in popups_.
    popups_.emplace_back(name, popup);
    FillMenu(name);
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), Widen(name).c_str());
  }
  // The controls keep their rectangles: the window grows by what the menu takes of the client.
  RECT before{}, after{}, window{};
  GetClientRect(hwnd_, &before);
  SetMenu(hwnd_, bar);
  GetClientRect(hwnd_, &after);
  ::GetWindowRect(hwnd_, &window);
  // For example, a client 300 high before and 281 after gives a growth of 19, and the window grows
  // by 19 so that the client is 300 again.
  const int grow = (before.bottom - before.top) - (after.bottom - after.top);
  if (grow > 0) {
    SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top + grow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Kept in accel_ for the window's life; the destructor frees it.
  if (!keys.empty()) accel_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

void DialogWindow::FillMenu(std::string_view name) {
  // An unknown name does nothing. The popup is emptied and rebuilt in full, so calling this again
  // never duplicates items.
  const auto found = std::find_if(popups_.begin(), popups_.end(),
                                  [name](const auto& popup) { return popup.first == name; });
  if (found == popups_.end()) return;
  HMENU popup = found->second;
  while (GetMenuItemCount(popup) > 0) DeleteMenu(popup, 0, MF_BYPOSITION);
  // menuLists_ is passed in, so list entries show the items last given to SetMenuList.
  for (const ui::MenuItem& item : ui::MenuItems(tmpl_.menu, name, menuLists_)) {
    if (item.separator) {
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::wstring text = Widen(item.text);
    // The shortcut follows a tab, which puts it in the menu's right-hand column.
    if (!item.shortcut.empty()) text += L"\t" + Widen(item.shortcut);
    const UINT flags =
        MF_STRING | (item.grayed ? MF_GRAYED : 0u) | (item.checked ? MF_CHECKED : 0u);
    AppendMenuW(popup, flags, static_cast<UINT_PTR>(item.id), text.c_str());
  }
}

void DialogWindow::SetMenuList(int firstCommand, std::span<const ui::MenuItem> items) {
  // A copy is kept under the list's first command. Each later refill, including the one on
  // WM_INITMENUPOPUP, uses it.
  menuLists_[firstCommand].assign(items.begin(), items.end());
  for (const ui::MenuEntry& entry : tmpl_.menu) {
    // Every popup holding a list that starts at this command is rebuilt at once.
    if (entry.kind == ui::MenuEntryKind::kList && entry.command == firstCommand) {
      FillMenu(entry.menu);
    }
  }
}

void DialogWindow::SetIcons() {
  // Both icons are taken for the current dpi_. This runs at init and again after each DPI change.
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(host_.BigIcon(dpi_)));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(host_.SmallIcon(dpi_)));
}

DialogWindow::StripSizes DialogWindow::StripSizesAt(int dpi) const {
  // All three sizes scale from the base measured in OnInitDialog at stripBaseDpi_.
  return {ui::ScaleForDpi(stripBase_.height, stripBaseDpi_, dpi),
          ui::ScaleForDpi(stripBase_.stopWidth, stripBaseDpi_, dpi),
          ui::ScaleForDpi(stripBase_.gap, stripBaseDpi_, dpi)};
}

void DialogWindow::OnDpiChanged(int oldDpi) {
  // suggested_ is the rectangle the system proposed with WM_DPICHANGED, copied there.
  RECT r = suggested_;
  // The system scaled the whole window, strip included; the strip takes its own height at the
  // new DPI, so that it meets the log's bottom edge exactly.
  if (stripHeight_ > 0) {
    const int newStrip = StripSizesAt(dpi_).height;
    // The system scaled the old strip height. If that differs by a pixel from the height measured
    // at the new DPI, the bottom edge moves by that pixel.
    r.bottom += newStrip - ui::ScaleForDpi(stripHeight_, oldDpi, dpi_);
    stripHeight_ = newStrip;
  }
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetIcons();
  // Bounded by both sizes, so a short controls_ is never read past its end.
  for (std::size_t i = 0; i < tmpl_.controls.size() && i < controls_.size(); ++i) {
    if (tmpl_.controls[i].kind == ControlKind::Icon && controls_[i]) {
      // Icon controls get the host's big icon for the new DPI.
      SendMessageW(controls_[i], STM_SETICON, reinterpret_cast<WPARAM>(host_.BigIcon(dpi_)), 0);
    }
  }
  // Controls made at run time keep the font they were given: they take the dialog's new one.
  if (stop_) SendMessageW(stop_, WM_SETFONT, SendMessageW(hwnd_, WM_GETFONT, 0, 0), TRUE);
  // Laid out again only while the strip shows, now at its new sizes.
  if (ProgressBar()) LayoutStrip();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void DialogWindow::RunEnded() {
  // closeAfterRun_ is cleared as it is read, so one close request closes the window once.
  if (!hwnd_ || !std::exchange(closeAfterRun_, false)) return;
  // After the handler has returned to the loop.
  PostMessageW(hwnd_, kCloseAfterRunMessage, 0, 0);
}

void DialogWindow::CentreOnOwner() {
  RECT area{};
  // The monitor is the owner's if there is an owner, otherwise the dialog's own.
  const HMONITOR monitor = MonitorFromWindow(owner_ ? owner_ : hwnd_, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const RECT work = info.rcWork;
  // The dialog centres on its owner only when the owner is visible and not minimised; otherwise it
  // centres on the monitor's work area.
  if (owner_ && ::IsWindowVisible(owner_) && !::IsIconic(owner_)) {
    ::GetWindowRect(owner_, &area);
  } else {
    area = work;
  }
  RECT r{};
  ::GetWindowRect(hwnd_, &r);
  // The caption stays on the screen, even for a window larger than it.
  const ui::Rect placed = ui::PlaceOnWorkArea(ui::CentreIn(ToRect(r), ToRect(area)), ToRect(work));
  // Only the position changes: SWP_NOSIZE keeps the measured size.
  SetWindowPos(hwnd_, nullptr, placed.left, placed.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR DialogWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // TRUE means handled here; FALSE lets the dialog manager's default handling run.
  switch (message) {
    case WM_COMMAND:
      OnCommandMessage(wParam, lParam);
      // Every WM_COMMAND is claimed, including those OnCommandMessage ignores.
      return TRUE;
    case WM_INITMENUPOPUP: {
      // A menu of the menu bar opens: the dialog brings its lists up to date first.
      const HMENU opening = reinterpret_cast<HMENU>(wParam);
      for (const auto& [name, popup] : popups_) {
        // A nonzero high word of lParam marks the window menu, which is left to the system. Only
        // this window's own popups are refilled.
        if (popup != opening || HIWORD(lParam)) continue;
        Send({ui::MsgKind::InitMenu});
        FillMenu(name);
        return TRUE;
      }
      return FALSE;
    }
    case kCloseAfterRunMessage:
      // Not under a box the handler still shows: after it.
      if (!IsWindowEnabled(hwnd_)) {
        ::SetTimer(hwnd_, kCloseTimerId, 50, nullptr);
      } else {
        // The close reaches the dialog as the same Cancel command the dialog manager's IDCANCEL
        // produces.
        Command(IDCANCEL, Notification::Clicked);
      }
      return TRUE;
    case WM_TIMER:
      // The close timer fires once: it is killed and the close message posted again. The result is
      // a 50 ms retry until the window is enabled.
      if (wParam == kCloseTimerId) {
        ::KillTimer(hwnd_, kCloseTimerId);
        PostMessageW(hwnd_, kCloseAfterRunMessage, 0, 0);
        return TRUE;
      }
      // A long run that lets paints through does not get ticks in the middle of it.
      if (ui::RunActive()) return TRUE;
      // The dialog's own timer id travels in the message's last field.
      Send({ui::MsgKind::Timer, 0, Notification::Clicked, static_cast<unsigned>(wParam)});
      return TRUE;
    case WM_SYSCOMMAND: {
      // The system uses the low four bits of SC_ values, so they are masked off before comparing.
      const unsigned command = static_cast<unsigned>(wParam) & 0xFFF0;
      // Swallowed, so Alt+F4 and the caption do nothing either when the template has no system
      // menu.
      if (noClose_ && command == SC_CLOSE) return TRUE;
      if (ui::RunActive()) {
        const ui::InputKind kind =
            command == SC_CLOSE ? ui::InputKind::kClose
            : command == SC_MOVE || command == SC_MINIMIZE || command == SC_RESTORE
                ? ui::InputKind::kNotInput
                : ui::InputKind::kMenu;
        // kDeliver returns FALSE, giving the command its default handling. kStopThenClose marks
        // the close for RunEnded, then falls through to request a stop. kStop and kDrop both
        // swallow the command.
        switch (ui::FilterRunInput({kind})) {
          case ui::InputDuringRun::kDeliver:
            return FALSE;
          case ui::InputDuringRun::kStopThenClose:
            closeAfterRun_ = true;
            [[fallthrough]];
          case ui::InputDuringRun::kStop:
            ui::RequestStop();
            [[fallthrough]];
          case ui::InputDuringRun::kDrop:
            return TRUE;
        }
      }
      // The program hears the commands of the items it added; the rest are the system's.
      for (const auto& item : systemMenu_) {
        if (!item.separator && static_cast<unsigned>(item.id) == command) {
          Send({ui::MsgKind::SysCommand, 0, Notification::Clicked, static_cast<unsigned>(wParam)});
          return TRUE;
        }
      }
      return FALSE;
    }
    case WM_HELP:
      AskForHelp();
      // DWLP_MSGRESULT carries the message's own result; the TRUE returned only says the message
      // was handled.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_PAINT:
      // The dialog hears of the paint before the dialog manager paints.
      Send({ui::MsgKind::Paint, 0, Notification::Clicked, 0});
      return FALSE;  // the dialog manager paints
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(host_.BigIcon(dpi_));
    case WM_DPICHANGED:
      // The dialog manager scales the template's controls and its font; the rest follows once
      // it has.
      dpiBefore_ = std::exchange(dpi_, static_cast<int>(HIWORD(wParam)));
      // Copied, because lParam points at the rectangle only while this message is handled.
      suggested_ = *reinterpret_cast<const RECT*>(lParam);
      PostMessageW(hwnd_, kAfterDpiChangeMessage, 0, 0);
      return FALSE;
    case kAfterDpiChangeMessage:
      OnDpiChanged(dpiBefore_);
      return TRUE;
    case WM_SIZE:
      // Restored after a run began while minimised: the strip is placed in the real client area.
      if (wParam != SIZE_MINIMIZED && stripHeight_ > 0 && ProgressBar()) LayoutStrip();
      return FALSE;
    case WM_SETCURSOR:
      // During a run the window shows it is busy; the Stop button keeps the arrow.
      if (ui::RunActive() && !host_.WaitCursorShown() && reinterpret_cast<HWND>(wParam) != stop_) {
        SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      // The host's wait cursor wins over all else, over the Stop button too.
      if (host_.WaitCursorShown()) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case kCaptureMessage:
      host_.Capture(*this);
      return TRUE;
    case WM_DESTROY:
      // No tick may reach a dialog that is on its way out.
      for (UINT_PTR timer : timers_) ::KillTimer(hwnd_, timer);
      // Every timer SetTimer recorded is killed.
      timers_.clear();
      // Set while the dialog handles Destroy, so that MessageBox opens its box without this window
      // as owner.
      destroying_ = true;
      Send({ui::MsgKind::Destroy, 0, Notification::Clicked, 0});
      destroying_ = false;
      // When the destructor started the destruction, detached_ is already set and the dialog is
      // not touched.
      if (!detached_) {
        detached_ = true;
        dialog_.AttachWindow(nullptr);
      }
      return FALSE;
    case WM_NCDESTROY:
      // Cleared so no later message finds the object. With hwnd_ null, the public methods do
      // nothing from here on.
      SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
      hwnd_ = nullptr;
      controls_.clear();
      return FALSE;
    default:
      return FALSE;
  }
}

bool DialogWindow::AskForHelp() {
  // The first command item the program added to the window menu serves as help. Without one, the
  // request is not answered and false is returned.
  const std::optional<int> about = ui::FirstCommand(systemMenu_);
  if (!about) return false;
  // One request, one answer: a request that reaches the window while its help is up (the
  // system's WM_HELP for the same key, say) is taken as answered.
  if (inHelp_) return true;
  inHelp_ = true;
  Send({ui::MsgKind::SysCommand, 0, Notification::Clicked, static_cast<unsigned>(*about)});
  inHelp_ = false;
  return true;
}

void DialogWindow::ShowProgress(std::uint32_t done, std::uint32_t total) {
  if (!hwnd_) return;
  // The end of a run hides the strip and shrinks the window only if the strip shows, then restores
  // the saved title.
  if (ui::ProgressEnds(total)) {
    if (ProgressBar()) {
      ::ShowWindow(progress_, SW_HIDE);
      ::ShowWindow(stop_, SW_HIDE);
      // The window gives back what it grew by, at the DPI it shows at now.
      GrowWindow(-std::exchange(stripHeight_, 0));
      SetWindowTextW(hwnd_, titleBeforeProgress_.c_str());
    }
    return;
  }
  if (!ProgressBar()) {
    // The title is saved at each run's start, and the progress suffix is appended to it.
    titleBeforeProgress_ = WindowTextOf(hwnd_);
    if (!progress_) {
      // The two child windows are made on the first run only and reused after that.
      progress_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 0, 0, hwnd_, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
      stop_ =
          CreateWindowExW(0, L"BUTTON", L"Stop", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                          hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStopButtonId)),
                          GetModuleHandleW(nullptr), nullptr);
    }
    // If either creation failed, no strip shows and the title is left unchanged.
    if (!progress_ || !stop_) return;
    // The dialog's font as it is now: after a DPI change it is not the one of the last run.
    SendMessageW(stop_, WM_SETFONT, SendMessageW(hwnd_, WM_GETFONT, 0, 0), TRUE);
    // Set before GrowWindow and LayoutStrip, because LayoutStrip takes stripHeight_ off the client
    // area.
    stripHeight_ = StripSizesAt(dpi_).height;
    GrowWindow(stripHeight_);
    LayoutStrip();
    ::ShowWindow(progress_, SW_SHOWNA);
    ::ShowWindow(stop_, SW_SHOWNA);
  }
  // The range runs from 0 (the zero wParam) to range.maximum, and the position is range.value.
  const ui::ProgressRange range = ui::ProgressBarRange(done, total);
  SendMessageW(progress_, PBM_SETRANGE32, 0, static_cast<LPARAM>(range.maximum));
  SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(range.value), 0);
  SetWindowTextW(hwnd_,
                 (titleBeforeProgress_ + Widen(ui::ProgressTitleSuffix(done, total))).c_str());
}

// A negative value shrinks the window.
void DialogWindow::GrowWindow(int by) {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  if (::IsIconic(hwnd_) && GetWindowPlacement(hwnd_, &place)) {
    // A minimised window's rectangle is its icon's: the size it is restored to grows instead.
    place.rcNormalPosition.bottom += by;
    // SW_SHOWMINNOACTIVE keeps the window minimised and inactive while its restore size changes.
    place.showCmd = SW_SHOWMINNOACTIVE;
    SetWindowPlacement(hwnd_, &place);
    return;
  }
  RECT window{};
  ::GetWindowRect(hwnd_, &window);
  // Only the height changes: the top edge stays put, so the window grows at the bottom.
  SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + by,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DialogWindow::LayoutStrip() {
  // Sizes come from the current DPI, but the strip's height is stripHeight_, which OnDpiChanged
  // keeps in step.
  const StripSizes sizes = StripSizesAt(dpi_);
  RECT client{};
  GetClientRect(hwnd_, &client);
  // The dialog's own part is the client area above the band.
  const ui::ProgressStripPlace place =
      ui::PlaceProgressStrip({client.left, client.top, client.right, client.bottom - stripHeight_},
                             stripHeight_, sizes.stopWidth, sizes.gap);
  // HWND_TOP puts the bar and the button above the template's controls.
  SetWindowPos(progress_, HWND_TOP, place.bar.left, place.bar.top, place.bar.Width(),
               place.bar.Height(), SWP_NOACTIVATE);
  SetWindowPos(stop_, HWND_TOP, place.stop.left, place.stop.top, place.stop.Width(),
               place.stop.Height(), SWP_NOACTIVATE);
}

void DialogWindow::OnCommandMessage(WPARAM wParam, LPARAM lParam) {
  // Cast through short so that negative ids such as -1 stay negative.
  const int id = static_cast<short>(LOWORD(wParam));
  const unsigned code = HIWORD(wParam);
  // The id and the window handle must both match, so a template control with the same id is not
  // taken for Stop. Stop clicks bypass the run filter entirely.
  if (id == kStopButtonId && reinterpret_cast<HWND>(lParam) == stop_) {
    if (code == BN_CLICKED) ui::RequestStop();
    return;
  }
  if (lParam == 0) {
    // Menu and accelerator commands wait for no run: dropped during one.
    if (ui::RunActive() &&
        ui::FilterRunInput({ui::InputKind::kMenu}) == ui::InputDuringRun::kDrop) {
      return;
    }
    // A menu item or an accelerator; the dialog manager's IDOK and IDCANCEL without a button.
    if (code == 0 || code == 1) Command(id, Notification::Clicked);
    return;
  }
  const ControlKind kind = KindOf(id);
  if (IsButtonKind(kind)) {
    if (code == BN_CLICKED) Command(id, Notification::Clicked);
    if (code == BN_SETFOCUS) Command(id, Notification::SetFocus);
    if (code == BN_KILLFOCUS) Command(id, Notification::KillFocus);
    return;
  }
  switch (kind) {
    case ControlKind::Edit:
      if (code == EN_SETFOCUS) Command(id, Notification::SetFocus);
      if (code == EN_KILLFOCUS) Command(id, Notification::KillFocus);
      // EN_UPDATE comes before the edit redraws, and EN_CHANGE after.
      if (code == EN_UPDATE || code == EN_CHANGE) {
        const Notification n = code == EN_UPDATE ? Notification::Update : Notification::Change;
        // A subclassed edit hears its own text changes, reflected; the dialog does not.
        if (ui::ControlHook* hook = HookOf(reinterpret_cast<HWND>(lParam))) {
          // A hooked edit's notifications go to its hook instead of the dialog, and to neither
          // once detached.
          if (!detached_) hook->OnReflectedNotify(n);
        } else {
          Command(id, n);
        }
      }
      return;
    case ControlKind::DropDownList:
      if (code == CBN_SELCHANGE) Command(id, Notification::SelChange);
      if (code == CBN_SETFOCUS) Command(id, Notification::SetFocus);
      if (code == CBN_KILLFOCUS) Command(id, Notification::KillFocus);
      return;
    case ControlKind::ListBox:
      if (code == LBN_SELCHANGE) Command(id, Notification::SelChange);
      if (code == LBN_SETFOCUS) Command(id, Notification::SetFocus);
      if (code == LBN_KILLFOCUS) Command(id, Notification::KillFocus);
      return;
    default:
      // Any other kind, and ids the template does not know, are heard only for clicks.
      if (code == BN_CLICKED) Command(id, Notification::Clicked);
      return;
  }
}

LRESULT CALLBACK DialogWindow::HookedControlProc(HWND hwnd, UINT message, WPARAM wParam,
                                                 LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
  // data is the DialogWindow passed to SetWindowSubclass.
  auto* self = reinterpret_cast<DialogWindow*>(data);
  if (message == WM_NCDESTROY) {
    // On the control's last message, the subclass and both hook records go before default
    // processing, so nothing is left pointing at the dead window.
    RemoveWindowSubclass(hwnd, &DialogWindow::HookedControlProc, id);
    self->hooks_.erase(hwnd);
    self->host_.UnregisterHook(hwnd);
    return DefSubclassProc(hwnd, message, wParam, lParam);
  }
  return self->HandleHookedMessage(hwnd, message, wParam, lParam);
}

LRESULT DialogWindow::HandleHookedMessage(HWND control, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  // After detaching, hooked controls behave as plain controls.
  ui::ControlHook* hook = detached_ ? nullptr : HookOf(control);
  if (hook) {
    switch (message) {
      case WM_CONTEXTMENU: {
        // Cast through short, so coordinates on monitors left of or above the primary stay
        // negative.
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (at.x == -1 && at.y == -1) {
          // From the keyboard: below the control's left end.
          RECT r{};
          ::GetWindowRect(control, &r);
          // (-1, -1) means the keyboard opened the menu; the point becomes 2 pixels in from the
          // control's left edge, at its bottom.
          at = {r.left + 2, r.bottom};
        }
        // A hook that shows its own menu returns true, and the control's default menu is
        // swallowed.
        if (hook->OnContextMenu({at.x, at.y})) return 0;
        break;
      }
      case WM_PASTE: {
        // Pastes from any road obey the same check as typed ones.
        std::optional<std::string> text;
        if (host_.OpenClipboard()) {
          text = host_.GetClipboardText();
          host_.CloseClipboard();
        }
        // The paste is dropped only when text was read and the hook refuses it. A clipboard that
        // cannot be opened, or that holds no text, lets the edit paste as usual.
        if (text && !ui::AcceptsInsertion(hook, *text)) return 0;
        break;
      }
      default:
        break;
    }
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Controls

bool DialogWindow::HasControl(int id) const {
  // True only when the template knows the id and its window was found.
  return Control(id) != nullptr;
}

void DialogWindow::SetText(int id, std::string_view text) {
  const HWND w = Control(id);
  if (!w) return;
  const std::wstring wide = Widen(text);
  if (KindOf(id) == ControlKind::DropDownList) {
    // A drop-down list shows only its entries: the text picks the matching one.
    const LRESULT at = SendMessageW(w, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(wide.c_str()));
    if (at != CB_ERR) SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    return;
  }
  SetWindowTextW(w, wide.c_str());
}

std::string DialogWindow::GetText(int id) const {
  const HWND w = Control(id);
  // A list box's window text is not its content, so it reads as empty.
  if (!w || KindOf(id) == ControlKind::ListBox) return {};
  return Narrow(WindowTextOf(w));
}

void DialogWindow::SetCheck(int id, int state) {
  if (const HWND w = Control(id); w && IsButtonKind(KindOf(id))) {
    // Any nonzero state checks; there is no way to set the indeterminate state here.
    SendMessageW(w, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

int DialogWindow::GetCheck(int id) const {
  const HWND w = Control(id);
  if (!w || !IsButtonKind(KindOf(id))) return 0;
  // An indeterminate box reads as 0.
  return SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void DialogWindow::EnableControl(int id, bool enable) {
  if (const HWND w = Control(id)) EnableWindow(w, enable ? TRUE : FALSE);
}

bool DialogWindow::IsControlEnabled(int id) const {
  const HWND w = Control(id);
  return w && ::IsWindowEnabled(w);
}

void DialogWindow::ShowControl(int id, bool show) {
  if (const HWND w = Control(id)) ::ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

bool DialogWindow::IsControlVisible(int id) const {
  // Visible within the dialog, whether or not the dialog itself shows yet.
  const HWND w = Control(id);
  // Reads the WS_VISIBLE style bit rather than calling IsWindowVisible, which would also require
  // the dialog to show.
  return w && (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE);
}

void DialogWindow::SetFocus(int id) {
  // The plain focus: the dialog manager's own move would select the whole text of an edit.
  if (const HWND w = Control(id)) ::SetFocus(w);
}

int DialogWindow::GetFocus() const {
  HWND f = ::GetFocus();
  while (f && f != hwnd_ && GetParent(f) != hwnd_) f = GetParent(f);
  // 0 when the focus is outside the dialog or on the dialog itself.
  if (!f || f == hwnd_) return 0;
  return GetDlgCtrlID(f);
}

void DialogWindow::SetDefaultButton(int id) {
  if (hwnd_) SendMessageW(hwnd_, DM_SETDEFID, static_cast<WPARAM>(id), 0);
}

int DialogWindow::GetDefaultButton() const {
  if (!hwnd_) return IDOK;
  const LRESULT r = SendMessageW(hwnd_, DM_GETDEFID, 0, 0);
  // Falls back to IDOK when the high word lacks DC_HASDEFID or when there is no window.
  return HIWORD(r) == DC_HASDEFID ? static_cast<short>(LOWORD(r)) : IDOK;
}

void DialogWindow::SubclassControl(int id, ui::ControlHook* hook) {
  const HWND w = Control(id);
  if (!w || !hook) return;
  // The subclass is installed once per window. A later call only replaces the hook, and a failed
  // install records nothing.
  if (!hooks_.count(w)) {
    if (!SetWindowSubclass(w, &DialogWindow::HookedControlProc, 1,
                           reinterpret_cast<DWORD_PTR>(this))) {
      return;
    }
  }
  hooks_[w] = hook;
  host_.RegisterHook(w, hook);
}

int DialogWindow::AddString(int id, std::string_view text) {
  const HWND w = Control(id);
  const ControlKind kind = KindOf(id);
  if (!w || (kind != ControlKind::DropDownList && kind != ControlKind::ListBox)) return LB_ERR;
  const LRESULT at =
      SendMessageW(w, kind == ControlKind::DropDownList ? CB_ADDSTRING : LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(Widen(text).c_str()));
  // Returns the index where the string went, which in a sorted list can differ from the end. Any
  // error, space errors included, becomes LB_ERR.
  return at < 0 ? LB_ERR : static_cast<int>(at);
}

int DialogWindow::InsertString(int id, int index, std::string_view text) {
  const HWND w = Control(id);
  const ControlKind kind = KindOf(id);
  // An index of -1 appends. Anything lower is refused.
  if (!w || (kind != ControlKind::DropDownList && kind != ControlKind::ListBox) || index < -1) {
    return LB_ERR;
  }
  const LRESULT at =
      SendMessageW(w, kind == ControlKind::DropDownList ? CB_INSERTSTRING : LB_INSERTSTRING,
                   static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(Widen(text).c_str()));
  return at < 0 ? LB_ERR : static_cast<int>(at);
}

int DialogWindow::DeleteString(int id, int index) {
  const HWND w = Control(id);
  const ControlKind kind = KindOf(id);
  if (!w || index < 0) return LB_ERR;
  LRESULT left = LB_ERR;
  if (kind == ControlKind::DropDownList) left = SendMessageW(w, CB_DELETESTRING, index, 0);
  if (kind == ControlKind::ListBox) left = SendMessageW(w, LB_DELETESTRING, index, 0);
  // Returns the count of items left. For kinds that are not lists it returns LB_ERR.
  return left < 0 ? LB_ERR : static_cast<int>(left);
}

int DialogWindow::GetCount(int id) const {
  const HWND w = Control(id);
  if (!w) return 0;
  LRESULT n = 0;
  if (KindOf(id) == ControlKind::DropDownList) n = SendMessageW(w, CB_GETCOUNT, 0, 0);
  if (KindOf(id) == ControlKind::ListBox) n = SendMessageW(w, LB_GETCOUNT, 0, 0);
  // 0 for an unknown id, for other kinds and for errors.
  return n < 0 ? 0 : static_cast<int>(n);
}

std::string DialogWindow::GetItemText(int id, int index) const {
  const HWND w = Control(id);
  const ControlKind kind = KindOf(id);
  if (!w || index < 0 || (kind != ControlKind::DropDownList && kind != ControlKind::ListBox)) {
    return {};
  }
  const bool combo = kind == ControlKind::DropDownList;
  const LRESULT n = SendMessageW(w, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
  if (n < 0) return {};
  // One slot more for the terminator, then trimmed to the count actually copied.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const LRESULT got = SendMessageW(w, combo ? CB_GETLBTEXT : LB_GETTEXT, index,
                                   reinterpret_cast<LPARAM>(text.data()));
  if (got < 0) return {};
  text.resize(static_cast<std::size_t>(got));
  return Narrow(text);
}

int DialogWindow::SetCurSel(int id, int index) {
  const HWND w = Control(id);
  const ControlKind kind = KindOf(id);
  if (!w || (kind != ControlKind::DropDownList && kind != ControlKind::ListBox)) return LB_ERR;
  const bool combo = kind == ControlKind::DropDownList;
  // An out-of-range index clears the selection and returns LB_ERR. For example, index 5 in a list
  // of 5 items clears it.
  if (index < 0 || index >= GetCount(id)) {
    SendMessageW(w, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return LB_ERR;
  }
  const LRESULT at = SendMessageW(w, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0);
  return at < 0 ? LB_ERR : static_cast<int>(at);
}

int DialogWindow::GetCurSel(int id) const {
  const HWND w = Control(id);
  const ControlKind kind = KindOf(id);
  if (!w) return LB_ERR;
  LRESULT at = LB_ERR;
  if (kind == ControlKind::DropDownList) at = SendMessageW(w, CB_GETCURSEL, 0, 0);
  if (kind == ControlKind::ListBox) at = SendMessageW(w, LB_GETCURSEL, 0, 0);
  // No selection, an unknown kind and an error all give LB_ERR.
  return at < 0 ? LB_ERR : static_cast<int>(at);
}

// ---------------------------------------------------------------------------------------------
// Edits

void DialogWindow::GetSel(int id, int& start, int& end) const {
  // Both offsets are 0 unless the id is an edit.
  start = end = 0;
  const HWND w = Control(id);
  if (!w || KindOf(id) != ControlKind::Edit) return;
  DWORD s = 0, e = 0;
  SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  const std::wstring text = WindowTextOf(w);
  // The edit counts UTF-16 units; the result is in bytes of the UTF-8 text. For example, after
  // "é", offset 1 becomes 2.
  start = Utf16ToUtf8Offset(text, static_cast<int>(s));
  end = Utf16ToUtf8Offset(text, static_cast<int>(e));
}

void DialogWindow::SetSel(int id, int start, int end) {
  const HWND w = Control(id);
  if (!w || KindOf(id) != ControlKind::Edit) return;
  const std::wstring text = WindowTextOf(w);
  // The selection is checked against the UTF-8 length. If NormaliseSelection rejects it, start -1
  // removes any selection.
  const auto sel = ui::NormaliseSelection(start, end, static_cast<int>(Narrow(text).size()));
  if (!sel) {
    SendMessageW(w, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    return;
  }
  const int s = Utf8ToUtf16Offset(text, sel->start);
  const int e = Utf8ToUtf16Offset(text, sel->end);
  SendMessageW(w, EM_SETSEL, static_cast<WPARAM>(s), static_cast<LPARAM>(e));
}

void DialogWindow::ReplaceSel(int id, std::string_view text) {
  if (const HWND w = Control(id); w && KindOf(id) == ControlKind::Edit) {
    // TRUE lets the replacement be undone.
    SendMessageW(w, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Widen(text).c_str()));
  }
}

bool DialogWindow::CanUndo(int id) const {
  const HWND w = Control(id);
  return w && KindOf(id) == ControlKind::Edit && SendMessageW(w, EM_CANUNDO, 0, 0) != 0;
}

bool DialogWindow::IsReadOnly(int id) const {
  const HWND w = Control(id);
  // Read from the style bit, so it does not depend on the edit's focus or state.
  return w && KindOf(id) == ControlKind::Edit && (GetWindowLongW(w, GWL_STYLE) & ES_READONLY);
}

void DialogWindow::Undo(int id) {
  // Like the calls below, it does nothing unless the id is an edit.
  if (const HWND w = Control(id); w && KindOf(id) == ControlKind::Edit)
    SendMessageW(w, WM_UNDO, 0, 0);
}

void DialogWindow::Cut(int id) {
  if (const HWND w = Control(id); w && KindOf(id) == ControlKind::Edit)
    SendMessageW(w, WM_CUT, 0, 0);
}

void DialogWindow::Copy(int id) {
  if (const HWND w = Control(id); w && KindOf(id) == ControlKind::Edit)
    SendMessageW(w, WM_COPY, 0, 0);
}

void DialogWindow::Paste(int id) {
  // Goes through the subclass, so a hooked edit's check on pasted text applies here too.
  if (const HWND w = Control(id); w && KindOf(id) == ControlKind::Edit)
    SendMessageW(w, WM_PASTE, 0, 0);
}

void DialogWindow::Clear(int id) {
  if (const HWND w = Control(id); w && KindOf(id) == ControlKind::Edit)
    SendMessageW(w, WM_CLEAR, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// The window

ui::Rect DialogWindow::GetWindowRect() const {
  // Screen coordinates; an all-zero rectangle without a window.
  RECT r{};
  if (hwnd_) ::GetWindowRect(hwnd_, &r);
  return {r.left, r.top, r.right, r.bottom};
}

void DialogWindow::MoveWindow(const ui::Rect& rect, bool repaint) {
  if (hwnd_) ::MoveWindow(hwnd_, rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

void DialogWindow::ShowWindow(bool show) {
  if (hwnd_) ::ShowWindow(hwnd_, show ? SW_SHOW : SW_HIDE);
}

bool DialogWindow::IsWindowVisible() const {
  return hwnd_ && ::IsWindowVisible(hwnd_);
}

bool DialogWindow::IsIconic() const {
  return hwnd_ && ::IsIconic(hwnd_);
}

void DialogWindow::SetTimer(int timerId, unsigned periodMs) {
  if (!hwnd_) return;
  const auto id = static_cast<UINT_PTR>(timerId);
  // Calling again with the same id replaces the running timer, but records the id once. A failed
  // SetTimer is not recorded, so WM_DESTROY kills only real timers.
  if (::SetTimer(hwnd_, id, periodMs, nullptr) &&
      std::find(timers_.begin(), timers_.end(), id) == timers_.end()) {
    timers_.push_back(id);
  }
}

void DialogWindow::KillTimer(int timerId) {
  if (!hwnd_) return;
  const auto id = static_cast<UINT_PTR>(timerId);
  ::KillTimer(hwnd_, id);
  // The id is forgotten even if no such timer ran.
  timers_.erase(std::remove(timers_.begin(), timers_.end(), id), timers_.end());
}

void DialogWindow::AppendSystemMenuSeparator() {
  // The separator is mirrored in systemMenu_ too, so that list matches the menu.
  if (HMENU menu = hwnd_ ? GetSystemMenu(hwnd_, FALSE) : nullptr) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    systemMenu_.push_back(ui::SeparatorItem());
  }
}

void DialogWindow::AppendSystemMenuItem(int command, std::string_view text) {
  if (HMENU menu = hwnd_ ? GetSystemMenu(hwnd_, FALSE) : nullptr) {
    // Mirrored in systemMenu_, which WM_SYSCOMMAND and AskForHelp read. Without a window, the item
    // is neither added nor recorded.
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(command), Widen(text).c_str());
    systemMenu_.push_back(ui::CommandItem(command, std::string(text)));
  }
}

int DialogWindow::MessageBox(std::string_view text, std::string_view caption, unsigned type) {
  // A window on its way out owns no box.
  return host_.ShowMessageBox(destroying_ ? nullptr : hwnd_, text, caption, type);
}

// Items carry only text, the grayed state and separators: no check marks or shortcuts, unlike
// FillMenu. The caller must destroy the menu.
HMENU BuildPopupMenu(std::span<const ui::MenuItem> items) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (const auto& item : items) {
    if (item.separator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (item.grayed ? MF_GRAYED : 0u), static_cast<UINT_PTR>(item.id),
                  Widen(item.text).c_str());
    }
  }
  return menu;
}

int DialogWindow::TrackPopupMenu(std::span<const ui::MenuItem> items, ui::Point screenPoint) {
  if (!hwnd_) return 0;
  HMENU menu = BuildPopupMenu(items);
  if (!menu) return 0;
  // TPM_RETURNCMD returns the chosen id, or 0 when nothing was chosen. TPM_NONOTIFY sends no
  // WM_COMMAND, so the choice never passes through OnCommandMessage.
  const BOOL chosen =
      ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                       screenPoint.x, screenPoint.y, 0, hwnd_, nullptr);
  // The menu lives only for this call.
  DestroyMenu(menu);
  return static_cast<int>(chosen);
}

void DialogWindow::RepaintNow() {
  host_.Repaint();
}

void DialogWindow::EndDialog(int result) {
  if (!hwnd_) return;
  if (mode_ == Mode::Modeless) {
    ::ShowWindow(hwnd_, SW_HIDE);  // a modeless dialog is only hidden; it goes with its owner
    return;
  }
  // ended_ and result_ are set before the post, so the loop finds them when it wakes.
  ended_ = true;
  result_ = result;
  PostMessageW(hwnd_, WM_NULL, 0, 0);  // wakes the modal loop
}

}  // namespace win32host
