#pragma once
// The settings file <executable base name>.in4: eleven records back to back,
// little-endian, no header. Texts are a 16-bit byte count and code page 932
// bytes; choices are one flag per alternative (-1 chosen, 0 not).

#include "settings/Options.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace mirtos {

struct SettingsRecord {
    using i16 = std::int16_t;
    using i32 = std::int32_t;

    // 1 DirInfo
    QString FareDir, TapeDir;
    // 2 SeiriInfo
    i16 AutoSeiriNum = 0;
    std::array<i32, 3> SeiriNumColor{};
    i16 SeiriNumStyle = 0;
    i16 SeiriNumZeroPad = 0;
    std::array<i16, 2> PanelIndividual{};
    std::array<std::array<i16, 2>, 3> PanelUser{};
    std::array<QString, 3> PanelPath;
    // 3 DegitInfo
    i32 DegitBackColor = 0, DegitBaseColor = 0, DegitLitColor = 0;
    std::array<i16, 4> InfoEnable{};
    std::array<i16, 4> InfoCell{}; // positions: cell - 1
    i16 InfoCountFromZero = 0;
    i16 InfoDataCol = 0; // position: column - 1
    // 4 ChimeiInfo
    i32 ChimeiBackColor = 0, ChimeiForeColor = 0;
    i16 ChimeiFontMode = 0, ChimeiBold = 0, TsugiwaMode = 0;
    i32 TsugiwaColor = 0;
    i16 TsugiwaFontMode = 0, TsugiwaBold = 0;
    // 5 SndInfo
    QString SndRouteSet, SndReset;
    std::array<i16, 2> StepSndByColumn{}, StepSndSync{};
    QString StepSnd;
    i16 StepSndColumn = 0; // position
    std::array<QString, 3> StepSndByValue;
    std::array<i16, 2> PreTapeSndByFlag{}, PreTapeSndSync{};
    QString PreTapeSnd;
    std::array<QString, 3> PreTapeSndByValue;
    // 6 PrevInfo
    i16 UseSeiriPrev = 0;
    QString SeiriPlgPath;
    std::array<i16, 3> SeiriDateMode{};
    QString SeiriFixedDate;
    // 7 CtrlDataInfo
    i16 EntryMode = 0;
    i32 ScrollSpeed = 0, ScrollWait = 0;
    i16 LateNight = 0, PreviewOpen = 0;
    i32 PanelLeft = 0, PanelTop = 0;
    // 8 FormInfo
    i32 FormLeft = 0, FormTop = 0;
    // 9 CustColors
    std::array<i32, 17> CustColors{};
    // 10 cell count (read, not used)
    i16 CellCount = 40;
    // 11 CellInfo x 40
    struct Cell {
        i16 Shift = 0, ZeroMode = 0, FillZero = 0;
        friend bool operator==(const Cell &, const Cell &) = default;
    };
    std::array<Cell, 40> Cells{};

    friend bool operator==(const SettingsRecord &, const SettingsRecord &) = default;
};

// The file image of a record. A text longer than its 16-bit count allows is
// cut between characters; `cut` (when given) receives the names of the
// texts cut, in file order, for the user.
QByteArray encodeSettings(const SettingsRecord &record, QStringList *cut = nullptr);

// Reads an image into `record`, field by field in file order. A field that
// is not there in full keeps its value in `record`. Returns the number of
// fields read; `complete` says whether every field was there.
int decodeSettings(QByteArrayView data, SettingsRecord &record, bool *complete = nullptr);

// The fields of a record, in file order (for the count decodeSettings gives).
int settingsFieldCount();

// Options into records 1 to 6, each field in its encoding.
void GetOptionInfo(const Options &options, SettingsRecord &record);

// The stored choice of a flag group: the position of the last non-zero flag,
// or -1 when every flag is zero.
int storedChoice(const std::int16_t *flags, int count);

} // namespace mirtos
