#pragma once

#include <string>

#include "ui/window_port.h"

namespace program {

// A real window system's host: the window port, and a picture of the main window on request.
class WindowedHost : public ui::Host {
 public:
  // The main window is saved as a PNG to `path` once it is shown, and then closed.
  virtual void SetScreenshotPath(std::string path) = 0;
  virtual bool ScreenshotWritten() const = 0;
  // Once the main window has started (and connected), the wiring and timing drawing is saved as
  // a PNG to `path`, and the window closes. A host that cannot draw it writes nothing.
  virtual void SetWiringPngPath(std::string path) {}
  virtual bool WiringPngWritten() const { return false; }
  // Which step failed when the screenshot was not written ("the window could not be captured",
  // "cannot write the screenshot shot.png: ..."); empty when it was, or when the host cannot say.
  virtual std::string ScreenshotFailure() const { return {}; }
  // The user's settings are read from and written to the system's store (QSettings, the
  // registry) only once this is called: until then, and in runs that take pictures, they are
  // kept for the run only.
  virtual void KeepUserSettings() = 0;
};

}  // namespace program
