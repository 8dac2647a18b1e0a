#pragma once
// A long run (a cut run, Program PIC, Verify PIC, Save PIC) holds the thread until it ends. While
// it runs, the window drops the user's input instead of queueing it, and offers a way to stop:
// Stop and Escape ask the run to end at its next stopping point, and closing the window asks the
// same, the window closing once the run has ended. Signal handlers may ask it too.

#include <cstdint>

namespace ui {

class Host;

// Asks the run that holds the thread to end at its next stopping point. Safe to call from a
// signal handler; does nothing lasting outside a run (the next run starts without it).
void RequestStop();
// Whether a stop has been asked for since the current run began.
bool StopRequested();
// Whether a run holds the thread.
bool RunActive();

// The run's lifetime: from construction to destruction. Tells the host that input is to be
// filtered, shows the run's progress, and takes the progress away however the run ends.
class LongRun {
 public:
  LongRun();
  ~LongRun();
  LongRun(const LongRun&) = delete;
  LongRun& operator=(const LongRun&) = delete;

  // `done` of `total` steps; a total of 0 shows no progress (a run too short to count).
  void Progress(std::uint32_t done, std::uint32_t total);
  bool StopRequested() const { return ui::StopRequested(); }

 private:
  Host* host_;
  bool shown_ = false;
};

// What the window does with one piece of input while a run holds the thread.
enum class InputDuringRun {
  kDeliver,        // not the user's input (paints, layout): handled as usual
  kDrop,           // the user's input to the dialog: thrown away, not queued
  kStop,           // asks the run to stop; nothing else happens (the dialog does not close)
  kStopThenClose,  // asks the run to stop, and the window closes once it has ended
};

enum class InputKind {
  kNotInput,  // paint, timer, layout and the like
  kKey,       // a key press or release, a typed character
  kPointer,   // a mouse button, the wheel, a pointer move
  kClose,     // the window's close box or the system's close command
  kMenu,      // a menu bar or system menu command
};

struct RunInput {
  InputKind kind = InputKind::kNotInput;
  int key = 0;                // kKey: the key code (VK_*)
  bool press = false;         // kKey: a key press (not its release or its character)
  bool onStopButton = false;  // kPointer, kKey: aimed at the progress strip's Stop button
};

InputDuringRun FilterRunInput(const RunInput& input);

}  // namespace ui
