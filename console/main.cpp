// zbk: batch mode, --check-hex and --list-devices as a console program, with no toolkit at all.

#include <string>
#include <string_view>
#include <vector>

#include "program/run.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

namespace {

// The command line as UTF-8: main's argv is in the console's code page.
std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return args;
  for (int i = 1; i < count; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(bytes > 0 ? static_cast<std::size_t>(bytes) : 1, '\0');
    if (bytes > 0) {
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, narrow.data(), bytes, nullptr, nullptr);
    }
    narrow.resize(narrow.size() - 1);
    args.push_back(std::move(narrow));
  }
  LocalFree(wide);
  return args;
}

}  // namespace

int main() {
  const std::vector<std::string> all = Arguments();
  const std::vector<std::string_view> args(all.begin(), all.end());
  return program::RunConsole(args);
}

#else

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return program::RunConsole(args);
}

#endif
