/*
 * Implements the HidPlatform calls over an in-memory device list, so the link code can enumerate,
 * open, write and read against simulated devices whose faults the tests set per device. Every
 * platform call ends in Succeed or Fail, which sets lastError_, so LastError reports the outcome
 * of the latest call. Discovery goes through a snapshot of present devices taken by OpenDeviceSet,
 * read by EnumInterface and dropped by CloseDeviceSet. Write hands each report to the device's
 * ZbkBoard, which queues replies. WaitRead takes the next reply after the drop and scripted-reply
 * faults, and both directions pass through WaitForFrame and are appended to the trace.
 */
#include "sim/sim_hid_platform.h"

#include <algorithm>

namespace sim {

using hidlink::Access;
using hidlink::Handle;
using hidlink::kInvalidHandle;
using hidlink::WaitResult;

// Paths are numbered by index when a device is added, so they are unique. Plain devices keep these
// caps; AddBoard overwrites them with the board's report lengths.
int SimHidPlatform::AddDevice(std::uint16_t vendorId, std::uint16_t productId, bool openable) {
  Device d;
  d.path = "sim:hid#" + std::to_string(devices_.size());
  d.attributes = {vendorId, productId, 0x0100};
  d.caps = {9, 9};
  d.openable = openable;
  devices_.push_back(std::move(d));
  return static_cast<int>(devices_.size()) - 1;
}

int SimHidPlatform::AddBoard(std::string versionText, std::uint16_t outputLength,
                             std::uint16_t inputLength) {
  // Caps are brace-initialised with the input length first and the output length second. Write
  // compares each report against the second one.
  const int index = AddDevice(0x03EB, 0x201D);
  auto& d = devices_[index];
  d.caps = {inputLength, outputLength};
  d.board = std::make_unique<ZbkBoard>(std::move(versionText), outputLength, inputLength);
  return index;
}

// Returns null both for an index out of range and for a device without a board. The fault setters
// below use at() instead, so a bad index throws there.
ZbkBoard* SimHidPlatform::Board(int device) {
  if (device < 0 || device >= DeviceCount()) return nullptr;
  return devices_[device].board.get();
}

void SimHidPlatform::SetWriteFails(int device, bool fails) {
  devices_.at(device).writeFails = fails;
}
void SimHidPlatform::SetNoReply(int device, bool noReply) {
  devices_.at(device).noReply = noReply;
}
void SimHidPlatform::SetHeldElsewhere(int device, bool held) {
  devices_.at(device).heldElsewhere = held;
}
void SimHidPlatform::Unplug(int device) {
  devices_.at(device).present = false;
}
void SimHidPlatform::Plug(int device) {
  devices_.at(device).present = true;
}
// Unlike Plug, this also power-cycles the board at the current clock time, so queued replies and
// any half-received multi-report command are lost.
void SimHidPlatform::Replug(int device) {
  auto& d = devices_.at(device);
  d.present = true;
  if (d.board) d.board->PowerCycle(clock_.NowUs());
}
// GrantAccess passes 0 with writeToo left true, which ends the refusal once the clock is at or
// past 0.
void SimHidPlatform::DenyAccess(int device, std::int64_t untilUs, bool writeToo) {
  auto& d = devices_.at(device);
  d.deniedUntilUs = untilUs;
  d.writeDenied = writeToo;
}
// Presence, access denial and heldElsewhere are left as they are.
void SimHidPlatform::ClearFaults(int device) {
  auto& d = devices_.at(device);
  d.writeFails = false;
  d.noReply = false;
  d.failWriteAfter = -1;
  d.dropReplyAfter = -1;
  d.scripted.clear();
  d.scriptedShort.clear();
}
// -1 means off. A count of 0 makes the very next write fail.
void SimHidPlatform::FailWriteAfter(int device, int count) {
  devices_.at(device).failWriteAfter = count;
}
void SimHidPlatform::DropReplyAfter(int device, int count) {
  devices_.at(device).dropReplyAfter = count;
}
void SimHidPlatform::ScriptReply(int device, std::vector<std::uint8_t> reply) {
  devices_.at(device).scripted.push_back(std::move(reply));
}
void SimHidPlatform::ScriptShortReply(int device, std::vector<std::uint8_t> reply) {
  devices_.at(device).scriptedShort.push_back(std::move(reply));
}

std::vector<int> SimHidPlatform::PresentDevices() const {
  std::vector<int> present;
  for (int i = 0; i < DeviceCount(); ++i) {
    if (devices_[i].present) present.push_back(i);
  }
  return present;
}

// Every call counts as a discovery, even one that fails. snapshotOpen_ follows availability, so
// when the set cannot be had, EnumInterface and CloseDeviceSet fail with an invalid handle. The
// snapshot fixes the indices until the next OpenDeviceSet, whatever is plugged or unplugged
// meanwhile.
bool SimHidPlatform::OpenDeviceSet() {
  ++discoveries_;
  snapshot_.clear();
  snapshotOpen_ = deviceSetAvailable_;
  if (!deviceSetAvailable_) return Fail(kErrInvalidHandle);
  snapshot_ = PresentDevices();
  return Succeed();
}

bool SimHidPlatform::EnumInterface(int index, std::string& path) {
  if (!snapshotOpen_) return Fail(kErrInvalidHandle);
  // Stepping past the end is how an enumeration loop stops. With two present devices, index 2
  // gives kErrNoMoreItems.
  if (index < 0 || index >= static_cast<int>(snapshot_.size())) return Fail(kErrNoMoreItems);
  path = devices_[snapshot_[index]].path;
  return Succeed();
}

bool SimHidPlatform::CloseDeviceSet() {
  if (!snapshotOpen_) return Fail(kErrInvalidHandle);
  snapshotOpen_ = false;
  snapshot_.clear();
  return Succeed();
}

// Matches the path against all devices, not the snapshot, so a device unplugged since discovery
// gives not-connected. Handles count up from 100 and are never reused, so a closed handle stays
// invalid.
Handle SimHidPlatform::Open(const std::string& path, Access access) {
  for (int i = 0; i < DeviceCount(); ++i) {
    const auto& d = devices_[i];
    if (d.path != path) continue;
    if (!d.present) {
      Fail(kErrDeviceNotConnected);
      return kInvalidHandle;
    }
    // A device that is not openable refuses every access. Otherwise a query open always passes. A
    // read open is refused before deniedUntilUs, and a write open is refused then only when
    // writeDenied is set. Example: DenyAccess(d, 5000, false) at time 1000 refuses the read open
    // and grants the write open.
    const bool denied = !d.openable || (access != Access::Query &&
                                        (access == Access::ReadOverlapped || d.writeDenied) &&
                                        clock_.NowUs() < d.deniedUntilUs);
    if (denied) {
      Fail(kErrAccessDenied);
      return kInvalidHandle;
    }
    const Handle h = nextHandle_++;
    handles_[h] = HandleState{i, access, nullptr, 0};
    Succeed();
    return h;
  }
  Fail(kErrDeviceNotConnected);
  return kInvalidHandle;
}

SimHidPlatform::HandleState* SimHidPlatform::Find(Handle handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

bool SimHidPlatform::GetAttributes(Handle handle, hidlink::HidAttributes& attributes) {
  auto* h = Find(handle);
  if (!h) return Fail(kErrInvalidHandle);
  if (!devices_[h->device].present) return Fail(kErrDeviceNotConnected);
  attributes = devices_[h->device].attributes;
  return Succeed();
}

bool SimHidPlatform::GetCaps(Handle handle, hidlink::HidCaps& caps) {
  auto* h = Find(handle);
  if (!h) return Fail(kErrInvalidHandle);
  if (!devices_[h->device].present) return Fail(kErrDeviceNotConnected);
  caps = devices_[h->device].caps;
  return Succeed();
}

std::int64_t SimHidPlatform::WaitForFrame(bool fromHost) {
  const std::int64_t now = clock_.NowUs();
  if (timing_ != Timing::UsbLike) return now;
  // The bus keeps its own 1 ms frame clock and moves one transfer a frame. A report written goes
  // in the first free frame after the write. A reply goes in the first free frame after its
  // request's, however late the host asks for it: the host controller polls the board by
  // itself. So a caller that wakes late loses only frames that really went by without it, and
  // lateness never adds up.
  std::int64_t frame = lastFrameUs_ + kFrameUs;
  // Example: the last frame was at 3000. A write at now 3400 goes at max(4000, 4000) = 4000. A
  // write at now 7200 goes at max(4000, 8000) = 8000. A reply read at now 9500 after that write
  // gets frame 9000, without sleeping.
  if (fromHost || lastFrameUs_ == kNoFrame) {
    frame = std::max(frame, (now / kFrameUs + 1) * kFrameUs);
  }
  lastFrameUs_ = frame;
  // A frame already in the past returns at once, with its own earlier time stamp.
  if (frame > now) clock_.SleepUs(frame - now);
  return frame;
}

void SimHidPlatform::Record(std::int64_t timeUs, bool toBoard, int device, const std::uint8_t* data,
                            std::size_t length) {
  TraceEntry e{timeUs, toBoard, device, std::vector<std::uint8_t>(data, data + length)};
  // The sink sees the entry before it is moved into the trace.
  if (sink_) sink_(e);
  trace_.push_back(std::move(e));
}

bool SimHidPlatform::Write(Handle handle, const std::uint8_t* data, std::size_t length) {
  auto* h = Find(handle);
  if (!h || h->access != Access::Write) return Fail(kErrInvalidHandle);
  auto& d = devices_[h->device];
  if (!d.present) return Fail(kErrDeviceNotConnected);
  // A standing write fault is checked first, so it does not use up a FailWriteAfter countdown.
  if (d.writeFails) return Fail(kErrGenFailure);
  if (d.failWriteAfter == 0) {
    d.failWriteAfter = -1;
    return Fail(kErrGenFailure);
  }
  // The countdown steps before the length check, so a write of the wrong length still uses a step.
  // FailWriteAfter(d, 2): the first two writes pass (2 to 1 to 0), the third fails and the
  // countdown turns off.
  if (d.failWriteAfter > 0) --d.failWriteAfter;
  // The length must equal the output report length exactly. A write of any other length is refused
  // before it reaches the board or the trace.
  if (length != d.caps.outputReportByteLength) return Fail(kErrGenFailure);
  const std::int64_t frameUs = WaitForFrame(true);
  ++writes_;
  Record(frameUs, true, h->device, data, length);
  // The board gets the frame time, so its busy timing follows the bus model.
  if (d.board) d.board->Receive(std::span<const std::uint8_t>(data, length), frameUs);
  return Succeed();
}

// Only stores the buffer. Nothing is read until WaitRead. A second StartRead replaces the first
// buffer.
bool SimHidPlatform::StartRead(Handle handle, std::uint8_t* buffer, std::size_t length) {
  auto* h = Find(handle);
  if (!h || h->access != Access::ReadOverlapped) return Fail(kErrInvalidHandle);
  if (!devices_[h->device].present) return Fail(kErrDeviceNotConnected);
  h->buffer = buffer;
  h->length = length;
  return Succeed();
}

WaitResult SimHidPlatform::WaitRead(Handle handle, std::uint32_t timeoutMs) {
  auto* h = Find(handle);
  if (!h || !h->buffer) {
    Fail(kErrInvalidHandle);
    return WaitResult::Failed;
  }
  auto& d = devices_[h->device];
  if (!d.present) {
    Fail(kErrDeviceNotConnected);
    return WaitResult::Failed;
  }
  std::optional<std::vector<std::uint8_t>> reply;
  // The board's reply is taken from its queue first, so a reply dropped below is consumed and
  // lost.
  if (d.board && !d.noReply) reply = d.board->TakeReply();
  if (reply && d.dropReplyAfter == 0) {
    d.dropReplyAfter = -1;
    reply.reset();
  } else if (reply && d.dropReplyAfter > 0) {
    --d.dropReplyAfter;
  }
  // Scripted replies replace only a reply the board really sent. Without one, they wait in their
  // queue.
  if (reply && !d.scripted.empty()) {
    auto scripted = std::move(d.scripted.front());
    d.scripted.pop_front();
    // Padded with zeros or cut to the board's reply size, so a scripted reply has the input report
    // length.
    scripted.resize(reply->size(), 0);
    reply = std::move(scripted);
  } else if (reply && !d.scriptedShort.empty()) {
    reply = std::move(d.scriptedShort.front());
    d.scriptedShort.pop_front();
  }
  if (!reply) {
    // Sleeping the whole timeout advances the clock as a real wait would. The buffer stays set, so
    // a later WaitRead can still complete this read.
    clock_.SleepUs(std::int64_t{timeoutMs} * 1000);
    Fail(kErrTimeout);
    return WaitResult::TimedOut;
  }
  const std::int64_t frameUs = WaitForFrame(false);
  // Bytes of the buffer past n are not touched. LastReadLength reports n, and the trace holds only
  // the bytes delivered.
  const std::size_t n = std::min(h->length, reply->size());
  std::copy_n(reply->begin(), n, h->buffer);
  Record(frameUs, false, h->device, h->buffer, n);
  // Clearing the buffer makes a further WaitRead fail until the next StartRead.
  h->buffer = nullptr;
  h->lastReadLength = n;
  Succeed();
  return WaitResult::Completed;
}

// An unknown handle gives 0, and lastError_ is left unchanged.
std::size_t SimHidPlatform::LastReadLength(Handle handle) const {
  const auto it = handles_.find(handle);
  return it == handles_.end() ? 0 : it->second.lastReadLength;
}

// Works on a handle of any access kind, and succeeds with no read pending.
bool SimHidPlatform::CancelRead(Handle handle) {
  auto* h = Find(handle);
  if (!h) return Fail(kErrInvalidHandle);
  h->buffer = nullptr;
  return Succeed();
}

bool SimHidPlatform::Close(Handle handle) {
  if (handles_.erase(handle) == 0) return Fail(kErrInvalidHandle);
  return Succeed();
}

// Ignores the path; only the heldElsewhere flag decides.
bool SimHidPlatform::HoldBoard(hidlink::Handle handle, const std::string& /*path*/) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return Fail(kErrInvalidHandle);
  if (devices_.at(it->second.device).heldElsewhere) return Fail(kErrBusy);
  return Succeed();
}

bool SimHidPlatform::AccessDenied(std::uint32_t code) const {
  return code == kErrAccessDenied;
}

// The texts end in CR LF. Codes not listed here, kErrBusy among them, get no text.
std::string SimHidPlatform::ErrorText(std::uint32_t code) const {
  switch (code) {
    case kErrAccessDenied:
      return "Access is denied.\r\n";
    case kErrInvalidHandle:
      return "The handle is invalid.\r\n";
    case kErrGenFailure:
      return "A device attached to the system is not functioning.\r\n";
    case kErrNoMoreItems:
      return "No more data is available.\r\n";
    case kErrDeviceNotConnected:
      return "The device is not connected.\r\n";
    case kErrTimeout:
      return "This operation returned because the timeout period expired.\r\n";
    default:
      return {};
  }
}

}  // namespace sim
