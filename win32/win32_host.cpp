/*
 * Hosts the program's dialogs on Win32: it runs each modal dialog in a nested message loop, keeps
 * modeless dialogs, and sends keys through control hooks, then accelerators, then the dialog
 * manager. During a long run, Repaint pumps the queue itself and lets ui::FilterRunInput decide
 * whether each input is delivered, dropped or turned into a stop. When a screenshot, wiring PNG or
 * control listing is wanted, the first modal dialog shown is posted kCaptureMessage; Capture then
 * writes what was asked for and ends that dialog, and message boxes print to stderr meanwhile. The
 * host also caches the app's icons by size, keeps a message-only window as clipboard owner, a
 * stack of wait cursors, and settings held either in the registry or in memory for the run.
 */
#include "win32/win32_host.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "ui/long_run.h"
#include "ui/resources.h"
#include "win32/app_icon.h"
#include "win32/dialog_window.h"
#include "win32/dpi.h"
#include "win32/text_convert.h"
#include "win32/window_capture.h"
#include "win32/wiring_window.h"

namespace win32host {

namespace {

// A null dialog, or one whose window port is not a DialogWindow, gives null.
DialogWindow* WindowOf(ui::CDialog* dialog) {
  return dialog ? dynamic_cast<DialogWindow*>(dialog->GetWindow()) : nullptr;
}

// Turns CR and CRLF line ends into LF for stderr; e.g. "a\r\nb\rc" becomes "a\nb\nc", because the
// CR before an LF swallows that LF.
std::string WithNewlines(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

Win32Host::Win32Host() {
  // Owns the clipboard's contents when the program sets them, whatever window is up.
  clipboardWindow_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
}

// Windows go first. The pushed wait cursors are then restored newest first, as many as Clear
// reports. Last, the clipboard is closed, its owner window destroyed and the cached icons freed.
Win32Host::~Win32Host() {
  wiring_.reset();
  modeless_.clear();
  RestoreCursors(cursorStack_.Clear());
  if (clipboardOpen_) ::CloseClipboard();
  if (clipboardWindow_) DestroyWindow(clipboardWindow_);
  for (const auto& [size, icon] : icons_) {
    if (icon) DestroyIcon(icon);
  }
}

// Icons are cached by pixel size, so two DPIs whose metric comes out the same share one icon; a
// failed CreateAppIcon caches null and is not retried.
HICON Win32Host::IconOfSize(int size) {
  auto [it, made] = icons_.try_emplace(size, nullptr);
  if (made) it->second = CreateAppIcon(size);
  return it->second;
}

// The size is SM_CXICON at that DPI, so windows on monitors of different DPI each get an icon
// drawn at their own size.
HICON Win32Host::BigIcon(int dpi) {
  return IconOfSize(SystemMetricForDpi(SM_CXICON, dpi));
}

HICON Win32Host::SmallIcon(int dpi) {
  return IconOfSize(SystemMetricForDpi(SM_CXSMICON, dpi));
}

void Win32Host::SetScreenshotPath(std::string path) {
  screenshotPath_ = std::move(path);
  // capturing_ follows whether any capture is still pending; while it is set, message boxes print
  // instead of showing.
  capturing_ = CapturePending();
}

void Win32Host::SetWiringPngPath(std::string path) {
  wiringPngPath_ = std::move(path);
  // A non-empty wiring path sets capturing_ on its own, whatever CapturePending reports.
  capturing_ = !wiringPngPath_.empty() || CapturePending();
}

bool Win32Host::OpenCompanionWindow(int command, ui::CDialog& owner) {
  auto* main = dynamic_cast<app::Chid_testDlg*>(&owner);
  DialogWindow* ownerWindow = WindowOf(&owner);
  // Only IDM_WIRING from the main dialog, when that dialog has a window, opens anything.
  if (command != static_cast<int>(app::IDM_WIRING) || !main || !ownerWindow) return false;
  // The wiring window is made once and made again only after its window has gone.
  if (!wiring_ || !wiring_->Hwnd()) {
    wiring_ = std::make_unique<WiringWindow>(*main, ownerWindow->Hwnd());
  }
  if (!wiring_->Hwnd()) return false;
  ShowWindow(wiring_->Hwnd(), SW_SHOWNORMAL);
  SetForegroundWindow(wiring_->Hwnd());
  return true;
}

void Win32Host::SetControlListing(std::FILE* out) {
  listing_ = out;
  capturing_ = CapturePending();
}

// Modal windows are searched before modeless ones; a null handle matches none.
DialogWindow* Win32Host::WindowFor(HWND hwnd) const {
  if (!hwnd) return nullptr;
  for (DialogWindow* w : modal_) {
    if (w->Hwnd() == hwnd) return w;
  }
  for (const auto& w : modeless_) {
    if (w->Hwnd() == hwnd) return w.get();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Dialogs

int Win32Host::RunModal(ui::CDialog& dialog, ui::CDialog* owner) {
  const ui::DialogTemplate* tmpl = dialog.Template();
  // A dialog without a template, or one that already has a window, gets -1 and no loop.
  if (!tmpl || dialog.HasWindow()) return -1;
  // Without an owner the dialog belongs to the innermost modal dialog, as the framework does.
  HWND ownerHwnd = nullptr;
  if (DialogWindow* o = WindowOf(owner)) ownerHwnd = o->Hwnd();
  if (!ownerHwnd && TopModal()) ownerHwnd = TopModal()->Hwnd();

  // modal_ holds a raw pointer; the unique_ptr keeps the window alive until after the entry is
  // erased below.
  auto window = std::make_unique<DialogWindow>(*this, dialog, *tmpl, DialogWindow::Mode::Modal);
  modal_.push_back(window.get());
  int result = -1;
  if (window->Create(ownerHwnd)) {
    if (!wiringPngPath_.empty() && !window->Ended()) {
      // After OnInitDialog: the start-up's Connect has filled the panel the drawing shows.
      auto* main = dynamic_cast<app::Chid_testDlg*>(&dialog);
      // The path is taken by exchange, so the drawing is written at most once; a dialog that is
      // not the main one leaves wiringPngWritten_ false. The dialog is then ended, so it is never
      // shown.
      wiringPngWritten_ =
          main && WriteDrawingPng(main->WiringDrawing(), std::exchange(wiringPngPath_, {}));
      capturing_ = CapturePending();
      window->EndDialog(IDCANCEL);
    }
    // The owner is disabled only if it was enabled, so a nested modal never re-enables an owner
    // that an outer modal disabled.
    const bool ownerWasEnabled = ownerHwnd && IsWindowEnabled(ownerHwnd);
    if (ownerWasEnabled) EnableWindow(ownerHwnd, FALSE);
    if (!window->Ended()) {
      // A modal dialog shows when its loop starts, whether or not its template says visible.
      ShowWindow(window->Hwnd(), SW_SHOW);
      // captureQueued_ keeps a later modal dialog from being posted a second capture while it is
      // set.
      if (CapturePending() && !captureQueued_) {
        captureQueued_ = true;
        PostMessageW(window->Hwnd(), kCaptureMessage, 0, 0);
      }
      RunLoop(*window);
    }
    // Result is IDCANCEL unless EndDialog set another value; it stays -1 when Create failed.
    result = window->Result();
    // The owner first, so that it is the window that becomes active when this one hides.
    if (ownerWasEnabled) EnableWindow(ownerHwnd, TRUE);
    window->Destroy();
    // Activation goes back to the owner only if the owner is visible.
    if (ownerHwnd && ::IsWindowVisible(ownerHwnd)) SetActiveWindow(ownerHwnd);
  }
  modal_.erase(std::find(modal_.begin(), modal_.end(), window.get()));
  return result;
}

// The loop ends when EndDialog sets Ended, when GetMessage fails, or on WM_QUIT; each nested modal
// dialog runs its own copy of this loop.
void Win32Host::RunLoop(DialogWindow& window) {
  MSG msg;
  while (!window.Ended()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // WM_QUIT ends every loop: hand it on to the next one out.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Control hooks see keys first and may swallow or rewrite them before accelerators and dialog
    // navigation run.
    if (PreTranslate(msg)) continue;
    const HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    // The menu bar's shortcuts, once the focused control's hook has had its say.
    if (DialogWindow* w = root ? WindowFor(root) : nullptr) {
      if (w->Accelerators() && TranslateAcceleratorW(root, w->Accelerators(), &msg)) continue;
    }
    // IsDialogMessageW gives Tab, arrows, Enter and Esc their dialog meaning; other windows get a
    // plain translate and dispatch.
    if (IsDialogWindow(root) && IsDialogMessageW(root, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool Win32Host::CreateModeless(ui::CDialog& dialog, ui::CDialog* owner) {
  const ui::DialogTemplate* tmpl = dialog.Template();
  if (!tmpl) return false;
  // One window for a dialog object: a second Create finds the first.
  if (dialog.HasWindow()) return WindowOf(&dialog) != nullptr;
  DialogWindow* ownerWindow = WindowOf(owner);
  modeless_.push_back(
      std::make_unique<DialogWindow>(*this, dialog, *tmpl, DialogWindow::Mode::Modeless));
  // A window that fails to be created is dropped again, so modeless_ keeps only live windows.
  if (!modeless_.back()->Create(ownerWindow ? ownerWindow->Hwnd() : nullptr)) {
    modeless_.pop_back();
    return false;
  }
  return true;
}

// Returns true when the message is consumed and must not be dispatched.
bool Win32Host::PreTranslate(MSG& msg) {
  // The system posts WM_KEYF1 for the F1 key-down that the lines below answer already; let
  // through, it would ask the dialog for help a second time.
  constexpr UINT kKeyF1 = 0x004D;
  // It is swallowed only for dialog windows; WM_KEYF1 for other windows goes on.
  if (msg.message == kKeyF1) return IsDialogWindow(GetAncestor(msg.hwnd, GA_ROOT));
  if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
  // Only a plain F1 counts: GetKeyState is negative while a key is down, so any held Ctrl, Shift
  // or Alt passes the key on.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0) {
    DialogWindow* window = WindowFor(GetAncestor(msg.hwnd, GA_ROOT));
    // Without an About item, F1 goes on to the hook and the control like any other key.
    if (window && window->AskForHelp()) return true;
  }
  // Hooks are found by the HWND the message was sent to, so only keys sent to a registered control
  // reach a hook.
  auto it = hooks_.find(msg.hwnd);
  if (it == hooks_.end()) return false;
  ui::ControlHook* hook = it->second;
  ui::KeyMessage key;
  key.kind = msg.message == WM_KEYDOWN ? ui::KeyMessage::KeyDown : ui::KeyMessage::Char;
  key.key = static_cast<int>(msg.wParam);
  // Both fields take wParam: for WM_KEYDOWN it is a virtual-key code, for WM_CHAR a UTF-16 code
  // unit.
  key.ch = static_cast<char32_t>(msg.wParam);
  key.ctrl = GetKeyState(VK_CONTROL) < 0;
  key.shift = GetKeyState(VK_SHIFT) < 0;
  const ui::KeyDecision decision = hook->PreTranslateKey(key);
  switch (decision.verdict) {
    case ui::KeyVerdict::Swallow:
      return true;
    case ui::KeyVerdict::Replace:
      // Replace rewrites wParam in place and lets the message go on, so a hook can turn one
      // character or key into another.
      msg.wParam = static_cast<WPARAM>(decision.replacement);
      return false;
    case ui::KeyVerdict::Pass:
      break;
  }
  return false;
}

void Win32Host::RegisterHook(HWND control, ui::ControlHook* hook) {
  // A second registration for the same control replaces the first hook.
  hooks_[control] = hook;
}

void Win32Host::UnregisterHook(HWND control) {
  hooks_.erase(control);
}

namespace {

// What a queued message is to a long run's input filter.
ui::RunInput RunInputOf(const MSG& msg, HWND stop) {
  // A message that no case picks up keeps the RunInput defaults.
  ui::RunInput input;
  const bool onStop = stop && msg.hwnd == stop;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      input.kind = ui::InputKind::kKey;
      // WM_CHAR carries a character rather than a virtual key, so key is 0 for it. press is true
      // only for WM_KEYDOWN, so WM_SYSKEYDOWN reports no press.
      input.key = msg.message == WM_CHAR ? 0 : static_cast<int>(msg.wParam);
      input.press = msg.message == WM_KEYDOWN;
      input.onStopButton = onStop;
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
      // The caption and the frame's buttons stay the window system's; the menu bar does not.
      input.kind = msg.wParam == HTMENU || msg.wParam == HTSYSMENU ? ui::InputKind::kMenu
                                                                   : ui::InputKind::kNotInput;
      break;
    default:
      // Mouse buttons and the wheel count as pointer input; WM_MOUSEMOVE is left out, so merely
      // moving the pointer is not treated as a click.
      if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST &&
           msg.message != WM_MOUSEMOVE) ||
          msg.message == WM_CONTEXTMENU) {
        input.kind = ui::InputKind::kPointer;
        input.onStopButton = onStop;
      }
      break;
  }
  return input;
}

}  // namespace

void Win32Host::Repaint() {
  MSG msg;
  // Outside a run only WM_PAINT is pumped, so no input is handled in the middle of a command.
  if (!ui::RunActive()) {
    // Bounded: a window that never validates itself must not hold the command forever.
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
      DispatchMessageW(&msg);
    }
    return;
  }
  // The input is taken now and filtered, rather than kept for after the run.
  for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    // WM_QUIT is posted again for the outer loop, and pumping stops.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DialogWindow* window = msg.hwnd ? WindowFor(GetAncestor(msg.hwnd, GA_ROOT)) : nullptr;
    // Only the root window's own visible Stop button counts as the Stop target for this message.
    const HWND stop = window ? window->StopButton() : nullptr;
    switch (ui::FilterRunInput(RunInputOf(msg, stop))) {
      case ui::InputDuringRun::kDeliver:
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        break;
      case ui::InputDuringRun::kStopThenClose:
        // kStopThenClose marks the window to close once the run ends, then requests the stop just
        // as kStop does.
        if (window) window->CloseAfterRun();
        [[fallthrough]];
      case ui::InputDuringRun::kStop:
        ui::RequestStop();
        break;
      case ui::InputDuringRun::kDrop:
        break;
    }
  }
}

void Win32Host::RunStateChanged(bool running) {
  // Only the end of a run matters here: each dialog window hears RunEnded, and one asked to close
  // during the run can then close.
  if (running) return;
  for (DialogWindow* window : modal_) window->RunEnded();
  for (const auto& window : modeless_) window->RunEnded();
}

void Win32Host::Capture(DialogWindow& window) {
  const HWND hwnd = window.Hwnd();
  if (!hwnd) return;
  // The whole window is redrawn, frame and children included, and GDI is flushed so the capture
  // reads finished pixels.
  RedrawWindow(hwnd, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GdiFlush();
  if (!screenshotPath_.empty()) {
    // On a cold start the window's surface may not be there yet when it is first shown (Wine
    // maps it a little later): an empty capture is taken again once pending messages are through,
    // for up to two seconds, rather than reported as a file that could not be written.
    WindowPicture picture = CaptureWindow(hwnd);
    // At most 40 retries 50 ms apart: 40 × 50 ms = 2000 ms.
    for (int tries = 0; picture.rgb.empty() && tries < 40; ++tries) {
      MSG msg;
      for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // kCaptureMessage is dropped here rather than dispatched during the retries.
        if (msg.message == kCaptureMessage) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      Sleep(50);
      RedrawWindow(hwnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
      GdiFlush();
      picture = CaptureWindow(hwnd);
    }
    // An empty failure text means the PNG was written; the path is cleared either way, so there is
    // no second attempt.
    screenshotFailure_ = WritePicturePng(picture, std::exchange(screenshotPath_, {}));
    screenshotWritten_ = screenshotFailure_.empty();
  }
  if (listing_) {
    std::fputs(window.DescribeControls().c_str(), listing_);
    std::fflush(listing_);
    // The listing is written once and the pointer dropped; the stream itself is only flushed, not
    // closed.
    listing_ = nullptr;
  }
  capturing_ = false;
  // Ending with IDCANCEL lets RunModal's loop return once the capture is done.
  window.EndDialog(IDCANCEL);
}

// ---------------------------------------------------------------------------------------------
// Boxes, files, cursor

int Win32Host::ShowMessageBox(HWND owner, std::string_view text, std::string_view caption,
                              unsigned type) {
  const bool okCancel = (type & MB_TYPEMASK) == MB_OKCANCEL;
  const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
  // declined is the answer that takes no action: IDCANCEL for OK/Cancel, IDNO for Yes/No, IDOK for
  // any other type.
  const int declined = okCancel ? IDCANCEL : yesNo ? IDNO : IDOK;
  if (capturing_) {
    // While capturing, no box may block, so the caption and text go to stderr with line ends made
    // LF.
    std::fprintf(stderr, "%s: %s\n", std::string(caption).c_str(), WithNewlines(text).c_str());
    return declined;
  }
  const int answer = MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), type);
  // A box that could not be shown answers no to a question.
  if (answer == 0) return declined;
  if (yesNo) return answer == IDYES ? IDYES : IDNO;
  // Other kinds fold to IDCANCEL or IDOK; e.g. IDRETRY returns IDOK.
  return answer == IDCANCEL ? IDCANCEL : IDOK;
}

int Win32Host::AppMessageBox(std::string_view text, unsigned type) {
  HWND owner = nullptr;
  // The innermost modal dialog owns the box only while it is visible; otherwise the box has no
  // owner.
  if (DialogWindow* top = TopModal(); top && ::IsWindowVisible(top->Hwnd())) owner = top->Hwnd();
  return ShowMessageBox(owner, text, ui::GetResources().appName, type);
}

namespace {

// Where a file dialog opens: a folder as its first folder, a file chosen in its own.
void StartFileDialogAt(std::string_view initial, std::wstring& file, std::wstring& folder,
                       OPENFILENAMEW& ofn) {
  // An empty initial leaves the dialog at its own starting place.
  if (initial.empty()) return;
  const std::wstring wide = Widen(initial);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    folder = wide;
    ofn.lpstrInitialDir = folder.c_str();
  } else if (wide.size() < file.size()) {
    std::copy(wide.begin(), wide.end(), file.begin());
  }
}

}  // namespace

std::optional<std::string> Win32Host::GetOpenFileName(std::string_view filterName,
                                                      std::string_view pattern,
                                                      std::string_view initial) {
  // Pairs of NUL-terminated texts, the list ending with an empty one.
  std::wstring filter = Widen(filterName);
  filter.push_back(L'\0');
  filter += Widen(pattern);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  // Zero-filled, so a copied initial name stays NUL-terminated.
  std::wstring file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = TopModal() ? TopModal()->Hwnd() : nullptr;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  // OFN_NOCHANGEDIR leaves the process's current directory as it was, wherever the user browses.
  ofn.Flags =
      OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  std::wstring folder;
  StartFileDialogAt(initial, file, folder, ofn);
  // Cancel and failure both give nullopt.
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  return Narrow(file.c_str());
}

std::optional<std::string> Win32Host::GetSaveFileName(std::string_view filterName,
                                                      std::string_view pattern,
                                                      std::string_view defaultExtension,
                                                      std::string_view initial) {
  std::wstring filter = Widen(filterName);
  filter.push_back(L'\0');
  filter += Widen(pattern);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  const std::wstring extension = Widen(defaultExtension);
  std::wstring file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = TopModal() ? TopModal()->Hwnd() : nullptr;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  // An empty extension sets no default, so a typed name is kept as typed.
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  ofn.Flags =
      OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  std::wstring folder;
  StartFileDialogAt(initial, file, folder, ofn);
  if (!GetSaveFileNameW(&ofn)) return std::nullopt;
  return Narrow(file.c_str());
}

std::optional<std::string> Win32Host::ReadSetting(std::string_view section,
                                                  std::string_view name) const {
  // Without keepSettings_, settings live only in runSettings_ for this run and the registry is
  // never touched.
  if (!keepSettings_) return runSettings_.Read(section, name);
  const std::wstring key = std::wstring(kSettingsKey) + L"\\" + Widen(section);
  const std::wstring value = Widen(name);
  DWORD bytes = 0;
  // This first call only asks for the size in bytes, NUL included.
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // One spare wchar_t of room, and the cut at the first NUL below, keep the text terminated and
  // drop the stored NUL.
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr,
                   text.data(), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  text.resize(wcsnlen(text.c_str(), text.size()));
  return Narrow(text);
}

void Win32Host::WriteSetting(std::string_view section, std::string_view name,
                             std::string_view value) {
  if (!keepSettings_) {
    runSettings_.Write(section, name, value);
    return;
  }
  const std::wstring key = std::wstring(kSettingsKey) + L"\\" + Widen(section);
  const std::wstring valueName = Widen(name);
  // An empty value deletes the name rather than storing an empty string; if the key cannot be
  // opened, there is nothing to delete.
  if (value.empty()) {
    HKEY open = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &open) == ERROR_SUCCESS) {
      RegDeleteValueW(open, valueName.c_str());
      RegCloseKey(open);
    }
    return;
  }
  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &created, nullptr) != ERROR_SUCCESS) {
    return;  // the settings are a convenience: the command goes on without them
  }
  const std::wstring text = Widen(value);
  // The byte count includes the terminating NUL.
  RegSetValueExW(created, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(created);
}

ui::CursorToken Win32Host::SetWaitCursor() {
  // Each wait cursor saves the cursor it replaced; the token from Push lets RestoreCursor pop back
  // to that point.
  cursors_.push_back(SetCursor(LoadCursorA(nullptr, IDC_WAIT)));
  return cursorStack_.Push();
}

void Win32Host::ShowProgress(std::uint32_t done, std::uint32_t total) {
  // Only the innermost modal dialog shows progress; with no modal dialog open, the call does
  // nothing.
  if (DialogWindow* window = TopModal()) window->ShowProgress(done, total);
}

void Win32Host::RestoreCursor(ui::CursorToken token) {
  RestoreCursors(cursorStack_.Pop(token));
}

void Win32Host::RestoreCursors(int count) {
  // Stops early if fewer cursors were saved than count asks for.
  for (; count > 0 && !cursors_.empty(); --count) {
    SetCursor(cursors_.back());
    cursors_.pop_back();
  }
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool Win32Host::OpenClipboard() {
  // Opening again while already open succeeds without a second OpenClipboard call.
  if (clipboardOpen_) return true;
  clipboardOpen_ = ::OpenClipboard(clipboardWindow_) != FALSE;
  return clipboardOpen_;
}

void Win32Host::CloseClipboard() {
  if (clipboardOpen_) ::CloseClipboard();
  clipboardOpen_ = false;
}

bool Win32Host::IsClipboardTextAvailable() const {
  // Checked without opening the clipboard.
  return IsClipboardFormatAvailable(CF_TEXT) != FALSE;
}

std::optional<std::string> Win32Host::GetClipboardText() const {
  // OpenClipboard must have succeeded first.
  if (!clipboardOpen_) return std::nullopt;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (!data) return std::nullopt;
  const auto* text = static_cast<const char*>(GlobalLock(data));
  if (!text) return std::nullopt;
  // strnlen stops at the block's size in case the text has no NUL; CF_TEXT is in the ANSI code
  // page, hence the conversion to UTF-8.
  const std::size_t size = strnlen(text, GlobalSize(data));
  std::string utf8 = AnsiToUtf8(std::string_view(text, size));
  GlobalUnlock(data);
  return utf8;
}

bool Win32Host::SetClipboardText(std::string_view text) {
  if (!clipboardOpen_) return false;
  // Emptied first: a text left in another format would be what pastes.
  if (!EmptyClipboard()) return false;
  const std::string ansi = Utf8ToAnsi(text);
  // Room for the converted text and its NUL.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
  if (!memory) return false;
  if (auto* bytes = static_cast<char*>(GlobalLock(memory))) {
    std::memcpy(bytes, ansi.c_str(), ansi.size() + 1);
    GlobalUnlock(memory);
  }
  if (!SetClipboardData(CF_TEXT, memory)) {
    // After SetClipboardData succeeds the clipboard owns the memory; it is freed here only on
    // failure.
    GlobalFree(memory);
    return false;
  }
  return true;
}

}  // namespace win32host
