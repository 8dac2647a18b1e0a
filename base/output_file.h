#pragma once
// The program's outputs (the wire trace, the screenshot) are opened without waiting: a named pipe
// that no one reads would block open() for ever, so it is refused at once, while /dev/null, a
// terminal and a pipe that is being read work as outputs.

#include <filesystem>
#include <string>

#include "base/regular_file.h"

namespace base {

// Opens `path` to write, created or emptied; null with the reason ("is a named pipe that no one
// reads", "Permission denied") when it cannot be.
FilePtr OpenOutputFile(const std::filesystem::path& path, std::string& reason);

// For an output that is not a regular file (a named pipe, a device): opens it now, without
// waiting, so that a pipe no one reads is refused before any work and a pipe being read stays
// open until the output is written. Null, with `reason` empty, for a regular file or a name that
// does not exist yet; null with a reason when it cannot be opened.
FilePtr HoldSpecialOutput(const std::filesystem::path& path, std::string& reason);

// `bytes` written to `path` through OpenOutputFile; the failure, or empty when all went out.
std::string WriteOutputFile(const std::filesystem::path& path, const void* bytes, std::size_t size);

}  // namespace base
