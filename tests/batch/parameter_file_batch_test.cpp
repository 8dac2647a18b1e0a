// Parameter files, the Program ZBK pin warning and `show wiring` in batch mode, on simulated
// boards of each generation.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/batch_runner.h"
#include "clock/clock.h"
#include "hidlink/hid_link.h"
#include "pic/pic_dialog_support.h"
#include "program/session.h"
#include "sim/sim_hid_platform.h"

namespace {

using pictest::TempDir;

// Fixture for batch runs on the simulated bus. Members start in declaration order, so clock exists
// before bus and session, which take it when they are built. The session is built over bus and
// clock and kept for the whole test, while each runner in Run is given only the clock and two line
// sinks. Tests add boards to bus and then inspect the collected lines.
class ParamsBatch : public ::testing::Test {
 protected:
  // HidLink::devicePath is static, so a path a test sets would still point at its board in later
  // tests; clearing it here returns each test to the default device choice.
  ~ParamsBatch() override { hidlink::HidLink::devicePath.clear(); }

  // Both lists are emptied first, so each call's checks see only the lines of this batch. A parse
  // error is reported through the test but does not stop the call: parsed.commands is still handed
  // to a new runner and its exit status returned.
  int Run(const std::string& text) {
    out.clear();
    err.clear();
    const auto parsed = batch::ParseBatch(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    // A new runner per call with default settings ({}): the first sink collects output lines, the
    // second error lines.
    batch::BatchRunner runner(clock, {},
                              {[this](std::string_view l) { out.emplace_back(l); },
                               [this](std::string_view l) { err.emplace_back(l); }});
    return runner.Run(parsed.commands);
  }
  // Whole-line match, for lines whose exact text is fixed; HasPart below matches any substring,
  // for lines that carry a file path or further text.
  bool Has(const std::vector<std::string>& lines, const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool HasPart(const std::vector<std::string>& lines, const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Joins the lines with newlines so a failed expectation can print everything the batch wrote.
  std::string All(const std::vector<std::string>& lines) const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  // Counts traced frames sent to the board whose second byte is 'a'. A one-byte frame is skipped
  // because it has no second byte. The load test compares this count before and after a batch to
  // show that no such frame went out.
  int Writes() const {
    return static_cast<int>(std::count_if(
        bus.Trace().begin(), bus.Trace().end(),
        [](const auto& e) { return e.toBoard && e.bytes.size() > 1 && e.bytes[1] == 'a'; }));
  }

  clk::VirtualClock clock;
  sim::SimHidPlatform bus{clock};
  program::Session session{nullptr, &bus, &clock};
  std::vector<std::string> out;
  std::vector<std::string> err;
  // Parameter files of a test are written under this directory.
  TempDir dir;
};

TEST_F(ParamsBatch, AFileSavedFromOneBoardProgramsAnotherToTheSameValues) {
  // Two boards on one bus; the batch below works on the first, as the saved file's version line
  // shows.
  const int first = bus.AddBoard("ZBK 2.1");
  const int second = bus.AddBoard("ZBK 2.4");
  const std::string file = (dir.path() / "bench.zbk").string();
  // The values are set and sent with program-zbk before save-params, so the file holds what the
  // first board now carries.
  ASSERT_EQ(Run("preset Atelier Norvex; set step-mode 1/8; set step-duration 24; set dir-delay 6; "
                "set timer 20; set step3 Pin2(D0); set dir3 Pin9(D7); set motor-on-pin Pin1; "
                "program-zbk; connect; save-params " +
                file),
            batch::kExitOk)
      << All(err);
  const std::string text = pictest::ReadText(file);
  EXPECT_NE(text.find("generation = 2\nversion = \"ZBK 2.1\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("step3 = Pin2(D0)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("step-mode = 1/8 step\n"), std::string::npos) << text;
  // The boards differ before any load, so the equality at the end of the test can only come from
  // the loaded file.
  EXPECT_NE(bus.Board(second)->Parameters(), bus.Board(first)->Parameters());

  // Later batches talk to the second board through its simulated device name, built from the index
  // AddBoard returned.
  hidlink::HidLink::devicePath = "sim:hid#" + std::to_string(second);
  // diff-params exits with failure when any value differs, and names each one with the file's
  // value and the panel's: step-duration is 24 in the file and 10 on the panel.
  ASSERT_EQ(Run("diff-params " + file), batch::kExitFailure);
  EXPECT_TRUE(Has(out, "step-duration: file 24, panel 10")) << All(out);
  // Loading alone programs nothing.
  const int before = Writes();
  ASSERT_EQ(Run("load-params " + file), batch::kExitOk) << All(err);
  EXPECT_EQ(Writes(), before);
  // Load, program and compare in one batch; only program-zbk sends the values, so a second
  // diff-params now finds no difference.
  ASSERT_EQ(Run("load-params " + file + "; program-zbk; connect; diff-params " + file),
            batch::kExitOk)
      << All(err);
  EXPECT_TRUE(Has(out, file + ": the panel holds every value of the file")) << All(out);
  EXPECT_EQ(bus.Board(second)->Parameters(), bus.Board(first)->Parameters());
}

// Each refusal names the file, then the number of the refused line (for example "3:" for the speed
// key on the third line), or no number when the whole file lacks something, such as the generation
// line.
TEST_F(ParamsBatch, RefusedFilesStopTheBatchNamingTheLine) {
  struct Case {
    std::string board;
    std::string content;
    std::string message;  // after "file: "
  };
  const std::vector<Case> cases = {
      {"ZBK 2.1", "generation = 2\nstep-duration = 10\nspeed = 3\n", "3: unknown key \"speed\""},
      {"ZBK 2.1", "generation = 2\ndir-delay = 600\n",
       "2: dir-delay: \"600\" is out of range: a number from 0 to 510 (\xC2\xB5s)"},
      {"ZBK 2.1", "# from the old bench\ngeneration = 1\nstep-duration = 2\nstep1 = Pin3(D1)\n",
       "2: the file was saved for the pin set of generation 1; this board's lists hold all pins"},
      {"ZBK V1.0", "generation = 2\nstep1 = Pin2(D0)\n",
       "1: the file was saved for the pin set of generation 2; this board's lists hold "
       "generation 1's fixed sets"},
      {"ZBK V1.0", "generation = 1\ntimer = 50\n",
       "2: timer: 50 kHz is out of range: only boards of generation 2 and 3 have it"},
      {"BRAXO", "generation = 0\nstep1 = Pin3(D1)\n",
       "2: this BRAXO board's pins are not set from here"},
      {"ZBK 2.1", "generation = 2\nstep-duration 12\n", "2: not a \"key = value\" line"},
      {"ZBK 2.1", "step-duration = 12\n", "the file has no generation line"},
  };
  // Every case has its own bus, session and board, because the board version changes from case to
  // case; the shared clock is only read.
  for (const auto& c : cases) {
    sim::SimHidPlatform own{clock};
    program::Session s{nullptr, &own, &clock};
    own.AddBoard(c.board);
    // Every case rewrites the same file name, so each message is checked against that case's
    // content only.
    const auto file = dir.Write("refused.zbk", c.content).string();
    std::vector<std::string> o, e;
    auto run = [&](const std::string& text) {
      o.clear();
      e.clear();
      batch::BatchRunner runner(clock, {},
                                {[&](std::string_view l) { o.emplace_back(l); },
                                 [&](std::string_view l) { e.emplace_back(l); }});
      return runner.Run(batch::ParseBatch(text).commands);
    };
    // show would print "preset = " lines; their absence shows the batch stopped at the refused
    // load-params and never reached show.
    EXPECT_EQ(run("load-params " + file + "; show"), batch::kExitFailure) << c.content;
    EXPECT_TRUE(HasPart(e, file + ": " + c.message)) << c.content << All(e);
    EXPECT_TRUE(HasPart(e, "Nothing on the panel was changed.")) << All(e);
    EXPECT_FALSE(HasPart(o, "preset = ")) << "the batch goes on after a refusal";
  }
}

TEST_F(ParamsBatch, DiffParamsOfADamagedOrMissingFileFails) {
  bus.AddBoard("ZBK 2.1");
  const auto damaged = dir.Write("damaged.zbk", std::string("generation = 2\nstep1\0= 3\n", 25));
  EXPECT_EQ(Run("diff-params " + damaged.string()), batch::kExitFailure);
  EXPECT_TRUE(HasPart(err, damaged.string() + ": 2: NUL byte: not a text file")) << All(err);
  // A missing file is found before anything runs.
  const auto parsed =
      batch::ParseBatch("status; diff-params " + (dir.path() / "none.zbk").string());
  // CheckFiles looks at the parsed commands without running any, so the missing file is named even
  // though status comes first.
  ASSERT_TRUE(parsed.ok());
  EXPECT_NE(batch::CheckFiles(parsed.commands).find("there is no file"), std::string::npos);
}

TEST_F(ParamsBatch, ProgramZbkWarnsOfAPinWithTwoSignalsAndSendsItUnchanged) {
  // Pin3(D1) is already Motor1's Step pin, so setting step2 to it gives one pin two signals.
  const int board = bus.AddBoard("ZBK 2.1");
  ASSERT_EQ(Run("set step2 Pin3(D1); program-zbk"), batch::kExitOk) << All(err);
  // The same warning goes to output as it stands and to errors with the "zbk-utility: " prefix.
  const std::string warning = "Warning: Pin3(D1) carries Motor1 (YL) Step and Motor2 (XL) Step";
  EXPECT_TRUE(Has(out, warning)) << All(out);
  EXPECT_TRUE(Has(err, "zbk-utility: " + warning)) << All(err);
  // The log has the warning before the "Done" line of the write.
  const auto at = std::find(out.begin(), out.end(), warning);
  ASSERT_NE(at, out.end());
  ASSERT_NE(at + 1, out.end());
  EXPECT_TRUE((at + 1)->starts_with("Done: ")) << *(at + 1);
  // The first two entries both hold 1, the data bit of Pin3(D1): the conflicting setting is
  // written exactly as it was set.
  EXPECT_EQ(bus.Board(board)->Parameters().pins,
            (std::array<std::uint8_t, 8>{1, 1, 5, 7, 0, 2, 4, 6}));

  // No conflict, no warning.
  ASSERT_EQ(Run("set step2 Pin5(D3); program-zbk"), batch::kExitOk);
  EXPECT_FALSE(HasPart(out, "Warning")) << All(out);
  EXPECT_TRUE(err.empty()) << All(err);
}

// Each case lists only some of the lines show wiring prints; a listed line must appear exactly,
// and other lines are not checked.
TEST_F(ParamsBatch, ShowWiringForEachGeneration) {
  struct Case {
    std::string version;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"BRAXO",
       {"Board: BRAXO board (generation 0): \"BRAXO\"",
        "Pins: a BRAXO board; its pins are not set from here", "pin 2 (D0): not set from here",
        "pin 18: ground", "Timer: 10 kHz, tick 100 \xC2\xB5s (BRAXO mode: fixed values)",
        "Dir before Step: 14 \xC2\xB5s; Step pulse: 50 \xC2\xB5s"}},
      {"ZBK V1.0",
       {"Board: ZBK board, generation 1: \"ZBK V1.0\"",
        "Pins: generation 1 fixed sets: Step on odd data bits (pins 3, 5, 7, 9), Dir on even data "
        "bits (pins 2, 4, 6, 8)",
        "pin 3 (D1): Motor1 (YL) Step", "pin 2 (D0): Motor1 (YL) Dir",
        "pin 17: Motor ON, active high", "pin 1: unused"}},
      {"ZBK 2.1",
       {"Board: ZBK board, generation 2: \"ZBK 2.1\"", "pin 9 (D7): Motor4 (XR) Step",
        "pin 17: Motor ON, active high",
        "Step period: 2000 \xC2\xB5s (Step rate 20 x 100 \xC2\xB5s)",
        "Fits: delay and pulse take 10 \xC2\xB5s of the 2000 \xC2\xB5s"}},
      {"ZBK 3.0", {"Board: ZBK board, generation 3: \"ZBK 3.0\"", "pin 8 (D6): Motor4 (XR) Dir"}},
  };
  // A separate bus, session and board for each version; the fixture's out and err are cleared and
  // reused.
  for (const auto& c : cases) {
    sim::SimHidPlatform own{clock};
    program::Session s{nullptr, &own, &clock};
    own.AddBoard(c.version);
    out.clear();
    err.clear();
    batch::BatchRunner runner(clock, {},
                              {[this](std::string_view l) { out.emplace_back(l); },
                               [this](std::string_view l) { err.emplace_back(l); }});
    ASSERT_EQ(runner.Run(batch::ParseBatch("show wiring").commands), batch::kExitOk) << c.version;
    for (const auto& line : c.lines)
      EXPECT_TRUE(Has(out, line)) << c.version << ": " << line << "\n" << All(out);
  }
}

TEST_F(ParamsBatch, ShowWiringNamesAConflictAndAStepThatDoesNotFit) {
  bus.AddBoard("ZBK 2.1");
  // dir3 on Pin5(D3) collides with Motor2's Step there. Rate 4 gives a 4 x 100 µs = 400 µs period,
  // while delay 200 plus pulse 300 need 500 µs, so 5 is the fastest rate that fits.
  ASSERT_EQ(
      Run("set dir3 Pin5(D3); set step-duration 300; set dir-delay 200; set rate 4; show wiring"),
      batch::kExitOk)
      << All(err);
  EXPECT_TRUE(Has(out, "pin 5 (D3): Motor2 (XL) Step and Motor3 (YR) Dir (conflict)")) << All(out);
  EXPECT_TRUE(Has(out, "Conflict: Pin5(D3) carries Motor2 (XL) Step and Motor3 (YR) Dir"));
  EXPECT_TRUE(Has(out,
                  "Does not fit: delay and pulse take 500 \xC2\xB5s, more than the 400 \xC2\xB5s; "
                  "the fastest Step rate that fits is 5 (500 \xC2\xB5s)"))
      << All(out);
}

}  // namespace
