#include "core/DriveCommands.h"

#include "core/CommandModel.h"
#include "core/TripDrive.h"

namespace mirtos {

namespace {

// A drive command that is over once the drive has been told.
template <typename F> CommandModel::Handler told(F action)
{
    return [action = std::move(action)](const CommandArgs &args, CommandModel::Done done) {
        action(args);
        done();
    };
}

} // namespace

void installDriveCommands(CommandModel &m, TripDrive &drive)
{
    m.setHandler(CommandId::DrivePlay, told([&drive](const CommandArgs &) { drive.play(); }));
    m.setHandler(CommandId::DrivePause, told([&drive](const CommandArgs &) { drive.pause(); }));
    m.setHandler(CommandId::DriveStop, told([&drive](const CommandArgs &) { drive.stop(); }));
    m.setHandler(CommandId::DriveSpeed, told([&drive](const CommandArgs &a) { drive.setSpeed(a.value); }));
    m.setHandler(CommandId::DriveInterval,
                 told([&drive](const CommandArgs &a) { drive.setInterval(std::chrono::seconds(a.value)); }));
    m.setHandler(CommandId::DriveJump, told([&drive](const CommandArgs &a) { drive.jumpTo(a.value); }));
    m.setHandler(CommandId::DriveWaitForVoice,
                 told([&drive](const CommandArgs &a) { drive.setWaitForVoice(a.on.value_or(!drive.waitForVoice())); }));
    QObject::connect(&drive, &TripDrive::changed, &m, &CommandModel::refresh);
}

void readDriveSituation(CommandSituation &s, const TripDrive &drive)
{
    s.drive = drive.state();
    s.atLastStop = drive.row() >= 0 && drive.row() == drive.rowCount() - 1;
    s.waitForVoice = drive.waitForVoice();
}

} // namespace mirtos
