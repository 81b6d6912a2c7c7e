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
    QString text;
    // Written quoted; typed by hand without quotes, the commas make a list.
    const QString kindsKey = QStringLiteral("fares/kinds");
    QStringList names;
    if (readIniText(file, kindsKey, text))
        names = text.split(u',', Qt::SkipEmptyParts);
    else if (file.value(kindsKey).typeId() == QMetaType::QStringList)
        names = file.value(kindsKey).toStringList();
    if (file.contains(kindsKey)) {
        v.kinds.clear();
        for (const QString &name : names) {
            const std::optional<FareKind> kind = fareKindFromName(name.trimmed());
            if (kind && std::find(v.kinds.begin(), v.kinds.end(), *kind) == v.kinds.end())
                v.kinds.push_back(*kind);
        }
    }
    if (readIniText(file, QStringLiteral("fares/seconds"), text)) {
        bool ok = false;
        const int read = text.toInt(&ok);
        if (ok && read >= kMinSeconds && read <= kMaxSeconds)
            v.seconds = read;
    }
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
