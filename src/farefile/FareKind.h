#pragma once
// The kinds of fare a rider pays: adult or child, cash or IC card. The
// adult cash fares are the route's fare file <key>.hy3; each other kind
// lives in a companion file beside it, <key>.<name>.hy3 ("57.child.hy3",
// "57.ic.hy3", "57.childIc.hy3"), in the same rows and tickets.

#include "farefile/FareFile.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace mirtos {

enum class FareKind { Adult, Child, Ic, ChildIc };

inline constexpr std::array<FareKind, 4> kFareKinds{FareKind::Adult, FareKind::Child, FareKind::Ic, FareKind::ChildIc};

inline constexpr bool isChildKind(FareKind kind)
{
    return kind == FareKind::Child || kind == FareKind::ChildIc;
}
inline constexpr bool isIcKind(FareKind kind)
{
    return kind == FareKind::Ic || kind == FareKind::ChildIc;
}

// The kind's name in files, commands and the API: "adult", "child", "ic",
// "childIc".
QString fareKindName(FareKind kind);
// The kind a name gives, matched without regard to case; nothing for any
// other text.
std::optional<FareKind> fareKindFromName(QStringView name);
// The kind as riders read it: "大人・現金", "小児・現金", "大人・IC", "小児・IC".
QString fareKindLabel(FareKind kind);

// The file holding `kind`'s fares for route `key`: "<key>.hy3" for adult
// cash, "<key>.<name>.hy3" for the others.
QString fareKindFileName(const QString &key, FareKind kind);
// The route key and kind of a fare file's name ("57.childIc.hy3" gives 57
// and childIc, matched without regard to case); nothing when the name is
// not a fare file's.
struct FareFileName {
    QString key;
    FareKind kind = FareKind::Adult;
};
std::optional<FareFileName> parseFareFileName(QStringView fileName);

// Where a companion's rows differ from the adult file's: the row count,
// and each row's stop name and ticket number (the fares may differ; the
// other data columns are the adult file's in any case).
struct CompanionMismatch {
    int row = 0; // 1-based; 0 for the row count
    QString what;
};
std::vector<CompanionMismatch> companionMismatches(const std::vector<FareRow> &adult,
                                                   const std::vector<FareRow> &companion);

} // namespace mirtos
