#include "program/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/checked_writer.h"

namespace program {

void PrepareProcess() {
#if !defined(_WIN32)
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool FlushStdio(std::string& failure) {
  const struct {
    std::FILE* stream;
    const char* name;
  } streams[] = {{stdout, "standard output"}, {stderr, "standard error"}};
  for (const auto& s : streams) {
    base::CheckedWriter writer(s.stream, "write", s.name);
    if (!writer.Flush()) {
      failure = base::Describe(*writer.failure());
      return false;
    }
  }
  return true;
}

}  // namespace program
