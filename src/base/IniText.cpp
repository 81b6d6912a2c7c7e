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
