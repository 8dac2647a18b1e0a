// The main window on the simulated board under the Win32 host, as a user sees its runs: a long
// cut run with its strip and Stop, the window after Verify PIC, and the File menu opened. With
// ZBK_SHOTS_DIR set, each moment is also saved as a picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "clock/clock.h"
#include "kit/hex_text.h"
#include "program/session.h"
#include "sim/sim_hid_platform.h"
#include "win32/text_convert.h"
#include "win32/win32_fixture.h"
#include "win32/window_capture.h"

using win32test::Win32Test;

namespace {

// The file dialog answered with a file, as the user would choose it.
class AnsweringHost : public win32host::Win32Host {
 public:
  std::string file;
  std::optional<std::string> GetOpenFileName(std::string_view, std::string_view,
                                             std::string_view) override {
    return file;
  }
};

std::wstring Title(HWND hwnd) {
  wchar_t text[256] = L"";
  GetWindowTextW(hwnd, text, 256);
  return text;
}

void SaveShot(const win32host::WindowPicture& picture, const char* name) {
  const char* dir = std::getenv("ZBK_SHOTS_DIR");
  if (!dir) return;
  EXPECT_EQ(win32host::WritePicturePng(picture, std::string(dir) + "/" + name + ".png"), "");
}

struct OpenMenu {
  HWND window = nullptr;
  bool seen = false;
  RECT menu{};
  win32host::WindowPicture picture;
};
OpenMenu* g_menu = nullptr;

void CALLBACK LookAtOpenMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (!g_menu) return;
  if (HWND popup = FindWindowW(L"#32768", nullptr); popup && IsWindowVisible(popup)) {
    g_menu->seen = true;
    GetWindowRect(popup, &g_menu->menu);
    RECT all{};
    GetWindowRect(g_menu->window, &all);
    UnionRect(&all, &all, &g_menu->menu);
    g_menu->picture = win32host::CaptureScreen(all);
  }
  EndMenu();
}

// Every box the program shows is answered with its default button, as an operator at the bench
// would: boxes are the thread's dialog windows that are not the program's own.
win32host::Win32Host* g_host = nullptr;
BOOL CALLBACK PressDefault(HWND hwnd, LPARAM) {
  wchar_t cls[16] = L"";
  GetClassNameW(hwnd, cls, 16);
  if (g_host && !g_host->IsDialogWindow(hwnd) && IsWindowVisible(hwnd) &&
      std::wstring(cls) == L"#32770") {
    PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}
void CALLBACK AnswerBoxes(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), &PressDefault, 0);
}

std::function<void()> g_drive;
void CALLBACK Drive(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (auto drive = std::exchange(g_drive, nullptr)) drive();
}

}  // namespace

class Win32MainWindowTest : public Win32Test {};

TEST_F(Win32MainWindowTest, ACutRunVerifyPicAndTheFileMenuAsTheUserSeesThem) {
  auto answering = std::make_unique<AnsweringHost>();
  AnsweringHost& host = *answering;
  host_ = std::move(answering);
  clk::VirtualClock clock;
  sim::SimHidPlatform bus{clock};
  bus.AddBoard("ZBK 2.1");
  program::Session session(&host, &bus, &clock);
  g_host = &host;
  const UINT_PTR boxes = SetTimer(nullptr, 0, 30, &AnswerBoxes);

  // Run modally, as the program runs it: the window shows a run's progress in its modal window.
  app::Chid_testDlg dlg;
  g_drive = [&] {
    win32host::DialogWindow* top = host.TopModal();
    ASSERT_NE(top, nullptr);
    auto& window = *top;
    Pump();
    const std::wstring title = Title(window.Hwnd());
    RECT before{};
    GetWindowRect(window.Hwnd(), &before);

    // A run of 20 cuts, looked at as the fifth goes out.
    window.SetText(app::IDC_EDIT_CUT_REPEAT, "20");
    int cuts = 0;
    bool strip = false, stop = false;
    std::wstring titleDuring;
    bus.SetTraceSink([&](const sim::TraceEntry& e) {
      if (!e.toBoard || e.bytes.size() < 2 || e.bytes[1] != 'q' || ++cuts != 5) return;
      strip = window.ProgressBar() != nullptr;
      stop = window.StopButton() != nullptr && IsWindowEnabled(window.StopButton());
      titleDuring = Title(window.Hwnd());
      SaveShot(win32host::CaptureWindow(window.Hwnd()), "wine-cut-run");
    });
    SendMessageW(window.Hwnd(), WM_COMMAND, MAKEWPARAM(app::IDC_BUTTON_CUT_FORWARD, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window.Control(app::IDC_BUTTON_CUT_FORWARD)));
    bus.SetTraceSink(nullptr);
    EXPECT_EQ(cuts, 20);
    EXPECT_TRUE(strip);
    EXPECT_TRUE(stop);
    EXPECT_EQ(titleDuring, title + L" \u2014 4 of 20");
    EXPECT_EQ(window.ProgressBar(), nullptr);
    EXPECT_EQ(Title(window.Hwnd()), title);
    RECT after{};
    GetWindowRect(window.Hwnd(), &after);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    const int lines = window.GetCount(app::IDC_LIST_LOG);
    ASSERT_GT(lines, 0);
    EXPECT_EQ(window.GetItemText(app::IDC_LIST_LOG, lines - 1).rfind("Done: ", 0), 0u);

    // Verify PIC against a blank file: the result is the log's last line, nothing over it, and
    // the strip gone.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "zbk_win32_blank.hex";
    {
      std::ofstream out(file, std::ios::binary);
      for (int i = 0; i < 30; ++i) {
        out << testkit::WordRecord(static_cast<std::uint16_t>(0x20 * i),
                                   std::vector<std::uint16_t>(8, 0x3FFF))
            << "\n";
      }
      out << testkit::kEndRecord << "\n";
    }
    host.file = win32host::Narrow(file.wstring());
    SendMessageW(window.Hwnd(), WM_COMMAND, MAKEWPARAM(app::IDM_VERIFY_PIC, 0), 0);
    std::filesystem::remove(file);
    EXPECT_EQ(window.ProgressBar(), nullptr);
    EXPECT_EQ(Title(window.Hwnd()), title);
    const int count = window.GetCount(app::IDC_LIST_LOG);
    EXPECT_EQ(window.GetItemText(app::IDC_LIST_LOG, count - 1), "Verify PIC: all 240 words equal");
    Pump();
    SaveShot(win32host::CaptureWindow(window.Hwnd()), "wine-after-verify");

    // The File menu opened from the keyboard, as Alt+F opens it.
    OpenMenu menu;
    menu.window = window.Hwnd();
    g_menu = &menu;
    SetTimer(nullptr, 0, 300, &LookAtOpenMenu);
    PostMessageW(window.Hwnd(), WM_SYSCOMMAND, SC_KEYMENU, 'f');
    EXPECT_TRUE(PumpUntil([&] { return menu.seen; }, 100));
    g_menu = nullptr;
    if (menu.seen) {
      RECT windowRect{};
      GetWindowRect(window.Hwnd(), &windowRect);
      EXPECT_GT(menu.menu.bottom, windowRect.top);  // it drops from the menu bar
      SaveShot(menu.picture, "wine-menu-file");
    }
    window.EndDialog(IDCANCEL);
  };
  SetTimer(nullptr, 0, 50, &Drive);
  host.RunModal(dlg, nullptr);
  KillTimer(nullptr, boxes);
  g_host = nullptr;
  EXPECT_FALSE(g_drive) << "the window never came up";
  g_drive = nullptr;
}
