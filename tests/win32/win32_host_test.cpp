// The Win32 host on the real window system (Wine's under the tests): the dialogs the system builds
// from the resource tables, the system menu, the modal loop, the hex edit's keys and pastes
// through the real edit control, paints during long commands, timers, clipboard, cursor, boxes
// and the picture of a window.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "hidlink/hid_link.h"
#include "ui/long_run.h"
#include "win32/text_convert.h"
#include "win32/win32_fixture.h"
#include "win32/window_capture.h"

namespace win32test {
namespace {

using ui::ControlKind;

// Class name of a control, compared with ExpectedClass. Names longer than 63 characters are cut to
// fit the buffer.
std::wstring ClassOf(HWND w) {
  wchar_t name[64] = L"";
  GetClassNameW(w, name, 64);
  return name;
}

// Window text narrowed to UTF-8 so it compares with the template's captions. Text past 255 UTF-16
// units is cut.
std::string TextOf(HWND w) {
  wchar_t text[256] = L"";
  GetWindowTextW(w, text, 256);
  return win32host::Narrow(text);
}

// MapWindowPoints with a count of 2 treats the RECT as its top-left and bottom-right points,
// turning screen coordinates into the dialog's client coordinates.
RECT ClientRectOf(HWND w, HWND dialog) {
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The system class each template kind must become. Labels and icons are both Static, and any kind
// not listed, such as check boxes, radio buttons and group boxes, is a Button.
const wchar_t* ExpectedClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::Edit:
      return L"Edit";
    case ControlKind::DropDownList:
      return L"ComboBox";
    case ControlKind::ListBox:
      return L"ListBox";
    case ControlKind::Label:
    case ControlKind::Icon:
      return L"Static";
    default:
      return L"Button";
  }
}

using Win32HostTest = Win32Test;

// Builds the main template with no program behind it and compares each window the system made with
// its template entry: caption, styles, pixel size, font and all 66 controls.
TEST_F(Win32HostTest, MainWindowHasEveryControlWhereTheSystemLaysOutTheTemplate) {
  ui::CDialog main(app::IDD_HID_TEST_DIALOG);
  ASSERT_TRUE(host_->CreateModeless(main, nullptr));
  auto& window = WindowOf(main);
  const HWND dlg = window.Hwnd();
  const ui::DialogTemplate& t = app::MainDialogTemplate();

  wchar_t caption[64] = L"";
  GetWindowTextW(dlg, caption, 64);
  EXPECT_STREQ(caption, L"ZBK Utility V2.5");
  const LONG style = GetWindowLongW(dlg, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU) << "the About item needs a system menu";
  EXPECT_TRUE(GetWindowLongW(dlg, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  RECT client{}, expected{0, 0, t.rect.cx, t.rect.cy};
  GetClientRect(dlg, &client);
  // MapDialogRect turns dialog units into pixels with the dialog's own font, so the check holds at
  // any DPI or font size.
  MapDialogRect(dlg, &expected);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);

  // The dialog font is the template's, at 8 points.
  LOGFONTW font{};
  // lfHeight is negative for a character height in pixels. At 96 pixels per inch, MulDiv(8, 96,
  // 72) rounds 10.67 to 11, so the font must be -11.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_STREQ(font.lfFaceName, L"MS Shell Dlg");
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(font.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
  ReleaseDC(nullptr, screen);

  // Fixes the count before the loop, so a changed template shows here and not as missing windows.
  ASSERT_EQ(t.controls.size(), 66u);
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const ui::ControlTemplate& c = t.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(c.id) + " " +
                 std::string(c.caption));
    // ControlAt(i) pairs the i-th window with the i-th template entry, so the host must create
    // controls in template order.
    const HWND w = window.ControlAt(i);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetDlgCtrlID(w), c.id);
    EXPECT_EQ(ClassOf(w), ExpectedClass(c.kind));
    EXPECT_EQ((GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0, (c.style & ui::kVisible) != 0);
    EXPECT_EQ((GetWindowLongW(w, GWL_STYLE) & WS_TABSTOP) != 0, (c.style & ui::kTabStop) != 0);
    EXPECT_EQ((GetWindowLongW(w, GWL_STYLE) & WS_GROUP) != 0, (c.style & ui::kGroup) != 0);
    // The dialog manager converts the position and the size each on its own.
    RECT want{c.rect.x, c.rect.y, c.rect.cx, c.rect.cy};
    // Position and size are mapped separately and then added, because rounding each value on its
    // own can put the right or bottom edge one pixel off a mapped right edge.
    MapDialogRect(dlg, &want);
    want.right += want.left;
    want.bottom += want.top;
    const RECT got = ClientRectOf(w, dlg);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    // A drop-down list's height in the template includes its list; closed it is one line.
    if (c.kind == ControlKind::DropDownList) {
      // A closed drop-down list is shorter than its template height, never taller.
      EXPECT_LT(got.bottom, want.bottom);
    } else {
      EXPECT_EQ(got.bottom, want.bottom);
    }
    // Edits, drop-down lists and list boxes show content, not a caption, so their text is not
    // compared.
    if (c.kind != ControlKind::Edit && c.kind != ControlKind::DropDownList &&
        c.kind != ControlKind::ListBox) {
      EXPECT_EQ(TextOf(w), c.caption);
    }
  }
}

// `mask` picks the style bits to look at and `want` is their exact value under it. `exWant` lists
// extended styles that must be set; 0 checks nothing, since x & 0 is always 0.
TEST_F(Win32HostTest, ControlsCarryTheWindowStylesTheirKindsMeanToTheSystem) {
  ui::CDialog main(app::IDD_HID_TEST_DIALOG);
  ASSERT_TRUE(host_->CreateModeless(main, nullptr));
  auto& window = WindowOf(main);
  struct Case {
    int id;
    LONG mask;
    LONG want;
    LONG exWant;
  };
  // Some cases check that bits are clear. Only the first radio button starts a group
  // (IDC_RADIO_20K must lack WS_GROUP). The address edit is neither number-only nor read-only. The
  // preset list is unsorted, and the test-buffer button is hidden.
  const Case cases[] = {
      {app::IDC_BUTTON_CONNECT, BS_TYPEMASK | BS_MULTILINE, BS_PUSHBUTTON | BS_MULTILINE, 0},
      {app::IDC_CHECK_CONNECTED, BS_TYPEMASK, BS_CHECKBOX, WS_EX_RIGHT},
      {app::IDC_CHECK_BRAXO_MODE, BS_TYPEMASK | BS_LEFTTEXT, BS_AUTOCHECKBOX | BS_LEFTTEXT, 0},
      {app::IDC_RADIO_TIMER_10K, BS_TYPEMASK | WS_GROUP, BS_AUTORADIOBUTTON | WS_GROUP, 0},
      {app::IDC_RADIO_20K, BS_TYPEMASK | WS_GROUP, BS_AUTORADIOBUTTON, 0},
      {app::IDC_EDIT_STEP_DURATION, ES_NUMBER | ES_AUTOHSCROLL | WS_GROUP,
       ES_NUMBER | ES_AUTOHSCROLL | WS_GROUP, WS_EX_CLIENTEDGE},
      {app::IDC_EDIT_ADDR, ES_NUMBER | ES_AUTOHSCROLL | ES_READONLY, ES_AUTOHSCROLL,
       WS_EX_CLIENTEDGE},
      // Scroll bar styles come and go with the scroll bars, so they are not looked at here.
      {app::IDC_COMBO_STEP1, 0x3 | CBS_SORT, CBS_DROPDOWNLIST | CBS_SORT, 0},
      {app::IDC_COMBO_PRESET, 0x3 | CBS_SORT, CBS_DROPDOWNLIST, 0},
      {app::IDC_LIST_LOG, LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
       LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE},
      {IDOK, BS_TYPEMASK, BS_DEFPUSHBUTTON, 0},
      {app::IDC_BUTTON_TEST_BUFFER, WS_VISIBLE, 0, 0},
      {app::IDC_LABEL_STEP3, SS_TYPEMASK | WS_GROUP, SS_LEFT | WS_GROUP, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const HWND w = window.Control(c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & c.mask, c.want);
    EXPECT_EQ(GetWindowLongW(w, GWL_EXSTYLE) & c.exWant, c.exWant);
  }
  // Group boxes and the right-aligned label, which nobody addresses by id.
  const ui::DialogTemplate& t = app::MainDialogTemplate();
  // These controls are found by caption, because their ids are not used to reach them.
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const HWND w = window.ControlAt(i);
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    if (t.controls[i].caption == "Motor3 (YR)") {
      EXPECT_EQ(style & (0xF | BS_CENTER), BS_GROUPBOX | BS_CENTER);
    }
    if (t.controls[i].caption == "Cut repeat") {
      EXPECT_EQ(style & SS_TYPEMASK, SS_RIGHT);
    }
  }
  // The list of the step mode starts with the resource's blank entry.
  EXPECT_EQ(window.GetCount(app::IDC_COMBO_STEP_MODE), 1);
}

// The About box, seen from inside its modal loop.
struct AboutWatch {
  // Filled once by WatchAbout from inside the About box's modal loop, then read by the test after
  // the loop ends.
  win32host::Win32Host* host = nullptr;
  HWND main = nullptr;
  bool seen = false;
  std::wstring caption;
  bool visible = false;
  bool mainDisabled = false;
  bool hasIcon = false;
};
AboutWatch* g_about = nullptr;

// Runs on a thread timer, so it fires inside whatever message loop is pumping, including the About
// box's own modal loop. It waits until a modal dialog is on top, records it once, kills its timer
// and posts IDOK so that loop ends. The `seen` check stops a tick queued before KillTimer from
// posting a second IDOK.
void CALLBACK WatchAbout(HWND, UINT, UINT_PTR timer, DWORD) {
  auto* top = g_about->host->TopModal();
  if (!top || g_about->seen) return;
  g_about->seen = true;
  wchar_t caption[64] = L"";
  GetWindowTextW(top->Hwnd(), caption, 64);
  g_about->caption = caption;
  g_about->visible = IsWindowVisible(top->Hwnd());
  g_about->mainDisabled = !IsWindowEnabled(g_about->main);
  // The icon control is found by its kind in the template. A non-zero STM_GETICON means an icon
  // was loaded into it.
  for (std::size_t i = 0; i < top->Template().controls.size(); ++i) {
    if (top->Template().controls[i].kind == ControlKind::Icon) {
      g_about->hasIcon = SendMessageW(top->ControlAt(i), STM_GETICON, 0, 0) != 0;
    }
  }
  KillTimer(nullptr, timer);
  PostMessageW(top->Hwnd(), WM_COMMAND, IDOK, 0);
}

TEST_F(Win32HostTest, SystemMenuCarriesTheAboutItemWhichRunsTheAboutBoxModally) {
  hidlink::HidLink::Attach(nullptr);
  hidlink::HidLink::Reset();
  app::Chid_testDlg dlg;
  ASSERT_TRUE(host_->CreateModeless(dlg, nullptr));
  const HWND main = WindowOf(dlg).Hwnd();

  // The About item is added to the system menu and reached by its command id, not its position.
  HMENU menu = GetSystemMenu(main, FALSE);
  ASSERT_NE(menu, nullptr);
  wchar_t text[64] = L"";
  GetMenuStringW(menu, app::IDM_ABOUTBOX, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"&About ZBK Utility...");
  // The template has no system menu: the window has no close command.
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
  // GetMenuState returns (UINT)-1 for an item that does not exist. Sending SC_CLOSE anyway shows
  // the window ignores the command: it stays visible.
  SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindowVisible(main));

  AboutWatch watch;
  watch.host = host_.get();
  watch.main = main;
  g_about = &watch;
  // The timer is set before the command is posted. Posting, not sending, lets the modal loop start
  // from inside PumpUntil, where the timer then fires.
  SetTimer(nullptr, 0, 20, &WatchAbout);
  PostMessageW(main, WM_SYSCOMMAND, app::IDM_ABOUTBOX, 0);
  // Waits for the box to be both seen and gone, so the enable check below runs after the modal
  // loop has handed the main window back.
  EXPECT_TRUE(PumpUntil([&] { return watch.seen && host_->TopModal() == nullptr; }));
  g_about = nullptr;
  EXPECT_EQ(watch.caption, L"About");
  EXPECT_TRUE(watch.visible) << "a modal dialog shows whatever its template says";
  EXPECT_TRUE(watch.mainDisabled) << "the About box is modal to the main window";
  EXPECT_TRUE(watch.hasIcon);
  EXPECT_TRUE(IsWindowEnabled(main)) << "the main window is enabled again after it";

  // F1 asks for the same item.
  watch = {};
  // `watch = {}` cleared host and main too, so both are set again before the second round.
  watch.host = host_.get();
  watch.main = main;
  g_about = &watch;
  SetTimer(nullptr, 0, 20, &WatchAbout);
  // Key goes through Deliver, so the host's PreTranslate sees F1 even though the focus is on a
  // child button.
  Key(WindowOf(dlg).Control(app::IDC_BUTTON_STATUS), WM_KEYDOWN, VK_F1);
  EXPECT_TRUE(PumpUntil([&] { return watch.seen && host_->TopModal() == nullptr; }));
  g_about = nullptr;
  EXPECT_EQ(watch.caption, L"About");
  WindowOf(dlg).Destroy();
  EXPECT_FALSE(dlg.HasWindow());
}

// Counts the About boxes up at once, then closes them one by one.
struct AboutCount {
  // Shared with WatchAboutCount through g_count. `done` is set once no modal dialog is left.
  win32host::Win32Host* host = nullptr;
  int ticks = 0;  // since the first box came up
  int most = 0;   // About boxes up at the same time, at most
  bool done = false;
};
AboutCount* g_count = nullptr;

// EnumThreadWindows callback that adds one to the int behind `count` for each visible window
// captioned "About". It returns TRUE so the enumeration goes on.
BOOL CALLBACK CountAbout(HWND hwnd, LPARAM count) {
  wchar_t caption[16] = L"";
  GetWindowTextW(hwnd, caption, 16);
  if (IsWindowVisible(hwnd) && std::wcscmp(caption, L"About") == 0)
    ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// Every 20 ms tick counts the About boxes up and keeps the highest count. Counting starts with the
// first tick that sees a box, and closing waits until `ticks` reaches 6, about 100 ms later. From
// then on, each tick posts IDOK to the top modal, and once none is left it sets `done` and kills
// the timer.
void CALLBACK WatchAboutCount(HWND, UINT, UINT_PTR timer, DWORD) {
  int up = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountAbout, reinterpret_cast<LPARAM>(&up));
  g_count->most = std::max(g_count->most, up);
  if (up == 0 && g_count->ticks == 0) return;  // not up yet
  // Give a second request, if one is coming, time to arrive before closing.
  if (++g_count->ticks < 6) return;
  if (auto* top = g_count->host->TopModal()) {
    PostMessageW(top->Hwnd(), WM_COMMAND, IDOK, 0);
  } else {
    g_count->done = true;
    KillTimer(nullptr, timer);
  }
}

// The system follows an F1 key-down with a WM_KEYF1 of its own, which becomes WM_HELP: one press
// still opens one box, and the window answers again once it has gone.
TEST_F(Win32HostTest, OnePressOfF1OpensOneAboutBox) {
  // The program is built with no HID device, so no board is found and nothing is sent while the
  // About box is tested.
  hidlink::HidLink::Attach(nullptr);
  hidlink::HidLink::Reset();
  app::Chid_testDlg dlg;
  ASSERT_TRUE(host_->CreateModeless(dlg, nullptr));
  const HWND main = WindowOf(dlg).Hwnd();
  const HWND status = WindowOf(dlg).Control(app::IDC_BUTTON_STATUS);
  // Runs once with the extra message and once without, so one box per press holds whether or not
  // the system adds its own message.
  for (const bool withKeyF1 : {true, false}) {
    SCOPED_TRACE(withKeyF1 ? "key-down and WM_KEYF1" : "key-down alone");
    AboutCount count;
    count.host = host_.get();
    g_count = &count;
    SetTimer(nullptr, 0, 20, &WatchAboutCount);
    PostMessageW(status, WM_KEYDOWN, VK_F1, 0);
    // Posted right after the key-down, in the order the system queues the two.
    if (withKeyF1) PostMessageW(status, 0x004D, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return count.done; }));
    g_count = nullptr;
    // A second box would raise `most` to 2, since closing waits long enough for a second request
    // to arrive.
    EXPECT_EQ(count.most, 1);
    EXPECT_EQ(host_->TopModal(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(main));
  }
  WindowOf(dlg).Destroy();
}

// What the window shows while Program PIC runs: "done of total" in its title and a bar over the
// bottom of the log; nothing of it once the run is over.
TEST_F(Win32HostTest, ProgressShowsInTheTitleAndInAStripBelowTheControls) {
  // Title and window size are kept before the run, so the end of the run can be checked against
  // them.
  hidlink::HidLink::Attach(nullptr);
  hidlink::HidLink::Reset();
  app::Chid_testDlg dlg;
  ASSERT_TRUE(host_->CreateModeless(dlg, nullptr));
  auto& window = WindowOf(dlg);
  wchar_t title[128] = L"";
  GetWindowTextW(window.Hwnd(), title, 128);
  const std::wstring before = title;
  RECT windowBefore{}, clientBefore{};
  GetWindowRect(window.Hwnd(), &windowBefore);
  GetClientRect(window.Hwnd(), &clientBefore);
  EXPECT_EQ(window.ProgressBar(), nullptr);
  EXPECT_EQ(window.StopButton(), nullptr);

  // ShowProgress(done, total) creates the bar and the Stop button on first use and appends " —
  // done of total" to the title, here " — 5 of 12".
  window.ShowProgress(5, 12);
  const HWND bar = window.ProgressBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(window.StopButton(), nullptr);
  EXPECT_EQ(TextOf(window.StopButton()), "Stop");
  GetWindowTextW(window.Hwnd(), title, 128);
  EXPECT_EQ(std::wstring(title), before + L" \u2014 5 of 12");
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 5);
  // With FALSE, PBM_GETRANGE returns the upper limit, so the bar's range ends at the total.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 12);
  // Below every control, in the room the window grew by: no log line is under it.
  const RECT barRect = ClientRectOf(bar, window.Hwnd());
  const RECT stopRect = ClientRectOf(window.StopButton(), window.Hwnd());
  // The strip starts at or below the old client bottom: it lives in the height the window gained,
  // not over the log.
  EXPECT_GE(barRect.top, clientBefore.bottom);
  EXPECT_GE(stopRect.top, clientBefore.bottom);
  EXPECT_LE(barRect.right, stopRect.left);
  // ControlAt returns null past the last control, which ends the loop.
  for (std::size_t i = 0; window.ControlAt(i); ++i) {
    EXPECT_LE(ClientRectOf(window.ControlAt(i), window.Hwnd()).bottom, barRect.top) << i;
  }
  RECT windowDuring{};
  GetWindowRect(window.Hwnd(), &windowDuring);
  EXPECT_GT(windowDuring.bottom - windowDuring.top, windowBefore.bottom - windowBefore.top);

  // The picture is taken only when ZBK_SHOTS_DIR is set. The window is shown first so the capture
  // has something drawn.
  if (const char* dir = std::getenv("ZBK_SHOTS_DIR")) {
    window.ShowWindow(true);
    Pump();
    EXPECT_EQ(win32host::WritePicturePng(win32host::CaptureWindow(window.Hwnd()),
                                         std::string(dir) + "/win32-progress-strip.png"),
              "");
  }

  window.ShowProgress(12, 12);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 12);
  // (0, 0) ends the run: the strip and Stop are destroyed, and the title and height go back to
  // their values before the run.
  window.ShowProgress(0, 0);
  EXPECT_EQ(window.ProgressBar(), nullptr);
  EXPECT_EQ(window.StopButton(), nullptr);
  GetWindowTextW(window.Hwnd(), title, 128);
  EXPECT_EQ(std::wstring(title), before);
  RECT windowAfter{};
  GetWindowRect(window.Hwnd(), &windowAfter);
  EXPECT_EQ(windowAfter.bottom - windowAfter.top, windowBefore.bottom - windowBefore.top);
  window.Destroy();
}

TEST_F(Win32HostTest, MenuBarAboveTheControlsAndTheWindowGrowsByIt) {
  hidlink::HidLink::Attach(nullptr);
  hidlink::HidLink::Reset();
  app::Chid_testDlg dlg;
  ASSERT_TRUE(host_->CreateModeless(dlg, nullptr));
  auto& window = WindowOf(dlg);
  // The menu bar is attached by the host at creation, since the dialog template itself carries
  // none.
  const HMENU bar = GetMenu(window.Hwnd());
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> menus;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    wchar_t text[64] = L"";
    GetMenuStringW(bar, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    menus.push_back(win32host::Narrow(text));
  }
  EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Board", "&Log", "&Help"}));
  // The client area keeps the template's size in dialog units.
  RECT client{}, units{0, 0, 587, 310};
  // 587 × 310 dialog units is the client size checked here. A menu bar that took its height from
  // the client would fail this, so the window grows instead.
  GetClientRect(window.Hwnd(), &client);
  MapDialogRect(window.Hwnd(), &units);
  EXPECT_EQ(client.right, units.right);
  EXPECT_EQ(client.bottom, units.bottom);
  EXPECT_NE(window.Accelerators(), nullptr);
  window.Destroy();
}

namespace {

// A popup of the menu bar as it shows: texts ("-" for a separator), " [x]" when checked and
// " (grayed)" when grayed.
std::vector<std::string> PopupTexts(HMENU popup) {
  // Separators are tested first, since they carry no text. A checked and grayed item gets both
  // marks, " [x]" before " (grayed)".
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      texts.push_back("-");
      continue;
    }
    wchar_t text[256] = L"";
    GetMenuStringW(popup, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    std::string shown = win32host::Narrow(text);
    if (state & MF_CHECKED) shown += " [x]";
    if (state & MF_GRAYED) shown += " (grayed)";
    texts.push_back(shown);
  }
  return texts;
}

}  // namespace

TEST_F(Win32HostTest, MenuListsFillAsTheDialogSaysAndWhenAMenuOpens) {
  hidlink::HidLink::Attach(nullptr);
  hidlink::HidLink::Reset();
  app::Chid_testDlg dlg;
  ASSERT_TRUE(host_->CreateModeless(dlg, nullptr));
  auto& window = WindowOf(dlg);
  const HMENU bar = GetMenu(window.Hwnd());
  ASSERT_NE(bar, nullptr);
  const HMENU file = GetSubMenu(bar, 0);
  const HMENU board = GetSubMenu(bar, 1);

  // "&&" stands for one literal '&' in menu text and comes back doubled from GetMenuStringW. The
  // list lands between File's two separators.
  const std::vector<ui::MenuItem> recent = {
      ui::CommandItem(app::IDM_RECENT_FILE_FIRST, "&1 C:\\R&&D\\a.hex"),
      ui::CommandItem(app::IDM_RECENT_FILE_FIRST + 1, "&2 C:\\b.hex")};
  window.SetMenuList(app::IDM_RECENT_FILE_FIRST, recent);
  EXPECT_EQ(PopupTexts(file),
            (std::vector<std::string>{"&Program PIC...\tCtrl+P", "&Verify PIC...\tCtrl+E",
                                      "&Save PIC to file...\tCtrl+S", "&Check HEX file...", "-",
                                      "&1 C:\\R&&D\\a.hex", "&2 C:\\b.hex", "-", "E&xit\tCtrl+Q"}));
  // Position 5 is the first recent-file slot and carries the id given to the first item.
  EXPECT_EQ(GetMenuItemID(file, 5), app::IDM_RECENT_FILE_FIRST);

  window.SetMenuList(
      app::IDM_BOARD_FIRST,
      std::vector<ui::MenuItem>{ui::CommandItem(app::IDM_BOARD_FIRST, "&1 one"),
                                ui::CommandItem(app::IDM_BOARD_FIRST + 1, "&2 two", false, true)});
  EXPECT_EQ(PopupTexts(board)[1], "&2 two [x]");
  // Opening the menu asks the dialog, which finds no board now: the stand-in, grayed.
  SendMessageW(window.Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(board), 1);
  // WM_INITMENUPOPUP names the Board popup at bar position 1. With no HID device attached the
  // dialog finds no board, so the popup holds only a grayed placeholder.
  EXPECT_EQ(PopupTexts(board)[0], "No board found (grayed)");
  // The shortcuts still work whatever the lists did: the table's keys stay in the accelerators.
  EXPECT_NE(window.Accelerators(), nullptr);
  window.Destroy();
}

// The host keeps settings in memory until KeepUserSettings. After that, each write goes to HKCU
// under kSettingsKey, with the section as a subkey and the value as REG_SZ. The tree is deleted
// before and after so earlier runs cannot leak in.
TEST_F(Win32HostTest, SettingsReachTheRegistryOnlyWhenKept) {
  // Run under Wine in the build's own prefix: this key there is the tests' own.
  const std::wstring key = win32host::Win32Host::kSettingsKey;
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  // Reads the registry directly, bypassing the host, and gives "(none)" when the value is absent.
  const auto inRegistry = [&](const wchar_t* section, const wchar_t* name) {
    wchar_t text[256] = L"";
    DWORD bytes = sizeof text;
    const std::wstring sub = key + L"\\" + section;
    if (RegGetValueW(HKEY_CURRENT_USER, sub.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS) {
      return std::string("(none)");
    }
    return win32host::Narrow(text);
  };

  host_->WriteSetting("Settings", "Hex folder", "C:\\chips");
  EXPECT_EQ(host_->ReadSetting("Settings", "Hex folder").value_or(""), "C:\\chips");
  EXPECT_EQ(inRegistry(L"Settings", L"Hex folder"), "(none)");

  host_->KeepUserSettings();
  // The name's UTF-8 bytes must survive a round trip through the registry's UTF-16 string.
  const std::string name = "C:\\puces\\\xC3\xA9t\xC3\xA9.hex";  // UTF-8 "été"
  host_->WriteSetting("Recent File List", "File1", name);
  EXPECT_EQ(inRegistry(L"Recent File List", L"File1"), name);
  EXPECT_EQ(host_->ReadSetting("Recent File List", "File1").value_or(""), name);
  EXPECT_FALSE(host_->ReadSetting("Recent File List", "File2").has_value());
  // Writing an empty value deletes it from the registry, and ReadSetting then returns nothing, not
  // an empty string.
  host_->WriteSetting("Recent File List", "File1", "");
  EXPECT_EQ(inRegistry(L"Recent File List", L"File1"), "(none)");
  EXPECT_FALSE(host_->ReadSetting("Recent File List", "File1").has_value());
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST_F(Win32HostTest, DuringALongRunQueuedInputIsDroppedAndStopAndEscapeStop) {
  SmallDialog d;
  ASSERT_TRUE(host_->CreateModeless(d, nullptr));
  auto& window = WindowOf(d);
  window.ShowWindow(true);
  Pump();
  d.heard.clear();
  // Clicks of the button; focus notifications (Stop takes the focus when clicked) are no input
  // that ran.
  auto commands = [&] {
    // Counts only clicks of kButton, so focus changes and other notifications from the run do not
    // count.
    return std::count_if(d.heard.begin(), d.heard.end(), [](const auto& m) {
      return m.kind == ui::MsgKind::Command && m.id == kButton &&
             m.code == ui::Notification::Clicked;
    });
  };
  const HWND button = window.Control(kButton);
  {
    ui::LongRun run;
    window.ShowProgress(1, 3);  // the host shows a run's count in its modal window
    // A click and a key made during the run, queued as the system queues them.
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // Posted as raw mouse and key messages, so they go through the same path as real input during
    // the run.
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    PostMessageW(button, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(button, WM_KEYUP, VK_SPACE, 0);
    // RepaintNow runs the queue while the LongRun is alive. Input to the button is dropped, while
    // a click on Stop is let through and sets the stop request.
    window.RepaintNow();
    EXPECT_FALSE(ui::StopRequested());

    ASSERT_NE(window.StopButton(), nullptr);
    PostMessageW(window.StopButton(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageW(window.StopButton(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    window.RepaintNow();
    EXPECT_TRUE(ui::StopRequested()) << "Stop on the strip";
    // The strip is removed inside the run's scope, before LongRun is destroyed.
    window.ShowProgress(0, 0);
  }
  EXPECT_EQ(window.StopButton(), nullptr);
  Pump();
  // The Pump after the run finds no click, so the held input was thrown away, not merely deferred.
  EXPECT_EQ(commands(), 0) << "nothing queued during the run runs after it";
  {
    // A new LongRun starts with no stop request, so the first run's Stop does not carry over. This
    // run has no strip, which leaves Escape as the only way to stop it.
    ui::LongRun run;
    EXPECT_FALSE(ui::StopRequested());
    PostMessageW(button, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(button, WM_KEYUP, VK_ESCAPE, 0);
    window.RepaintNow();
    EXPECT_TRUE(ui::StopRequested()) << "Escape";
  }
  Pump();
  EXPECT_EQ(commands(), 0) << "the Escape that stopped the run is not also Cancel";
  window.Destroy();
}

TEST_F(Win32HostTest, EnterPressesTheDefaultButtonWhichTheAddrFieldMakesReadPic) {
  SmallDialog d;
  ASSERT_TRUE(host_->CreateModeless(d, nullptr));
  auto& window = WindowOf(d);
  // SetDefaultButton and GetDefaultButton work on the small dialog by control id.
  window.SetDefaultButton(kButton);
  EXPECT_EQ(window.GetDefaultButton(), kButton);
  window.SetFocus(kAddrEdit);
  d.heard.clear();
  // Key goes through Deliver, where IsDialogMessageW turns Enter in the edit into a click on the
  // default button.
  Key(window.Control(kAddrEdit), WM_KEYDOWN, VK_RETURN);
  Pump();
  bool clicked = false;
  for (const auto& m : d.heard) {
    clicked = clicked || (m.kind == ui::MsgKind::Command && m.id == kButton &&
                          m.code == ui::Notification::Clicked);
  }
  EXPECT_TRUE(clicked) << "Enter in the edit presses the default button";

  hidlink::HidLink::Attach(nullptr);
  hidlink::HidLink::Reset();
  app::Chid_testDlg dlg;
  ASSERT_TRUE(host_->CreateModeless(dlg, nullptr));
  auto& main = WindowOf(dlg);
  // The main window starts with IDOK as its default.
  EXPECT_EQ(main.GetDefaultButton(), IDOK) << "Exit at first";
  main.SetFocus(app::IDC_EDIT_ADDR);
  EXPECT_EQ(main.GetFocus(), app::IDC_EDIT_ADDR);
  // Focusing the address field moves the default to Read PIC. The style check below shows the
  // system's button took BS_DEFPUSHBUTTON, so Enter really presses it.
  EXPECT_EQ(main.GetDefaultButton(), app::IDC_BUTTON_READ_PIC);
  EXPECT_EQ(GetWindowLongW(main.Control(app::IDC_BUTTON_READ_PIC), GWL_STYLE) & BS_TYPEMASK,
            BS_DEFPUSHBUTTON);
  main.Destroy();
}

// A message box, seen from inside its own loop.
struct BoxWatch {
  // Starts at IDCANCEL, so a watch left unchanged answers Cancel.
  int press = IDCANCEL;  // the button the watch presses
  bool seen = false;
  std::wstring caption;
  std::wstring text;
};
BoxWatch* g_box = nullptr;

// Also a thread timer, so it fires inside the message box's own loop. A tick returns early until
// the active window is a dialog-class window (#32770, the class message boxes use). Then it reads
// the caption and text once, kills the timer and posts the chosen button.
void CALLBACK WatchBox(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND box = GetActiveWindow();
  wchar_t className[16] = L"";
  if (!box || !GetClassNameW(box, className, 16) || std::wstring(className) != L"#32770") return;
  wchar_t caption[64] = L"";
  GetWindowTextW(box, caption, 64);
  g_box->caption = caption;
  // The box's text is its static control with id 0xFFFF.
  wchar_t text[128] = L"";
  GetDlgItemTextW(box, 0xFFFF, text, 128);
  g_box->text = text;
  g_box->seen = true;
  KillTimer(nullptr, timer);
  PostMessageW(box, WM_COMMAND, g_box->press, 0);
}

TEST_F(Win32HostTest, ApplicationBoxesCarryTheProgramsNameAndAnswerCancel) {
  BoxWatch watch;
  g_box = &watch;
  SetTimer(nullptr, 0, 20, &WatchBox);
  // AppMessageBox blocks in the box's loop until WatchBox answers it. The caption comes from the
  // host, not from the caller.
  const int answer = host_->AppMessageBox("CreateFile: Access denied.", MB_OKCANCEL);
  g_box = nullptr;
  ASSERT_TRUE(watch.seen);
  EXPECT_EQ(watch.caption, L"zbk-utility");
  EXPECT_EQ(watch.text, L"CreateFile: Access denied.");
  EXPECT_EQ(answer, IDCANCEL);

  // While a picture is pending, boxes are answered without being shown.
  host_->SetScreenshotPath("unused.png");
  // With a screenshot path set, no box is shown. Each button set gets its negative choice:
  // OK/Cancel gives Cancel, OK gives OK, and Yes/No gives No.
  EXPECT_EQ(host_->AppMessageBox("Erase?", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(host_->AppMessageBox("Done", MB_OK), IDOK);
  EXPECT_EQ(host_->AppMessageBox("Check it now?", MB_YESNO), IDNO);
}

TEST_F(Win32HostTest, AYesNoBoxAnswersYesOrNo) {
  // Both answers are tried, so the host returns the button pressed instead of a fixed value.
  for (const int press : {IDYES, IDNO}) {
    BoxWatch watch;
    watch.press = press;
    g_box = &watch;
    SetTimer(nullptr, 0, 20, &WatchBox);
    const int answer = host_->AppMessageBox("Check it now?", MB_YESNO | MB_ICONQUESTION);
    g_box = nullptr;
    ASSERT_TRUE(watch.seen);
    EXPECT_EQ(answer, press);
  }
}

TEST_F(Win32HostTest, HexEditSeesKeysBeforeTranslationAndPastesThroughItsRules) {
  SmallDialog d;
  ASSERT_TRUE(host_->CreateModeless(d, nullptr));
  const HWND edit = WindowOf(d).Control(kAddrEdit);
  ASSERT_NE(edit, nullptr);

  // The text changes reach the control's own notation flag, reflected by the dialog.
  d.edit.SetValue(0);
  // SetValue(0) writes hex with a 0x prefix and four digits and marks the edit as hex. Setting
  // "10" marks it decimal, so the flag follows the text itself.
  EXPECT_EQ(d.edit.GetWindowText(), "0x0000");
  EXPECT_TRUE(d.edit.IsHex());
  d.edit.SetWindowText("10");
  EXPECT_FALSE(d.edit.IsHex());

  d.edit.SetWindowText("");
  // Characters go through Deliver and reach the control as queued WM_CHARs would.
  Key(edit, WM_CHAR, 'a');
  Key(edit, WM_CHAR, 'g');
  Key(edit, WM_CHAR, '-');
  EXPECT_EQ(d.edit.GetWindowText(), "A") << "'a' goes in raised, 'g' and '-' are refused";
  // After "A", a typed 'x' is refused, so a prefix cannot be typed after a digit.
  Key(edit, WM_CHAR, 'x');
  EXPECT_EQ(d.edit.GetWindowText(), "A");

  // Ctrl+X with just the '0' of the prefix selected is dropped before it becomes a cut.
  d.edit.SetWindowText("0x1F");
  // With the selection on the '0' alone, the Ctrl+X key-down must leave the text whole.
  d.edit.SetSel(0, 1);
  // HoldCtrl writes the thread's keyboard state, so the control sees Ctrl down for the key-down.
  // It is released afterwards so later key tests do not inherit it.
  HoldCtrl(true);
  Key(edit, WM_KEYDOWN, 'X');
  // Pump delivers whatever the key-down was translated into, so a cut, if one were made, would
  // show in the text.
  Pump();
  EXPECT_EQ(d.edit.GetWindowText(), "0x1F");
  d.edit.SetSel(0, 2);
  Key(edit, WM_KEYDOWN, 'X');
  Pump();
  HoldCtrl(false);
  EXPECT_EQ(d.edit.GetWindowText(), "1F") << "a whole prefix may be cut";

  // Pastes, whatever sends them, obey the paste check.
  ASSERT_TRUE(host_->OpenClipboard());
  // The clipboard is filled through the host, so the paste reads what the host wrote.
  ASSERT_TRUE(host_->SetClipboardText("0x12"));
  host_->CloseClipboard();
  // Pasting "0x12" after "0x5" would give "0x50x12", which is refused and leaves the text as it
  // was. Into an empty edit the same paste is taken whole.
  d.edit.SetWindowText("0x5");
  d.edit.SetSel(3, 3);
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(d.edit.GetWindowText(), "0x5");
  d.edit.SetWindowText("");
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(d.edit.GetWindowText(), "0x12");
}

// The hex edit's menu, seen while it is up.
struct MenuWatch {
  // selectAllGreyed starts true, so a menu that was never read cannot pass the EXPECT_FALSE on it.
  bool seen = false;
  bool cutGreyed = false;
  bool clearGreyed = false;
  bool selectAllGreyed = true;
};
MenuWatch* g_menu = nullptr;

// #32768 is the system's popup-menu window class. MN_GETHMENU returns its menu, and the items the
// fields name are read by their command ids. EndMenu then closes the menu, which lets the
// WM_CONTEXTMENU send return.
void CALLBACK WatchMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND popup = FindWindowW(L"#32768", nullptr);
  if (!popup) return;
  const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  g_menu->seen = menu != nullptr;
  g_menu->cutGreyed = GetMenuState(menu, 768, MF_BYCOMMAND) & MF_GRAYED;
  g_menu->clearGreyed = GetMenuState(menu, 771, MF_BYCOMMAND) & MF_GRAYED;
  g_menu->selectAllGreyed = GetMenuState(menu, 2816, MF_BYCOMMAND) & MF_GRAYED;
  KillTimer(nullptr, timer);
  EndMenu();
}

TEST_F(Win32HostTest, HexEditMenuIsAboutTheSelectionTheUserMade) {
  SmallDialog d;
  ASSERT_TRUE(host_->CreateModeless(d, nullptr));
  const HWND edit = WindowOf(d).Control(kAddrEdit);
  d.edit.SetWindowText("0x1F");
  d.edit.SetSel(0, 1);
  MenuWatch watch;
  g_menu = &watch;
  SetTimer(nullptr, 0, 20, &WatchMenu);
  RECT r{};
  GetWindowRect(edit, &r);
  // The context menu's tracking loop runs inside this SendMessageW, so the call returns only after
  // WatchMenu has ended the menu.
  SendMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit),
               MAKELPARAM(r.left + 4, r.bottom));
  g_menu = nullptr;
  ASSERT_TRUE(watch.seen);
  // Just the '0' of the prefix is selected: it may not be cut or cleared.
  EXPECT_TRUE(watch.cutGreyed);
  // Select All stays on, since the edit holds text whatever the selection.
  EXPECT_TRUE(watch.clearGreyed);
  EXPECT_FALSE(watch.selectAllGreyed);
  EXPECT_EQ(::GetFocus(), edit) << "the edit takes the focus";
  int s = -1, e = -1;
  d.edit.GetSel(s, e);
  EXPECT_EQ(s, 0);
  // Opening the menu must not reset the selection when the edit takes the focus.
  EXPECT_EQ(e, 1) << "taking the focus keeps the selection";
}

TEST_F(Win32HostTest, PopupMenuShowsTheItemsGreyedAsTold) {
  const ui::MenuItem items[] = {
      {199, "&Annuler", false, true},
      {0, "", true, false},
      {2816, "S\xC3\xA9lectio&nner tout", false, false},
  };
  // The separator has id 0, so it is checked by position. The UTF-8 caption must come back as
  // UTF-16 "é".
  HMENU menu = win32host::BuildPopupMenu(items);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_TRUE(GetMenuState(menu, 199, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_FALSE(GetMenuState(menu, 2816, MF_BYCOMMAND) & MF_GRAYED);
  wchar_t text[64] = L"";
  GetMenuStringW(menu, 2816, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"S\u00e9lectio&nner tout");
  DestroyMenu(menu);
}

TEST_F(Win32HostTest, RepaintNowLetsPaintsThroughAndHoldsInputBack) {
  SmallDialog d;
  ASSERT_TRUE(host_->CreateModeless(d, nullptr));
  auto& window = WindowOf(d);
  window.ShowWindow(true);
  Pump();
  d.heard.clear();

  // The command is posted before the paint is requested, so the order in the queue alone cannot
  // explain why the paint runs first.
  PostMessageW(window.Hwnd(), WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(window.Control(kButton)));
  InvalidateRect(window.Hwnd(), nullptr, TRUE);
  window.RepaintNow();
  auto heard = [&](ui::MsgKind kind) {
    for (const auto& m : d.heard) {
      if (m.kind == kind) return true;
    }
    return false;
  };
  // RepaintNow lets paints through but holds the posted command. The Pump after it delivers the
  // command.
  EXPECT_TRUE(heard(ui::MsgKind::Paint));
  EXPECT_FALSE(heard(ui::MsgKind::Command)) << "the click waits for the command to end";
  Pump();
  EXPECT_TRUE(heard(ui::MsgKind::Command));
}

TEST_F(Win32HostTest, WindowTimersTickIntoTheDialogUntilKilled) {
  SmallDialog d;
  ASSERT_TRUE(host_->CreateModeless(d, nullptr));
  auto& window = WindowOf(d);
  auto ticks = [&] {
    int n = 0;
    // Ticks are counted by timer id 7, so other timers the dialog hears do not count.
    for (const auto& m : d.heard) n += m.kind == ui::MsgKind::Timer && m.param == 7;
    return n;
  };
  window.SetTimer(7, 10);
  EXPECT_TRUE(PumpUntil([&] { return ticks() >= 2; }));
  window.KillTimer(7);
  // The Pump after KillTimer clears any tick already queued. The 100 ms wait, many times the 10 ms
  // period, must then add none.
  Pump();
  const int after = ticks();
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  Pump();
  EXPECT_EQ(ticks(), after);
}

TEST_F(Win32HostTest, ClipboardTextReplacesEveryFormatItHeld) {
  // Another program's Unicode text; the ANSI one is the system's conversion of it.
  const HWND other =
      CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // Another window owns the clipboard and puts only CF_UNICODETEXT on it. The host reads the text
  // through the system's conversion.
  ASSERT_TRUE(OpenClipboard(other));
  EmptyClipboard();
  const wchar_t kText[] = L"0Xab";
  // sizeof kText includes the terminating null: 5 wchar_t.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof kText);
  std::memcpy(GlobalLock(memory), kText, sizeof kText);
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();

  EXPECT_TRUE(host_->IsClipboardTextAvailable());
  ASSERT_TRUE(host_->OpenClipboard());
  EXPECT_EQ(host_->GetClipboardText(), std::optional<std::string>("0Xab"));
  // SetClipboardText empties the clipboard first, so a reader of any format sees the new text and
  // not the old one.
  EXPECT_TRUE(host_->SetClipboardText("0xAB"));
  host_->CloseClipboard();

  // What an edit control pastes (Unicode) is the new text.
  ASSERT_TRUE(OpenClipboard(other));
  const auto* unicode = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(unicode, nullptr);
  EXPECT_STREQ(unicode, L"0xAB");
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  DestroyWindow(other);

  // After CloseClipboard, GetClipboardText gives nothing.
  EXPECT_FALSE(host_->GetClipboardText().has_value()) << "read only while open";
}

TEST_F(Win32HostTest, WaitCursorsNestAndRestoreWhatTheyReplaced) {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  SetCursor(arrow);
  const ui::CursorToken outer = host_->SetWaitCursor();
  EXPECT_EQ(GetCursor(), wait);
  // The inner token is thrown away. Restoring the outer one must bring back the arrow that was up
  // before both.
  host_->SetWaitCursor();
  EXPECT_TRUE(host_->WaitCursorShown());
  host_->RestoreCursor(outer);  // takes the inner one back too
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_FALSE(host_->WaitCursorShown());
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Big-endian 32-bit read at `at`. A PNG's IHDR width sits at byte 16 and its height at byte 20,
// after the 8-byte signature, the chunk length and the "IHDR" type.
std::uint32_t Big32(const std::vector<unsigned char>& b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
         (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Which step failed is said: a picture that cannot be taken is not a file that cannot be written.
TEST(WindowCapture, AFailureSaysWhichStepFailed) {
  // An empty picture fails at capture. A picture written into a folder that does not exist fails
  // at writing, with the path and then the system's reason.
  EXPECT_EQ(win32host::WritePicturePng({}, "shot.png"), "the window could not be captured");
  win32host::WindowPicture picture;
  picture.width = 1;
  picture.height = 1;
  picture.rgb = {1, 2, 3};
  const auto dir = std::filesystem::temp_directory_path() / "zbk_no_such_folder";
  const std::string path = win32host::Narrow((dir / "shot.png").wstring());
  const std::string failure = win32host::WritePicturePng(picture, path);
  EXPECT_EQ(failure.rfind("cannot write the screenshot " + path + ": ", 0), 0u) << failure;
  const auto png = std::filesystem::temp_directory_path() / "zbk_one_pixel.png";
  EXPECT_EQ(win32host::WritePicturePng(picture, win32host::Narrow(png.wstring())), "");
  // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so a larger file has image data
  // after them.
  EXPECT_GT(std::filesystem::file_size(png), 33u);
  std::filesystem::remove(png);
}

TEST_F(Win32HostTest, FirstModalDialogWritesItsPictureAndControlsThenEnds) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto png = dir / "zbk_win32_shot.png";
  const auto list = dir / "zbk_win32_list.txt";
  std::filesystem::remove(png);
  std::FILE* listing = _wfopen(list.c_str(), L"w");
  ASSERT_NE(listing, nullptr);
  // With a screenshot path and a listing set, the first modal dialog captures itself, writes the
  // listing and ends with IDCANCEL, so DoModal returns with no user input.
  host_->SetScreenshotPath(win32host::Narrow(png.wstring()));
  host_->SetControlListing(listing);

  ui::CDialog main(app::IDD_HID_TEST_DIALOG);
  EXPECT_EQ(main.DoModal(), IDCANCEL);
  std::fclose(listing);
  EXPECT_TRUE(host_->ScreenshotWritten());

  const auto bytes = ReadBytes(png);
  ASSERT_GT(bytes.size(), 33u);
  // Bytes 1 to 3 of a PNG signature spell "PNG".
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
  std::vector<std::string> lines;
  {
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::error_code ignored;
  std::filesystem::remove(png, ignored);
  std::filesystem::remove(list, ignored);
  ASSERT_FALSE(lines.empty());
  int width = 0, height = 0;
  // The listing's first line gives the window size, which must match the PNG header. Each of the
  // 66 controls adds one line starting with "control ".
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "window %dx%d", &width, &height), 2) << lines[0];
  EXPECT_EQ(Big32(bytes, 16), static_cast<std::uint32_t>(width));
  EXPECT_EQ(Big32(bytes, 20), static_cast<std::uint32_t>(height));
  int controls = 0;
  for (const auto& line : lines) controls += line.rfind("control ", 0) == 0;
  EXPECT_EQ(controls, 66);
}

TEST(Win32TextTest, EditPositionsCrossAsUtf8ByteOffsets) {
  // The text is 'a' (1 byte, 1 unit), 'µ' (2 bytes, 1 unit), an emoji (4 bytes, 2 units) and 'b'.
  // So a UTF-16 offset of 4, just after the emoji, is UTF-8 byte 7.
  const std::wstring text = L"a\u00b5\U0001F600b";  // 1, 2, 4 and 1 bytes; 1, 1, 2, 1 units
  EXPECT_EQ(win32host::Narrow(text),
            "a\xC2\xB5\xF0\x9F\x98\x80"
            "b");
  EXPECT_EQ(win32host::Widen("a\xC2\xB5"), L"a\u00b5");
  const int units[] = {0, 1, 2, 4, 5};
  const int bytes[] = {0, 1, 3, 7, 8};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(win32host::Utf16ToUtf8Offset(text, units[i]), bytes[i]);
    EXPECT_EQ(win32host::Utf8ToUtf16Offset(text, bytes[i]), units[i]);
  }
  // Inside a character: its start. Past the end: the end.
  EXPECT_EQ(win32host::Utf8ToUtf16Offset(text, 2), 1);
  // Byte 2 falls inside 'µ' (bytes 1 to 2) and maps to unit 1. Byte 5 falls inside the emoji
  // (bytes 3 to 6) and maps to unit 2. Offsets past either end clamp to 5 units and 8 bytes.
  EXPECT_EQ(win32host::Utf8ToUtf16Offset(text, 5), 2);
  EXPECT_EQ(win32host::Utf8ToUtf16Offset(text, 99), 5);
  EXPECT_EQ(win32host::Utf16ToUtf8Offset(text, 99), 8);
}

}  // namespace
}  // namespace win32test
