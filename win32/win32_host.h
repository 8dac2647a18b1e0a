#pragma once
// The Win32 host of the window port: dialogs built from the resource tables by the system's
// dialog manager, run in a modal loop of our own (so that subclassed controls see their keys
// before translation), message boxes, the open-file dialog, the wait cursor and the clipboard.

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The main dialog's headers before the window API's macros.
#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "program/windowed_host.h"
#include "ui/cursor_stack.h"
#include "ui/dialog.h"
#include "ui/memory_settings.h"
#include "ui/window_port.h"
#include "win32/win32_api.h"

namespace win32host {

class DialogWindow;
class WiringWindow;

class Win32Host : public program::WindowedHost {
 public:
  Win32Host();
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  // The first modal dialog run writes its picture to a PNG at `path` once it is shown and
  // painted, then ends with IDCANCEL. Until then message boxes are not shown but answered as if
  // dismissed (IDOK, or IDCANCEL where there is a Cancel button), their text going to standard
  // error.
  void SetScreenshotPath(std::string path) override;
  bool ScreenshotWritten() const override { return screenshotWritten_; }
  std::string ScreenshotFailure() const override { return screenshotFailure_; }
  // Likewise, the first modal dialog writes its controls, as the system made them, to `out`.
  void SetControlListing(std::FILE* out);
  // The main dialog's wiring drawing goes to `path` once it has started, then it ends; boxes
  // until then are answered as for the screenshot.
  void SetWiringPngPath(std::string path) override;
  bool WiringPngWritten() const override { return wiringPngWritten_; }

  // ui::Host
  int RunModal(ui::CDialog& dialog, ui::CDialog* owner) override;
  bool CreateModeless(ui::CDialog& dialog, ui::CDialog* owner) override;
  int AppMessageBox(std::string_view text, unsigned type) override;
  std::optional<std::string> GetOpenFileName(std::string_view filterName, std::string_view pattern,
                                             std::string_view initial) override;
  std::optional<std::string> GetSaveFileName(std::string_view filterName, std::string_view pattern,
                                             std::string_view defaultExtension,
                                             std::string_view initial) override;
  // Under kSettingsKey once KeepUserSettings was called, else in memory: a section is a subkey,
  // a name a REG_SZ value.
  std::optional<std::string> ReadSetting(std::string_view section,
                                         std::string_view name) const override;
  void WriteSetting(std::string_view section, std::string_view name,
                    std::string_view value) override;
  void KeepUserSettings() override { keepSettings_ = true; }
  static constexpr const wchar_t* kSettingsKey =
      L"Software\\Local AppWizard-Generated Applications\\ZBK Utility";
  ui::CursorToken SetWaitCursor() override;
  void RestoreCursor(ui::CursorToken token) override;
  // In the innermost modal dialog's window: its title and a bar over its largest list.
  void ShowProgress(std::uint32_t done, std::uint32_t total) override;
  void RunStateChanged(bool running) override;
  bool OpenClipboard() override;
  void CloseClipboard() override;
  bool IsClipboardTextAvailable() const override;
  std::optional<std::string> GetClipboardText() const override;
  bool SetClipboardText(std::string_view text) override;
  // The wiring and timing window of the main dialog (IDM_WIRING).
  bool OpenCompanionWindow(int command, ui::CDialog& owner) override;

  // Shared by the windows.
  int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned type);
  // Lets pending WM_PAINT messages through; during a long run also the user's input, filtered
  // as ui::FilterRunInput says (dropped, or Stop).
  void Repaint();
  bool WaitCursorShown() const { return cursorStack_.Depth() > 0; }
  // The application icon at the sizes the system uses at `dpi` (its big and small icon); the
  // host keeps each size it made.
  HICON BigIcon(int dpi);
  HICON SmallIcon(int dpi);
  // The innermost modal dialog window, null when none runs.
  DialogWindow* TopModal() const { return modal_.empty() ? nullptr : modal_.back(); }
  // Whether `hwnd` is one of the dialog windows of this host.
  bool IsDialogWindow(HWND hwnd) const { return WindowFor(hwnd) != nullptr; }
  DialogWindow* WindowFor(HWND hwnd) const;

  // Keyboard messages for subclassed controls go to their hook before translation: true when the
  // hook swallowed the message; a replaced character is written back into `msg`. F1 in a dialog
  // asks it for help.
  bool PreTranslate(MSG& msg);
  void RegisterHook(HWND control, ui::ControlHook* hook);
  void UnregisterHook(HWND control);

  // Called by the first shown modal window when a picture or a listing was asked for.
  bool CapturePending() const { return !screenshotPath_.empty() || listing_ != nullptr; }
  void Capture(DialogWindow& window);

 private:
  void RunLoop(DialogWindow& window);
  // Brings back the cursors the last `count` wait cursors replaced, the innermost first.
  void RestoreCursors(int count);
  HICON IconOfSize(int size);

  std::vector<DialogWindow*> modal_;
  // Modeless windows; they live as long as the host.
  std::vector<std::unique_ptr<DialogWindow>> modeless_;
  std::map<HWND, ui::ControlHook*> hooks_;
  std::vector<HCURSOR> cursors_;  // the cursor each wait cursor replaced
  ui::CursorStack cursorStack_;
  std::map<int, HICON> icons_;  // by size in pixels
  std::string screenshotPath_;
  std::FILE* listing_ = nullptr;
  bool captureQueued_ = false;
  bool capturing_ = false;  // boxes are answered, not shown, until the capture is done
  bool screenshotWritten_ = false;
  std::string wiringPngPath_;
  bool wiringPngWritten_ = false;
  std::unique_ptr<WiringWindow> wiring_;
  std::string screenshotFailure_;
  HWND clipboardWindow_ = nullptr;
  bool clipboardOpen_ = false;
  bool keepSettings_ = false;
  ui::MemorySettings runSettings_;
};

}  // namespace win32host
