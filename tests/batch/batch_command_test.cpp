// The batch parser: every name and value checked before anything runs, and put as the window
// writes it.

#include "batch/batch_command.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "params/parameter_file.h"

namespace {

using batch::Field;
using batch::ParseBatch;
using batch::ParseBatchFile;
using batch::Verb;

// Tests of ParseBatch, ParseBatchFile and ParseCommand, which turn batch text into commands, each
// with a verb, a field for set, a normalized value text, a number and a place label, or else into
// one error and no commands. Good rows give the exact value and number each command must carry;
// Bad rows give a piece of text the error must contain. Further tests check how semicolons, line
// breaks, '#' comments and double quotes split the text, that one bad command empties the whole
// result, that each field has its own name and control, and that every parameter-file key is a
// field set accepts.
struct Good {
  const char* text;
  Verb verb;
  // Checked only for set; other verbs carry kSteps here as filler.
  Field field;
  // The value as the parser normalizes it: "0300" loses its leading zero, ON and no become on and
  // off, a bare 9 for step3 becomes Pin9(D7), and 0x1ffc is upper-cased after its 0x.
  std::string value;
  // The numeric meaning: the number itself, 1 or 0 for on and off, kPicRevAAuto for auto, or a
  // list index, so that timer 10, 20 and 50 give 0, 1 and 2.
  std::uint32_t number;
};

TEST(BatchCommand, GoodCommandsCarryTheValueAsTheWindowWritesIt) {
  const Good cases[] = {
      {"connect", Verb::kConnect, Field::kSteps, "", 0},
      {"  STATUS ", Verb::kStatus, Field::kSteps, "", 0},
      {"set steps 128", Verb::kSet, Field::kSteps, "128", 128},
      {"set rate 1", Verb::kSet, Field::kRate, "1", 1},
      {"set motors 0300", Verb::kSet, Field::kMotors, "300", 300},
      {"set repeat 0", Verb::kSet, Field::kRepeat, "0", 0},
      {"set step-duration 510", Verb::kSet, Field::kStepDuration, "510", 510},
      {"set dir-delay 0", Verb::kSet, Field::kDirDelay, "0", 0},
      {"set braxo ON", Verb::kSet, Field::kBraxo, "on", 1},
      {"set active-high no", Verb::kSet, Field::kActiveHigh, "off", 0},
      {"set pic-rev-a 1", Verb::kSet, Field::kPicRevA, "on", 1},
      {"set pic-rev-a AUTO", Verb::kSet, Field::kPicRevA, "auto", batch::kPicRevAAuto},
      {"identify-pic", Verb::kIdentifyPic, Field::kSteps, "", 0},
      {"set timer 10", Verb::kSet, Field::kTimer, "10", 0},
      {"set timer 20kHz", Verb::kSet, Field::kTimer, "20", 1},
      {"set timer 50k", Verb::kSet, Field::kTimer, "50", 2},
      {"set step1 Pin5(D3)", Verb::kSet, Field::kStep1, "Pin5(D3)", 0},
      {"set dir4 pin2(d0)", Verb::kSet, Field::kDir4, "Pin2(D0)", 0},
      {"set step3 9", Verb::kSet, Field::kStep3, "Pin9(D7)", 0},
      {"set motor-on-pin 17", Verb::kSet, Field::kMotorOnPin, "Pin17", 0},
      {"set motor-on-pin pin1", Verb::kSet, Field::kMotorOnPin, "Pin1", 0},
      {"set step-mode 1/16", Verb::kSet, Field::kStepMode, "1/16 step", 0},
      {"set step-mode full  STEP", Verb::kSet, Field::kStepMode, "Full step", 0},
      {"set addr 0x1ffc", Verb::kSet, Field::kAddr, "0x1FFC", 0x1FFC},
      {"set addr 16", Verb::kSet, Field::kAddr, "16", 16},
      {"read-pic 0XfFfF", Verb::kReadPic, Field::kSteps, "0xFFFF", 0xFFFF},
      {"preset atelier   norvex", Verb::kPreset, Field::kSteps, "Atelier Norvex", 0},
      {"preset QD5500-ZBK", Verb::kPreset, Field::kSteps, "QD5500-ZBK", 0},
      {"program-pic \"my file.hex\"", Verb::kProgramPic, Field::kSteps, "my file.hex", 0},
      {"program-pic /tmp/a b.hex", Verb::kProgramPic, Field::kSteps, "/tmp/a b.hex", 0},
      {"wait 2500", Verb::kWait, Field::kSteps, "", 2500},
      {"show", Verb::kShow, Field::kSteps, "", 0},
      {"show WIRING", Verb::kShow, Field::kSteps, "wiring", 0},
      {"save-params \"bench 2.zbk\"", Verb::kSaveParams, Field::kSteps, "bench 2.zbk", 0},
      {"load-params a.zbk", Verb::kLoadParams, Field::kSteps, "a.zbk", 0},
      {"diff-params a.zbk", Verb::kDiffParams, Field::kSteps, "a.zbk", 0},
      {"wait 86400000", Verb::kWait, Field::kSteps, "", 86400000},
      // In double quotes a name may hold '#' and ';'; \" is a quote and \\ a backslash there,
      // any other backslash is itself.
      {"program-pic \"my #1.hex\"", Verb::kProgramPic, Field::kSteps, "my #1.hex", 0},
      {"save-pic \"a;b.hex\"", Verb::kSavePic, Field::kSteps, "a;b.hex", 0},
      {"verify-pic \"say \\\"hi\\\".hex\"", Verb::kVerifyPic, Field::kSteps, "say \"hi\".hex", 0},
      {"program-pic \"C:\\chips\\x.hex\"", Verb::kProgramPic, Field::kSteps, "C:\\chips\\x.hex", 0},
      {"program-pic \"back\\\\slash.hex\"  ", Verb::kProgramPic, Field::kSteps, "back\\slash.hex",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each row is a single command, so it must parse to exactly one.
    const auto r = ParseBatch(c.text);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.commands.size(), 1u);
    const auto& cmd = r.commands.front();
    EXPECT_EQ(cmd.verb, c.verb);
    // Non-set rows hold a filler field, so comparing it would test nothing.
    if (c.verb == Verb::kSet) {
      EXPECT_EQ(cmd.field, c.field);
    }
    EXPECT_EQ(cmd.value, c.value);
    EXPECT_EQ(cmd.number, c.number);
  }
  // A read-pic without an address and one with address 0 both have number 0; hasAddress is what
  // tells them apart.
  const auto plain = ParseBatch("read-pic");
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain.commands.front().hasAddress);
  EXPECT_TRUE(ParseBatch("read-pic 0").commands.front().hasAddress);
}

struct Bad {
  const char* text;
  // A fragment, not the whole message, so each row pins down only the wording it is about.
  const char* says;  // part of the message
};

TEST(BatchCommand, BadNamesAndValuesAreRefusedWithTheirPlace) {
  const Bad cases[] = {
      {"frobnicate", "command 1 \"frobnicate\": unknown command \"frobnicate\"; the commands are"},
      {"status now", "status takes no value (found \"now\")"},
      {"set", "set needs a field and a value"},
      {"set stpes 5", "unknown field \"stpes\"; the fields are steps, rate,"},
      {"set steps", "set steps needs a value"},
      {"set steps 0", "\"0\" is not a number from 1 to 128"},
      {"set steps 129", "from 1 to 128"},
      {"set rate 128", "from 1 to 127"},
      {"set steps -5", "\"-5\" is not a number"},
      {"set motors 4294967296", "is not a number from 0 to 4294967295"},
      {"set step-duration 512", "from 0 to 510"},
      {"set dir-delay 1.5", "is not a number"},
      {"set braxo maybe", "is neither on nor off"},
      // Only the revision checkbox can follow the part.
      {"set braxo auto", "\"auto\" is neither on nor off"},
      {"set pic-rev-a maybe", "is neither on nor off nor auto"},
      {"identify-pic now", "identify-pic takes no value"},
      {"set timer 25", "is not 10, 20 or 50"},
      {"set step1 Pin10(D8)", "is not a pin; pins are Pin2(D0), Pin3(D1)"},
      {"set dir2 1", "is not a pin"},
      {"set motor-on-pin 2", "is not one of Pin1, Pin17"},
      {"set step-mode 1/32", "is not one of Full step, 1/2 step"},
      {"set addr 0x10000", "is not a word address from 0 to 65535"},
      {"set addr 1F", "is not a word address"},
      {"read-pic 0x", "is not a word address"},
      {"program-pic", "program-pic needs the HEX file"},
      {"program-pic \"\"", "program-pic needs the HEX file"},
      {"preset", "preset needs one of QD5500, QD5500-ZBK, LORVEN"},
      {"preset QD55", "\"QD55\" is not one of"},
      {"wait", "wait needs a time"},
      {"wait 1s", "is not a time in milliseconds"},
      {"show pins", "\"pins\" is not something to show; write show or show wiring"},
      {"save-params", "save-params needs the parameter file to write"},
      {"load-params \"\"", "load-params needs a parameter file"},
      {"diff-params", "diff-params needs the parameter file to compare with"},
      // Bounded as --wait-board: a day at most.
      {"wait 86400001", "wait: \"86400001\" is more than a day (at most 86400000 ms)"},
      {"wait 4294967295", "is more than a day"},
      {"program-pic \"open.hex", "program-pic: the quote before the file name is not closed"},
      {"save-pic \"a.hex\" b", "save-pic: text after the closing quote: \"b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = ParseBatch(c.text);
    EXPECT_FALSE(r.ok());
    // A refused command never leaves a partial list behind.
    EXPECT_TRUE(r.commands.empty());
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

TEST(BatchCommand, OneBadCommandRefusesTheWholeBatch) {
  // Only the third command is bad, yet the result has no commands at all.
  const auto r = ParseBatch("connect; status; set steps 500; status");
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.commands.empty());
  // rfind with position 0 is a prefix test: the error must begin with the bad command's place and
  // text.
  EXPECT_EQ(r.error.rfind("command 3 \"set steps 500\": ", 0), 0u) << r.error;
}

TEST(BatchCommand, SemicolonsAndLineBreaksSeparateCommandsAndEmptyOnesAreSkipped) {
  // The empty piece between ";;" and the one after the last ';' are skipped and do not count, so
  // read-pic, the fourth piece, is labelled "command 3".
  const auto r = ParseBatch(" connect ;; status\nread-pic 0x10 ; ");
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.commands.size(), 3u);
  EXPECT_EQ(r.commands[0].verb, Verb::kConnect);
  EXPECT_EQ(r.commands[1].verb, Verb::kStatus);
  EXPECT_EQ(r.commands[2].where, "command 3");
  // The command text is kept with its surrounding blanks trimmed.
  EXPECT_EQ(r.commands[2].text, "read-pic 0x10");
  // Text made only of separators holds no command and is refused.
  EXPECT_FALSE(ParseBatch(" ; ;").ok());

  // A ';' inside double quotes belongs to the file name.
  const auto quoted = ParseBatch("program-pic \"a;b.hex\"; save-pic \"x\\\";y.hex\";status");
  ASSERT_TRUE(quoted.ok()) << quoted.error;
  ASSERT_EQ(quoted.commands.size(), 3u);
  EXPECT_EQ(quoted.commands[0].value, "a;b.hex");
  // The escaped quote ends nothing, so the ';' after it is still inside the name.
  EXPECT_EQ(quoted.commands[1].value, "x\";y.hex");
  EXPECT_EQ(quoted.commands[2].verb, Verb::kStatus);
  // Empty input gets its own wording rather than a per-command error.
  EXPECT_EQ(ParseBatch("").error, "the batch holds no command");
}

TEST(BatchCommand, FileHasOneCommandALineWithCommentsAndNamesItsLines) {
  const std::string text =
      "# production run\r\n"
      "connect\r\n"
      "\n"
      "   set steps 64   # fewer steps\n"
      "program-pic run#2.hex\n"
      "status";
  // The file name and physical line number form each command's place; the CRLF endings, a blank
  // line, leading blanks and a trailing comment are all accepted.
  const auto r = ParseBatchFile(text, "plan.txt");
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.commands.size(), 4u);
  EXPECT_EQ(r.commands[0].where, "plan.txt:2");
  EXPECT_EQ(r.commands[1].number, 64u);
  EXPECT_EQ(r.commands[1].where, "plan.txt:4");
  // '#' with no blank before it does not start a comment, so it stays in the name.
  EXPECT_EQ(r.commands[2].value, "run#2.hex");
  EXPECT_EQ(r.commands[3].where, "plan.txt:6");

  const auto bad = ParseBatchFile("connect\n\nset timer 30\n", "plan.txt");
  // Blank lines are counted too, so the bad command on the third line is labelled ":3".
  EXPECT_EQ(bad.error.rfind("plan.txt:3 \"set timer 30\": ", 0), 0u) << bad.error;
  // A '#' or ';' inside double quotes is part of the name; a '#' after them starts a comment.
  const auto quoted =
      ParseBatchFile("program-pic \"my #1.hex\"  # the first\nsave-pic \"a;b #c\"\n", "plan.txt");
  ASSERT_TRUE(quoted.ok()) << quoted.error;
  ASSERT_EQ(quoted.commands.size(), 2u);
  EXPECT_EQ(quoted.commands[0].value, "my #1.hex");
  EXPECT_EQ(quoted.commands[1].value, "a;b #c");
  // Without quotes, " #" starts a comment, as it always has.
  const auto unquoted = ParseBatchFile("program-pic my #1.hex\n", "plan.txt");
  ASSERT_TRUE(unquoted.ok());
  EXPECT_EQ(unquoted.commands[0].value, "my");
  // A line holds one command: a ';' is part of it.
  EXPECT_FALSE(ParseBatchFile("connect; status\n", "plan.txt").ok());
  // A file made only of comments and blank lines holds no command and is refused.
  EXPECT_FALSE(ParseBatchFile("# nothing\n\n", "plan.txt").ok());
}

TEST(BatchCommand, EveryFieldHasItsOwnNameAndControl) {
  // insert().second is false for a value already in the set, so a repeated name or control id
  // fails on the row that repeats it.
  std::set<std::string_view> names;
  std::set<int> controls;
  for (const auto& f : batch::Fields()) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_TRUE(controls.insert(f.controlId).second) << f.name;
    // InfoOf must return a reference to the same entry in the table, not an equal copy.
    EXPECT_EQ(&batch::InfoOf(f.field), &f);
    // "x" suits no field, so each field's error must name it as "set <name>".
    EXPECT_TRUE(
        ParseBatch("set " + std::string(f.name) + " x").error.find("set " + std::string(f.name)) !=
        std::string::npos);
  }
  // The table must hold 21 fields, each with a name of its own.
  EXPECT_EQ(names.size(), 21u);
}

// A parameter file says what `set` says: every key of the file is a field `set` takes.
TEST(BatchCommand, ParameterFileKeysAreSetFields) {
  for (const auto key : params::kParameterKeys) {
    const auto r = batch::ParseCommand("set " + std::string(key) + " x", "test");
    // Only an unknown-field error counts here; a value error for "x" is expected and passes.
    EXPECT_EQ(r.error.find("unknown field"), std::string::npos) << key << ": " << r.error;
  }
}

}  // namespace
