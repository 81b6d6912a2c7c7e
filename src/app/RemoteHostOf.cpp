#include "app/RemoteHostOf.h"

#include "app/Simulator.h"

#include <QPushButton>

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
    frmCtl &panel = sim_.panel();
    s.lateNight = panel.state().LateNight != 0;
    s.blank = panel.state().Blank != 0;
    s.backlight = panel.checkedBacklight();
    const Announcements &tape = sim_.announcements();
    s.announcementsLoaded = tape.GetTapeCount() > 0;
    const int pos = tape.GetTapePos();
    if (pos >= 1 && pos <= tape.GetTapeCount())
        s.announcement = tape.lines()[static_cast<std::size_t>(pos - 1)].Text;
    const TripDrive &drive = sim_.drive();
    s.drive = driveOf(drive.state());
    s.driveSpeed = drive.speed();
    s.enabled.route = panel.entry().resetButton(1)->isEnabled();
    s.enabled.step = panel.cmdNext()->isEnabled();
    s.enabled.back = panel.cmdBack()->isEnabled();
    s.enabled.tapeNext = panel.cmdTapeNext()->isEnabled();
    s.enabled.tapeBack = panel.cmdTapeBack()->isEnabled();
    s.enabled.blank = panel.cmdBlank()->isEnabled();
    s.enabled.lateNight = panel.cmdLateNight()->isEnabled();
    // The 「運行」 box's play and stops bar: a route shown.
    s.enabled.drive = drive.row() >= 0;
    return s;
}

RemoteHost::Outcome RemoteHostOf::run(const RemoteCommand &command)
{
    frmCtl &panel = sim_.panel();
    const auto given = [](QPushButton *control, auto &&give) {
        if (!control->isEnabled())
            return Outcome::NotAllowed;
        give();
        return Outcome::Queued;
    };
    using Kind = RemoteCommand::Kind;
    switch (command.kind) {
    case Kind::Route:
        // Typed on the keypad, then its 「リセット」 (Enter).
        return given(panel.entry().resetButton(1), [&] {
            sim_.controls().postKeypadEntry(QString::number(command.route), QString::number(command.section));
            sim_.postSetRoute(1);
        });
    case Kind::Step:
        return given(command.forward ? panel.cmdNext() : panel.cmdBack(),
                     [&] { sim_.controls().postDataStep(command.forward ? 1 : 0); });
    case Kind::Tape:
        switch (command.tape) {
        case RemoteCommand::TapeAction::Next:
            return given(panel.cmdTapeNext(), [&] { sim_.controls().postTapeStep(true); });
        case RemoteCommand::TapeAction::Back:
            return given(panel.cmdTapeBack(), [&] { sim_.controls().postTapeStep(false); });
        case RemoteCommand::TapeAction::Stop:
            return given(panel.cmdTapeStop(), [&] { sim_.announcements().StopSpeech(); });
        }
        break;
    case Kind::Blank: {
        QPushButton *blank = panel.cmdBlank();
        // Its toggle posts the blank through the queue.
        return given(blank, [&] { blank->setChecked(command.on.value_or(!blank->isChecked())); });
    }
    case Kind::LateNight: {
        QPushButton *lateNight = panel.cmdLateNight();
        return given(lateNight, [&] { lateNight->setChecked(command.on.value_or(!lateNight->isChecked())); });
    }
    case Kind::Backlight: {
        if (command.backlight < 0 || command.backlight > 2)
            return Outcome::NotAllowed;
        QPushButton *light = panel.backlightButton(command.backlight);
        return given(light, [&] { light->click(); });
    }
    case Kind::Drive: {
        TripDrive &drive = sim_.drive();
        if (command.drive == RemoteCommand::DriveAction::Speed) {
            drive.setSpeed(qMax(1, command.speed));
            return Outcome::Queued;
        }
        if (drive.row() < 0)
            return Outcome::NotAllowed;
        switch (command.drive) {
        case RemoteCommand::DriveAction::Play: drive.play(); break;
        case RemoteCommand::DriveAction::Pause: drive.pause(); break;
        case RemoteCommand::DriveAction::Stop: drive.stop(); break;
        case RemoteCommand::DriveAction::Speed: break;
        }
        return Outcome::Queued;
    }
    }
    return Outcome::NotAllowed;
}

BoardScene RemoteHostOf::scene() const
{
    return sim_.board().scene();
}

} // namespace mirtos
