// The wiring and timing window of the Win32 host (Wine's window system under the tests): it
// opens from the main window's menu command, paints the dialog's picture at its size and follows
// the panel. With ZBK_WIRING_SHOTS set to a folder, each window is saved there as
// win32-<board>.png.

#include <cstdlib>
#include <string>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "clock/clock.h"
#include "program/session.h"
#include "sim/sim_hid_platform.h"
#include "ui/window_rules.h"
#include "win32/dpi.h"
#include "win32/win32_fixture.h"
#include "win32/window_capture.h"

namespace win32test {
namespace {

using WiringWindowTest = Win32Test;

bool Says(const params::Drawing& d, const std::string& part) {
  for (const auto& i : d.items) {
    if (i.shape == params::DrawShape::kText && i.text.find(part) != std::string::npos) return true;
  }
  return false;
}

struct Case {
  std::string version;
  int step2;  // entry to choose in Motor2's Step list, or -1
  std::string shot;
  std::string says;
};

TEST_F(WiringWindowTest, OpensFromTheMenuAndFollowsThePanel) {
  const Case cases[] = {
      {"ZBK V1.0", -1, "win32-generation1.png", "Generation 1, fixed sets"},
      {"ZBK 2.1", 1, "win32-generation2-conflict.png",
       "Conflict: Pin3(D1) carries Motor1 (YL) Step and Motor2 (XL) Step"},
      {"BRAXO 1.0", -1, "win32-braxo.png", "BRAXO board: its pins are not set from here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    clk::VirtualClock clock;
    sim::SimHidPlatform bus{clock};
    program::Session session(host_.get(), &bus, &clock);
    bus.AddBoard(c.version);
    app::Chid_testDlg dlg;
    ASSERT_TRUE(host_->CreateModeless(dlg, nullptr));
    auto& window = WindowOf(dlg);
    ShowWindow(window.Hwnd(), SW_SHOW);
    dlg.OnSysCommand(app::IDM_WIRING);
    const HWND wiring = FindWindowW(L"ZbkWiringWindow", nullptr);
    ASSERT_NE(wiring, nullptr);
    EXPECT_TRUE(IsWindowVisible(wiring));
    EXPECT_EQ(GetWindow(wiring, GW_OWNER), window.Hwnd());
    if (c.step2 >= 0) {
      SendMessageW(window.Control(app::IDC_COMBO_STEP2), CB_SETCURSEL, c.step2, 0);
    }
    // The window follows on its own timer; its client area is the picture's size at the
    // window's DPI.
    const params::Drawing drawing = dlg.WiringDrawing();
    EXPECT_TRUE(Says(drawing, c.says));
    const int dpi = win32host::WindowDpi(wiring);
    EXPECT_TRUE(PumpUntil([&] {
      RECT r{};
      GetClientRect(wiring, &r);
      return r.right == ui::ScaleForDpi(drawing.width, 96, dpi) &&
             r.bottom == ui::ScaleForDpi(drawing.height, 96, dpi);
    }));
    PumpUntil([] { return false; }, 4);
    RedrawWindow(wiring, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    if (const char* dir = std::getenv("ZBK_WIRING_SHOTS")) {
      EXPECT_EQ(win32host::WritePicturePng(win32host::CaptureWindow(wiring),
                                           std::string(dir) + "/" + c.shot),
                "");
    }
    window.Destroy();
    Pump();
    // Gone with the main window that owns it.
    EXPECT_EQ(FindWindowW(L"ZbkWiringWindow", nullptr), nullptr);
  }
}

}  // namespace
}  // namespace win32test
