#pragma once
// The control panel's own commands: blanking the board and the version text.

#include "core/FareTable.h"
#include "core/PanelState.h"
#include "core/StopDisplay.h"
#include "core/Surfaces.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace mirtos {

class PanelCommands {
public:
    PanelCommands(RouteState &route, PanelState &panel, BoardSurface &board, PanelSurface &panelSurface,
                  StopDisplay &display)
        : route_(route), panel_(panel), board_(board), panelSurface_(panelSurface), display_(display)
    {}

    // Whether the announcements can be used (the group is enabled then).
    std::function<bool()> speechAvailable = [] { return false; };

    // The blank switch changed to `on`.
    void setBlank(bool on);

private:
    RouteState &route_;
    PanelState &panel_;
    BoardSurface &board_;
    PanelSurface &panelSurface_;
    StopDisplay &display_;
};

// The keyboard shortcuts of the board and the panel, one line each, for
// the user.
QStringList keyboardHelp();

// The version box's text, every line ending in CR LF; the keyboard
// shortcuts follow the credits.
QString versionText(const QString &baseName, int major, int minor, int revision, int year);

} // namespace mirtos
