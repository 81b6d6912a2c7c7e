#pragma once
// Running the fare-data tool in-process, as the suites do.

#include "Hy3.h"

#include <QFile>

namespace mirtos::test {

struct ToolRun {
    int code;
    QByteArray out, err;
};

inline ToolRun hy3(const QStringList &args)
{
    ToolRun r{};
    r.code = hy3::run(args, r.out, r.err);
    return r;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace mirtos::test
