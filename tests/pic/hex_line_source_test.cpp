#include "pic/hex_line_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pic/intel_hex_record.h"

namespace {

using pic::HexLineSource;
using Result = HexLineSource::Result;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Every line the source hands out, as "<number>:<text>", then how it stopped, as
// "end", "too long", "NUL" or "read error", with the line number it gave then.
std::vector<std::string> ReadAll(const std::string& content) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  if (!file) return {"no temporary file"};
  std::fwrite(content.data(), 1, content.size(), file.get());
  std::rewind(file.get());

  HexLineSource lines(file.get());
  std::vector<std::string> seen;
  for (;;) {
    std::string_view line;
    const Result result = lines.Next(line);
    const std::string number = std::to_string(lines.lineNumber());
    switch (result) {
      case Result::kLine:
        seen.push_back(number + ":" + std::string(line));
        continue;
      case Result::kEnd:
        seen.push_back("end " + number);
        return seen;
      case Result::kTooLong:
        seen.push_back("too long " + number);
        return seen;
      case Result::kNul:
        seen.push_back("NUL " + number);
        return seen;
      case Result::kReadError:
        seen.push_back("read error " + number);
        return seen;
    }
  }
}

struct Case {
  const char* name;
  std::string content;
  std::vector<std::string> lines;
};

TEST(HexLineSource, SplitsCountsAndSkips) {
  const std::string longRecord = ":" + std::string(511, '0');
  const std::string longest = ":" + std::string(510, '0');
  const Case cases[] = {
      {"empty", "", {"end 0"}},
      {"LF, CR LF and lone CR", "a\nb\r\nc\rd", {"1:a", "2:b", "3:c", "4:d", "end 4"}},
      {"LF CR is two line ends", "a\n\rb\n", {"1:a", "2:", "3:b", "end 3"}},
      {"empty lines count", "\n\r\n\r", {"1:", "2:", "3:", "end 3"}},
      {"byte-order mark dropped", "\xEF\xBB\xBF:00\n", {"1::00", "end 1"}},
      {"byte-order mark only at the start", "a\n\xEF\xBB\xBF", {"1:a", "2:\xEF\xBB\xBF", "end 2"}},
      {"blanks kept", " \t:00 \n", {"1: \t:00 ", "end 1"}},
      {"longest line taken", longest + "\n", {"1:" + longest, "end 1"}},
      {"long record refused", "a\n" + longRecord + "\nb\n", {"1:a", "too long 2"}},
      {"long indented record refused", "\t " + longRecord, {"too long 1"}},
      {"long other lines skipped and counted",
       std::string(600, '#') + "\r\n" + std::string(70000, ' ') + "x\rz",
       {"3:z", "end 3"}},
      {"long line's CR LF across blocks",
       std::string(64 * 1024 - 1, '#') + "\r\nb",
       {"2:b", "end 2"}},
      {"NUL", std::string("a\nb\0c\n", 6), {"1:a", "NUL 2"}},
      {"NUL in a long line", "a\n" + std::string(600, '#') + '\0', {"1:a", "NUL 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.content), c.lines);
  }
}

// A CR on the last byte of a read block: whether an LF follows is only known from the next block,
// and a CR LF there must end one line, not two.
TEST(HexLineSource, CrOnTheLastByteOfABlock) {
  // 655 lines of 100 bytes, then 35 bytes, put the CR at offset 65535.
  std::string filler;
  for (int i = 0; i < 655; ++i) filler += std::string(99, '#') + "\n";
  filler += std::string(35, 'y') + "\r";
  ASSERT_EQ(filler.size(), 64u * 1024);

  const struct {
    const char* name;
    std::string after;
    std::vector<std::string> tail;
  } cases[] = {
      {"CR LF", "\nb", {"656:" + std::string(35, 'y'), "657:b", "end 657"}},
      {"lone CR", "b", {"656:" + std::string(35, 'y'), "657:b", "end 657"}},
      {"CR CR", "\rb", {"656:" + std::string(35, 'y'), "657:", "658:b", "end 658"}},
      {"CR at the file's end", "", {"656:" + std::string(35, 'y'), "end 656"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> seen = ReadAll(filler + c.after);
    ASSERT_EQ(seen.size(), 655 + c.tail.size());
    EXPECT_EQ(seen[654], "655:" + std::string(99, '#'));
    EXPECT_EQ(std::vector<std::string>(seen.begin() + 655, seen.end()), c.tail);
  }
}

}  // namespace

#if defined(__linux__)
namespace {

// 2^32 - 1 empty lines, then two records: produced on the fly, four gigabytes never written.
struct ManyEmptyLines {
  std::uint64_t left = (std::uint64_t{1} << 32) - 1;
  std::string tail = ":020000000100FD\n:020000000200FC\n:00000001FF\n";
  std::size_t tailAt = 0;
};

ssize_t ReadManyEmptyLines(void* cookie, char* buffer, size_t size) {
  auto& source = *static_cast<ManyEmptyLines*>(cookie);
  if (source.left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(source.left, size));
    std::memset(buffer, '\n', n);
    source.left -= n;
    return static_cast<ssize_t>(n);
  }
  const std::size_t n = std::min(size, source.tail.size() - source.tailAt);
  std::memcpy(buffer, source.tail.data() + source.tailAt, n);
  source.tailAt += n;
  return static_cast<ssize_t>(n);
}

}  // namespace

// Line numbers past 2^32 are counted, not wrapped: a fault there names its real line, and two
// records that give word 0 two values are not taken for the first line.
TEST(HexLineSource, CountsLinesPastFourBillion) {
  ManyEmptyLines source;
  const cookie_io_functions_t io = {ReadManyEmptyLines, nullptr, nullptr, nullptr};
  const std::unique_ptr<std::FILE, FileCloser> file(fopencookie(&source, "r", io));
  ASSERT_TRUE(file);
  HexLineSource lines(file.get());
  pic::IntelHexRecordSource records(lines);
  pic::IntelHexRecord record;
  pic::HexFault fault;
  ASSERT_EQ(records.Next(record, fault), pic::IntelHexRecordSource::Result::kData);
  EXPECT_EQ(records.lineNumber(), std::uint64_t{1} << 32);
  EXPECT_EQ(record.data()[0], 0x01);
  ASSERT_EQ(records.Next(record, fault), pic::IntelHexRecordSource::Result::kData);
  EXPECT_EQ(records.lineNumber(), (std::uint64_t{1} << 32) + 1);
  EXPECT_EQ(record.data()[0], 0x02);
}
#endif
