#pragma once
// File names travel as UTF-8 text (the hosts' file dialog, the command line); the file system
// takes them as paths. The conversion is written here once for every place that opens a file.

#include <filesystem>
#include <string>
#include <string_view>

namespace base {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace base
