#pragma once
// The picture of a window, frame included, as the screen shows it.

#include <cstdint>
#include <string>
#include <vector>

#include "win32/win32_api.h"

namespace win32host {

struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // top row first, three bytes a pixel
};

// Empty (no pixels) when the window could not be captured.
WindowPicture CaptureWindow(HWND hwnd);
// Writes the picture as a PNG file. Empty when it was written; otherwise the step that failed:
// "the window could not be captured", "the picture could not be encoded as PNG", or "cannot
// write the screenshot PATH: reason".
std::string WritePicturePng(const WindowPicture& picture, const std::string& utf8Path);

}  // namespace win32host
