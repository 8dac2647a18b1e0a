#pragma once
// Replacing a file whole. The new text goes to a temporary file of our own beside the target
// (created exclusively, never through a link, never reusing a name that exists), is flushed to
// the disk, and only then takes the target's name; any failure removes it and leaves the old file
// as it was. The target must be a regular file or not exist: a device node, a named pipe, a
// socket or a symbolic link at that name is refused, nothing written.

#include <filesystem>
#include <string>
#include <string_view>

namespace base {

struct ReplaceResult {
  bool ok = false;
  // On failure, what went wrong without the file's name: "is a named pipe, not a regular file",
  // "No space left on device".
  std::string reason;
};

// An existing file keeps its permissions (and its owner when we may give it); a new file gets
// 0666 less the umask.
ReplaceResult SafeReplaceFile(const std::filesystem::path& path, std::string_view text);

}  // namespace base
