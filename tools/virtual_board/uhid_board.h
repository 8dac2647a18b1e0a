#pragma once
// One simulated board plugged in through /dev/uhid: the kernel's hid-generic driver binds it and
// hidraw gives it a node, as for a board on USB.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/zbk_board.h"
#include "tools/virtual_board/virtual_board_options.h"

namespace vboard {

class UhidBoard {
 public:
  UhidBoard(int number, const VirtualBoardOptions& options);
  ~UhidBoard();
  UhidBoard(const UhidBoard&) = delete;
  UhidBoard& operator=(const UhidBoard&) = delete;

  // Opens /dev/uhid and creates the device; false with `error` set when the system refuses.
  bool Plug(std::string& error);
  // Destroys the device: the kernel removes its node as for a board pulled out.
  void Unplug();
  bool Plugged() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Reads and handles one event from the kernel. False once the device is gone.
  bool HandleEvent(std::int64_t nowUs);
  // Sends the replies that are due; the time the next one is due, or -1.
  std::int64_t SendDueReplies(std::int64_t nowUs);
  // The hidraw node, once the kernel has made it; empty before.
  const std::string& Node() const { return node_; }
  // Looks for the node in sysfs; true the first time it is found.
  bool FindNode();
  // Opens the node's mode for a late grant, once the time has come.
  void GrantWhenDue(std::int64_t nowUs);
  int Number() const { return number_; }
  bool UnplugDue() const { return unplugDue_; }

 private:
  struct Reply {
    std::int64_t dueUs;
    std::vector<std::uint8_t> bytes;
  };
  bool Send(const void* event, std::size_t size);
  void Output(const std::uint8_t* data, std::size_t size, std::int64_t nowUs);

  int number_;
  const VirtualBoardOptions& options_;
  sim::ZbkBoard board_;
  std::string phys_;
  int fd_ = -1;
  std::string node_;
  std::int64_t pluggedUs_ = 0;
  bool granted_ = false;
  std::uint32_t reports_ = 0;
  bool unplugDue_ = false;
  std::deque<Reply> replies_;
};

}  // namespace vboard
