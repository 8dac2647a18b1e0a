// The batch options of the command line.

#include "program/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Takes the vector by value so each test can pass a brace list of literals; the result carries the
// parsed options (tested as a bool), an error text and the windowless flag.
program::ParsedOptions Parse(std::vector<std::string_view> args) {
  return program::ParseOptions(args);
}

// Run a uses the spaced form of each option and run b the `=` form, so both spellings must fill
// the same fields.
TEST(BatchOptions, BothSpellingsOfEveryOption) {
  // The value after --batch stays one argument even though it holds a space and a semicolon, and
  // "30" is read as the unsigned 30.
  const auto a = Parse({"--simulate", "--batch", "connect; status", "--yes", "--wait-board", "30",
                        "--trace", "wire.txt"});
  ASSERT_TRUE(a.options) << a.error;
  EXPECT_TRUE(a.options->BatchMode());
  EXPECT_EQ(*a.options->batch, "connect; status");
  EXPECT_TRUE(a.options->yes);
  EXPECT_EQ(a.options->waitBoardSeconds, 30u);
  EXPECT_EQ(a.options->tracePath, "wire.txt");

  // With only --batch-file given, batch stays empty, yet BatchMode still reports true, so either
  // option turns batch mode on.
  const auto b = Parse({"--batch-file=plan.txt", "--wait-board=0", "--trace=t"});
  ASSERT_TRUE(b.options) << b.error;
  EXPECT_EQ(b.options->batchFile, "plan.txt");
  EXPECT_FALSE(b.options->batch.has_value());
  EXPECT_TRUE(b.options->BatchMode());
  EXPECT_EQ(b.options->tracePath, "t");

  // The window traces too.
  const auto c = Parse({"--simulate", "--trace", "wire.txt"});
  // --trace is accepted here without any batch option, whereas --yes and --wait-board alone are
  // refused in MisuseIsRefused.
  ASSERT_TRUE(c.options) << c.error;
  EXPECT_FALSE(c.options->BatchMode());
  EXPECT_EQ(c.options->tracePath, "wire.txt");
}

// Bare --simulate gives "ZBK 2.1" with access granted. A generation name picks its version, "none"
// gives an empty version, and an access name keeps 2.1 but changes the access. Any other text,
// such as "ZBK 3.7", is taken as the version word for word.
TEST(SimulateOption, GenerationsAndAccessNames) {
  using program::SimulatedAccess;
  struct Case {
    std::string_view arg;
    const char* version;
    SimulatedAccess access;
  };
  for (const Case c : {Case{"--simulate", "ZBK 2.1", SimulatedAccess::kGranted},
                       Case{"--simulate=zbk3", "ZBK 3.0", SimulatedAccess::kGranted},
                       Case{"--simulate=none", "", SimulatedAccess::kGranted},
                       Case{"--simulate=denied", "ZBK 2.1", SimulatedAccess::kDenied},
                       Case{"--simulate=granted-late", "ZBK 2.1", SimulatedAccess::kGrantedLate},
                       Case{"--simulate=ZBK 3.7", "ZBK 3.7", SimulatedAccess::kGranted}}) {
    const auto r = Parse({c.arg});
    ASSERT_TRUE(r.options) << c.arg << ": " << r.error;
    // Every form, including "none", still sets the simulate flag.
    EXPECT_TRUE(r.options->simulate);
    EXPECT_EQ(r.options->simulatedVersion, c.version) << c.arg;
    EXPECT_EQ(r.options->simulatedAccess, c.access) << c.arg;
  }
}

// --simulate alone gives the PIC "16f877". Named PICs are taken in either spelling, and the order
// does not matter: in the fourth case the PIC comes before --simulate. An unknown PIC is refused
// with a message that lists the known ones, starting "16f877".
TEST(SimulateOption, ThePicBehindTheBoard) {
  struct Case {
    std::vector<std::string_view> args;
    const char* pic;  // nullptr: refused, saying `says`
    const char* says;
  };
  const Case cases[] = {
      {{"--simulate"}, "16f877", ""},
      {{"--simulate", "--simulate-pic", "16f877a"}, "16f877a", ""},
      {{"--simulate=zbk3", "--simulate-pic=16f876a"}, "16f876a", ""},
      {{"--simulate-pic", "none", "--simulate"}, "none", ""},
      {{"--simulate", "--simulate-pic=protected", "--batch", "identify-pic"}, "protected", ""},
      {{"--simulate", "--simulate-pic", "16f84"}, nullptr, "--simulate-pic needs a PIC: 16f877"},
      {{"--simulate", "--simulate-pic"}, nullptr, "--simulate-pic needs a PIC"},
      {{"--simulate", "--simulate-pic", "--batch", "x"}, nullptr, "is an option"},
      {{"--simulate-pic", "16f877a"}, nullptr, "it needs --simulate"},
      {{"--simulate", "--simulate-pic=none", "--simulate-pic=none"}, nullptr, "given twice"},
  };
  for (const Case& c : cases) {
    const auto r = Parse(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // A null pic marks a refusal. Only a substring of the error is checked, so the messages may
    // carry more text around it.
    if (!c.pic) {
      EXPECT_FALSE(r.options);
      EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
      continue;
    }
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->simulatedPic, c.pic);
  }
}

// Refused: a value-taking option with no value or an empty `=` value, both batch sources at once,
// and batch-only options without a batch. --wait-board is refused at -1, at 86401 and at 1.5,
// while 0 and 30 pass in the first test.
TEST(BatchOptions, MisuseIsRefused) {
  const std::vector<std::vector<std::string_view>> bad = {
      {"--batch"},
      {"--batch-file"},
      {"--batch-file="},
      {"--trace"},
      {"--batch", "status", "--batch-file", "plan.txt"},
      {"--yes"},
      {"--wait-board", "5"},
      {"--batch", "status", "--wait-board"},
      {"--batch", "status", "--wait-board", "-1"},
      {"--batch", "status", "--wait-board", "86401"},
      {"--batch", "status", "--wait-board", "1.5"},
      {"--batch", "status", "--screenshot", "s.png"},
      // An option where a value belongs, and an option given twice.
      {"--trace", "--batch", "status"},
      {"--screenshot", "--batch-file=x"},
      {"--batch", "status", "--batch", "show"},
      {"--batch-file=a", "--batch-file", "b"},
      {"--simulate", "--simulate=zbk3", "--batch", "status"},
      {"-h", "--help"},
      // Boards on the simulated bus without it: the real bus would be used.
      {"--simulate-boards", "2", "--batch", "status"},
      {"--simulate-boards=1", "--batch", "status"},
      {"--no-operator"},
  };
  // Beyond the refusal itself, every case must give a non-empty error and set windowless.
  for (const auto& args : bad) {
    const auto r = Parse(args);
    EXPECT_FALSE(r.options) << args.front() << " " << args.size();
    EXPECT_FALSE(r.error.empty());
    // None of these is the toolkit's to explain: they are told without a window.
    EXPECT_TRUE(r.windowless) << r.error;
  }
}

TEST(BatchOptions, AnUnknownOptionIsTheToolkitsUnlessABatchIsAsked) {
  // Without a batch request, the unknown -platform is not reported windowless, so it is left to
  // the toolkit.
  const auto window = Parse({"-platform", "offscreen", "--simulate"});
  EXPECT_FALSE(window.options);
  EXPECT_FALSE(window.windowless);
  // Once a batch is asked for, the same option is refused windowless with the exact text checked
  // below.
  const auto batch = Parse({"-platform", "offscreen", "--batch", "status"});
  EXPECT_FALSE(batch.options);
  EXPECT_TRUE(batch.windowless);
  EXPECT_EQ(batch.error, "unknown option: -platform");
  // "--batch" inside the `=` value of --trace is a file name, not an option, so batch mode stays
  // off.
  const auto named = Parse({"--trace=--batch", "--simulate"});
  ASSERT_TRUE(named.options) << named.error;
  EXPECT_EQ(named.options->tracePath, "--batch");
  EXPECT_FALSE(named.options->BatchMode());
}

// AsksForBatch looks at the raw arguments before any full parse. It knows both spellings, ignores
// toolkit options, and does not match a longer name that only starts with "--batch".
TEST(BatchOptions, BatchIsSeenBeforeAnythingElseLooksAtTheArguments) {
  EXPECT_TRUE(program::AsksForBatch(std::vector<std::string_view>{"--simulate", "--batch", "x"}));
  EXPECT_TRUE(program::AsksForBatch(std::vector<std::string_view>{"--batch-file=plan.txt"}));
  EXPECT_FALSE(
      program::AsksForBatch(std::vector<std::string_view>{"--simulate", "-platform", "xcb"}));
  EXPECT_FALSE(program::AsksForBatch(std::vector<std::string_view>{"--batches"}));
}

}  // namespace

namespace {

// --check-hex collects each following argument until the next "--" option; here --device ends the
// list and takes its own value.
TEST(NoWindowOptions, CheckHexTakesEveryFileUpToTheNextOption) {
  const auto a = Parse({"--check-hex", "a.hex", "b.hex", "--device", "/dev/hidraw3"});
  ASSERT_TRUE(a.options) << a.error;
  EXPECT_EQ(a.options->checkHex, (std::vector<std::string>{"a.hex", "b.hex"}));
  EXPECT_EQ(a.options->devicePath, "/dev/hidraw3");
  // --check-hex and --list-devices ask for no window; --device alone does not.
  EXPECT_TRUE(program::AsksForNoWindow(std::vector<std::string_view>{"--check-hex", "a.hex"}));
  EXPECT_TRUE(program::AsksForNoWindow(std::vector<std::string_view>{"--list-devices"}));
  EXPECT_FALSE(program::AsksForNoWindow(std::vector<std::string_view>{"--device", "x"}));

  // --simulate-boards=3 is accepted alongside --simulate and --list-devices.
  const auto b = Parse({"--simulate", "--simulate-boards=3", "--list-devices"});
  ASSERT_TRUE(b.options) << b.error;
  EXPECT_TRUE(b.options->listDevices);
  EXPECT_EQ(b.options->simulatedBoards, 3u);
}

// Refused: an empty hex list, --device without a value, board counts of 0 and 9, and any pairing
// of --check-hex, --list-devices, --batch or --screenshot with one another.
TEST(NoWindowOptions, BadUsesAreRefused) {
  const std::vector<std::vector<std::string_view>> bad = {
      {"--check-hex"},
      {"--check-hex", "--simulate"},
      {"--device"},
      {"--device="},
      {"--simulate-boards", "0"},
      {"--simulate-boards", "9"},
      {"--check-hex", "a.hex", "--batch", "status"},
      {"--list-devices", "--check-hex", "a.hex"},
      {"--list-devices", "--screenshot", "x.png"},
  };
  for (const auto& args : bad) {
    const auto r = Parse(args);
    // args[1] is only read when it exists, so the one-element cases do not index past the end.
    EXPECT_FALSE(r.options) << args.front() << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_FALSE(r.error.empty());
  }
}

}  // namespace

namespace {

TEST(ProductionOptions, TheirValuesAreRead) {
  // --progress=json sets progressJson, --keep-eeprom=board gives kBoardWins, and --serial-at reads
  // 0x21F0 as hexadecimal.
  const auto a = Parse({"--batch", "program-pic a.hex", "--json", "--progress=json",
                        "--keep-eeprom=board", "--serial-file", "n.txt", "--serial-at=0x21F0",
                        "--serial-bytes", "3", "--record", "r.csv", "--loop"});
  ASSERT_TRUE(a.options) << a.error;
  const auto& o = *a.options;
  EXPECT_TRUE(o.json);
  EXPECT_TRUE(o.progressJson);
  EXPECT_EQ(o.production.keepEeprom, batch::KeepEeprom::kBoardWins);
  EXPECT_EQ(o.production.serialFile, "n.txt");
  EXPECT_EQ(o.production.serialAt, 0x21F0u);
  EXPECT_EQ(o.production.serialBytes, 3u);
  EXPECT_EQ(o.recordPath, "r.csv");
  EXPECT_TRUE(o.loop);

  // Bare --keep-eeprom means kFileWins. The decimal 8464 is 2×4096 + 1×256 + 16, which is 0x2110.
  const auto b = Parse(
      {"--batch", "program-pic a.hex", "--keep-eeprom", "--serial-file=n", "--serial-at", "8464"});
  ASSERT_TRUE(b.options) << b.error;
  EXPECT_EQ(b.options->production.keepEeprom, batch::KeepEeprom::kFileWins);
  EXPECT_EQ(b.options->production.serialAt, 0x2110u) << "decimal";
  EXPECT_EQ(b.options->production.serialBytes, 4u) << "the default";
}

// --json, --loop and --record need batch mode, --progress only takes json and --keep-eeprom only
// takes board. --serial-file and --serial-at need each other, and --serial-bytes needs
// --serial-file. Addresses must lie in 0x2100 to 0x21FF, so 0x20FF and 0x2200 fail just outside it
// and unparsable "21zz" gives the same message. Byte counts run from 1 to 4.
TEST(ProductionOptions, MisuseIsRefused) {
  const struct {
    std::vector<std::string_view> args;
    std::string_view error;
  } cases[] = {
      {{"--json"}, "--json is for batch mode"},
      {{"--loop", "--check-hex", "a.hex"}, "--loop is for batch mode"},
      {{"--record", "r", "--simulate"}, "--record is for batch mode"},
      {{"--batch", "s", "--progress=text"}, "--progress takes one form"},
      {{"--batch", "s", "--keep-eeprom=file"}, "--keep-eeprom takes one value"},
      {{"--batch", "s", "--serial-file", "n"}, "--serial-file needs --serial-at"},
      {{"--batch", "s", "--serial-at", "0x2100"}, "--serial-at needs --serial-file"},
      {{"--batch", "s", "--serial-bytes", "2"}, "--serial-bytes needs --serial-file"},
      {{"--batch", "s", "--serial-file", "n", "--serial-at", "0x2200"}, "0x2100 to 0x21FF"},
      {{"--batch", "s", "--serial-file", "n", "--serial-at", "0x20FF"}, "0x2100 to 0x21FF"},
      {{"--batch", "s", "--serial-file", "n", "--serial-at", "21zz"}, "0x2100 to 0x21FF"},
      {{"--batch", "s", "--serial-file", "n", "--serial-at", "0x2100", "--serial-bytes", "5"},
       "from 1 to 4"},
      {{"--batch", "s", "--serial-file", "n", "--serial-at", "0x2100", "--serial-bytes", "0"},
       "from 1 to 4"},
      {{"--batch", "s", "--record", "--loop"}, "--record needs a value"},
      {{"--batch", "s", "--json", "--json"}, "--json is given twice"},
      {{"--batch", "s", "--keep-eeprom", "--keep-eeprom=board"}, "--keep-eeprom is given twice"},
  };
  // Each expected text only has to appear somewhere in the error.
  for (const auto& c : cases) {
    const auto r = Parse(c.args);
    EXPECT_FALSE(r.options) << c.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

}  // namespace
