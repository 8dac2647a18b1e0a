// Verify PIC and Save PIC: both read the PIC back with 'r' requests, four words at a time, after
// the jumper and reset rules of Read PIC. Verify compares what it reads with a HEX file; Save
// writes it to one. The dialog template has no buttons for them: the menus offer them.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "app/stop_request.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "hidlink/hid_link.h"
#include "pic/hex_file_reader.h"
#include "pic/hex_file_writer.h"
#include "pic/hex_fit.h"
#include "pic/memory_map.h"
#include "pic/pic_memory.h"
#include "pic/pic_parts.h"
#include "pic/pic_reports.h"
#include "pic/verify_report.h"
#include "ui/long_run.h"
#include "ui/resources.h"
#include "ui/window_port.h"

namespace app {

using hidlink::HidLink;

namespace {

constexpr std::string_view kVerifyCaption = "Verify PIC";
constexpr std::string_view kSaveCaption = "Save PIC";
// Differences listed in the log; the box names the first.
constexpr size_t kDifferencesShown = 8;

void Box(Chid_testDlg& dlg, const std::string& text, std::string_view caption, unsigned type) {
  if (auto* window = dlg.GetWindow()) window->MessageBox(text, caption, type);
}

std::string NameOf(const std::string& chosen) {
  const std::string name = base::PathFromUtf8(chosen).filename().string();
  return name.empty() ? chosen : name;
}

enum class Read { kAll, kLinkClosed, kStopped };

// Runs the planned reads, keeping every word the replies carry. Ends early when the link closes
// or the user stops the run (after the read in flight); `done` says how many reads had their
// reply. The progress goes with the run, however it ends.
Read ReadWords(Chid_testDlg& dlg, std::span<const std::uint16_t> plan, pic::WordMap& words,
               std::size_t& done) {
  ui::Host& host = ui::CurrentHost();
  const ui::CursorToken cursor = host.SetWaitCursor();
  const auto total = static_cast<std::uint32_t>(plan.size());
  done = 0;
  Read result = Read::kAll;
  {
    ui::LongRun run;
    run.Progress(0, total);
    for (const std::uint16_t address : plan) {
      pic::EncodeReadRequest(HidLink::outReport, address);
      HidLink::Exchange();
      if (!HidLink::connected) {
        result = Read::kLinkClosed;
        break;
      }
      const auto reply = pic::DecodeReadReply(HidLink::inReport);
      for (std::uint32_t i = 0; i < reply.size(); ++i) words[address + i] = reply[i];
      dlg.m_wPicNextAddr = pic::NextReadAddress(address);
      run.Progress(static_cast<std::uint32_t>(++done), total);
      // Paints go through between reads; the user's input is dropped, but for Stop.
      if (done % 16 == 0) {
        if (auto* window = dlg.GetWindow()) window->RepaintNow();
      }
      if (run.StopRequested() && done < plan.size()) {
        result = Read::kStopped;
        break;
      }
    }
  }
  host.RestoreCursor(cursor);
  return result;
}

std::string Stopped(std::string_view what, std::size_t done, std::size_t total) {
  return std::string(what) + " stopped after " + std::to_string(done) + " of " +
         std::to_string(total) + " reads";
}

// What the device ID and the configuration word among `words` say.
struct ChipState {
  pic::Identification chip;
  std::optional<pic::ConfigWord> config;  // when a known part answered
};

ChipState ChipIn(const pic::WordMap& words) {
  const auto at = [&](std::uint32_t address) -> std::uint16_t {
    const auto found = words.find(address);
    return found == words.end() ? 0x3FFF : found->second;
  };
  ChipState state;
  state.chip = pic::Identify(at(pic::kDeviceIdAddress));
  state.config = pic::ConfigOf(state.chip, at(pic::kConfigWordAddress));
  return state;
}

// The reserved words and the device ID: no programming run writes them.
void DropUnwritten(pic::WordMap& words) {
  words.erase(words.lower_bound(pic::kUnwrittenFirst), words.lower_bound(pic::kUnwrittenEnd));
}

std::string Range(const pic::WordRange& range) {
  return base::Format("0x%04X-0x%04X", static_cast<unsigned>(range.first),
                      static_cast<unsigned>(range.end - 1));
}

std::string LinkClosed(std::string_view what, std::size_t done, std::size_t total) {
  return std::string(what) + ": the link to the board closed after " + std::to_string(done) +
         " of " + std::to_string(total) + " reads";
}

}  // namespace

void Chid_testDlg::PrepareReadFrom(std::uint16_t firstAddress) {
  RequireJumperPosition(1);
  // As Read PIC: coming back below the configuration area, or starting at 0, resets the PIC.
  if (m_wPicNextAddr >= pic::kProgramMemoryEnd && firstAddress < pic::kProgramMemoryEnd) {
    m_bPicNeedsReset = 1;
  }
  if (firstAddress != 0 && !m_bPicNeedsReset) return;
  const bool fromProgramMemory = m_wPicNextAddr < pic::kProgramMemoryEnd;
  auto dummyReads = [this](int count) {
    pic::EncodeReadRequest(HidLink::outReport, 0);
    for (int i = 0; i < count; ++i) {
      HidLink::Exchange();
      m_listLog.SetCurSel(-1);
    }
  };
  if (fromProgramMemory) dummyReads(3);
  const auto& strings = ui::GetResources();
  Box(*this, strings.LoadString(IDS_PRESS_RESET), strings.LoadString(IDS_READING_PIC), ui::MB_OK);
  if (!fromProgramMemory) dummyReads(1);
  m_bPicNeedsReset = 0;
}

void Chid_testDlg::OnVerifyPic() {
  BeginCommand();
  if (!BoardFound()) return;

  const std::optional<std::string> chosen = AskHexFileToOpen();
  if (!chosen) {
    SetOutcome(Outcome::kCancelled, kNoHexFileChosen);
    return;
  }
  // The check of Program PIC: a file that could not be programmed is not compared either.
  pic::HexFileReader reader;
  const pic::HexStatus opened =
      pic::CheckBoardFit(reader, reader.Open(base::PathFromUtf8(*chosen)), HidLink::OutputLength());
  if (!opened.ok()) {
    Box(*this, opened.Message(), kVerifyCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    SetOutcome(Outcome::kRefused, kHexFileRefused);
    return;
  }
  // Later records at the same address win, as they would when programmed.
  pic::WordMap expected;
  std::uint32_t address = 0;
  std::span<const std::uint16_t> record;
  while (const std::uint32_t count = reader.NextRecord(address, record)) {
    for (std::uint32_t i = 0; i < count; ++i) expected[address + i] = record[i];
  }
  reader.Close();
  DropUnwritten(expected);

  std::vector<std::uint16_t> plan = pic::ReadPlan(expected);
  // The device ID and the configuration word, after the file's words: the PIC is then past
  // program memory, which the reset rule keeps in m_wPicNextAddr.
  plan.push_back(pic::kIdentifyReadAddress);
  PrepareReadFrom(plan.front());
  // A stop asked for at the operator's step: nothing more is read.
  if (StopRequested()) {
    SetOutcome(Outcome::kCancelled, kStopped);
    return;
  }
  pic::WordMap read;
  std::size_t done = 0;
  const Read outcome = ReadWords(*this, plan, read, done);
  if (outcome == Read::kStopped) {
    AppendLog(Stopped(kVerifyCaption, done, plan.size()) + ": nothing was compared");
    SetOutcome(Outcome::kCancelled, kRunStopped);
    EndLinkCommand();
    return;
  }
  if (outcome == Read::kLinkClosed) {
    const std::string why = LinkClosed(kVerifyCaption, done, plan.size());
    AppendLog(why);
    Box(*this, why + ": nothing was compared.", kVerifyCaption, ui::MB_OK | ui::MB_ICONSTOP);
    EndLinkCommand();
    return;
  }

  const ChipState state = ChipIn(read);
  AppendLog("Verify PIC: " + pic::DescribeChip(state.chip));
  if (state.chip.kind == pic::ChipKind::kKnown) {
    // A smaller part than the file was made for: say so before its words are counted as differing.
    const auto areas = state.chip.part->Areas();
    const auto outside = std::count_if(expected.begin(), expected.end(), [&](const auto& entry) {
      return std::none_of(areas.begin(), areas.end(),
                          [&](const pic::MemoryArea& area) { return area.Holds(entry.first); });
    });
    if (outside > 0) {
      AppendLog("Verify PIC: " + std::to_string(outside) + " words of the file lie outside the " +
                std::string(state.chip.part->name) + "'s memory");
    }
  }
  // Protected words read as 0x0000 whatever the PIC holds: they are set apart, not compared.
  pic::WordMap unreadable;
  std::string protection;
  if (state.config) {
    const std::string part(state.chip.part->name);
    const pic::WordRange& cp = state.config->codeProtected;
    if (!cp.empty()) {
      const pic::WordMap hidden = pic::WordsIn(expected, cp.first, cp.end);
      unreadable.insert(hidden.begin(), hidden.end());
      protection = "The " + part + " is code-protected: its program memory " + Range(cp) +
                   " cannot be compared.";
      AppendLog("Verify PIC: " + protection.substr(4));
    }
    if (state.config->eepromProtected) {
      const pic::WordMap hidden =
          pic::WordsIn(expected, pic::kEepromArea.start, pic::kEepromArea.end());
      unreadable.insert(hidden.begin(), hidden.end());
      const std::string eeprom =
          "The " + part + "'s EEPROM is protected (CPD): it cannot be compared.";
      AppendLog("Verify PIC: " + eeprom.substr(4));
      protection += (protection.empty() ? "" : " ") + eeprom;
    }
    for (const auto& [address, word] : unreadable) expected.erase(address);
  }

  const pic::Comparison result = pic::CompareWords(expected, read, kDifferencesShown);
  // Each area on its own line, with the likely cause of its differences.
  for (const pic::MemoryArea& area : pic::kPicAreas) {
    const pic::WordMap words = pic::WordsIn(expected, area.start, area.end());
    const std::size_t hidden = pic::WordsIn(unreadable, area.start, area.end()).size();
    if (words.empty() && hidden == 0) continue;
    const pic::Comparison inArea = pic::CompareWords(words, read, 0);
    std::string line = "Verify PIC: " + std::string(pic::AreaName(area)) + ": ";
    if (words.empty()) {
      AppendLog(line + std::to_string(hidden) + " words protected, none compared");
      continue;
    }
    if (inArea.differing == 0) {
      line += "all " + std::to_string(inArea.compared) + " words equal";
    } else {
      line += std::to_string(inArea.differing) + " of " + std::to_string(inArea.compared) +
              " words differ";
    }
    if (hidden > 0) line += ", " + std::to_string(hidden) + " protected";
    AppendLog(line);
    // On a line of its own: a log line holds 99 characters.
    if (const std::string cause = pic::LikelyCause(words, read); !cause.empty()) {
      AppendLog("  likely cause: " + cause);
    }
  }

  const std::string name = NameOf(*chosen);
  if (!unreadable.empty()) {
    AppendLog("Verify PIC: " + std::to_string(result.differing) + " of " +
              std::to_string(result.compared) + " readable words differ, " +
              std::to_string(unreadable.size()) + " protected");
    for (const auto& d : result.first) AppendLog(pic::FormatDifference(d));
    std::string text = protection + "\r\n\r\n" + std::to_string(unreadable.size()) + " words of " +
                       name + " were not compared; of the " + std::to_string(result.compared) +
                       " others, " + std::to_string(result.differing) + " differ.";
    Box(*this, text, kVerifyCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    SetOutcome(Outcome::kFailed, kChipProtected);
    return;
  }
  if (result.differing == 0) {
    AppendLog("Verify PIC: all " + std::to_string(result.compared) + " words equal");
    Box(*this,
        "The PIC holds " + name + ": all " + std::to_string(result.compared) + " words equal.",
        kVerifyCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
    EndLinkCommand();
    return;
  }
  AppendLog("Verify PIC: " + std::to_string(result.differing) + " of " +
            std::to_string(result.compared) + " words differ");
  for (const auto& d : result.first) AppendLog(pic::FormatDifference(d));
  Box(*this,
      "The PIC differs from " + name + " in " + std::to_string(result.differing) + " of " +
          std::to_string(result.compared) +
          " words.\r\n\r\nThe first: " + pic::FormatDifference(result.first.front()) + ".",
      kVerifyCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  SetOutcome(Outcome::kFailed, kPicDiffers);
}

void Chid_testDlg::OnSavePic() {
  BeginCommand();
  if (!BoardFound()) return;

  const std::optional<std::string> chosen = AskHexFileToSave();
  if (!chosen) {
    SetOutcome(Outcome::kCancelled, kNoSaveFileChosen);
    return;
  }

  const std::vector<std::uint16_t> plan = pic::ReadPlan(pic::kSavedAreas);
  PrepareReadFrom(plan.front());
  if (StopRequested()) {
    SetOutcome(Outcome::kCancelled, kStopped);
    return;
  }
  pic::WordMap words;
  std::size_t done = 0;
  const Read outcome = ReadWords(*this, plan, words, done);
  if (outcome == Read::kStopped) {
    AppendLog(Stopped(kSaveCaption, done, plan.size()) + "; nothing was written");
    SetOutcome(Outcome::kCancelled, kRunStopped);
    EndLinkCommand();
    return;
  }
  if (outcome == Read::kLinkClosed) {
    const std::string why = LinkClosed(kSaveCaption, done, plan.size()) + "; nothing was written";
    AppendLog(why);
    Box(*this, why + ".", kSaveCaption, ui::MB_OK | ui::MB_ICONSTOP);
    EndLinkCommand();
    return;
  }

  const ChipState state = ChipIn(words);
  const std::size_t wordsRead = words.size();
  DropUnwritten(words);
  AppendLog("Save PIC: " + pic::DescribeChip(state.chip));
  if (state.chip.kind == pic::ChipKind::kNoChip) {
    // What came back is the bus, not a program: a file of it would pass for an erased PIC.
    const std::string why = "no PIC answered; nothing was written";
    AppendLog("Save PIC: " + why);
    Box(*this,
        base::Format("No PIC answered (device ID 0x%04X).",
                     static_cast<unsigned>(state.chip.deviceId)) +
            "\r\n\r\nNothing was written; the file was left as it was.",
        kSaveCaption, ui::MB_OK | ui::MB_ICONSTOP);
    SetOutcome(Outcome::kFailed, kNoChipAnswered);
    return;
  }
  std::string eepromLeftOut;
  if (state.config) {
    const std::string part(state.chip.part->name);
    if (state.config->CodeProtection()) {
      const std::string range = Range(state.config->codeProtected);
      AppendLog("Save PIC: the " + part + " is code-protected (" + range +
                " reads as 0x0000): nothing was written");
      Box(*this,
          "The " + part + " is code-protected: its program memory " + range +
              " reads as 0x0000 whatever it holds, so a saved file would not hold its "
              "program.\r\n\r\nNothing was written; the file was left as it was.",
          kSaveCaption, ui::MB_OK | ui::MB_ICONSTOP);
      SetOutcome(Outcome::kFailed, kChipProtected);
      return;
    }
    // Only the part's own memory goes into the file.
    const auto areas = state.chip.part->Areas();
    std::erase_if(words, [&](const auto& entry) {
      for (const pic::MemoryArea& area : areas) {
        if (area.Holds(entry.first)) return false;
      }
      return true;
    });
    if (state.config->eepromProtected) {
      words.erase(words.lower_bound(pic::kEepromArea.start),
                  words.lower_bound(pic::kEepromArea.end()));
      eepromLeftOut = "the " + part + "'s EEPROM is protected (CPD): it reads as 0x0000";
    }
  }

  std::uint32_t kept = 0;
  for (const auto& [address, word] : words) kept += pic::IsErased(address, word) ? 0 : 1;
  const pic::WriteResult written =
      pic::WriteFileAtomically(base::PathFromUtf8(*chosen), pic::FormatIntelHex(words));
  if (!written.ok) {
    AppendLog("Save PIC: " + written.message + "; nothing was written");
    Box(*this, "Could not write " + written.message + ".", kSaveCaption,
        ui::MB_OK | ui::MB_ICONSTOP);
    SetOutcome(Outcome::kFailed, kSaveFailed);
    return;
  }
  RememberHexFile(*chosen);
  const std::string name = NameOf(*chosen);
  AppendLog("Save PIC: " + std::to_string(wordsRead) + " words read, " + std::to_string(kept) +
            " not erased, written to " + name);
  if (!eepromLeftOut.empty()) {
    AppendLog("Save PIC: " + eepromLeftOut);
    AppendLog("Save PIC: the EEPROM was left out of " + name);
    Box(*this,
        "The PIC was saved to " + name + ": " + std::to_string(kept) +
            " words not erased.\r\n\r\nThe " + eepromLeftOut.substr(4) +
            ", so it was left out of the file.",
        kSaveCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    SetOutcome(Outcome::kFailed, "the PIC's EEPROM is protected: it was not saved");
    return;
  }
  Box(*this, "The PIC was saved to " + name + ": " + std::to_string(kept) + " words not erased.",
      kSaveCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
  EndLinkCommand();
}

}  // namespace app
