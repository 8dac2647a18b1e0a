/*
 * Turns what a window or a rectangle of the screen shows into a top-row-first RGB picture, and
 * writes such a picture as a PNG file. CaptureWindow and CaptureScreen each get a device context,
 * hand PaintPicture a BitBlt callback that copies into its memory DC, and release the context
 * afterwards. PaintPicture owns the memory DC and the 32-bit DIB section, and turns their BGRX
 * pixels into three bytes a pixel. WritePicturePng encodes through EncodePng and reports the first
 * step that failed as text, empty when the file was written.
 */
#include "win32/window_capture.h"

#include <cstdio>
#include <memory>

#include "base/failure.h"
#include "base/output_file.h"
#include "base/utf8_path.h"
#include "win32/png_writer.h"
#include "win32/text_convert.h"

namespace win32host {

WindowPicture PaintPicture(HDC like, int w, int h, const std::function<bool(HDC)>& paint) {
  WindowPicture picture;
  // A zero or negative size gives the empty picture, which WritePicturePng reports as a window
  // that could not be captured.
  if (w <= 0 || h <= 0) return picture;
  HDC memory = CreateCompatibleDC(like);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // Because the DIB is top-down, row 0 of `bits` is the top row, so the copy loop below needs no
  // flipping.
  info.bmiHeader.biHeight = -h;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory && dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    if (paint(memory)) {
      // GDI may batch drawing calls; the flush makes sure the paint has reached the DIB memory
      // before it is read.
      GdiFlush();
      const auto* bgrx = static_cast<const std::uint8_t*>(bits);
      const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
      picture.width = w;
      picture.height = h;
      picture.rgb.resize(n * 3);
      // Each pixel is four bytes (blue, green, red, unused); for example pixel 1 fills rgb[3..5]
      // from bits bytes 6, 5 and 4.
      for (std::size_t i = 0; i < n; ++i) {
        picture.rgb[i * 3 + 0] = bgrx[i * 4 + 2];
        picture.rgb[i * 3 + 1] = bgrx[i * 4 + 1];
        picture.rgb[i * 3 + 2] = bgrx[i * 4 + 0];
      }
    }
    // The bitmap is deselected before it is deleted, since a bitmap still selected into a DC
    // cannot be deleted.
    SelectObject(memory, old);
  }
  if (dib) DeleteObject(dib);
  if (memory) DeleteDC(memory);
  return picture;
}

WindowPicture CaptureWindow(HWND hwnd) {
  RECT r{};
  if (!hwnd || !GetWindowRect(hwnd, &r)) return {};
  // The window rectangle includes the frame, and GetWindowDC's origin is the window's top-left
  // corner, so copying from 0,0 takes the title bar and borders too.
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC source = GetWindowDC(hwnd);
  if (!source) return {};
  WindowPicture picture = PaintPicture(
      source, w, h, [&](HDC memory) { return BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY); });
  ReleaseDC(hwnd, source);
  return picture;
}

WindowPicture CaptureScreen(const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  if (!screen) return {};
  WindowPicture picture = PaintPicture(screen, w, h, [&](HDC memory) {
    // The source is the screen DC, so the copy starts at r's screen coordinates.
    return BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != FALSE;
  });
  ReleaseDC(nullptr, screen);
  return picture;
}

std::string WritePicturePng(const WindowPicture& picture, const std::string& utf8Path) {
  if (picture.rgb.empty()) return "the window could not be captured";
  const std::vector<std::uint8_t> png = EncodePng(picture.width, picture.height, picture.rgb);
  if (png.empty()) return "the picture could not be encoded as PNG";
  const std::string reason =
      base::WriteOutputFile(base::PathFromUtf8(utf8Path), png.data(), png.size());
  // An empty reason from WriteOutputFile means the file was written.
  if (reason.empty()) return {};
  return base::Describe({"write the screenshot", utf8Path, reason});
}

}  // namespace win32host
