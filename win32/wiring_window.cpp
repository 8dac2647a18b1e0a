/*
 * Shows the main dialog's wiring and timing drawing in a top-level window of its own, and can also
 * render the same drawing into a PNG file. A 200 ms timer polls the dialog's WiringDrawing; when
 * the result differs from the kept drawing, the window resizes its client area to the drawing
 * scaled from the design DPI to its own DPI, then repaints. PaintDrawing is the single renderer
 * for both paths: WriteDrawingPng draws at design pixel sizes into a memory DIB, while Paint draws
 * through a world transform into an off-screen bitmap. Proc finds the object through
 * GWLP_USERDATA, which is set at WM_NCCREATE and cleared at WM_NCDESTROY, so the object can
 * outlive its window.
 */
#include "win32/wiring_window.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "ui/window_rules.h"
#include "win32/dpi.h"
#include "win32/png_writer.h"
#include "win32/text_convert.h"
#include "win32/window_capture.h"

namespace win32host {

namespace {

constexpr wchar_t kClassName[] = L"ZbkWiringWindow";
// Proc compares this id against WM_TIMER's wParam.
constexpr UINT_PTR kRefreshTimer = 1;
// The panel is read this often: the lists and edits change without telling this window.
constexpr UINT kRefreshMs = 200;

COLORREF Colour(const params::Rgb& c) {
  return RGB(c.r, c.g, c.b);
}

// A GDI object selected for the length of a scope, then deleted.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
  // The previous object is restored first so that DeleteObject can delete an object that is no
  // longer selected.
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ old_;
};

HGDIOBJ PenOf(const params::DrawItem& item) {
  // A zero or negative pen width gives a null pen, so shapes are drawn with their fill only.
  if (item.penWidth <= 0) return CreatePen(PS_NULL, 0, 0);
  if (!item.dashed) return CreatePen(PS_SOLID | PS_ENDCAP_FLAT, item.penWidth, Colour(item.stroke));
  LOGBRUSH brush{BS_SOLID, Colour(item.stroke), 0};
  // The dash pattern is 4 units on and 3 units off, repeating. PS_USERSTYLE needs a geometric pen,
  // and flat end caps stop lines from reaching past their end points.
  const DWORD dashes[] = {4, 3};
  return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, item.penWidth, &brush, 2,
                      dashes);
}

HGDIOBJ BrushOf(const params::DrawItem& item) {
  // A hollow brush leaves the inside unpainted, so the shape shows only its outline.
  if (!item.filled) {
    LOGBRUSH hollow{BS_HOLLOW, 0, 0};
    return CreateBrushIndirect(&hollow);
  }
  return CreateSolidBrush(Colour(item.fill));
}

bool WriteFile(const std::string& utf8Path, const std::vector<std::uint8_t>& bytes) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // The path is opened in its wide form, so UTF-8 names outside the ANSI code page still open.
  std::unique_ptr<std::FILE, Closer> file(_wfopen(Widen(utf8Path).c_str(), L"wb"));
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // release() hands the stream to fclose here so that Closer does not close it a second time. The
  // result is true only if every byte was written and the close, which flushes the buffer, also
  // succeeded.
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace

void PaintDrawing(HDC dc, const params::Drawing& drawing) {
  {
    // The background is filled in design pixels; under Paint's world transform it covers the whole
    // scaled client area.
    const RECT all{0, 0, drawing.width, drawing.height};
    HBRUSH paper = CreateSolidBrush(Colour(drawing.background));
    FillRect(dc, &all, paper);
    DeleteObject(paper);
  }
  // Transparent mode keeps text from painting a background box over the shapes beneath it.
  SetBkMode(dc, TRANSPARENT);
  for (const params::DrawItem& item : drawing.items) {
    if (item.shape == params::DrawShape::kText) {
      Selected font(
          dc, CreateFontW(-item.textPx, 0, 0, 0, item.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                          FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
      SetTextColor(dc, Colour(item.stroke));
      RECT box{item.x, item.y, item.x + item.w, item.y + item.h};
      const UINT align = item.align == params::TextAlign::kLeft     ? DT_LEFT
                         : item.align == params::TextAlign::kCentre ? DT_CENTER
                                                                    : DT_RIGHT;
      const std::wstring text = Widen(item.text);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
      continue;
    }
    // Both objects are restored and deleted at the end of each pass through the loop, so no item
    // inherits the previous item's pen or brush.
    Selected pen(dc, PenOf(item));
    Selected brush(dc, BrushOf(item));
    switch (item.shape) {
      case params::DrawShape::kRect:
        if (item.radius > 0) {
          // RoundRect takes the corner ellipse's width and height, so a radius of 6 gives 12 by 12
          // corners.
          RoundRect(dc, item.x, item.y, item.x + item.w, item.y + item.h, 2 * item.radius,
                    2 * item.radius);
        } else {
          Rectangle(dc, item.x, item.y, item.x + item.w, item.y + item.h);
        }
        break;
      case params::DrawShape::kEllipse:
        Ellipse(dc, item.x, item.y, item.x + item.w, item.y + item.h);
        break;
      case params::DrawShape::kLine:
        // The line runs from (x, y) to (x + w, y + h); here w and h are offsets, so they may be
        // negative.
        MoveToEx(dc, item.x, item.y, nullptr);
        LineTo(dc, item.x + item.w, item.y + item.h);
        break;
      case params::DrawShape::kPolygon: {
        std::vector<POINT> points;
        for (const auto& p : item.points) points.push_back({p.x, p.y});
        // Polygon closes the outline itself; an item with no points draws nothing.
        if (!points.empty()) Polygon(dc, points.data(), static_cast<int>(points.size()));
        break;
      }
      // Text items were handled above; this case only keeps the switch complete.
      case params::DrawShape::kText:
        break;
    }
  }
}

bool WriteDrawingPng(const params::Drawing& drawing, const std::string& utf8Path) {
  // The screen DC serves only as the model for the DIB; the drawing is rendered unscaled, at its
  // design pixel size.
  HDC screen = GetDC(nullptr);
  const WindowPicture picture =
      PaintPicture(screen, drawing.width, drawing.height, [&](HDC memory) {
        PaintDrawing(memory, drawing);
        return true;
      });
  ReleaseDC(nullptr, screen);
  if (picture.rgb.empty()) return false;
  const std::vector<std::uint8_t> png = EncodePng(picture.width, picture.height, picture.rgb);
  // This returns false when nothing was rendered, when encoding failed, or when the file was not
  // fully written.
  return !png.empty() && WriteFile(utf8Path, png);
}

WiringWindow::WiringWindow(app::Chid_testDlg& dialog, HWND owner) : dialog_(dialog) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  // The class is registered once per process; later windows find it and reuse it.
  if (!GetClassInfoExW(instance, kClassName, &wc)) {
    wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WiringWindow::Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
  }
  // The 400 by 300 size is provisional, because Refresh resizes the window to the drawing. `this`
  // reaches Proc as the creation parameter.
  hwnd_ = CreateWindowExW(0, kClassName, L"Wiring and timing",
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                          CW_USEDEFAULT, 400, 300, owner, nullptr, instance, this);
  if (!hwnd_) return;
  // dpi_ is set before the first Refresh because ClientSize reads it.
  dpi_ = WindowDpi(hwnd_);
  SetTimer(hwnd_, kRefreshTimer, kRefreshMs, nullptr);
  // The first drawing is taken now rather than after the first 200 ms tick.
  Refresh();
}

WiringWindow::~WiringWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

void WiringWindow::Refresh() {
  if (!hwnd_) return;
  // The dialog's window is gone once it has ended: nothing more to follow.
  if (!dialog_.GetWindow()) {
    KillTimer(hwnd_, kRefreshTimer);
    return;
  }
  params::Drawing next = dialog_.WiringDrawing();
  // An unchanged drawing causes no resize and no repaint, so polling alone never makes the window
  // flicker.
  if (next == drawing_) return;
  drawing_ = std::move(next);
  FitToDrawing();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

SIZE WiringWindow::ClientSize() const {
  return {ui::ScaleForDpi(drawing_.width, ui::kDesignDpi, dpi_),
          ui::ScaleForDpi(drawing_.height, ui::kDesignDpi, dpi_)};
}

void WiringWindow::FitToDrawing() {
  // A minimized window has an empty client rectangle, which would make the computed frame size
  // come out as the whole window.
  if (IsIconic(hwnd_)) return;
  // The frame as the window has it now, which after a DPI change the system has already scaled.
  RECT window{}, client{};
  GetWindowRect(hwnd_, &window);
  GetClientRect(hwnd_, &client);
  const SIZE want = ClientSize();
  // The outer size is the wanted client size plus the frame thickness; for example, a 600-pixel
  // client with a frame 16 pixels wide gives a window 616 pixels wide.
  SetWindowPos(hwnd_, nullptr, 0, 0, want.cx + (window.right - window.left) - client.right,
               want.cy + (window.bottom - window.top) - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WiringWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  // dpi_ is updated before FitToDrawing because ClientSize reads it.
  dpi_ = dpi;
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The suggestion is the old size scaled: the client area is made the picture's size exactly.
  FitToDrawing();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void WiringWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  // Drawn off screen first: a repaint every refresh must not flicker.
  const SIZE size = ClientSize();
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The picture is laid out at 96 DPI; drawn scaled, not stretched, so that lines and text
    // stay sharp at the window's DPI.
    SetGraphicsMode(memory, GM_ADVANCED);
    // At 144 DPI against the 96 design DPI, the scale is 1.5, so a 10-pixel line is drawn 15
    // pixels long.
    const FLOAT scale = static_cast<FLOAT>(dpi_) / static_cast<FLOAT>(ui::kDesignDpi);
    const XFORM transform{scale, 0, 0, scale, 0, 0};
    SetWorldTransform(memory, &transform);
    PaintDrawing(memory, drawing_);
    // The transform is reset to identity before the copy, so the block transfer reads the memory
    // DC's pixels one to one.
    ModifyWorldTransform(memory, nullptr, MWT_IDENTITY);
    BitBlt(dc, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  EndPaint(hwnd_, &ps);
}

LRESULT CALLBACK WiringWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is the first message that carries the creation parameters; until then
  // GWLP_USERDATA is zero and messages go only to DefWindowProcW.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<WiringWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_PAINT:
        self->Paint();
        return 0;
      case WM_ERASEBKGND:
        // Returning 1 reports the background as erased; Paint covers the whole client area from
        // its off-screen bitmap, so no separate erase is needed.
        return 1;
      case WM_TIMER:
        if (wParam == kRefreshTimer) self->Refresh();
        return 0;
      case WM_DPICHANGED:
        // For WM_DPICHANGED, the high word of wParam is the new DPI and lParam points to the
        // window rectangle the system suggests.
        self->OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
      case WM_NCDESTROY:
        // Destroyed with its owner, or closed: the object lives on without a window.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        // The break lets DefWindowProcW still handle WM_NCDESTROY after the object is unlinked.
        break;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace win32host
