#pragma once
// SHA-256 of a file's bytes, for the record of what was programmed into a board.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace base {

class Sha256 {
 public:
  Sha256();
  void Update(std::string_view bytes);
  // The digest; the object is spent afterwards.
  std::array<std::uint8_t, 32> Finish();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

// Lower-case hexadecimal, as sha256sum prints it.
std::string Sha256Hex(std::string_view bytes);
// The digest of a regular file's contents; nullopt with `failure` set when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& path, Failure& failure);

}  // namespace base
