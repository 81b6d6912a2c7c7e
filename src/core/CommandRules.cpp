#include "core/CommandRules.h"

#include "settings/LanguageOptions.h"

#include <algorithm>

#include <array>

namespace mirtos {

namespace {

// What a command needs; the first need not met gives the reason.
enum Need : unsigned {
    kFree = 1u << 0,       // no box holds the windows
    kShown = 1u << 1,      // the board is not blanked
    kRoute = 1u << 2,      // a route has been set
    kNoLampTest = 1u << 3, // no route set is running its lamp test
    kTape = 1u << 4,       // the announcement group and its buttons are on
    kPlaying = 1u << 5,    // the drive plays
    kNotPlaying = 1u << 6, // the drive does not play
    kMoving = 1u << 7,     // the drive plays or is paused
    kBeforeEnd = 1u << 8,  // the board is not at the last stop
    kRecorder = 1u << 9,   // no recording is being finished
};

struct Rule {
    CommandId id;
    unsigned needs;
    bool (*checked)(const CommandSituation &);
};

bool never(const CommandSituation &)
{
    return false;
}

using I = CommandId;
using S = CommandSituation;

// Every command's needs, and what its switch shows. The program's end
// refuses every command.
constexpr std::array<Rule, kCommandCount> kRules{{
    {I::RouteSet, kFree | kShown, never},
    {I::StepForward, kFree | kShown | kRoute, never},
    {I::StepBack, kFree | kShown | kRoute, never},
    {I::TapeNext, kFree | kShown | kTape, never},
    {I::TapeBack, kFree | kShown | kTape, never},
    {I::TapeStop, kFree | kShown | kTape, never},
    {I::TapeAdjust, kFree | kShown | kTape, never},
    // The switch itself stays usable on a blanked board.
    {I::Blank, kFree | kRoute, [](const S &s) { return s.blank; }},
    {I::LateNight, kFree | kShown, [](const S &s) { return s.lateNight; }},
    {I::BacklightOff, kFree, [](const S &s) { return s.backlight == 0; }},
    {I::BacklightOn1, kFree, [](const S &s) { return s.backlight == 1; }},
    {I::BacklightOn2, kFree, [](const S &s) { return s.backlight == 2; }},
    {I::EntryKey, kFree | kShown, never},
    {I::EntryList, kFree | kShown, never},
    {I::EntryFrame, kFree | kShown, never},
    {I::Scroll, kFree | kShown, never},
    {I::Options, kFree, never},
    {I::Version, kFree, never},
    {I::DrivePlay, kFree | kShown | kRoute | kNoLampTest | kNotPlaying | kBeforeEnd,
     [](const S &s) { return s.drive == TripDrive::State::Playing; }},
    {I::DrivePause, kFree | kPlaying, [](const S &s) { return s.drive == TripDrive::State::Paused; }},
    {I::DriveStop, kFree | kMoving, never},
    {I::DriveSpeed, kFree, never},
    {I::DriveInterval, kFree, never},
    {I::DriveJump, kFree | kShown | kRoute | kNoLampTest, never},
    {I::DriveWaitForVoice, kFree, [](const S &s) { return s.waitForVoice; }},
    {I::Record, kFree | kRecorder, [](const S &s) { return s.recording == CommandSituation::Recording::Recording; }},
    {I::BoardSize, kFree, never},
    {I::BoardFullScreen, kFree, [](const S &s) { return s.fullScreen; }},
    {I::BoardBackground, kFree, never},
    // A recording under way keeps the options it started with.
    {I::RecordOptions, kFree, never},
    {I::FareKind, kFree | kRoute, [](const S &s) { return s.fareKindsAlternate; }},
    // The choice holds for every route: it needs none.
    {I::Languages, kFree, [](const S &s) { return s.languagesOn != S{}.languagesOn; }},
}};

constexpr bool rulesInOrder()
{
    for (std::size_t i = 0; i < kRules.size(); ++i)
        if (static_cast<std::size_t>(kRules[i].id) != i)
            return false;
    return true;
}
static_assert(rulesInOrder(), "one rule for every command, in the order of CommandId");

// Why `need` is not met now; empty when it is.
QString unmet(Need need, const CommandSituation &s)
{
    using State = TripDrive::State;
    switch (need) {
    case kFree: return s.heldBy.isEmpty() ? QString() : QStringLiteral("「%1」の画面が開いています").arg(s.heldBy);
    case kShown: return s.blank ? QStringLiteral("表示消去中です") : QString();
    case kRoute: return s.routeReady ? QString() : QStringLiteral("系統設定がまだです");
    case kNoLampTest: return s.lampTest ? QStringLiteral("系統設定中です") : QString();
    case kTape:
        if (s.tapeGroup && s.tapeButtons)
            return {};
        return s.speechAvailable ? QStringLiteral("放送データがありません") : QStringLiteral("音声合成が使えません");
    case kPlaying: return s.drive == State::Playing ? QString() : QStringLiteral("運行していません");
    case kNotPlaying: return s.drive == State::Playing ? QStringLiteral("運行中です") : QString();
    case kMoving: return s.drive == State::Stopped ? QStringLiteral("運行は止まっています") : QString();
    case kBeforeEnd: return s.atLastStop ? QStringLiteral("終点に着いています") : QString();
    case kRecorder:
        return s.recording == CommandSituation::Recording::Finishing ? QStringLiteral("録画を保存しています")
                                                                     : QString();
    }
    return {};
}

} // namespace

QString argumentRefusal(CommandId id, const CommandArgs &args, const CommandSituation &situation)
{
    if (id == CommandId::FareKind && args.fareKind && !situation.fareKinds[static_cast<std::size_t>(*args.fareKind)])
        return QStringLiteral("%1の運賃データがありません").arg(fareKindLabel(*args.fareKind));
    if (id == CommandId::Languages) {
        // Japanese is the board's own language: every stop has it, and the
        // program's own texts are in it.
        const bool withoutJapanese = !args.languages.empty() && std::find(args.languages.begin(), args.languages.end(),
                                                                          Language::Ja) == args.languages.end();
        if (args.languageToggle == Language::Ja || withoutJapanese)
            return QStringLiteral("日本語はいつも表示します");
        if (args.seconds &&
            (*args.seconds < LanguageOptions::kMinSeconds || *args.seconds > LanguageOptions::kMaxSeconds))
            return QStringLiteral("1 言語の表示時間は %1〜%2 秒です")
                .arg(LanguageOptions::kMinSeconds)
                .arg(LanguageOptions::kMaxSeconds);
    }
    return {};
}

std::optional<bool> argumentChecked(CommandId id, const CommandArgs &args, const CommandSituation &situation)
{
    if (id == CommandId::Languages && args.languageToggle)
        return situation.languagesOn[languageIndex(*args.languageToggle)];
    if (id != CommandId::FareKind)
        return std::nullopt;
    if (args.fareKind)
        return !situation.fareKindsAlternate && situation.fareKindShown == *args.fareKind;
    if (!args.fareCycle.empty())
        return situation.fareKindsAlternate;
    return std::nullopt;
}

CommandStatus commandStatus(CommandId id, const CommandSituation &situation)
{
    const Rule &rule = kRules[static_cast<std::size_t>(id)];
    CommandStatus status;
    status.checked = rule.checked(situation);
    if (situation.closing) {
        status.reason = QStringLiteral("終了しています");
        return status;
    }
    for (unsigned bit = 1; bit <= kRecorder; bit <<= 1) {
        if (!(rule.needs & bit))
            continue;
        status.reason = unmet(static_cast<Need>(bit), situation);
        if (!status.reason.isEmpty())
            return status;
    }
    status.enabled = true;
    return status;
}

} // namespace mirtos
