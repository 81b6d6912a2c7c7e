/*
 * Passes the arguments after the program name to run(), then writes out the two buffers it filled
 * and returns its exit code.
 */
#include "Hy3.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QByteArray out, err;
    const int code = mirtos::hy3::run(args, out, err);
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    std::fwrite(err.constData(), 1, static_cast<size_t>(err.size()), stderr);
    return code;
}
