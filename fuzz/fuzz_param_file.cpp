// Fuzz target: the parameter file reader, the panel check after it, and the writer.
//
// Input: byte 0 chooses the panel the file is checked against (its generation and pin set); the
// rest is the file.
//
// Checked for every input, besides the sanitizers:
//   - a refused file names a line inside the file (or 0 for the file as a whole) and a reason;
//   - an accepted file's values are in range, and written back out it reads back the same;
//   - a refusal by the panel check names a line the file has.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "params/parameter_file.h"
#include "params/parameter_tables.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_param_file: %s\n", what);
  std::abort();
}

int Lines(std::string_view text) {
  // Every line end of any kind counts; a CR LF counts twice, so this is an upper bound.
  return static_cast<int>(std::count_if(text.begin(), text.end(),
                                        [](char c) { return c == '\n' || c == '\r'; })) +
         1;
}

void CheckValues(const params::PanelParameters& v) {
  auto inRange = [](const std::optional<int>& n, int lo, int hi) {
    return !n || (*n >= lo && *n <= hi);
  };
  if (!inRange(v.stepDurationUs, 0, 510) || !inRange(v.dirDelayUs, 0, 510)) Fail("duration");
  if (!inRange(v.timerChoice, 0, 2) || !inRange(v.motorOnPin, 0, 1) || !inRange(v.stepMode, 0, 4))
    Fail("list value");
  for (const auto& bit : v.pinBit) {
    if (!inRange(bit, 0, 7)) Fail("pin");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int generation = (data[0] % 5) - 1;  // -1 (unknown) to 3
  const bool filled = (data[0] & 0x80) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const params::ParameterFileRead read = params::ReadParameterFile(text);
  if (!read.file) {
    if (read.error.reason.empty()) Fail("refusal without a reason");
    if (read.error.line < 0 || read.error.line > Lines(text)) Fail("refusal line outside file");
    return 0;
  }
  const params::ParameterFile& file = *read.file;
  CheckValues(file.values);
  if (file.generation < 0 || file.generation > 3) Fail("generation");

  const std::string written = params::WriteParameterFile(file);
  const params::ParameterFileRead again = params::ReadParameterFile(written);
  if (!again.file) Fail("written file refused");
  if (again.file->values != file.values || again.file->version != file.version ||
      again.file->generation != file.generation) {
    Fail("written file reads back differently");
  }

  const auto refused =
      params::CheckFileForPanel(file, generation, params::PinSetOfGeneration(generation, filled));
  if (refused && (refused->line <= 0 || refused->line > Lines(text) || refused->reason.empty())) {
    Fail("panel refusal without its line");
  }
  return 0;
}
