#include "core/CommandRules.h"

#include "../QtPrinters.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using I = CommandId;
using Drive = TripDrive::State;
using Recording = CommandSituation::Recording;

CommandSituation routeShown()
{
    CommandSituation s;
    s.routeReady = true;
    return s;
}

template <typename F> CommandSituation with(CommandSituation s, F change)
{
    change(s);
    return s;
}

struct Case {
    const char *situation;
    CommandSituation s;
    CommandId id;
    bool enabled;
    bool checked;
    const char16_t *reason; // empty when enabled
};

// Situation by situation, what each command that matters there may do.
TEST(CommandRules, EachSituationAllowsWhatThePanelAllows)
{
    const CommandSituation start;
    const CommandSituation shown = routeShown();
    const CommandSituation blanked = with(shown, [](auto &s) { s.blank = true; });
    const CommandSituation lampTest = with(shown, [](auto &s) { s.lampTest = true; });
    const CommandSituation firstLampTest = with(start, [](auto &s) { s.lampTest = true; });
    const CommandSituation speech = with(shown, [](auto &s) { s.speechAvailable = s.tapeGroup = true; });
    const CommandSituation tape = with(speech, [](auto &s) { s.tapeButtons = true; });
    const CommandSituation tapeFailed = with(tape, [](auto &s) { s.tapeGroup = false; });
    const CommandSituation tapeBlanked = with(tape, [](auto &s) { s.blank = true; });
    const CommandSituation playing = with(shown, [](auto &s) { s.drive = Drive::Playing; });
    const CommandSituation paused = with(shown, [](auto &s) { s.drive = Drive::Paused; });
    const CommandSituation playingBlanked = with(playing, [](auto &s) { s.blank = true; });
    const CommandSituation lastStop = with(shown, [](auto &s) { s.atLastStop = true; });
    const CommandSituation lit = with(shown, [](auto &s) { s.backlight = 2; });
    const CommandSituation recording = with(shown, [](auto &s) { s.recording = Recording::Recording; });
    const CommandSituation finishing = with(shown, [](auto &s) { s.recording = Recording::Finishing; });
    const CommandSituation full = with(shown, [](auto &s) { s.fullScreen = true; });
    const CommandSituation nightly = with(shown, [](auto &s) { s.lateNight = true; });
    const CommandSituation alternating = with(shown, [](auto &s) {
        s.fareKinds = {true, true, false, false};
        s.fareKindsAlternate = true;
    });

    const Case cases[] = {
        {"start", start, I::RouteSet, true, false, u""},
        {"start", start, I::EntryKey, true, false, u""},
        {"start", start, I::StepForward, false, false, u"系統設定がまだです"},
        {"start", start, I::StepBack, false, false, u"系統設定がまだです"},
        {"start", start, I::Blank, false, false, u"系統設定がまだです"},
        {"start", start, I::LateNight, true, false, u""},
        {"start", start, I::BacklightOff, true, true, u""},
        {"start", start, I::BacklightOn1, true, false, u""},
        {"start", start, I::TapeNext, false, false, u"音声合成が使えません"},
        {"start", start, I::DrivePlay, false, false, u"系統設定がまだです"},
        {"start", start, I::DriveJump, false, false, u"系統設定がまだです"},
        {"start", start, I::DriveSpeed, true, false, u""},
        {"start", start, I::Options, true, false, u""},
        {"first lamp test", firstLampTest, I::StepForward, false, false, u"系統設定がまだです"},
        {"first lamp test", firstLampTest, I::Blank, false, false, u"系統設定がまだです"},
        {"route shown", shown, I::StepForward, true, false, u""},
        {"route shown", shown, I::Blank, true, false, u""},
        {"route shown", shown, I::DrivePlay, true, false, u""},
        {"route shown", shown, I::DrivePause, false, false, u"運行していません"},
        {"route shown", shown, I::DriveStop, false, false, u"運行は止まっています"},
        // A step during a later lamp test waits for the first stop.
        {"lamp test", lampTest, I::StepForward, true, false, u""},
        {"lamp test", lampTest, I::RouteSet, true, false, u""},
        {"lamp test", lampTest, I::DrivePlay, false, false, u"系統設定中です"},
        {"lamp test", lampTest, I::DriveJump, false, false, u"系統設定中です"},
        {"blanked", blanked, I::Blank, true, true, u""},
        {"blanked", blanked, I::RouteSet, false, false, u"表示消去中です"},
        {"blanked", blanked, I::EntryKey, false, false, u"表示消去中です"},
        {"blanked", blanked, I::StepForward, false, false, u"表示消去中です"},
        {"blanked", blanked, I::StepBack, false, false, u"表示消去中です"},
        {"blanked", blanked, I::Scroll, false, false, u"表示消去中です"},
        {"blanked", blanked, I::LateNight, false, false, u"表示消去中です"},
        {"blanked", blanked, I::DrivePlay, false, false, u"表示消去中です"},
        {"blanked", blanked, I::DriveJump, false, false, u"表示消去中です"},
        {"blanked", blanked, I::BacklightOn2, true, false, u""},
        {"blanked", blanked, I::Options, true, false, u""},
        {"blanked", blanked, I::Version, true, false, u""},
        {"blanked", blanked, I::DriveSpeed, true, false, u""},
        {"speech, no file yet", speech, I::TapeNext, false, false, u"放送データがありません"},
        {"speech, no file yet", speech, I::TapeStop, false, false, u"放送データがありません"},
        {"announcements", tape, I::TapeNext, true, false, u""},
        {"announcements", tape, I::TapeBack, true, false, u""},
        {"announcements", tape, I::TapeStop, true, false, u""},
        {"announcements", tape, I::TapeAdjust, true, false, u""},
        {"the next file missing", tapeFailed, I::TapeNext, false, false, u"放送データがありません"},
        {"announcements blanked", tapeBlanked, I::TapeNext, false, false, u"表示消去中です"},
        {"playing", playing, I::DrivePlay, false, true, u"運行中です"},
        {"playing", playing, I::DrivePause, true, false, u""},
        {"playing", playing, I::DriveStop, true, false, u""},
        // The drive can still be paused and stopped on a blanked board.
        {"playing blanked", playingBlanked, I::DrivePause, true, false, u""},
        {"playing blanked", playingBlanked, I::DriveStop, true, false, u""},
        {"paused", paused, I::DrivePlay, true, false, u""},
        {"paused", paused, I::DrivePause, false, true, u"運行していません"},
        {"paused", paused, I::DriveStop, true, false, u""},
        {"last stop", lastStop, I::DrivePlay, false, false, u"終点に着いています"},
        {"last stop", lastStop, I::StepForward, true, false, u""},
        {"ON2", lit, I::BacklightOn2, true, true, u""},
        {"ON2", lit, I::BacklightOff, true, false, u""},
        {"late night", nightly, I::LateNight, true, true, u""},
        {"recording", recording, I::Record, true, true, u""},
        {"finishing a recording", finishing, I::Record, false, false, u"録画を保存しています"},
        {"full screen", full, I::BoardFullScreen, true, true, u""},
        {"full screen", full, I::BoardSize, true, false, u""},
        {"start", start, I::FareKind, false, false, u"系統設定がまだです"},
        {"shown", shown, I::FareKind, true, false, u""},
        {"blanked", blanked, I::FareKind, true, false, u""},
        {"alternating", alternating, I::FareKind, true, true, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.situation) + ": " + commandName(c.id).toStdString());
        const CommandStatus got = commandStatus(c.id, c.s);
        EXPECT_EQ(got.enabled, c.enabled);
        EXPECT_EQ(got.checked, c.checked);
        EXPECT_EQ(got.reason, QString::fromUtf16(c.reason));
    }
}

// Fixing the board on a kind of fare the route lacks is refused with the
// kind's name; alternating passes absent kinds over, so it is taken.
TEST(CommandRules, AFareKindTheRouteLacksIsRefused)
{
    CommandSituation s = routeShown();
    s.fareKinds = {true, false, true, false};
    const auto fixed = [](FareKind kind) {
        CommandArgs args;
        args.fareKind = kind;
        return args;
    };
    CommandArgs cycle;
    cycle.fareCycle = {FareKind::Child, FareKind::ChildIc};
    const struct {
        CommandArgs args;
        const char16_t *reason;
    } cases[] = {
        {fixed(FareKind::Adult), u""},
        {fixed(FareKind::Ic), u""},
        {fixed(FareKind::Child), u"小児・現金の運賃データがありません"},
        {fixed(FareKind::ChildIc), u"小児・ICの運賃データがありません"},
        {cycle, u""},
        {CommandArgs{}, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(argumentRefusal(I::FareKind, c.args, s), QString::fromUtf16(c.reason));
    EXPECT_EQ(argumentRefusal(I::StepForward, fixed(FareKind::Child), s), QString()) << "other commands read no kind";
}

// Japanese, the board's own language, cannot be turned off, and the seconds
// keep to their range; a toggle shows whether its language is on.
TEST(CommandRules, JapaneseStaysOnAndTheSecondsKeepToTheirRange)
{
    CommandSituation s; // before a route set: the choice needs none
    s.languagesOn = {true, false, false, false, true};
    EXPECT_TRUE(commandStatus(I::Languages, s).enabled);
    EXPECT_TRUE(commandStatus(I::Languages, s).checked) << "more than Japanese";
    EXPECT_FALSE(commandStatus(I::Languages, CommandSituation{}).checked);
    const auto on = [](std::vector<Language> languages, std::optional<int> seconds = std::nullopt) {
        CommandArgs args;
        args.languages = std::move(languages);
        args.seconds = seconds;
        return args;
    };
    const auto toggle = [](Language language) {
        CommandArgs args;
        args.languageToggle = language;
        return args;
    };
    const struct {
        CommandArgs args;
        const char16_t *reason;
        std::optional<bool> checked;
    } cases[] = {
        {on({Language::Ja, Language::En}), u"", std::nullopt},
        {on({Language::En}), u"日本語はいつも表示します", std::nullopt},
        {on({Language::Ja}, 1), u"", std::nullopt},
        {on({Language::Ja}, 60), u"", std::nullopt},
        {on({Language::Ja}, 0), u"1 言語の表示時間は 1〜60 秒です", std::nullopt},
        {on({Language::Ja}, 61), u"1 言語の表示時間は 1〜60 秒です", std::nullopt},
        {toggle(Language::Ja), u"日本語はいつも表示します", true},
        {toggle(Language::Ko), u"", true},
        {toggle(Language::En), u"", false},
        {CommandArgs{}, u"", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(argumentRefusal(I::Languages, c.args, s), QString::fromUtf16(c.reason));
        EXPECT_EQ(argumentChecked(I::Languages, c.args, s), c.checked);
    }
}

// A box and the program's end refuse every command, with their reason
// first, whatever else holds.
TEST(CommandRules, ABoxAndTheEndRefuseEveryCommand)
{
    CommandSituation held = routeShown();
    held.blank = true;
    held.heldBy = QStringLiteral("設定");
    CommandSituation ending = routeShown();
    ending.closing = true;
    ending.heldBy = QStringLiteral("設定");
    for (const CommandInfo &info : commandCatalogue()) {
        SCOPED_TRACE(commandName(info.id).toStdString());
        EXPECT_EQ(commandStatus(info.id, held).reason, QStringLiteral("「設定」の画面が開いています"));
        EXPECT_FALSE(commandStatus(info.id, held).enabled);
        EXPECT_EQ(commandStatus(info.id, ending).reason, QStringLiteral("終了しています"));
        EXPECT_FALSE(commandStatus(info.id, ending).enabled);
    }
}

// Every command has its own name, and the name finds it again.
TEST(CommandRules, EveryCommandIsFoundByItsName)
{
    QStringList names;
    for (const CommandInfo &info : commandCatalogue()) {
        const QString name = commandName(info.id);
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names << name;
        EXPECT_EQ(commandByName(name), info.id) << name.toStdString();
    }
    EXPECT_EQ(commandByName(QStringLiteral("Step")), std::nullopt) << "names are matched exactly";
    EXPECT_EQ(commandByName(QString()), std::nullopt);
}

} // namespace
} // namespace mirtos
