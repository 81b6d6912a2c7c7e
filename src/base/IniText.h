#pragma once
// Text values for the small INI files the program writes by hand and reads
// back through QSettings.

#include <QByteArray>
#include <QString>

class QSettings;

namespace mirtos {

// The value of `key` ("group/name") when it is there as plain text (not a
// list, nor one of QSettings' typed values), edge spaces trimmed.
bool readIniText(const QSettings &file, const QString &key, QString &text);

// `text` as an INI value that QSettings reads back unchanged: quoted, so that
// commas, semicolons and edge spaces stay text, with its escapes doubled and
// a leading '@' (QSettings' mark for typed values) doubled too.
QByteArray iniText(const QString &text);

} // namespace mirtos
