#pragma once
// Running the fare-data tool in-process, as the suites do.

#include "Hy3.h"

#include <QByteArray>
#include <QStringList>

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

} // namespace mirtos::test
