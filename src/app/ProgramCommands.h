#pragma once
// The command model of the running program: the situation its rule reads
// (the panel's state, the route set, the announcements, the drive, the
// recording and the board window, and whether the program is ending), the
// handlers of the drive's, the recording's, the board window's and the
// fare kinds' and languages' commands, and the events after which every view is shown anew.

#include <functional>

namespace mirtos {

class Announcements;
class CommandModel;
class FareKindCycle;
class LanguageCycle;
class Form1;
class LiveRecorder;
class OptionsControl;
class RouteSet;
class TripDrive;
class frmCtl;

struct ProgramParts {
    CommandModel &model;
    frmCtl &panel;
    Form1 &board;
    RouteSet &routeSet;
    FareKindCycle &fareKinds;
    LanguageCycle &languages;
    OptionsControl &options; // keeps the choices for the next start
    Announcements &tape;
    TripDrive &drive;
    LiveRecorder &live;
    std::function<bool()> closing;
};

void connectProgramCommands(const ProgramParts &parts);

} // namespace mirtos
