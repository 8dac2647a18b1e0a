#pragma once
// The DPI a window is shown at. The per-monitor functions are looked up at run time: Windows 7
// and older Wine lack them, and there the screen's one DPI (LOGPIXELSY) is every window's.

#include <string>

#include "ui/window_rules.h"
#include "win32/win32_api.h"

namespace win32host {

// The DPI of the monitor `hwnd` is on, for a program that declares per-monitor awareness; the
// system's DPI otherwise (and for a null window).
int WindowDpi(HWND hwnd);
// A system metric (SM_CXICON, SM_CXEDGE, ...) at `dpi`.
int SystemMetricForDpi(int index, int dpi);
// The awareness the system gave the calling thread, from the manifest: "per-monitor-v2",
// "per-monitor", "system", "unaware".
std::string DpiAwarenessName();

}  // namespace win32host
