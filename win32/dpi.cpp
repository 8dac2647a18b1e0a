/*
 * Finds the DPI a window is laid out at, a system metric at a given DPI, and the calling thread's
 * DPI awareness. It calls user32's per-monitor functions when GetProcAddress finds them, and falls
 * back to the screen's LOGPIXELSY and the process-wide awareness flag when it does not. Each
 * function is looked up once, into a function-local static, and later calls reuse that pointer.
 */
#include "win32/dpi.h"

namespace win32host {

namespace {

// A function of user32 that this system may lack: null then.
template <class Fn>
Fn User32Function(const char* name) {
  // GetModuleHandleW takes no reference on the module, so nothing has to be freed afterwards.
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using Context = void*;  // DPI_AWARENESS_CONTEXT, which this SDK level does not declare
using GetThreadDpiAwarenessContextFn = Context(WINAPI*)();
using GetAwarenessFromDpiAwarenessContextFn = int(WINAPI*)(Context);
using AreDpiAwarenessContextsEqualFn = BOOL(WINAPI*)(Context, Context);

const Context kPerMonitorV2 = reinterpret_cast<Context>(static_cast<INT_PTR>(-4));

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  // A failed GetDC or a zero reading falls back to ui::kDesignDpi, so callers never get a DPI of
  // 0.
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : ui::kDesignDpi;
}

}  // namespace

int WindowDpi(HWND hwnd) {
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  if (hwnd && getDpiForWindow) {
    // GetDpiForWindow answers 0 for a window it cannot read; that case falls through to the
    // screen's DPI.
    if (const UINT dpi = getDpiForWindow(hwnd)) return static_cast<int>(dpi);
  }
  return ScreenDpi();
}

int SystemMetricForDpi(int index, int dpi) {
  static const auto forDpi = User32Function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
  if (forDpi) return forDpi(index, static_cast<UINT>(dpi));
  // Without per-monitor DPI the system's metrics are at the screen's DPI, every window's.
  return ui::ScaleForDpi(GetSystemMetrics(index), ScreenDpi(), dpi);
}

std::string DpiAwarenessName() {
  static const auto context =
      User32Function<GetThreadDpiAwarenessContextFn>("GetThreadDpiAwarenessContext");
  static const auto awareness =
      User32Function<GetAwarenessFromDpiAwarenessContextFn>("GetAwarenessFromDpiAwarenessContext");
  static const auto equal =
      User32Function<AreDpiAwarenessContextsEqualFn>("AreDpiAwarenessContextsEqual");
  // Both lookups are needed; without them only IsProcessDPIAware decides, and it cannot tell the
  // per-monitor kinds apart.
  if (context && awareness) {
    const Context current = context();
    switch (awareness(current)) {
      case 2:
        // Telling v2 apart needs AreDpiAwarenessContextsEqual; where it is missing, plain
        // per-monitor is reported.
        return equal && equal(current, kPerMonitorV2) ? "per-monitor-v2" : "per-monitor";
      case 1:
        return "system";
      default:
        return "unaware";
    }
  }
  return IsProcessDPIAware() ? "system" : "unaware";
}

}  // namespace win32host
