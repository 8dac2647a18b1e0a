/*
 * Writes a text log of every report on the HID link. Open creates the file and writes a header
 * line. Attach records the start time and installs Write as the link's trace sink, and each event
 * is formatted by FormatTraceLine and written through at once. The first failed write is kept in
 * failure_ and stops all later writes. Detach, also run by the destructor, removes the sink so the
 * link never calls a destroyed trace.
 */
#include "program/wire_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/checked_writer.h"
#include "base/output_file.h"
#include "base/utf8_path.h"
#include "clock/clock.h"

namespace program {

using hidlink::TraceEvent;

std::string FormatTraceLine(std::int64_t timeUs, TraceEvent event,
                            std::span<const std::uint8_t> bytes) {
  char time[24];
  // The microseconds are right-aligned in ten columns, e.g. 1234 becomes six spaces then 1234; the
  // 24 bytes hold any 64-bit value with its sign.
  std::snprintf(time, sizeof time, "%10lld", static_cast<long long>(timeUs));
  std::string line(time);
  // A failed write is shown as out, since its bytes were meant for the board.
  const bool out = event == TraceEvent::kSent || event == TraceEvent::kWriteFailed;
  const std::size_t count = bytes.size();
  line += out ? " out" : " in ";
  char hex[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    line += hex;
  }
  switch (event) {
    case TraceEvent::kWriteFailed:
      line += "  (not sent: the write failed or the link is closed)";
      break;
    case TraceEvent::kReadTimedOut:
      line += " (no reply within " + std::to_string(hidlink::kReadTimeoutMs) + " ms)";
      break;
    case TraceEvent::kReadFailed:
      line += " (no reply: the read failed)";
      break;
    case TraceEvent::kReadShort:
      line += " (short report: " + std::to_string(count) + " bytes; the rest read as 0)";
      break;
    case TraceEvent::kSent:
    case TraceEvent::kReceived:
      break;
  }
  return line;
}

WireTrace::~WireTrace() {
  Detach();
}

bool WireTrace::Open(const std::string& path, std::string& error) {
  path_ = path;
  failure_.clear();
  // Opened without waiting: a named pipe that no one reads is refused, not waited on.
  std::string reason;
  file_ = base::OpenOutputFile(base::PathFromUtf8(path), reason);
  if (!file_) {
    error = base::Describe({"write the trace file", path, reason});
    return false;
  }
  // A file that cannot take its first line (a full disk, /dev/full) is refused before the run.
  if (!Put("# zbk-utility wire trace: microseconds since the start, out = to the board, "
           "in = from the board, bytes in hexadecimal from the report id on\n")) {
    // The error goes back to the caller, and failure_ and the file are cleared, leaving the trace
    // closed.
    error = failure_;
    failure_.clear();
    file_.reset();
    return false;
  }
  return true;
}

bool WireTrace::Put(const std::string& text) {
  base::CheckedWriter writer(file_.get(), "write the trace file", path_);
  if (writer.Write(text)) return true;
  failure_ = base::Describe(*writer.failure());
  return false;
}

void WireTrace::Attach() {
  startUs_ = clk::ProcessClock().NowUs();
  attached_ = true;
  hidlink::HidLink::SetTraceSink(
      [this](TraceEvent event, std::span<const std::uint8_t> bytes) { Write(event, bytes); });
}

void WireTrace::Detach() {
  if (!attached_) return;
  attached_ = false;
  hidlink::HidLink::SetTraceSink(nullptr);
}

void WireTrace::Write(TraceEvent event, std::span<const std::uint8_t> bytes) {
  // Once a write has failed, nothing more is written, so failure_ keeps the first failure.
  if (!file_ || !failure_.empty()) return;
  // Written through at once: a trace is read most when a run went wrong or was cut short.
  Put(FormatTraceLine(clk::ProcessClock().NowUs() - startUs_, event, bytes) + '\n');
}

}  // namespace program
