#pragma once
// Whole files in tests: the fixtures put on disk, and what the code under
// test wrote there. Plain QFile, never the program's own safe writes, so a
// fixture does not depend on what it helps to test.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace mirtos::test {

// The file's bytes; empty when it is missing or cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes `bytes` the whole content of `path`, creating the file or cutting
// it; false when any of it could not be written.
[[nodiscard]] inline bool writeFile(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes.data(), bytes.size()) == bytes.size() &&
           f.flush();
}

} // namespace mirtos::test
