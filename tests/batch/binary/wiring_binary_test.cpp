// zbk-utility --wiring-png on the simulated board of each generation, on Qt's offscreen
// platform: the window program starts and connects, writes the drawing as a PNG and exits; a
// batch refuses the option.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pic/pic_dialog_support.h"

namespace {

namespace fs = std::filesystem;

int RunShell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Width and height from a PNG's header; 0, 0 when it is not one.
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST(ZbkUtilityWiringPng, WritesTheDrawingForEveryGeneration) {
  pictest::TempDir dir;
  for (const char* generation : {"braxo", "zbk1", "zbk2", "zbk3", "none"}) {
    SCOPED_TRACE(generation);
    const fs::path png = dir.path() / (std::string(generation) + ".png");
    const int status =
        RunShell(std::string("QT_QPA_PLATFORM=offscreen '") + ZBK_UTILITY +
                 "' --simulate=" + generation + " --wiring-png '" + png.string() + "' 2>/dev/null");
    EXPECT_EQ(status, 0);
    const auto [width, height] = PngSize(png);
    EXPECT_EQ(width, 960u);
    EXPECT_GT(height, 700u);
  }
}

TEST(ZbkUtilityWiringPng, ABatchRefusesIt) {
  pictest::TempDir dir;
  const fs::path png = dir.path() / "w.png";
  EXPECT_EQ(RunShell(std::string("'") + ZBK_UTILITY + "' --simulate --batch show --wiring-png '" +
                     png.string() + "' 2>/dev/null"),
            3);
  EXPECT_FALSE(fs::exists(png));
}

}  // namespace
