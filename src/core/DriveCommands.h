#pragma once
// The trip drive's commands in the command model: play, pause, stop, the
// speed, the interval, the jump to a stop and waiting for the voice, and the drive's part of the
// situation the rule reads. The model is shown anew whenever the drive
// changes.

namespace mirtos {

class CommandModel;
class TripDrive;
struct CommandSituation;

void installDriveCommands(CommandModel &model, TripDrive &drive);
void readDriveSituation(CommandSituation &situation, const TripDrive &drive);

} // namespace mirtos
