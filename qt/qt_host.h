#pragma once
// The Qt host of the window port: dialogs from templates, message boxes, menus, the file dialog,
// the wait cursor and the clipboard. A QApplication must exist for as long as the host does.

#include <QPoint>
#include <QPointer>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/windowed_host.h"
#include "ui/cursor_stack.h"
#include "ui/dialog.h"
#include "ui/memory_settings.h"
#include "ui/window_port.h"

class QSettings;
class QWidget;

namespace qthost {

class DialogWindow;
class RunInputFilter;
class WiringWindow;

class QtHost : public program::WindowedHost {
 public:
  QtHost();
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  // The first modal dialog run renders itself to a PNG at `path` once shown, then ends with
  // IDCANCEL. Until then message boxes are not shown but answered as if dismissed (IDOK, or
  // IDCANCEL where there is a Cancel button), their text going to standard error.
  void SetScreenshotPath(std::string path) override;
  // Whether the screenshot was taken and written.
  bool ScreenshotWritten() const override { return screenshotWritten_; }
  // The main dialog's wiring drawing goes to `path` once it has started, then it ends; boxes
  // until then are answered as for the screenshot.
  void SetWiringPngPath(std::string path) override;
  bool WiringPngWritten() const override { return wiringPngWritten_; }
  std::string ScreenshotFailure() const override { return screenshotFailure_; }

  // ui::Host
  int RunModal(ui::CDialog& dialog, ui::CDialog* owner) override;
  bool CreateModeless(ui::CDialog& dialog, ui::CDialog* owner) override;
  int AppMessageBox(std::string_view text, unsigned type) override;
  std::optional<std::string> GetOpenFileName(std::string_view filterName, std::string_view pattern,
                                             std::string_view initial) override;
  std::optional<std::string> GetSaveFileName(std::string_view filterName, std::string_view pattern,
                                             std::string_view defaultExtension,
                                             std::string_view initial) override;
  // QSettings once KeepUserSettings was called (~/.config/zbk-utility/zbk-utility.conf), else
  // memory.
  std::optional<std::string> ReadSetting(std::string_view section,
                                         std::string_view name) const override;
  void WriteSetting(std::string_view section, std::string_view name,
                    std::string_view value) override;
  void KeepUserSettings() override;
  ui::CursorToken SetWaitCursor() override;
  void RestoreCursor(ui::CursorToken token) override;
  // In the innermost modal dialog's window: its title and a bar over its largest list.
  void ShowProgress(std::uint32_t done, std::uint32_t total) override;
  // While a long run holds the thread, the user's input to its window is dropped as
  // ui::FilterRunInput says, and the window shows the busy cursor.
  void RunStateChanged(bool running) override;
  bool OpenClipboard() override;
  void CloseClipboard() override;
  bool IsClipboardTextAvailable() const override;
  std::optional<std::string> GetClipboardText() const override;
  bool SetClipboardText(std::string_view text) override;
  // The wiring and timing window of the main dialog (IDM_WIRING).
  bool OpenCompanionWindow(int command, ui::CDialog& owner) override;
  // The wiring window while it is open, else null.
  WiringWindow* Wiring() const;

  // Shared by the windows.
  int ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                     unsigned type);
  int TrackMenu(QWidget* owner, std::span<const ui::MenuItem> items, const QPoint& screenPos);
  // Paints what is pending. During a long run the user's input is taken and filtered (dropped,
  // or Stop); otherwise it stays queued.
  void Repaint();
  bool Repainting() const { return repaintDepth_ > 0; }
  // Empty when the screenshot was written; otherwise the step that failed.
  void ScreenshotFinished(std::string failure);
  // The innermost modal dialog window, null when none runs.
  DialogWindow* TopModal() const;

 private:
  QWidget* BoxOwner() const;
  void CloseWhenFree(QPointer<DialogWindow> window);

  std::vector<DialogWindow*> modal_;
  // Modeless windows nobody owns; they live as long as the host.
  std::vector<std::unique_ptr<DialogWindow>> unowned_;
  std::string screenshotPath_;
  bool screenshotPending_ = false;
  bool screenshotWritten_ = false;
  std::string wiringPngPath_;
  bool wiringPngWritten_ = false;
  // Owned by the main window it belongs to; gone with it.
  QPointer<WiringWindow> wiring_;
  std::string screenshotFailure_;
  ui::CursorStack cursors_;  // the override cursors this host set
  int repaintDepth_ = 0;
  std::unique_ptr<RunInputFilter> runFilter_;
  bool clipboardOpen_ = false;
  std::unique_ptr<QSettings> settings_;
  ui::MemorySettings runSettings_;
};

}  // namespace qthost
