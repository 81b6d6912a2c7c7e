#include "core/StopDisplay.h"

#include "sound/SoundPlayer.h"

namespace mirtos {

QString ticketDateText(const QDate &date)
{
    return date.toString(QStringLiteral("MM-dd-yyyy"));
}

QString StopDisplay::ticketDate() const
{
    switch (options_.SeiriDateMode) {
    case 1: return route_.RouteSetDate;
    case 2: return options_.SeiriFixedDate;
    default: return ticketDateText(now().date());
    }
}

void StopDisplay::redrawFares()
{
    if (FareTable::contains(shownRow_))
        showFares(shownRow_);
}

void StopDisplay::setFareKind(FareKind kind, bool redraw)
{
    kind_ = kind;
    if (redraw)
        redrawFares();
}

void StopDisplay::showFares(int row)
{
    const FareRow &r = route_.Table.row(row);
    const FareTable *kindTable = route_.table(kind_);
    const FareRow &fares = kindTable ? kindTable->row(row) : r;

    // Fares from the start section on, in the kind shown. A doubled fare may
    // pass 16 bits: the cell is given the true value.
    for (int i = route_.StartSection; i <= kFareCells; ++i) {
        std::int64_t v = fares.col(i);
        if (panel_.LateNight && v != -1)
            v *= 2;
        board_.setCellValue(i, DegitValue(v));
    }

    // Information numbers after the fares, from the adult file as every
    // column beyond the fares; a later one wins a shared cell.
    for (int k = 0; k < 4; ++k) {
        if (!options_.InfoEnable[static_cast<std::size_t>(k)])
            continue;
        const int cell = options_.InfoCell[static_cast<std::size_t>(k)];
        if (cell < 1 || cell > kFareCells)
            continue;
        DegitValue value;
        switch (k) {
        case 0: value = DegitValue(options_.InfoCountFromZero ? row - 1 : row); break;
        case 1: value = DegitValue(r.TicketNo); break;
        case 2: value = DegitValue(route_.RouteNo); break;
        default: {
            const int col = options_.InfoDataCol;
            value = DegitValue(col >= 1 && col <= kFareColumns ? r.col(col) : 0);
            break;
        }
        }
        board_.setCellValue(cell, value);
    }
}

void StopDisplay::DispData(int row)
{
    if (!FareTable::contains(row))
        return;
    const FareRow &r = route_.Table.row(row);
    shownRow_ = row;
    showFares(row);

    // The ticket preview: always cleared, drawn when in use.
    const QString date = ticketDate();
    QImage &preview = panelSurface_.previewImage();
    preview.fill(Qt::white);
    if (options_.UseSeiriPrev && drawTicket) {
        const QString time = now().time().toString(QStringLiteral("HH:mm:ss"));
        drawTicket(preview, r.StopName, date, time, static_cast<std::int32_t>(RouteKey(route_.RouteNo).toLongLong()),
                   r.TicketNo, static_cast<std::int16_t>(row), panel_.CorpIndex);
    }
    panelSurface_.refreshPreview();

    showStopName(row, Language::Ja);
    if (rowShown)
        rowShown();
}

void StopDisplay::setStripLanguage(Language language)
{
    if (language == stripLanguage_)
        return;
    stripLanguage_ = language;
    board_.setStripLanguage(language);
}

void StopDisplay::showStopName(int row, Language language)
{
    if (!FareTable::contains(row))
        return;
    const QString name =
        language == Language::Ja ? route_.Table.row(row).StopName : route_.stopNames().name(row, language);
    setStripLanguage(language);
    // The first row of the route shows its name without "次は".
    if (row == 1) {
        board_.setTsugiwaMode(0);
        board_.setChimei(name);
        board_.setTsugiwaMode(options_.TsugiwaMode);
    } else {
        board_.setTsugiwaMode(options_.TsugiwaMode);
        board_.setChimei(name);
    }
}

void StopDisplay::JumpTo(int row, std::function<void()> done)
{
    if (route_.RowCount <= 0 || row < 0 || row >= route_.RowCount || row == route_.CurRow) {
        if (done)
            done();
        return;
    }
    const int direction = row > route_.CurRow ? 1 : 0;
    route_.CurRow = static_cast<std::int16_t>(direction == 1 ? row - 1 : row + 1);
    StepData(direction, std::move(done));
}

void StopDisplay::StepData(int direction, std::function<void()> done)
{
    const auto finish = [&done] {
        if (done)
            done();
    };
    if (direction == 0) {
        if (route_.CurRow <= 0)
            return finish();
        --route_.CurRow;
    } else {
        if (route_.CurRow >= route_.RowCount - 1)
            return finish();
        ++route_.CurRow;
    }

    const int row = route_.CurRow + 1;
    QString sound;
    if (options_.StepSndByColumn == 0) {
        sound = options_.StepSnd;
    } else {
        const int col = options_.StepSndColumn;
        const int v =
            (col >= 1 && col <= kFareColumns && FareTable::contains(row)) ? route_.Table.row(row).col(col) : 0;
        if (v >= 1 && v <= 3)
            sound = options_.StepSndByValue[static_cast<std::size_t>(v)];
    }
    const auto show = [this, done = std::move(done)] {
        DispData(route_.CurRow + 1);
        if (done)
            done();
    };
    if (sound.isEmpty())
        return show();
    // Synchronous: the new fares appear once the sound has ended.
    player_.PlaySnd(sound, QStringLiteral("S2"), options_.StepSndSync == 0 ? 1 : 0, 0, show);
}

} // namespace mirtos
