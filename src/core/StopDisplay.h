#pragma once
// Putting one row of the loaded route on the board, and stepping.

#include "core/BoardSurface.h"
#include "core/FareTable.h"
#include "core/PanelState.h"
#include "core/PanelSurface.h"
#include "settings/Options.h"
#include "sound/SoundPlayer.h"

#include <QDateTime>

#include <functional>

namespace mirtos {

class StopDisplay {
public:
    StopDisplay(RouteState &route, PanelState &panel, const Options &options, BoardSurface &board,
                PanelSurface &panelSurface, SoundPlayer &player)
        : route_(route), panel_(panel), options_(options), board_(board), panelSurface_(panelSurface), player_(player)
    {}

    // Row 1 to 301 of the fare table onto the board: fares from the start
    // section on (doubled at night), the information numbers, the ticket
    // preview and the stop name.
    void DispData(int row);

    // The fares of the row last shown, drawn again (the late-night switch
    // has changed): only the cells, not the name, the preview or a sound.
    // Nothing before a row has been shown.
    void redrawFares();

    // One row back (0) or forward (1) with the step sound; `done` runs once
    // the new row is shown (after a synchronous sound has ended).
    void StepData(int direction, std::function<void()> done = {});

    // Straight to the 0-based row `row` of the route: the rows between are
    // passed silently, the last move is a step with its sound. `done` as
    // for StepData.
    void JumpTo(int row, std::function<void()> done = {});

    // The kind of fare the cells show (adult until told): a kind the route
    // lacks shows the adult fares. `redraw` puts the shown row's fares in
    // that kind on the board at once.
    void setFareKind(FareKind kind, bool redraw);
    FareKind fareKind() const { return kind_; }

    // Row `row`'s name (1 to 301) on the strip in `language`, the Japanese
    // one from the fare table: the first row without 「次は」, as DispData
    // shows it. The strip is told the language only when it changes.
    void showStopName(int row, Language language);
    // The language the strip was last told (Japanese until told).
    Language stripLanguage() const { return stripLanguage_; }
    // The strip is told Japanese unless it is in it already (before a text
    // of the program's own, such as 「系統設定」).
    void setStripLanguage(Language language);

    const RouteState &route() const { return route_; }
    // The row DispData last put on the board (1 to 301); 0 none.
    int shownRow() const { return shownRow_; }

    // The date printed on the ticket for the current options.
    QString ticketDate() const;

    // The ticket preview drawer, when one is installed: stop name, date,
    // time, route number, ticket number, row, company index.
    std::function<void(QImage &, const QString &, const QString &, const QString &, std::int32_t, std::int16_t,
                       std::int16_t, std::int16_t)>
        drawTicket;

    // Told after every row put on the board.
    std::function<void()> rowShown;

    // Overridable for tests: the present date and time.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

private:
    // The fares from the start section on and the information numbers.
    void showFares(int row);

    RouteState &route_;
    PanelState &panel_;
    const Options &options_;
    BoardSurface &board_;
    PanelSurface &panelSurface_;
    SoundPlayer &player_;
    // The row DispData last put on the board; 0 none. A step waiting for its
    // sound has moved the position already, not the board.
    int shownRow_ = 0;
    FareKind kind_ = FareKind::Adult;
    Language stripLanguage_ = Language::Ja;
};

// The date as the route set and the ticket give it: mm-dd-yyyy.
QString ticketDateText(const QDate &date);

} // namespace mirtos
