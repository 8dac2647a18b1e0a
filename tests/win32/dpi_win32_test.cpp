// High DPI in the Win32 host: the manifest's awareness as the system took it, and what follows a
// monitor of another DPI. Wine gives every window one DPI and sends no WM_DPICHANGED, so the
// message is sent here as the system would send it on a move to a 150 % or 200 % monitor.

#include <string>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "clock/clock.h"
#include "hidlink/hid_link.h"
#include "program/session.h"
#include "sim/sim_hid_platform.h"
#include "ui/window_rules.h"
#include "win32/dpi.h"
#include "win32/win32_fixture.h"

namespace win32test {
namespace {

using DpiTest = Win32Test;

RECT WindowRectOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

RECT InClient(HWND w, HWND dialog) {
  RECT r = WindowRectOf(w);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int IconWidth(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

// The system's message for a move onto a monitor of `dpi`, with its suggested rectangle.
void MoveToMonitorOf(HWND hwnd, int dpi, RECT suggested) {
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

TEST(DpiAwareness, TheManifestMakesTheProgramPerMonitorAware) {
  // This executable carries the program's manifest. A system that knows PerMonitorV2 takes it;
  // one that knows only PerMonitor (Wine 8 among them) takes that, the manifest's second choice.
  const std::string awareness = win32host::DpiAwarenessName();
  EXPECT_TRUE(awareness == "per-monitor-v2" || awareness == "per-monitor") << awareness;
}

TEST_F(DpiTest, TheStripFontAndIconsFollowAMoveToAnotherDpi) {
  hidlink::HidLink::Attach(nullptr);
  hidlink::HidLink::Reset();
  app::Chid_testDlg dlg;
  ASSERT_TRUE(host_->CreateModeless(dlg, nullptr));
  auto& window = WindowOf(dlg);
  const HWND hwnd = window.Hwnd();
  const int dpi = window.Dpi();
  EXPECT_EQ(dpi, win32host::WindowDpi(hwnd));
  EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0))),
            win32host::SystemMetricForDpi(SM_CXSMICON, dpi));

  const RECT bare = WindowRectOf(hwnd);
  window.ShowProgress(3, 20);
  ASSERT_NE(window.StopButton(), nullptr);
  const RECT grown = WindowRectOf(hwnd);
  const int strip = (grown.bottom - grown.top) - (bare.bottom - bare.top);
  ASSERT_GT(strip, 0);
  const int stopHeight =
      InClient(window.StopButton(), hwnd).bottom - InClient(window.StopButton(), hwnd).top;

  // Onto a monitor of twice the DPI; the system suggests the window scaled where it lands.
  const int next = dpi * 2;
  const RECT suggested{grown.left + 40, grown.top + 30,
                       grown.left + 40 + ui::ScaleForDpi(grown.right - grown.left, dpi, next),
                       grown.top + 30 + ui::ScaleForDpi(grown.bottom - grown.top, dpi, next)};
  MoveToMonitorOf(hwnd, next, suggested);
  Pump();
  EXPECT_EQ(window.Dpi(), next);
  const RECT moved = WindowRectOf(hwnd);
  EXPECT_EQ(moved.left, suggested.left);
  EXPECT_EQ(moved.top, suggested.top);
  EXPECT_EQ(moved.right, suggested.right);
  EXPECT_NEAR(moved.bottom, suggested.bottom, 1);  // the strip at its own height there

  // The strip: twice as tall, in the band at the bottom of the client area, the bar beside Stop.
  RECT client{};
  GetClientRect(hwnd, &client);
  const RECT bar = InClient(window.ProgressBar(), hwnd);
  const RECT stop = InClient(window.StopButton(), hwnd);
  EXPECT_NEAR(stop.bottom - stop.top, 2 * stopHeight, 2);
  EXPECT_LE(stop.bottom, client.bottom);
  EXPECT_GE(stop.top, client.bottom - ui::ScaleForDpi(strip, dpi, next) - 1);
  EXPECT_LE(bar.right, stop.left);
  EXPECT_EQ(bar.top, stop.top);
  // Made at run time, the Stop button has the dialog's font, whatever the system made of it.
  EXPECT_EQ(SendMessageW(window.StopButton(), WM_GETFONT, 0, 0),
            SendMessageW(hwnd, WM_GETFONT, 0, 0));
  EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0))),
            win32host::SystemMetricForDpi(SM_CXSMICON, next));
  EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0))),
            win32host::SystemMetricForDpi(SM_CXICON, next));

  // The run ends: the window gives back the strip's height at the new DPI, nothing more or less.
  const RECT during = WindowRectOf(hwnd);
  window.ShowProgress(0, 0);
  EXPECT_EQ(window.StopButton(), nullptr);
  const RECT after = WindowRectOf(hwnd);
  EXPECT_EQ((during.bottom - during.top) - (after.bottom - after.top),
            ui::ScaleForDpi(strip, dpi, next));
  EXPECT_EQ(after.right - after.left, during.right - during.left);
  window.Destroy();
}

TEST_F(DpiTest, TheWiringWindowDrawsItsPictureAtTheNewDpi) {
  clk::VirtualClock clock;
  sim::SimHidPlatform bus{clock};
  program::Session session(host_.get(), &bus, &clock);
  bus.AddBoard("ZBK 2.1");
  app::Chid_testDlg dlg;
  ASSERT_TRUE(host_->CreateModeless(dlg, nullptr));
  auto& window = WindowOf(dlg);
  dlg.OnSysCommand(app::IDM_WIRING);
  const HWND wiring = FindWindowW(L"ZbkWiringWindow", nullptr);
  ASSERT_NE(wiring, nullptr);
  const params::Drawing drawing = dlg.WiringDrawing();
  const int dpi = win32host::WindowDpi(wiring);
  const auto clientIs = [&](int atDpi) {
    RECT r{};
    GetClientRect(wiring, &r);
    return r.right == ui::ScaleForDpi(drawing.width, 96, atDpi) &&
           r.bottom == ui::ScaleForDpi(drawing.height, 96, atDpi);
  };
  EXPECT_TRUE(PumpUntil([&] { return clientIs(dpi); }));

  const int next = dpi * 3 / 2;
  const RECT now = WindowRectOf(wiring);
  MoveToMonitorOf(wiring, next,
                  {now.left + 10, now.top + 10,
                   now.left + 10 + ui::ScaleForDpi(now.right - now.left, dpi, next),
                   now.top + 10 + ui::ScaleForDpi(now.bottom - now.top, dpi, next)});
  Pump();
  EXPECT_TRUE(clientIs(next));
  EXPECT_EQ(WindowRectOf(wiring).left, now.left + 10);
  EXPECT_EQ(WindowRectOf(wiring).top, now.top + 10);
  window.Destroy();
  Pump();
}

}  // namespace
}  // namespace win32test
