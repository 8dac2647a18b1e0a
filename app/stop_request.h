#pragma once
// A request to stop the command that runs, at the next point where it can stop cleanly: Program
// PIC after a record's header and data reports, the cut run between cuts, a PIC command after the
// operator's step. A signal handler, the window's close or a Stop button sets it; setting it does
// nothing else, so it is safe from a signal handler. The window's Stop (ui::RequestStop) counts
// too, for the run it was given in.

#include <string_view>

namespace app {

void RequestStop();
bool StopRequested();
// A new run starts with no request.
void ClearStopRequest();

inline constexpr std::string_view kStopped = "the run was stopped";

}  // namespace app
