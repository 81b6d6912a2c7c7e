#pragma once
// The route set: the "リセット" buttons' command. It loads the entered route,
// runs the three-second lamp test and shows the first stop. The lamp test
// waits on the clock; the caller's `done` runs when the route set is over.

#include "base/Clock.h"
#include "core/BoardSurface.h"
#include "core/FareTable.h"
#include "core/StopDisplay.h"
#include "settings/Options.h"
#include "sound/SoundPlayer.h"

#include <QString>

#include <functional>

namespace mirtos {

struct EnteredRoute {
    QString route;
    QString section;
};

class RouteSet {
public:
    static constexpr Clock::Duration kLampTest = std::chrono::milliseconds(3000);

    RouteSet(RouteState &route, const Options &options, BoardSurface &board, StopDisplay &display, SoundPlayer &player)
        : route_(route), options_(options), board_(board), display_(display), player_(player)
    {}

    // What the entry holds for a source (0 digit lists, 1 keypad).
    std::function<EnteredRoute(int source)> readEntry;
    // Loads the announcements of (folder, key); reports nothing.
    std::function<void(const QString &folder, const QString &key)> LoadTapeData;
    // Told once the fare files are loaded, and just before the first stop
    // shows after the lamp test (the kind of fare shown starts there).
    std::function<void()> routeLoaded;
    std::function<void()> firstStopDue;
    // Overridable for tests: today.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // `done(true)` after the first stop is shown; `done(false)` when the
    // fare file was refused or a step failed (its message has been shown).
    void SetRoute(int source, std::function<void(bool)> done = {});

    bool lampTestRunning() const { return lampTest_ != 0; }
    // A route set has lit its cells' zeros after the lamp test: from then on
    // the board takes steps and the blank switch.
    bool routeReady() const { return ready_; }

private:
    void finish(std::int16_t savedMode, std::function<void(bool)> done);

    RouteState &route_;
    const Options &options_;
    BoardSurface &board_;
    StopDisplay &display_;
    SoundPlayer &player_;
    Clock::TimerId lampTest_ = 0;
    bool ready_ = false;
};

// A folder as the route set uses it: a separator appended unless empty or
// already there.
QString folderWithSeparator(const QString &folder);

} // namespace mirtos
