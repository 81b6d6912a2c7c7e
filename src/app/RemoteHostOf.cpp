#include "app/RemoteHostOf.h"

#include "app/Simulator.h"

namespace mirtos {

namespace {

RemoteState::Drive driveOf(TripDrive::State state)
{
    switch (state) {
    case TripDrive::State::Playing: return RemoteState::Drive::Playing;
    case TripDrive::State::Paused: return RemoteState::Drive::Paused;
    case TripDrive::State::Stopped: break;
    }
    return RemoteState::Drive::Stopped;
}

} // namespace

RemoteState RemoteHostOf::state() const
{
    RemoteState s;
    const RouteState &route = sim_.route();
    if (route.RowCount > 0) {
        s.route = RouteKey(route.RouteNo);
        s.section = route.StartSection;
        s.row = route.CurRow + 1;
        s.rowCount = route.RowCount;
    }
    Form1 &board = sim_.board();
    s.stopName = board.ChimeiCtl()->strip().name();
    const BoardScene scene = board.scene();
    for (std::size_t i = 0; i < s.fares.size(); ++i) {
        const BoardScene::Cell &cell = scene.cells[i];
        s.fares[i] = cell.visible && cell.drawn ? cell.shown.shownText() : QString();
    }
    const PanelState &panel = sim_.panel().state();
    s.lateNight = panel.LateNight != 0;
    s.blank = panel.Blank != 0;
    s.backlight = sim_.commandModel().chosenBacklight();
    const Announcements &tape = sim_.announcements();
    s.announcementsLoaded = tape.GetTapeCount() > 0;
    const int pos = tape.GetTapePos();
    if (pos >= 1 && pos <= tape.GetTapeCount())
        s.announcement = tape.lines()[static_cast<std::size_t>(pos - 1)].Text;
    const TripDrive &drive = sim_.drive();
    s.drive = driveOf(drive.state());
    s.driveSpeed = drive.speed();
    const FareKindCycle &kinds = sim_.fareKinds();
    s.fareKind = kinds.current();
    s.fareKinds = sim_.route().kinds();
    s.fareCycle = kinds.chosen();
    s.fareAlternates = kinds.alternates();
    s.fareCycleSeconds = int(std::chrono::duration_cast<std::chrono::seconds>(kinds.perKind()).count());
    for (const FareKind kind : kFareKinds) {
        CommandArgs fixed;
        fixed.fareKind = kind;
        s.fareKindEnabled[static_cast<std::size_t>(kind)] =
            sim_.commandModel().status(CommandId::FareKind, fixed).enabled;
    }
    const LanguageCycle &languages = sim_.languages();
    const int shown = sim_.display().shownRow();
    for (const Language language : kLanguages) {
        s.stopNames[languageIndex(language)] = route.RowCount > 0 ? route.stopNames().name(shown, language) : QString();
        CommandArgs toggle;
        toggle.languageToggle = language;
        s.languageEnabled[languageIndex(language)] = sim_.commandModel().status(CommandId::Languages, toggle).enabled;
    }
    s.language = languages.current();
    s.languages = languages.chosen();
    s.languageSeconds = int(std::chrono::duration_cast<std::chrono::seconds>(languages.perLanguage()).count());
    for (const CommandInfo &info : commandCatalogue())
        s.commands[static_cast<std::size_t>(info.id)] = sim_.commandModel().status(info.id);
    return s;
}

CommandModel::Answer RemoteHostOf::give(const RemoteCommand &command)
{
    return sim_.commandModel().trigger(command.id, command.args);
}

BoardScene RemoteHostOf::scene() const
{
    return sim_.board().scene();
}

} // namespace mirtos
