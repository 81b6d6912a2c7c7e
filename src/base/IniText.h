#pragma once
// Text values for the small INI files the program writes by hand and reads
// back through QSettings.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

namespace mirtos {

// The value of `key` ("group/name") when it is there as plain text (not a
// list, nor one of QSettings' typed values), edge spaces trimmed.
bool readIniText(const QSettings &file, const QString &key, QString &text);

// The value of `key` as a switch: "true" or "false" in any case; nothing
// for any other value or none.
std::optional<bool> readIniSwitch(const QSettings &file, const QString &key);

// The value of `key` as a whole number from `least` to `most`; nothing
// for any other value or none.
std::optional<int> readIniNumber(const QSettings &file, const QString &key, int least, int most);

// The value of `key` as a comma-separated list, each item trimmed and none
// empty: written quoted as one text, or typed by hand without quotes, when
// QSettings reads the commas as a list. Nothing when the key is missing.
std::optional<QStringList> readIniList(const QSettings &file, const QString &key);

// `text` as an INI value that QSettings reads back unchanged: quoted, so that
// commas, semicolons and edge spaces stay text, with its escapes doubled and
// a leading '@' (QSettings' mark for typed values) doubled too.
QByteArray iniText(const QString &text);

} // namespace mirtos
