// zbk, the console program, as scripts and operators run it: on the simulated board, with no
// display, looking at its standard output, standard error, exit status and the files it keeps.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/hex_text.h"
#include "pic/pic_dialog_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pictest::ReadText;

// Splits text at newlines; a last line without a newline is still kept, and a trailing newline
// adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Shell single quoting: each quote becomes '\'' (close, escaped quote, reopen), so a'b turns into
// 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Every line as a JSON object; a line that does not parse fails the test, and so does an object
// of the output without its "type".
std::vector<json> Objects(const std::vector<std::string>& lines, bool typed = true) {
  std::vector<json> objects;
  for (const std::string& line : lines) {
    // With no callback and exceptions off, a bad line yields a discarded value instead of
    // throwing; typed is turned off for record files, whose objects carry no "type".
    json object = json::parse(line, nullptr, false);
    EXPECT_FALSE(object.is_discarded()) << "not JSON: " << line;
    EXPECT_TRUE(object.is_object() && (!typed || object.contains("type"))) << line;
    if (!object.is_discarded()) objects.push_back(std::move(object));
  }
  return objects;
}

// RFC 4180: fields split at commas, quoted fields with doubled quotes, CR LF line ends.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // A quote opens a quoted field; inside one, a doubled quote adds one quote and a lone quote
  // closes it. A comma ends a field and CR LF ends a row; a lone LF stays in the field.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      ++i;
    } else {
      field += c;
    }
  }
  // Any field or row left over means the text did not end with CR LF.
  EXPECT_TRUE(row.empty() && field.empty()) << "the last line has no CR LF";
  return rows;
}

struct Result {
  // -1 stays when the program did not exit normally.
  int status = -1;
  std::vector<std::string> out;
  std::vector<std::string> err;
  std::string Err() const {
    std::string all;
    for (const auto& l : err) all += l + "\n";
    return all;
  }
};

class Zbk : public ::testing::Test {
 protected:
  Zbk() {
    // Two code words and one EEPROM byte, so a program of this file writes 3 words in 2 data
    // records.
    firmware = dir.Write("fw.hex", testkit::WordRecord(0x0000, {0x3005, 0x2800}) + "\n" +
                                       testkit::WordRecord(0x4200, {0x0011}) + "\n" +
                                       testkit::kEndRecord + "\n")
                   .string();
  }

  std::string Command(const std::vector<std::string>& args) const {
    // env drops DISPLAY and WAYLAND_DISPLAY, so zbk runs as on a machine without a display; each
    // argument is quoted for the shell.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(ZBK);
    for (const auto& a : args) command += " " + Quote(a);
    return command;
  }

  Result Run(const std::vector<std::string>& args, const std::string& name = "run") {
    const fs::path out = dir.path() / (name + ".out");
    const fs::path err = dir.path() / (name + ".err");
    // The run happens in the test directory, so relative names such as fw.hex resolve there;
    // stdout and stderr go to files named after name, and a later run of the same name overwrites
    // them.
    const std::string command = "cd " + Quote(dir.path().string()) + " && " + Command(args) + " >" +
                                Quote(out.string()) + " 2>" + Quote(err.string());
    const int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Lines(ReadText(out));
    r.err = Lines(ReadText(err));
    return r;
  }

  // zbk with a pseudo-terminal as its controlling terminal, as at the bench: `typed` is what the
  // operator types; standard output and standard error go to files.
  Result RunAtTerminal(const std::vector<std::string>& args, const std::string& typed) {
    // On an openpty failure the result keeps status -1 and no lines.
    Result r;
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
    const std::string out = (dir.path() / "tty.out").string();
    const std::string err = (dir.path() / "tty.err").string();
    std::vector<std::string> argv = {ZBK};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t child = fork();
    if (child == 0) {
      // setsid drops any controlling terminal, and TIOCSCTTY then makes the slave the new one, so
      // zbk's prompts and the typed answers pass through the pseudo-terminal while stdin is
      // /dev/null.
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int nullFd = open("/dev/null", O_RDONLY);
      dup2(nullFd, 0);
      dup2(outFd, 1);
      dup2(errFd, 2);
      // The slave stays open here: the terminal lives as long as the program.
      close(master);
      // 126 and 127 follow the shell's codes for a program that could not be started.
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
    // With the parent's copy closed, reading the master ends once the child's last copy of the
    // slave closes, and the read loop below stops at 0 or -1.
    close(slave);
    // The terminal keeps what is typed until the program reads it.
    if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
      ADD_FAILURE() << "could not type";
    }
    char buffer[4096];
    // Prompts and echoed typing are appended here; tests clear it themselves between runs.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
      shownOnTerminal.append(buffer, n);
    close(master);
    int raw = 0;
    waitpid(child, &raw, 0);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Lines(ReadText(out));
    r.err = Lines(ReadText(err));
    return r;
  }

  pictest::TempDir dir;
  std::string firmware;
  std::string shownOnTerminal;
};

TEST_F(Zbk, LinksNoToolkitAndRefusesWhatNeedsTheWindow) {
  // ldd lists the shared libraries zbk loads; libc must appear and no name may contain "Qt".
  std::FILE* ldd = popen(("ldd " + Quote(ZBK)).c_str(), "r");
  ASSERT_NE(ldd, nullptr);
  std::string libraries;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, ldd)) libraries += buffer;
  EXPECT_EQ(pclose(ldd), 0) << libraries;
  EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("Qt"), std::string::npos) << libraries;

  const Result version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  ASSERT_EQ(version.out.size(), 1u);
  EXPECT_TRUE(version.out[0].starts_with("zbk ")) << version.out[0];

  const Result screenshot = Run({"--simulate", "--screenshot", "w.png"});
  // Exit status 3 for an option that needs the window, and no image file is left behind.
  EXPECT_EQ(screenshot.status, 3);
  EXPECT_NE(screenshot.Err().find("--screenshot needs the window"), std::string::npos)
      << screenshot.Err();
  EXPECT_FALSE(fs::exists(dir.path() / "w.png"));
  const Result window = Run({"--simulate"});
  EXPECT_EQ(window.status, 3);
  EXPECT_NE(window.Err().find("zbk has no window"), std::string::npos) << window.Err();
}

TEST_F(Zbk, JsonLinesCarryEveryCommandAndNothingElse) {
  // Eight objects: start, one per command (six), and summary. erase-pic's box is answered Cancel,
  // so that command is "cancelled" and the run exits 1.
  const Result r = Run({"--simulate", "--json", "--progress=json", "--batch",
                        "connect; status; read-pic 0; program-pic fw.hex; verify-pic fw.hex; "
                        "erase-pic"});
  EXPECT_EQ(r.status, 1) << r.Err();
  const std::vector<json> objects = Objects(r.out);
  ASSERT_EQ(objects.size(), 8u);
  EXPECT_EQ(objects.front()["type"], "start");
  EXPECT_EQ(objects.front()["board"]["version"], "ZBK 2.1");
  EXPECT_FALSE(objects.front()["log"].empty()) << "the opening Connect's lines";
  for (std::size_t i = 1; i < 7; ++i) {
    const json& c = objects[i];
    EXPECT_EQ(c["type"], "command");
    for (const char* key : {"command", "outcome", "log", "boxes", "exit", "exchanges_us"}) {
      EXPECT_TRUE(c.contains(key)) << key << " in " << c.dump();
    }
  }
  EXPECT_EQ(objects[2]["command"], "status");
  EXPECT_FALSE(objects[2]["exchanges_us"].empty());
  const json& read = objects[3]["pic"]["reads"];
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]["address"], "0000");
  // read-pic 0 returns four words from address 0.
  EXPECT_EQ(read[0]["words"].size(), 4u);
  EXPECT_EQ(objects[4]["pic"]["records"], 2);
  EXPECT_EQ(objects[4]["pic"]["words"], 3);
  EXPECT_EQ(objects[5]["pic"]["compared"], 3);
  EXPECT_EQ(objects[5]["pic"]["differing"], 0);
  const json& erase = objects[6];
  EXPECT_EQ(erase["outcome"], "cancelled");
  EXPECT_EQ(erase["exit"], 1);
  ASSERT_FALSE(erase["boxes"].empty());
  EXPECT_EQ(erase["boxes"].back()["answer"], "Cancel");
  const json& summary = objects.back();
  EXPECT_EQ(summary["type"], "summary");
  EXPECT_EQ(summary["exit"], r.status);
  EXPECT_EQ(summary["commands_run"], 6);
  // The summary has boxes of its own, after the commands.
  EXPECT_FALSE(summary["boxes"].empty()) << "the jumper back in normal position";

  // Standard error: progress objects, and the one error; no boxes, no log lines.
  std::size_t progress = 0;
  std::size_t errors = 0;
  for (const std::string& line : r.err) {
    const json object = json::parse(line, nullptr, false);
    // Lines that are not progress objects count as errors; only erase-pic may produce one.
    if (!object.is_discarded() && object.value("type", "") == "progress") {
      ++progress;
      EXPECT_TRUE(object["command"] == "program-pic fw.hex" ||
                  object["command"] == "verify-pic fw.hex")
          << line;
    } else {
      ++errors;
      EXPECT_NE(line.find("erase-pic"), std::string::npos) << line;
    }
  }
  EXPECT_GT(progress, 0u);
  EXPECT_EQ(errors, 1u) << r.Err();

  // A batch refused before it runs still ends its output with a summary.
  const Result bad = Run({"--simulate", "--json", "--batch", "status; fly"});
  EXPECT_EQ(bad.status, 3);
  const auto badObjects = Objects(bad.out);
  ASSERT_EQ(badObjects.size(), 1u);
  EXPECT_EQ(badObjects[0]["type"], "summary");
  EXPECT_EQ(badObjects[0]["exit"], 3);
}

TEST_F(Zbk, TheSerialIsReadBackFromTheEepromAndCountedEachRun) {
  dir.Write("serial.txt", "299\n");
  // Two runs: 299 is stamped and the file moves to 300, which the second run stamps. 299 = 0x012B
  // reads back as "002B" then "0001"; the third word keeps its 00FF because only two bytes are
  // stamped.
  for (const std::uint64_t expected : {299u, 300u}) {
    const Result r =
        Run({"--simulate", "--json", "--serial-file", "serial.txt", "--serial-at", "0x2120",
             "--serial-bytes", "2", "--batch", "program-pic fw.hex; read-pic 0x2120"});
    ASSERT_EQ(r.status, 0) << r.Err();
    const auto objects = Objects(r.out);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[1]["pic"]["serial"], expected);
    const json& words = objects[2]["pic"]["reads"][0]["words"];
    char low[8];
    char high[8];
    std::snprintf(low, sizeof low, "%04X", static_cast<unsigned>(expected & 0xFF));
    std::snprintf(high, sizeof high, "%04X", static_cast<unsigned>(expected >> 8));
    EXPECT_EQ(words[0], low);
    EXPECT_EQ(words[1], high);
    EXPECT_EQ(words[2], "00FF");
    EXPECT_EQ(ReadText(dir.path() / "serial.txt"), std::to_string(expected + 1) + "\n");
  }
}

TEST_F(Zbk, StationsSharingTheSerialFileNeverStampOneNumberTwice) {
  dir.Write("serial.txt", "7");
  constexpr int kStations = 4;
  std::string script;
  for (int i = 0; i < kStations; ++i) {
    // Four zbk processes start at once in the background and the shell waits for all; each writes
    // both streams to its own file.
    script += Command({"--simulate", "--json", "--serial-file", "serial.txt", "--serial-at",
                       "0x2130", "--batch", "program-pic fw.hex"}) +
              " >s" + std::to_string(i) + ".out 2>&1 & ";
  }
  script += "wait";
  ASSERT_EQ(std::system(("cd " + Quote(dir.path().string()) + " || exit 1; " + script).c_str()), 0);
  std::set<std::uint64_t> stamped;
  for (int i = 0; i < kStations; ++i) {
    const auto objects = Objects(Lines(ReadText(dir.path() / ("s" + std::to_string(i) + ".out"))));
    ASSERT_EQ(objects.size(), 3u) << i;
    stamped.insert(objects[1]["pic"]["serial"].get<std::uint64_t>());
  }
  // Four distinct numbers from 7 up show that no two stations took the same one; the file then
  // holds 11.
  EXPECT_EQ(stamped, (std::set<std::uint64_t>{7, 8, 9, 10}));
  EXPECT_EQ(ReadText(dir.path() / "serial.txt"), "11\n");
}

TEST_F(Zbk, TheRecordHasALineForEachBoard) {
  const std::string sha = [&] {
    std::FILE* p = popen(("sha256sum " + Quote(firmware)).c_str(), "r");
    // sha256sum prints the 64-character hex digest first; a short read empties the string, and the
    // size assertion fails.
    char digest[65] = {};
    if (p && std::fread(digest, 1, 64, p) != 64) digest[0] = 0;
    if (p) pclose(p);
    return std::string(digest);
  }();
  ASSERT_EQ(sha.size(), 64u);
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");

  dir.Write("serial.txt", "5");
  const std::vector<std::string> stamp = {"--serial-file", "serial.txt", "--serial-at", "0x2140"};
  // Two runs append to the same record file: the first stamps serial 5 with two steps, the second
  // adds identify-pic, so it stamps 6, has three steps and a chip part.
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> args = {"--simulate", "--record", "boards.jsonl"};
    args.insert(args.end(), stamp.begin(), stamp.end());
    // The second board is identified first: its record names the chip.
    args.insert(args.end(), {"--batch", std::string(i == 1 ? "identify-pic; " : "") +
                                            "program-pic fw.hex; verify-pic fw.hex"});
    ASSERT_EQ(Run(args).status, 0);
  }
  const auto records = Objects(Lines(ReadText(dir.path() / "boards.jsonl")), false);
  ASSERT_EQ(records.size(), 2u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const json& r = records[i];
    EXPECT_TRUE(std::regex_match(r["time"].get<std::string>(), iso)) << r["time"];
    EXPECT_EQ(r["device"], "sim:hid#2");
    if (i == 0) {
      EXPECT_TRUE(r["chip_part"].is_null());
      EXPECT_TRUE(r["chip_revision"].is_null());
    } else {
      EXPECT_EQ(r["chip_part"], "PIC16F877");
      EXPECT_TRUE(r["chip_revision"].is_string());
    }
    EXPECT_EQ(r["hex_file"], "fw.hex");
    EXPECT_EQ(r["hex_sha256"], sha);
    EXPECT_EQ(r["serial"], 5 + i);
    EXPECT_EQ(r["outcome"], "passed");
    ASSERT_EQ(r["steps"].size(), 2u + i);
    EXPECT_EQ(r["steps"][1 + i]["command"], "verify-pic fw.hex");
    EXPECT_EQ(r["steps"][1 + i]["outcome"], "done");
  }

  // CSV: a header row, then a row a board; a name with a comma and a quote is quoted.
  const std::string odd = "fw, \"rev b\".hex";
  fs::copy_file(firmware, dir.path() / odd);
  EXPECT_EQ(
      Run({"--simulate", "--record", "boards.csv", "--batch", "program-pic '" + odd + "'"}).status,
      0);
  // A cancelled erase-pic gives exit 1 and a "failed" row whose steps field names it.
  EXPECT_EQ(Run({"--simulate", "--record", "boards.csv", "--batch", "erase-pic"}).status, 1);
  const auto rows = ParseCsv(ReadText(dir.path() / "boards.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "device", "chip_part", "chip_revision",
                                               "hex_file", "hex_sha256", "serial", "outcome",
                                               "exit", "steps", "duration_us"}));
  for (const auto& row : rows) ASSERT_EQ(row.size(), 11u);
  EXPECT_TRUE(std::regex_match(rows[1][0], iso));
  EXPECT_EQ(rows[1][4], odd);
  EXPECT_EQ(rows[1][5], sha);
  EXPECT_EQ(rows[1][7], "passed");
  EXPECT_EQ(rows[2][7], "failed");
  EXPECT_EQ(rows[2][8], "1");
  EXPECT_NE(rows[2][9].find("erase-pic: cancelled"), std::string::npos) << rows[2][9];
}

TEST_F(Zbk, LoopRunsBoardsUntilTheOperatorStops) {
  // Enter for a second board, then q.
  const Result passing =
      RunAtTerminal({"--simulate", "--loop", "--batch", "connect; status"}, "\nq\n");
  EXPECT_EQ(passing.status, 0) << passing.Err();
  EXPECT_NE(shownOnTerminal.find("Next QD5500 in place?"), std::string::npos) << shownOnTerminal;
  ASSERT_FALSE(passing.out.empty());
  EXPECT_EQ(passing.out.back(), "2 boards: 2 passed, 0 failed");

  // A failed board does not stop the loop; Ctrl+D does.
  shownOnTerminal.clear();
  const Result failing =
      RunAtTerminal({"--simulate", "--loop", "--json", "--batch", "connect; erase-pic"}, "\n\x04");
  EXPECT_EQ(failing.status, 1);
  const auto objects = Objects(failing.out);
  ASSERT_FALSE(objects.empty());
  const json& loop = objects.back();
  EXPECT_EQ(loop["type"], "loop");
  EXPECT_EQ(loop["boards"], 2);
  EXPECT_EQ(loop["failed"], 2);
  EXPECT_EQ(loop["exit"], 1);
  EXPECT_NE(loop["results"][1]["why"].get<std::string>().find("erase-pic"), std::string::npos);
  const auto starts = std::count_if(objects.begin(), objects.end(),
                                    [](const json& o) { return o["type"] == "start"; });
  EXPECT_EQ(starts, 2);

  // Without a terminal to ask, the loop does not start.
  const int raw =
      std::system(("setsid -w " + Command({"--simulate", "--loop", "--batch", "status"}) +
                   " >/dev/null 2>" + Quote((dir.path() / "notty.err").string()))
                      .c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 3);
  EXPECT_NE(ReadText(dir.path() / "notty.err").find("/dev/tty"), std::string::npos);
}

}  // namespace
