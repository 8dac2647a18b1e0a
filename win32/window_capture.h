#pragma once
// The picture of a window, frame included, as the screen shows it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win32/win32_api.h"

namespace win32host {

struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // top row first, three bytes a pixel
};

// A picture of w x h pixels that `paint` draws into a memory DC made like `like`; empty when
// the bitmap could not be made or `paint` returned false.
WindowPicture PaintPicture(HDC like, int w, int h, const std::function<bool(HDC)>& paint);
// Empty (no pixels) when the window could not be captured.
WindowPicture CaptureWindow(HWND hwnd);
// What the screen shows in `r`, other windows over it included (an open menu is a window of its
// own).
WindowPicture CaptureScreen(const RECT& r);
// Writes the picture as a PNG file. Empty when it was written; otherwise the step that failed:
// "the window could not be captured", "the picture could not be encoded as PNG", or "cannot
// write the screenshot PATH: reason".
std::string WritePicturePng(const WindowPicture& picture, const std::string& utf8Path);

}  // namespace win32host
