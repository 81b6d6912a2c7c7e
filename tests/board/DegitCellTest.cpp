/*
 * Checks a numeric display cell: the limits its setters apply, the text it shows for a value, and
 * the lamp test that suspends its rules for a moment. The stored value stays as written, and
 * shownText derives the visible text from it through the zero rule, zero filling, shift and digit
 * count. Setters check against the digit count of that moment, so the order of writes matters.
 * Tables carry the cases, each on a fresh cell, so no case depends on another.
 */
#include "board/DegitCell.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace mirtos {
namespace {

TEST(DegitCellProperties, NewCellDefaults)
{
    // These are the values the later tests start from; above all, the four digits set the limits
    // for filling and shift.
    const DegitCell cell;
    EXPECT_EQ(cell.BaseForeColor(), 9868950u);
    EXPECT_EQ(cell.DegitForeColor(), 7525112u);
    EXPECT_EQ(cell.BackColor(), 8421504u);
    EXPECT_EQ(cell.Keta(), 4);
    EXPECT_EQ(cell.ZeroMode(), 0);
    EXPECT_EQ(cell.Shift(), 0);
    EXPECT_EQ(cell.FillZero(), 0);
    EXPECT_EQ(cell.DegitSize(), 0);
    EXPECT_EQ(cell.DegitStyle(), 0);
    EXPECT_TRUE(cell.UserSet());
    EXPECT_EQ(cell.Value(), DegitValue(0));
}

TEST(DegitCellProperties, WritesAreLimitedAsTheRulesSay)
{
    // Each row pairs one write with the property to read back, so setters with different limits
    // can share one loop.
    struct Case {
        const char *what;
        std::function<void(DegitCell &)> write;
        std::function<int(const DegitCell &)> read;
        int expected;
    };
    // The properties are widened to int so that they share one signature and print as numbers.
    const auto keta = [](const DegitCell &c) { return int{c.Keta()}; };
    const auto size = [](const DegitCell &c) { return int{c.DegitSize()}; };
    const auto fill = [](const DegitCell &c) { return int{c.FillZero()}; };
    const auto zero = [](const DegitCell &c) { return int{c.ZeroMode()}; };
    const auto shift = [](const DegitCell &c) { return int{c.Shift()}; };
    // Two kinds of limit appear. Keta, DegitSize and ZeroMode go to a fixed value when out of
    // range: Keta 16 ends as 4, not 15. FillZero and Shift are cut to what the digits allow: on
    // four digits FillZero 7 becomes 4 and Shift 9 becomes 3, which leaves one digit visible.
    // ZeroMode -1 is accepted and means that no zero rule applies.
    const Case cases[] = {
        {"Keta 0", [](DegitCell &c) { c.setKeta(0); }, keta, 4},
        {"Keta 16", [](DegitCell &c) { c.setKeta(16); }, keta, 4},
        {"Keta -3", [](DegitCell &c) { c.setKeta(-3); }, keta, 4},
        {"Keta 15", [](DegitCell &c) { c.setKeta(15); }, keta, 15},
        {"Keta 1", [](DegitCell &c) { c.setKeta(1); }, keta, 1},
        {"DegitSize 3", [](DegitCell &c) { c.setDegitSize(3); }, size, 3},
        {"DegitSize 4", [](DegitCell &c) { c.setDegitSize(4); }, size, 0},
        {"DegitSize -1", [](DegitCell &c) { c.setDegitSize(-1); }, size, 0},
        {"FillZero 7 on 4", [](DegitCell &c) { c.setFillZero(7); }, fill, 4},
        {"FillZero 3", [](DegitCell &c) { c.setFillZero(3); }, fill, 3},
        {"ZeroMode 4", [](DegitCell &c) { c.setZeroMode(4); }, zero, 0},
        {"ZeroMode 3", [](DegitCell &c) { c.setZeroMode(3); }, zero, 3},
        {"ZeroMode -1", [](DegitCell &c) { c.setZeroMode(-1); }, zero, -1},
        {"Shift 9 on 4", [](DegitCell &c) { c.setShift(9); }, shift, 3},
        {"Shift -2", [](DegitCell &c) { c.setShift(-2); }, shift, 0},
        {"Shift 2", [](DegitCell &c) { c.setShift(2); }, shift, 2},
        // Setting Keta does not re-limit FillZero or Shift.
        {"Keta 2 keeps Shift 3",
         [](DegitCell &c) {
             c.setShift(3);
             // Shift was checked against four digits when written, so 3 stays even though two
             // digits would now allow only 1. Code that needs the tighter limit has to set Keta
             // first.
             c.setKeta(2);
         },
         shift, 3},
        {"Keta 2 keeps FillZero 4",
         [](DegitCell &c) {
             c.setFillZero(4);
             c.setKeta(2);
         },
         fill, 4},
    };
    for (const Case &c : cases) {
        DegitCell cell;
        c.write(cell);
        EXPECT_EQ(c.read(cell), c.expected) << c.what;
    }
}

// One row of the table: a value, the three rules applied to it and the text expected. The number
// of digits stays at the default of four.
struct Shown {
    const char *what;
    DegitValue value;
    int zeroMode;
    int fillZero;
    int shift;
    const char16_t *text;
};

class DegitShownText : public ::testing::TestWithParam<Shown> {};

TEST_P(DegitShownText, FollowsZeroRuleFillingAndShift)
{
    const Shown &c = GetParam();
    DegitCell cell;
    cell.setValue(c.value);
    cell.setZeroMode(static_cast<std::int16_t>(c.zeroMode));
    cell.setFillZero(static_cast<std::int16_t>(c.fillZero));
    cell.setShift(static_cast<std::int16_t>(c.shift));
    EXPECT_EQ(cell.shownText(), QString::fromUtf16(c.text)) << c.what;
    EXPECT_EQ(cell.Value(), c.value) << "the stored value never changes";
}

// The rules apply in a fixed order: zero rule, filling, shift, then the cut to the rightmost
// digits. An empty text in mode 1 with filling 3 becomes "0", then "000". 1234 shifted by 1 gains
// a blank on the right and loses its first digit, giving "234 ". Filling works on numbers alone,
// rounds fractions and leaves the sign outside its width, so -5 filled to 3 is "-005". In mode 2 a
// zero stays dark, while -1 is shown as "0".
INSTANTIATE_TEST_SUITE_P(
    Rules, DegitShownText,
    ::testing::Values(
        // The worked examples.
        Shown{"210", 210, 0, 0, 0, u"210"}, Shown{"0 lights nothing", 0, 0, 0, 0, u""},
        Shown{"5 filled to 3", 5, 0, 3, 0, u"005"}, Shown{"1234 shifted", 1234, 0, 0, 1, u"234 "},
        Shown{"longer than Keta", 12345, 0, 0, 0, u"2345"},
        // Zero mode 0.
        Shown{"text 0", u"0", 0, 0, 0, u""}, Shown{"text 00", u"00", 0, 0, 0, u""},
        Shown{"abc", u"abc", 0, 0, 0, u"abc"}, Shown{"-1 in mode 0", -1, 0, 0, 0, u"-1"},
        Shown{"empty in mode 0", u"", 0, 0, 0, u""},
        // Zero mode 1.
        Shown{"empty in mode 1", u"", 1, 0, 0, u"0"}, Shown{"empty filled", u"", 1, 3, 0, u"000"},
        Shown{"0 in mode 1", 0, 1, 0, 0, u"0"}, Shown{"-1 in mode 1", -1, 1, 0, 0, u"-1"},
        // Zero mode 2.
        Shown{"-1 in mode 2", -1, 2, 0, 0, u"0"}, Shown{"text -1 in mode 2", u"-1", 2, 0, 0, u"0"},
        Shown{"0 in mode 2", 0, 2, 0, 0, u""}, Shown{"empty in mode 2", u"", 2, 0, 0, u""},
        // Zero mode 3.
        Shown{"-1 in mode 3", -1, 3, 0, 0, u"0"}, Shown{"0 in mode 3", 0, 3, 0, 0, u"0"},
        Shown{"empty in mode 3", u"", 3, 0, 0, u"0"},
        // No rule.
        Shown{"0 in mode -1", 0, -1, 0, 0, u"0"}, Shown{"empty in mode -1", u"", -1, 0, 0, u""},
        // A single blank is not the empty text.
        Shown{"blank in mode 1", u" ", 1, 0, 0, u" "}, Shown{"blank in mode 3", u" ", 3, 3, 0, u" "},
        // Filling.
        Shown{"-5 filled", -5, 0, 3, 0, u"-005"}, Shown{"text 7 filled", u" 7", 0, 2, 0, u"07"},
        Shown{"abc not filled", u"abc", 0, 3, 0, u"abc"}, Shown{"2.5 rounds", 2.5, 0, 2, 0, u"03"},
        Shown{"negative fill ignored", 5, 0, -2, 0, u"5"}, Shown{"fill and shift", 7, 0, 2, 2, u"07  "},
        // Numbers wider than 16 bits (late-night fares) keep every digit.
        Shown{"wide", std::int64_t{65534}, 0, 0, 0, u"5534"}, Shown{"fraction", 2.5, 0, 0, 0, u"2.5"}),
    [](const ::testing::TestParamInfo<Shown> &param) {
        // GoogleTest accepts only letters, digits and underscores in test names, so other
        // characters of the label are replaced. The cast is needed because isalnum is undefined
        // for negative char values.
        std::string name = param.param.what;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        // The index keeps names unique, even where two labels become alike after the replacement:
        // the first row is "210_0".
        return name + '_' + std::to_string(param.index);
    });

TEST(DegitCellReset, LampTestAndBlankDrawWithoutRulesAndRestoreThem)
{
    DegitCell cell;
    // Every rule is set so that it would show if it were still active: "8888" shifted by 2 would
    // read "88  ", and the blank cell would show filled zeros instead of nothing.
    cell.setZeroMode(3);
    cell.setShift(2);
    cell.setFillZero(3);
    QStringList drawn;
    // The callback runs while the rules are off, so it is the place to draw; once ResetDegit
    // returns, shownText follows the rules again.
    cell.ResetDegit(true, [&] { drawn << cell.shownText(); });
    cell.ResetDegit(false, [&] { drawn << cell.shownText(); });
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("8888"), QString()}));
    EXPECT_EQ(cell.ZeroMode(), 3);
    EXPECT_EQ(cell.Shift(), 2);
    EXPECT_EQ(cell.FillZero(), 3);
    // The rules come back but the value does not: the cell keeps the text of the last reset.
    EXPECT_EQ(cell.Value(), DegitValue(QString()));

    DegitCell wide;
    wide.setKeta(7);
    wide.ResetDegit(true, [] {});
    // The lamp test lights as many eights as the cell has digits.
    EXPECT_EQ(wide.Value(), DegitValue(QStringLiteral("8888888")));
}

TEST(DegitCellReset, RulesComeBackThroughTheirLimits)
{
    // A rule stored beyond its limit (from the dialog) is limited on the way back.
    DegitCell cell;
    // This way of storing skips the limits, so the cell holds values its setters would refuse.
    // ResetDegit then restores them through the setters, which leaves mode 0, shift 3 and filling
    // 4 on four digits.
    cell.storeDialogRules(7, 9, 8);
    cell.ResetDegit(true, [] {});
    EXPECT_EQ(cell.ZeroMode(), 0);
    EXPECT_EQ(cell.Shift(), 3);
    EXPECT_EQ(cell.FillZero(), 4);
}

TEST(DegitSizeSteps, WidthHeightAndFace)
{
    EXPECT_EQ(degitSizeStep(0).positionWidth, 13);
    EXPECT_EQ(degitSizeStep(0).height, 20);
    EXPECT_EQ(degitSizeStep(1).positionWidth, 17);
    EXPECT_EQ(degitSizeStep(2).height, 29);
    EXPECT_EQ(degitSizeStep(3).pointSize, 14);
    // A step outside the table gives the measures of step 0. Face names work the same way: numbers
    // other than 1 and 2 tried here give the first face.
    EXPECT_EQ(degitSizeStep(9).positionWidth, 13);
    EXPECT_EQ(degitFaceName(1), QStringLiteral("K_DegitB"));
    EXPECT_EQ(degitFaceName(2), QStringLiteral("K_DegitC"));
    EXPECT_EQ(degitFaceName(0), QStringLiteral("K_DegitA"));
    EXPECT_EQ(degitFaceName(-4), QStringLiteral("K_DegitA"));
}

} // namespace
} // namespace mirtos
