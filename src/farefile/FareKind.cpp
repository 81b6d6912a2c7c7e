#include "farefile/FareKind.h"

#include <QLatin1StringView>

namespace mirtos {

namespace {
struct KindText {
    FareKind kind;
    const char *name;
    const char *label;
};
constexpr KindText kKindTexts[] = {
    {FareKind::Adult, "adult", "大人・現金"},
    {FareKind::Child, "child", "小児・現金"},
    {FareKind::Ic, "ic", "大人・IC"},
    {FareKind::ChildIc, "childIc", "小児・IC"},
};
const KindText &textOf(FareKind kind)
{
    for (const KindText &t : kKindTexts)
        if (t.kind == kind)
            return t;
    return kKindTexts[0];
}
} // namespace

QString fareKindName(FareKind kind)
{
    return QString::fromLatin1(textOf(kind).name);
}

std::optional<FareKind> fareKindFromName(QStringView name)
{
    for (const KindText &t : kKindTexts)
        if (name.compare(QLatin1StringView(t.name), Qt::CaseInsensitive) == 0)
            return t.kind;
    return std::nullopt;
}

QString fareKindLabel(FareKind kind)
{
    return QString::fromUtf8(textOf(kind).label);
}

QString fareKindFileName(const QString &key, FareKind kind)
{
    if (kind == FareKind::Adult)
        return key + QStringLiteral(".hy3");
    return key + QLatin1Char('.') + fareKindName(kind) + QStringLiteral(".hy3");
}

std::optional<FareFileName> parseFareFileName(QStringView fileName)
{
    if (!fileName.endsWith(QLatin1StringView(".hy3"), Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView stem = fileName.chopped(4);
    const qsizetype dot = stem.indexOf(QLatin1Char('.'));
    FareFileName parsed;
    parsed.key = (dot < 0 ? stem : stem.left(dot)).toString();
    if (parsed.key.isEmpty())
        return std::nullopt;
    if (dot < 0)
        return parsed;
    const std::optional<FareKind> kind = fareKindFromName(stem.mid(dot + 1));
    if (!kind || *kind == FareKind::Adult) // "57.adult.hy3" is no name of ours
        return std::nullopt;
    parsed.kind = *kind;
    return parsed;
}

std::vector<CompanionMismatch> companionMismatches(const std::vector<FareRow> &adult,
                                                   const std::vector<FareRow> &companion)
{
    std::vector<CompanionMismatch> found;
    if (adult.size() != companion.size())
        found.push_back(
            {0, QStringLiteral("行数が %1 で、大人・現金の %2 と違います").arg(companion.size()).arg(adult.size())});
    const std::size_t n = std::min(adult.size(), companion.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int row = static_cast<int>(i) + 1;
        if (adult[i].StopName != companion[i].StopName)
            found.push_back({row, QStringLiteral("停留所名「%1」が大人・現金の「%2」と違います")
                                      .arg(companion[i].StopName, adult[i].StopName)});
        if (adult[i].TicketNo != companion[i].TicketNo)
            found.push_back({row, QStringLiteral("整理券番号 %1 が大人・現金の %2 と違います")
                                      .arg(companion[i].TicketNo)
                                      .arg(adult[i].TicketNo)});
    }
    return found;
}

} // namespace mirtos
