#pragma once
// The control panel's own commands: blanking the board and the version text.

#include "core/BoardSurface.h"
#include "core/FareTable.h"
#include "core/PanelState.h"
#include "core/StopDisplay.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace mirtos {

class PanelCommands {
public:
    PanelCommands(RouteState &route, PanelState &panel, BoardSurface &board, StopDisplay &display)
        : route_(route), panel_(panel), board_(board), display_(display)
    {}

    // Told when the board is shown again, before its row: the announcement
    // group comes back when speech is available.
    std::function<void()> shownAgain;

    // The blank switch changed to `on`. While blanked, the command model
    // refuses the entry, the steps, the announcements and the scroll box.
    void setBlank(bool on);

private:
    RouteState &route_;
    PanelState &panel_;
    BoardSurface &board_;
    StopDisplay &display_;
};

// The keyboard shortcuts of the board and the panel, one line each, for
// the user.
QStringList keyboardHelp();

// The version box's text, every line ending in CR LF; the keyboard
// shortcuts follow the credits.
QString versionText(const QString &baseName, int major, int minor, int revision, int year);

} // namespace mirtos
