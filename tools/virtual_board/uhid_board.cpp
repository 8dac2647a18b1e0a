/*
 * Each UhidBoard drives one simulated board through its own /dev/uhid descriptor. Plug writes a
 * create request carrying the descriptor from BoardReportDescriptor and a phys string unique to
 * this process and board number, and FindNode later finds the hidraw node by matching that string
 * in sysfs. Output reports from the kernel come through HandleEvent into Output, which feeds the
 * simulated board and queues its replies with due times, and SendDueReplies writes them back as
 * input reports in queue order. Unplug destroys the device and drops the node and the queued
 * replies.
 */
#include "tools/virtual_board/uhid_board.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>

namespace vboard {

namespace {

constexpr std::uint16_t kVendorId = 0x03EB;
constexpr std::uint16_t kProductId = 0x201D;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <std::size_t N>
void CopyText(std::uint8_t (&field)[N], const std::string& text) {
  // Copies at most N-1 bytes into a field that is already zero, so the text always ends with a
  // terminator and longer text is cut short.
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

UhidBoard::UhidBoard(int number, const VirtualBoardOptions& options)
    : number_(number),
      options_(options),
      board_(options.versionText, options.outputLength, options.inputLength),
      phys_("zbk-virtual-board/" + std::to_string(::getpid()) + "/" + std::to_string(number)) {}

UhidBoard::~UhidBoard() {
  Unplug();
}

bool UhidBoard::Send(const void* event, std::size_t size) {
  for (;;) {
    const ssize_t n = ::write(fd_, event, size);
    if (n < 0 && errno == EINTR) continue;
    // A short write counts as a failure; an interrupted write is retried.
    return n == static_cast<ssize_t>(size);
  }
}

bool UhidBoard::Plug(std::string& error) {
  fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    error = std::string("/dev/uhid: ") + std::strerror(errno);
    return false;
  }
  const std::vector<std::uint8_t> descriptor =
      BoardReportDescriptor(options_.outputLength, options_.inputLength);
  // make_unique value-initialises the event, so every field not set below, and the tail of each
  // text field, is zero.
  auto event = std::make_unique<uhid_event>();
  event->type = UHID_CREATE2;
  uhid_create2_req& create = event->u.create2;
  CopyText(create.name, "ZBK virtual board " + std::to_string(number_));
  CopyText(create.phys, phys_);
  CopyText(create.uniq, std::to_string(number_));
  create.rd_size = static_cast<std::uint16_t>(descriptor.size());
  create.bus = BUS_USB;
  create.vendor = kVendorId;
  create.product = kProductId;
  std::copy(descriptor.begin(), descriptor.end(), create.rd_data);
  if (!Send(event.get(), sizeof *event)) {
    error = std::string("/dev/uhid: creating the device: ") + std::strerror(errno);
    ::close(fd_);
    // With fd_ back at -1, Plugged reports false.
    fd_ = -1;
    return false;
  }
  return true;
}

void UhidBoard::Unplug() {
  if (fd_ < 0) return;
  uhid_event event{};
  event.type = UHID_DESTROY;
  Send(&event, sizeof event);
  ::close(fd_);  // closing destroys the device as well, should the write have failed
  fd_ = -1;
  // Node reads empty again, and queued replies go with the device.
  node_.clear();
  replies_.clear();
}

bool UhidBoard::HandleEvent(std::int64_t nowUs) {
  auto event = std::make_unique<uhid_event>();
  const ssize_t n = ::read(fd_, event.get(), sizeof *event);
  // An interrupted or empty read keeps the board; any other error, or end of file, tells the
  // caller the device is gone.
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  switch (event->type) {
    case UHID_OUTPUT:
      // The kernel's size is capped at the data buffer's length before it is passed on.
      Output(event->u.output.data, std::min<std::size_t>(event->u.output.size, UHID_DATA_MAX),
             nowUs);
      break;
    case UHID_GET_REPORT: {
      // The board has no feature reports.
      uhid_event reply{};
      reply.type = UHID_GET_REPORT_REPLY;
      reply.u.get_report_reply.id = event->u.get_report.id;
      // Each get or set report request is answered with EIO under the request's id, so the
      // kernel's waiting request ends with an error.
      reply.u.get_report_reply.err = EIO;
      Send(&reply, sizeof reply);
      break;
    }
    case UHID_SET_REPORT: {
      uhid_event reply{};
      reply.type = UHID_SET_REPORT_REPLY;
      reply.u.set_report_reply.id = event->u.set_report.id;
      reply.u.set_report_reply.err = EIO;
      Send(&reply, sizeof reply);
      break;
    }
    default:  // start, stop, open, close: nothing to do
      break;
  }
  return true;
}

void UhidBoard::Output(const std::uint8_t* data, std::size_t size, std::int64_t nowUs) {
  // hidraw passes the report as the program wrote it, report id byte 0 first, which is how the
  // board reads its reports.
  board_.Receive(std::span(data, size), nowUs);
  while (auto reply = board_.TakeReply()) {
    // With --no-reply the replies are still taken from the board and discarded, so the board's
    // queue does not grow.
    if (!options_.noReply) {
      replies_.push_back({nowUs + std::int64_t{options_.replyDelayMs} * 1000, std::move(*reply)});
    }
  }
  // Every output report counts, answered or not: with --unplug-after 3 the third report sets the
  // flag, which the main loop acts on.
  if (options_.unplugAfter != 0 && ++reports_ >= options_.unplugAfter) unplugDue_ = true;
}

std::int64_t UhidBoard::SendDueReplies(std::int64_t nowUs) {
  // All replies share one delay and the clock only grows, so the queue is in due order and the
  // front is the earliest.
  while (!replies_.empty() && replies_.front().dueUs <= nowUs) {
    const std::vector<std::uint8_t>& bytes = replies_.front().bytes;
    uhid_event event{};
    event.type = UHID_INPUT2;
    // The board's reports are unnumbered: they travel without the id byte.
    const std::size_t size = std::min<std::size_t>(bytes.size() - 1, UHID_DATA_MAX);
    event.u.input2.size = static_cast<std::uint16_t>(size);
    std::copy_n(bytes.begin() + 1, size, event.u.input2.data);
    // A failed write is not retried: the reply is dropped.
    Send(&event, sizeof event);
    replies_.pop_front();
  }
  return replies_.empty() ? -1 : replies_.front().dueUs;
}

bool UhidBoard::FindNode() {
  // False once the node is known or the board is unplugged, so true comes once per plug.
  if (!node_.empty() || fd_ < 0) return false;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir("/sys/class/hidraw"));
  if (!dir) return false;
  // The newline stops ".../1" from matching ".../10".
  const std::string want = "HID_PHYS=" + phys_ + "\n";
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    // Skips "." and ".." and every entry that is not a hidraw node.
    if (!name.starts_with("hidraw")) continue;
    if (ReadSmallFile("/sys/class/hidraw/" + name + "/device/uevent").find(want) ==
        std::string::npos) {
      continue;
    }
    node_ = "/dev/" + name;
    // Both denied and granted-late start with the node in owner-only mode 0600.
    if (options_.denied || options_.grantedLate) ::chmod(node_.c_str(), 0600);
    return true;
  }
  return false;
}

void UhidBoard::GrantWhenDue(std::int64_t nowUs) {
  if (!options_.grantedLate || granted_ || node_.empty()) return;
  // The delay counts from the first round in which the node is known, not from Plug; after 1500 ms
  // the mode opens on the next round.
  if (pluggedUs_ == 0) pluggedUs_ = nowUs;
  if (nowUs - pluggedUs_ < std::int64_t{kGrantDelayMs} * 1000) return;
  ::chmod(node_.c_str(), 0666);
  granted_ = true;
}

}  // namespace vboard
