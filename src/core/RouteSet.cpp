#include "core/RouteSet.h"

#include "base/MessageService.h"
#include "base/Paths.h"
#include "core/RouteEntry.h"
#include "sound/SoundPlayer.h"

#include <exception>

namespace mirtos {

QString folderWithSeparator(const QString &folder)
{
    return withTrailingSeparator(folder);
}

void RouteSet::SetRoute(int source, std::function<void(bool)> done)
{
    const QString fareDir = folderWithSeparator(options_.FareDir);
    const QString tapeDir = folderWithSeparator(options_.TapeDir);
    player_.PlaySnd(options_.SndRouteSet, QStringLiteral("S1"), 0, 0);

    route_.RouteNo.clear();
    const EnteredRoute entered = readEntry ? readEntry(source) : EnteredRoute{};
    route_.RouteNo = entered.route;
    route_.StartSection = clampSection(entered.section);
    const QString key = RouteKey(route_.RouteNo);

    const auto fail = [done](const QString &what) {
        showMessage(what);
        if (done)
            done(false);
    };
    std::int16_t savedMode = 0;
    try {
        if (LoadTapeData)
            LoadTapeData(tapeDir, key);
        if (!route_.LoadFareFile(fareDir, key, route_.StartSection)) {
            if (done)
                done(false);
            return;
        }
        route_.LoadStopNames(fareDir);
        if (routeLoaded)
            routeLoaded();
        savedMode = board_.tsugiwaMode();
        board_.setTsugiwaMode(0);
        board_.setChimei(QStringLiteral("系統設定"));
        board_.setTsugiwaMode(savedMode);
        for (int n = 1; n <= kFareCells; ++n)
            board_.resetCell(n, true);
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    // Three seconds of lit eights; the program keeps running meanwhile.
    lampTest_ = clock().callAfter(kLampTest, [this, savedMode, done] {
        lampTest_ = 0;
        finish(savedMode, done);
    });
}

void RouteSet::finish(std::int16_t savedMode, std::function<void(bool)> done)
{
    try {
        for (int n = 1; n <= kFareCells; ++n)
            board_.setCellValue(n, DegitValue(0));
        ready_ = true;
        route_.RouteSetDate = options_.SeiriDateMode == 2 ? options_.SeiriFixedDate : ticketDateText(today());
        board_.setTsugiwaMode(savedMode);
        if (firstStopDue)
            firstStopDue();
        display_.DispData(route_.CurRow + 1);
    } catch (const std::exception &e) {
        showMessage(QString::fromLocal8Bit(e.what()));
        if (done)
            done(false);
        return;
    }
    if (done)
        done(true);
}

} // namespace mirtos
