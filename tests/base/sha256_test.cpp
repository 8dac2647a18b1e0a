// SHA-256 against the published test vectors, across the padding's block boundaries.

#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "pic/pic_dialog_support.h"

namespace {

// Checks Sha256Hex against fixed input and digest pairs, from empty text up to a million bytes,
// and checks that hashing a file gives the same digest as hashing its bytes in memory, while a
// missing path or a folder gives no value.
TEST(Sha256Test, KnownDigests) {
  const struct {
    std::string input;
    std::string digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits in the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The failure message prints the input size instead of the input, since one input is a million
  // bytes long.
  for (const auto& c : cases) EXPECT_EQ(base::Sha256Hex(c.input), c.digest) << c.input.size();
}

TEST(Sha256Test, OfAFileAsOfItsBytes) {
  pictest::TempDir dir;
  const std::string bytes(70000, '\x5a');
  const auto path = dir.Write("f.bin", bytes);
  base::Failure failure;
  // value_or("") makes a missing result fail the comparison instead of throwing.
  EXPECT_EQ(base::Sha256OfFile(path, failure).value_or(""), base::Sha256Hex(bytes));
  EXPECT_FALSE(base::Sha256OfFile(dir.path() / "missing", failure).has_value());
  // A folder exists but is not a file, so it must give no digest just as a missing path does.
  EXPECT_FALSE(base::Sha256OfFile(dir.path(), failure).has_value()) << "a folder";
}

}  // namespace
