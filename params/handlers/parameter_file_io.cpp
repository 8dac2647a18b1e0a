/*
 * Reads a parameter file into memory and writes one through pic::WriteFileAtomically. Reading
 * opens the path only through base::OpenRegularFile, tells a missing file apart from other
 * problems, and reads at most one byte more than the reader accepts. Saving returns an empty
 * string on success.
 */
#include "params/handlers/parameter_file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/failure.h"
#include "base/regular_file.h"
#include "base/utf8_path.h"
#include "params/parameter_file.h"
#include "pic/hex_file_writer.h"

namespace app {

FileText ReadParameterFileText(const std::string& path) {
  FileText out;
  base::FileCheck check;
  const base::FilePtr file = base::OpenRegularFile(base::PathFromUtf8(path), check);
  if (!file) {
    out.error = check.problem == base::FileProblem::kMissing ? "there is no file " + path
                                                             : path + " " + base::Describe(check);
    return out;
  }
  // One byte more than the reader takes is enough for it to refuse the file.
  std::string text(params::kMaxParameterFileBytes + 1, '\0');
  const std::size_t n = std::fread(text.data(), 1, text.size(), file.get());
  if (std::ferror(file.get())) {
    out.error = base::Describe({"read the parameter file", path, std::strerror(errno)});
    return out;
  }
  // fread stops short at the file's end, so resizing drops the unused zero bytes; a longer file
  // keeps kMaxParameterFileBytes + 1 bytes, which the reader then refuses.
  text.resize(n);
  out.ok = true;
  out.text = std::move(text);
  return out;
}

std::string SaveParameterText(const std::string& path, const std::string& text) {
  const pic::WriteResult written = pic::WriteFileAtomically(base::PathFromUtf8(path), text);
  return written.ok ? std::string() : written.message;
}

}  // namespace app
