#pragma once
// Text values for the small INI files the program writes by hand and reads
// back through QSettings.

#include <QByteArray>
#include <QString>

namespace mirtos {

// `text` as an INI value that QSettings reads back unchanged: quoted, so that
// commas, semicolons and edge spaces stay text, with its escapes doubled and
// a leading '@' (QSettings' mark for typed values) doubled too.
QByteArray iniText(const QString &text);

} // namespace mirtos
