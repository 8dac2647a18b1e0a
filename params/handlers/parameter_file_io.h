#pragma once
// Reading and writing parameter files on disk, for the window's handlers and batch mode alike.

#include <string>

namespace app {

struct FileText {
  bool ok = false;
  std::string text;
  std::string error;  // when not ok: "cannot read the parameter file x.zbk: reason"
};

// A regular file, read whole; one larger than a parameter file can be is read only far enough
// for the reader to refuse it.
FileText ReadParameterFileText(const std::string& path);

// The safe write every parameter file goes through: a new temporary file beside `path`, renamed
// over it once complete. Empty on success, else "x.zbk: reason".
std::string SaveParameterText(const std::string& path, const std::string& text);

}  // namespace app
