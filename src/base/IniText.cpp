#include "base/IniText.h"

#include <QSettings>

namespace mirtos {

bool readIniText(const QSettings &file, const QString &key, QString &text)
{
    const QVariant value = file.value(key);
    if (value.typeId() != QMetaType::QString)
        return false;
    text = value.toString().trimmed();
    return true;
}

std::optional<bool> readIniSwitch(const QSettings &file, const QString &key)
{
    QString text;
    if (!readIniText(file, key, text))
        return std::nullopt;
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::optional<int> readIniNumber(const QSettings &file, const QString &key, int least, int most)
{
    QString text;
    if (!readIniText(file, key, text))
        return std::nullopt;
    bool ok = false;
    const int read = text.toInt(&ok);
    if (!ok || read < least || read > most)
        return std::nullopt;
    return read;
}

std::optional<QStringList> readIniList(const QSettings &file, const QString &key)
{
    if (!file.contains(key))
        return std::nullopt;
    QStringList items;
    QString text;
    if (readIniText(file, key, text))
        items = text.split(u',');
    else if (file.value(key).typeId() == QMetaType::QStringList)
        items = file.value(key).toStringList();
    QStringList out;
    for (const QString &item : items)
        if (const QString t = item.trimmed(); !t.isEmpty())
            out << t;
    return out;
}

QByteArray iniText(const QString &text)
{
    const QString v = text.startsWith(u'@') ? u'@' + text : text;
    QString out = QStringLiteral("\"");
    for (const QChar c : v) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return (out + u'"').toUtf8();
}

} // namespace mirtos
