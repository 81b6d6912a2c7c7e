#pragma once
// Every user option. One record, shared: the options dialog edits it in
// place, and every reader sees a change at once (「キャンセル」 puts it back).

#include "base/OleColor.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>

namespace mirtos {

struct Options {
    using i16 = std::int16_t;

    QString FareDir;
    QString TapeDir;

    i16 AutoSeiriNum = 1;
    std::array<OleColor, 3> SeiriNumColor{RGB(0, 128, 0), RGB(0, 192, 0), RGB(192, 255, 192)};
    i16 SeiriNumStyle = 0;
    i16 SeiriNumZeroPad = 0;

    i16 PanelIndividual = 0;
    std::array<i16, 3> PanelUser{0, 0, 0};
    std::array<QString, 3> PanelPath;

    OleColor DegitBackColor = RGB(128, 128, 128);
    OleColor DegitBaseColor = RGB(150, 150, 150);
    OleColor DegitLitColor = RGB(248, 210, 114);

    std::array<i16, 4> InfoEnable{0, 0, 0, 0};
    std::array<i16, 4> InfoCell{1, 1, 1, 1};
    i16 InfoDataCol = 1;
    i16 InfoCountFromZero = 0;

    OleColor ChimeiBackColor = RGB(128, 128, 128);
    OleColor ChimeiForeColor = RGB(255, 255, 0);
    OleColor TsugiwaColor = RGB(255, 255, 0);
    i16 ChimeiFontMode = -1; // no list entry chosen yet
    i16 ChimeiBold = 0;
    i16 TsugiwaMode = -1;
    i16 TsugiwaFontMode = -1;
    i16 TsugiwaBold = 0;

    QString SndRouteSet;
    QString SndReset;
    i16 StepSndSync = 1; // 0 synchronous, 1 asynchronous
    i16 StepSndByColumn = 0;
    QString StepSnd;
    i16 StepSndColumn = 1;
    std::array<QString, 4> StepSndByValue; // [1] to [3] are used

    i16 PreTapeSndSync = 0;
    i16 PreTapeSndByFlag = 0;
    QString PreTapeSnd;
    std::array<QString, 4> PreTapeSndByValue; // [1] to [3] are used
    // 1: each line is followed by its English line. Not in the settings
    // file: kept beside it (<base>.announce.ini).
    i16 EnglishAnnouncements = 0;

    i16 UseSeiriPrev = 0;
    QString SeiriPlgPath;
    i16 SeiriDateMode = 0;
    QString SeiriFixedDate; // "yyyy/mm/dd"

    // The record as the options dialog's creation leaves it on `today`.
    static Options atCreation(const QDate &today);

    // "yyyy/mm/dd".
    static QString dateText(const QDate &date) { return date.toString(QStringLiteral("yyyy/MM/dd")); }

    friend bool operator==(const Options &, const Options &) = default;
};

} // namespace mirtos
