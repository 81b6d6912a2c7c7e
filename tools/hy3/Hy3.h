#pragma once
// The fare-data tool: dump, build and check .hy3 fare files, and import
// them from GTFS-JP feeds.

#include <QByteArray>
#include <QStringList>

#include <array>

namespace mirtos::hy3 {

enum ExitCode {
    kOk = 0,
    kProblems = 1, // the data has problems (check), or the input was refused (build)
    kUsage = 2,    // the command line is wrong
    kIoError = 3,  // a file could not be read or written
};

// Runs the tool with `args` (without the program name). What it prints goes
// to `out` (data and reports, UTF-8) and `err` (messages, UTF-8: a line
// each, in Japanese, after "hy3: ").
int run(const QStringList &args, QByteArray &out, QByteArray &err);

// What 'hy3 build' makes of CSV bytes: kOk with the fare file in `image`, or
// kProblems with the reasons in `err` (their lines name `name`).
int buildFareImage(const QByteArray &csv, const QString &name, QByteArray &image, QByteArray &err);

// The same for 'hy3 build --kinds': `images` by kind in kFareKinds' order
// (adult, child, ic, childIc), empty for a kind the CSV has no rows of.
int buildFareKindImages(const QByteArray &csv, const QString &name, std::array<QByteArray, 4> &images, QByteArray &err);

} // namespace mirtos::hy3
