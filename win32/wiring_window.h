#pragma once
// The wiring and timing window of the Win32 host: paints the dialog's wiring picture with GDI
// and follows the panel as it changes. The picture is made once, without the toolkit, by the
// dialog; the PNG of --wiring-png is the same picture.

#include <string>

#include "app/chid_test_dlg.h"
#include "params/wiring_drawing.h"
#include "win32/win32_api.h"

namespace win32host {

// Paints the items of `drawing` in order, with (0, 0) at the origin of `dc`.
void PaintDrawing(HDC dc, const params::Drawing& drawing);
// The drawing as a PNG file at `utf8Path`; false when it could not be written.
bool WriteDrawingPng(const params::Drawing& drawing, const std::string& utf8Path);

class WiringWindow {
 public:
  // A top-level window owned by `owner` (the main window), reading `dialog` while both live.
  WiringWindow(app::Chid_testDlg& dialog, HWND owner);
  ~WiringWindow();
  WiringWindow(const WiringWindow&) = delete;
  WiringWindow& operator=(const WiringWindow&) = delete;

  HWND Hwnd() const { return hwnd_; }
  const params::Drawing& Shown() const { return drawing_; }
  // Takes the panel as it shows now; repaints when the picture changed.
  void Refresh();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  // The client area's size for the picture at the window's DPI.
  SIZE ClientSize() const;
  void FitToDrawing();
  void OnDpiChanged(int dpi, const RECT& suggested);

  app::Chid_testDlg& dialog_;
  params::Drawing drawing_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;  // the picture, laid out at 96 DPI, is drawn scaled to this
};

}  // namespace win32host
