#include "base/Fonts.h"

#include <QFont>

#include <mutex>
#include <utility>

namespace mirtos {

namespace {

// Face names as the board and its stored settings name them, with what
// stands in for them here (Debian's fonts-dseg and fonts-ipafont).

const QList<std::pair<QString, QStringList>> &table()
{
    static const QList<std::pair<QString, QStringList>> t = {
        // Seven-segment digit faces. Classic is the plain module look of a
        // fare board; Modern and Classic Mini give the two other styles.
        {QStringLiteral("K_DegitA"), {QStringLiteral("DSEG7 Classic")}},
        {QStringLiteral("K_DegitB"), {QStringLiteral("DSEG7 Modern")}},
        {QStringLiteral("K_DegitC"), {QStringLiteral("DSEG7 Classic Mini")}},
        // Japanese system faces.
        {QStringLiteral("ＭＳ ゴシック"), {QStringLiteral("IPAGothic")}},
        {QStringLiteral("ＭＳ 明朝"), {QStringLiteral("IPAMincho")}},
        {QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic")}},
        // The caption digit face: a Gothic with full-width digits, drawn bold.
        {QStringLiteral("ソルベ数字平体"), {QStringLiteral("IPAGothic")}},
        {QStringLiteral("MS Gothic"), {QStringLiteral("IPAGothic")}},
        {QStringLiteral("MS Mincho"), {QStringLiteral("IPAMincho")}},
        {QStringLiteral("MS PGothic"), {QStringLiteral("IPAPGothic")}},
    };
    return t;
}

} // namespace

void ensureFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto &[family, standIns] : table())
            QFont::insertSubstitutions(family, standIns);
    });
}

QStringList fontStandIns(const QString &family)
{
    for (const auto &[name, standIns] : table())
        if (name == family)
            return standIns;
    return {};
}

} // namespace mirtos
