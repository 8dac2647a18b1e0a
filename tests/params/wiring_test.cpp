// The wiring and timing facts drawn by the window, printed by `show wiring` and warned about by
// Program ZBK.

#include "params/wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "params/parameter_tables.h"

namespace {

using params::PanelSnapshot;
using params::PinRole;
using params::PinsState;

// The pin number is the data bit plus 2 here: step1 on bit 1 is pin 3, and dir1 on bit 0 is pin 2.
PanelSnapshot Generation2() {
  PanelSnapshot p;
  p.generation = params::kGeneration2;
  p.listsFilled = true;
  p.pinEntry = {1, 3, 5, 7, 0, 2, 4, 6};  // QD5500: Step on odd bits, Dir on even
  p.motorOnPin = params::kMotorOnPin17;
  p.activeHigh = true;
  p.stepDurationUs = 10;
  p.dirDelayUs = 0;
  p.stepRate = 20;
  return p;
}

TEST(Wiring, PinsCarryTheSignalsTheListsGive) {
  // pins is indexed from 0, so pins[2] is pin 3; carried holds signal numbers 0 to 7 (Step of
  // Motor1 to Motor4, then their Dir), so 4 is Motor1's Dir.
  const auto w = params::WiringOf(Generation2());
  EXPECT_EQ(w.state, PinsState::kSet);
  EXPECT_TRUE(w.conflictPins.empty());
  // Pin 3 is data bit 1, Motor1's Step; pin 2 data bit 0, Motor1's Dir.
  EXPECT_EQ(w.pins[2].carried, std::vector<int>{0});
  EXPECT_EQ(w.pins[1].carried, std::vector<int>{4});
  // Pin 17 (index 16) is the Motor ON pin; pins 18 to 25 are ground, and pins 1 and 10 to 16 are
  // unused.
  EXPECT_EQ(w.pins[16].role, PinRole::kMotorOn);
  EXPECT_EQ(w.pins[0].role, PinRole::kUnused);
  for (int pin = 18; pin <= 25; ++pin) EXPECT_EQ(w.pins[pin - 1].role, PinRole::kGround) << pin;
  for (int pin : {10, 11, 12, 13, 14, 15, 16}) EXPECT_EQ(w.pins[pin - 1].role, PinRole::kUnused);
}

TEST(Wiring, Generation1ListsMapToTheirFixedSets) {
  PanelSnapshot p = Generation2();
  p.generation = params::kGeneration1;
  p.pinEntry = {0, 1, 2, 3, 0, 1, 2, 3};  // entries of the 4-entry sets
  const auto w = params::WiringOf(p);
  // generation1Sets marks that the entries index generation 1's fixed Step and Dir sets rather
  // than data bits.
  EXPECT_TRUE(w.generation1Sets);
  EXPECT_EQ(w.pins[2].carried, std::vector<int>{0});  // "Pin3(D1)"
  EXPECT_EQ(w.pins[8].carried, std::vector<int>{3});  // "Pin9(D7)"
  EXPECT_EQ(w.pins[7].carried, std::vector<int>{7});  // "Pin8(D6)"
  // An entry beyond a 4-entry list drives no pin.
  EXPECT_EQ(params::DataBitForEntry(params::kGeneration1, 0, 4), -1);
}

TEST(Wiring, PinsNotSetFromHere) {
  struct Case {
    int generation;
    bool filled;
    PinsState state;
  };
  // BRAXO and unknown boards keep Generation2's entries, yet no pin carries a signal and no
  // conflict is found.
  for (const Case c : {Case{params::kGenerationBraxo, false, PinsState::kBraxo},
                       Case{params::kGenerationUnknown, false, PinsState::kNotSet}}) {
    PanelSnapshot p = Generation2();
    p.generation = c.generation;
    p.listsFilled = c.filled;
    const auto w = params::WiringOf(p);
    EXPECT_EQ(w.state, c.state);
    EXPECT_TRUE(w.conflictPins.empty());
    EXPECT_TRUE(w.pins[2].carried.empty());
  }
}

TEST(Wiring, APinWithTwoSignalsIsAConflictNamingBoth) {
  PanelSnapshot p = Generation2();
  p.pinEntry[1] = 1;  // Motor2 Step onto Motor1 Step's pin 3
  const auto w = params::WiringOf(p);
  // conflictPins holds pin numbers, not indexes into pins.
  ASSERT_EQ(w.conflictPins, std::vector<int>{3});
  EXPECT_EQ(params::ConflictText(w, 3), "Pin3(D1) carries Motor1 (YL) Step and Motor2 (XL) Step");
  EXPECT_EQ(
      params::ConflictWarningLines(w),
      std::vector<std::string>{"Warning: Pin3(D1) carries Motor1 (YL) Step and Motor2 (XL) Step"});
}

TEST(Wiring, ALongWarningIsCutIntoLogLines) {
  PanelSnapshot p = Generation2();
  p.pinEntry = {0, 0, 0, 0, 0, 0, 0, 0};  // all eight on pin 2
  const auto w = params::WiringOf(p);
  ASSERT_EQ(w.conflictPins, std::vector<int>{2});
  const auto lines = params::ConflictWarningLines(w);
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (const auto& l : lines) {
    // Each line keeps to 99 characters, and a continuation starts with two spaces. Stripping those
    // and joining with one space must give the whole warning back, so cuts fall only at single
    // spaces.
    EXPECT_LE(l.size(), 99u) << l;
    joined += (joined.empty() ? "" : " ") + l.substr(l.starts_with("  ") ? 2 : 0);
  }
  EXPECT_EQ(joined, "Warning: " + params::ConflictText(w, 2));
  EXPECT_TRUE(lines[1].starts_with("  ") && lines[1][2] != ' ');
}

TEST(StepTiming, FitAndTheFastestRate) {
  struct Case {
    int pulse, delay;
    std::uint32_t rate;
    bool fits;
    std::uint32_t fastest;
  };
  // The period is rate x 100 µs, and pulse plus delay fits when it is no longer than the period:
  // 50 + 50 fits in 100, but 51 + 50 needs rate 2, and 510 + 510 = 1020 needs rate 11 (1100 µs).
  for (const Case c :
       {Case{2, 2, 1, true, 1}, Case{50, 50, 1, true, 1}, Case{51, 50, 1, false, 2},
        Case{510, 510, 10, false, 11}, Case{510, 510, 11, true, 11}, Case{10, 0, 127, true, 1}}) {
    PanelSnapshot p = Generation2();
    p.stepDurationUs = c.pulse;
    p.dirDelayUs = c.delay;
    p.stepRate = c.rate;
    const auto t = params::TimingOf(p);
    EXPECT_EQ(t.periodUs, c.rate * 100);
    EXPECT_EQ(t.fits, c.fits) << c.pulse << "+" << c.delay << " at " << c.rate;
    EXPECT_EQ(t.fastestRate, c.fastest) << c.pulse << "+" << c.delay;
  }
}

TEST(StepTiming, NotesWhereTheBoardGetsAnotherPeriod) {
  struct Case {
    int generation;
    int timer;
    std::uint32_t rate;
    std::vector<std::string> notes;
  };
  // The tick is 50 µs with the timer at 20 kHz and 20 µs at 50 kHz. For generation 1 at rate 60
  // and 50 kHz, 6000 µs is 300 ticks, which wraps to 44 (300 - 256) and gives 880 µs. On
  // generation 3, rate 97 is 485 ticks, over the 480 limit.
  const std::vector<Case> cases = {
      {params::kGeneration1, 0, 20, {}},
      {params::kGeneration1,
       1,
       20,
       {"Cut Back sends R itself as the period: 20 ticks of 50 \xC2\xB5s = 1000 \xC2\xB5s, 2 times "
        "faster"}},
      {params::kGeneration1,
       2,
       60,
       {"Cut Back sends R itself as the period: 60 ticks of 20 \xC2\xB5s = 1200 \xC2\xB5s, 5 times "
        "faster",
        "Cut Forward's period byte wraps: 300 ticks go out as 44 = 880 \xC2\xB5s"}},
      {params::kGeneration2, 2, 60, {}},
      {params::kGeneration2, 2, 96, {}},
      {params::kGeneration3,
       2,
       97,
       {"Cut Forward and Cut Back send no cut: 485 ticks is more than the 480 a 'q' command "
        "carries"}},
  };
  for (const auto& c : cases) {
    PanelSnapshot p = Generation2();
    p.generation = c.generation;
    p.timerChoice = c.timer;
    p.stepRate = c.rate;
    EXPECT_EQ(params::TimingOf(p).notes, c.notes)
        << c.generation << " " << c.timer << " " << c.rate;
  }
}

TEST(StepTiming, BraxoModeUsesTheFixedValues) {
  PanelSnapshot p = Generation2();
  // BRAXO mode replaces the panel's pulse and delay with fixed constants and keeps a 100 µs tick
  // even though timer choice 2 is set.
  p.braxoMode = 1;
  p.timerChoice = 2;
  p.stepDurationUs = 2;
  const auto t = params::TimingOf(p);
  EXPECT_TRUE(t.braxo);
  EXPECT_EQ(t.stepDurationUs, params::kBraxoStepDurationUs);
  EXPECT_EQ(t.dirDelayUs, params::kBraxoDirDelayUs);
  EXPECT_EQ(t.tickUs, 100);
}

TEST(WiringReport, OneLinePerPinThenTiming) {
  PanelSnapshot p = Generation2();
  p.pinEntry[1] = 1;
  const auto lines = params::WiringReport(p);
  auto has = [&](const std::string& s) {
    return std::find(lines.begin(), lines.end(), s) != lines.end();
  };
  EXPECT_TRUE(has("pin 3 (D1): Motor1 (YL) Step and Motor2 (XL) Step (conflict)"));
  EXPECT_TRUE(has("pin 17: Motor ON, active high"));
  EXPECT_TRUE(has("pin 1: unused"));
  EXPECT_TRUE(has("pin 25: ground"));
  EXPECT_TRUE(has("Conflict: Pin3(D1) carries Motor1 (YL) Step and Motor2 (XL) Step"));
  // Rate 20 gives a 2000 µs period, and the 10 µs pulse with no delay fits in it.
  EXPECT_TRUE(has("Fits: delay and pulse take 10 \xC2\xB5s of the 2000 \xC2\xB5s"));
  // There is exactly one "pin " line for each of the 25 pins, and the conflict is shown on its
  // pin's line.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("pin "); }),
            25);
}

}  // namespace
