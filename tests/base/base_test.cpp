// The ground floor's helpers: text, failure wording, checked writes, regular-file checks.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/checked_writer.h"
#include "base/failure.h"
#include "base/regular_file.h"
#include "base/text.h"
#include "base/utf8_path.h"

namespace {

namespace fs = std::filesystem;

// Table-driven checks of the text helpers (word wrapping, trimming, printf-style formatting,
// quoting), of how a failure is worded from its action, object and reason, of a writer that keeps
// its first failed write, of the regular-file check and open, and of turning UTF-8 bytes into a
// path. Each table row holds an input and the exact result the helper must give, and each loop
// names the row on a mismatch. The POSIX-only tests make real pipes, sockets and device paths in a
// per-process folder that the fixture creates before each test and removes after it.
TEST(BaseText, WrapWordsCutsAtBlanksWithinTheWidth) {
  const struct {
    std::string_view text;
    std::size_t width;
    // Empty text still gives one empty line, and a word longer than the width is cut every width
    // characters: at width 8, "averyveryverylongword" gives "averyver" and "yverylon", and the
    // rest "gword x" is 7 characters, so it fits on the last line.
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {""}},
      {"short", 10, {"short"}},
      {"exactly 10", 10, {"exactly 10"}},
      {"one two three", 7, {"one two", "three"}},
      {"a  b", 1, {"a", "b"}},
      {"averyveryverylongword x", 8, {"averyver", "yverylon", "gword x"}},
  };
  for (const auto& c : cases) {
    // Streaming the input names the failing row, since the expected vectors alone do not show
    // which case broke.
    EXPECT_EQ(base::WrapWords(c.text, c.width), c.lines) << c.text;
  }
}

TEST(BaseText, TrimTakesOnlyTheGivenBlanks) {
  const struct {
    std::string_view in;
    std::string_view blanks;
    // kFieldBlanks leaves out \v and \f, so the same input trims under kBlanks but stays whole
    // under kFieldBlanks.
    std::string_view out;
  } cases[] = {
      {"  12 \t", base::kBlanks, "12"},
      {"\r\n12\r\n", base::kBlanks, "12"},
      {"\v12\f", base::kBlanks, "12"},
      {"\v12\f", base::kFieldBlanks, "\v12\f"},  // a field keeps what is not a plain blank
      {"", base::kBlanks, ""},
      {" \t ", base::kBlanks, ""},
      {"a b", base::kBlanks, "a b"},
      {std::string_view("\0x\0", 3), base::kBlanks, std::string_view("\0x\0", 3)},
  };
  for (const auto& c : cases) {
    // The input is quoted on failure so that leading and trailing blanks can be seen in the
    // message.
    EXPECT_EQ(base::Trim(c.in, c.blanks), c.out) << "input " << base::Quoted(c.in);
  }
  // The length-3 case with NUL bytes depends on this: a NUL is not a blank, so Trim must return
  // that view unchanged.
  EXPECT_FALSE(base::IsBlank('\0'));
}

TEST(BaseText, FormatAndQuote) {
  // %02X pads 0x0E to two upper-case hex digits, giving "0E".
  EXPECT_EQ(base::Format("%s=%02X", "id", 0x0Eu), "id=0E");
  EXPECT_EQ(base::Format("%s", ""), "");
  // No fixed buffer: a long text comes out whole.
  const std::string long_text(1000, 'x');
  EXPECT_EQ(base::Format("<%s>", long_text.c_str()), "<" + long_text + ">");
  EXPECT_EQ(base::Quoted("my #1.hex"), "\"my #1.hex\"");
}

TEST(BaseFailure, DescribeWordsEveryPart) {
  // The expected text is "cannot", then the action, then the object, then ": " and the reason.
  EXPECT_EQ(base::Describe({"write the trace file", "t.txt", "No space left on device"}),
            "cannot write the trace file t.txt: No space left on device");
  EXPECT_EQ(base::Describe({"write", "standard output", "Broken pipe"}),
            "cannot write standard output: Broken pipe");
  // An empty object is left out without a doubled blank.
  EXPECT_EQ(base::Describe({"reach the board", "", "gone"}), "cannot reach the board: gone");
  // Errno 0 yields "unknown error" unless a fallback text is passed, which then takes its place; a
  // real errno gives the system's own message.
  EXPECT_EQ(base::SystemReason(0), "unknown error");
  EXPECT_EQ(base::SystemReason(0, "write error"), "write error");
  EXPECT_EQ(base::SystemReason(ENOSPC), "No space left on device");
}

#if !defined(_WIN32)
TEST(BaseCheckedWriter, KeepsTheFirstFailureAndGoesOn) {
  // Every write to /dev/full fails with ENOSPC, so the writer's first write must report failure.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  base::CheckedWriter writer(full, "write", "standard output");
  EXPECT_FALSE(writer.Write("line\n"));
  ASSERT_TRUE(writer.failure().has_value());
  // The recorded failure keeps the action and object given to the constructor, so Describe can
  // word it in full.
  EXPECT_EQ(base::Describe(*writer.failure()),
            "cannot write standard output: No space left on device");
  EXPECT_FALSE(writer.Write("again\n"));  // tried again, the first reason kept
  EXPECT_EQ(writer.failure()->reason, "No space left on device");
  std::fclose(full);

  // /dev/null takes every write, so both Write and Flush report success and no failure is
  // recorded.
  std::FILE* null = std::fopen("/dev/null", "w");
  ASSERT_NE(null, nullptr);
  base::CheckedWriter ok(null, "write", "standard output");
  EXPECT_TRUE(ok.Write("line\n"));
  EXPECT_TRUE(ok.Flush());
  EXPECT_FALSE(ok.failure().has_value());
  std::fclose(null);
}

// Gives each test a folder named after the process id, so test processes running side by side do
// not share one; TearDown deletes it with whatever the test made.
class BaseRegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zbk-base-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(BaseRegularFile, NamesWhatIsNotARegularFile) {
  const fs::path file = dir_ / "a.hex";
  std::ofstream(file) << ":00000001FF\n";
  const fs::path fifo = dir_ / "fifo";
  // A named pipe: opening it for reading would block until a writer came, which is what
  // OpenRegularFile must not do.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socket_path = dir_ / "sock";
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // snprintf cuts the path to fit sun_path and always ends it with a NUL.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  // Binding a Unix socket creates the socket file at that path, which is what the check is given.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    fs::path path;
    base::FileProblem problem;
    const char* described;
  } cases[] = {
      {file, base::FileProblem::kNone, nullptr},
      {dir_, base::FileProblem::kFolder, "is a folder"},
      {fifo, base::FileProblem::kNotRegular, "is a named pipe, not a regular file"},
      {socket_path, base::FileProblem::kNotRegular, "is a socket, not a regular file"},
      {"/dev/null", base::FileProblem::kNotRegular, "is a device, not a regular file"},
      {dir_ / "missing.hex", base::FileProblem::kMissing, nullptr},
      {file / "under-a-file", base::FileProblem::kMissing, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    // CheckRegularFile sorts each path into a problem kind; a path below a regular file counts as
    // missing, not as a separate kind.
    const base::FileCheck check = base::CheckRegularFile(c.path);
    EXPECT_EQ(check.problem, c.problem);
    // Rows with a null text (a good file, a missing path) have their kind checked but not their
    // wording.
    if (c.described) EXPECT_EQ(base::Describe(check), c.described);
    base::FileCheck opened;
    const base::FilePtr f = base::OpenRegularFile(c.path, opened);  // never waits on the FIFO
    // OpenRegularFile returns a handle only for a regular file, and its out-parameter must record
    // the same problem that CheckRegularFile finds.
    EXPECT_EQ(f != nullptr, c.problem == base::FileProblem::kNone);
    EXPECT_EQ(opened.problem, c.problem);
  }
  ::close(s);
}

#endif  // !_WIN32

TEST(BaseUtf8Path, KeepsTheBytes) {
  const std::string name = "pl\xC3\xA4tine #1.hex";
  // Non-ASCII bytes in the name must come back from u8string exactly as they went in.
  const std::u8string back = base::PathFromUtf8(name).u8string();
  EXPECT_TRUE(back == std::u8string(name.begin(), name.end()));
}

}  // namespace
