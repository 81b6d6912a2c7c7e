#include "settings/FareKindOptions.h"

#include "base/IniText.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace mirtos {

bool FareKindOptions::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QSettings file(path, QSettings::IniFormat);
    FareKindOptions v; // the defaults, for what cannot be read
    if (const std::optional<QStringList> names = readIniList(file, QStringLiteral("fares/kinds"))) {
        v.kinds.clear();
        for (const QString &name : *names) {
            const std::optional<FareKind> kind = fareKindFromName(name);
            if (kind && std::find(v.kinds.begin(), v.kinds.end(), *kind) == v.kinds.end())
                v.kinds.push_back(*kind);
        }
    }
    v.seconds = readIniNumber(file, QStringLiteral("fares/seconds"), kMinSeconds, kMaxSeconds).value_or(v.seconds);
    *this = v;
    return true;
}

WriteResult FareKindOptions::save(const QString &path) const
{
    QStringList names;
    for (const FareKind kind : kinds)
        names << fareKindName(kind);
    QByteArray ini = "[fares]\n";
    ini += "kinds=" + iniText(names.join(u',')) + '\n';
    ini +=
        "seconds=" + QByteArray::number(seconds >= kMinSeconds && seconds <= kMaxSeconds ? seconds : kDefaultSeconds) +
        '\n';
    return writeFileSafely(path, ini);
}

} // namespace mirtos
