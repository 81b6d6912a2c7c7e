#pragma once
// What every writer keeps of its own state: whether it is open, and the
// first error, which every later call fails with.

#include <QSize>
#include <QString>

namespace mirtos::record {

struct WriterState {
    QString error;
    QString notice; // what open() did that the user should hear of
    bool opened = false;
    bool finished = false;

    bool fail(const QString &text)
    {
        if (error.isEmpty())
            error = text;
        return false;
    }
    // `ok`, handing the error to the caller's `out` when it is false.
    bool result(bool ok, QString *out) const
    {
        if (!ok && out)
            *out = error;
        return ok;
    }
    // False after an error, or when the writer is not open (`notOpen` says so).
    bool usable(const QString &notOpen)
    {
        if (!error.isEmpty())
            return false;
        if (!opened || finished)
            return fail(notOpen);
        return true;
    }
};

inline QString frameSizeMismatchText(QSize frame, QSize video)
{
    return QStringLiteral("画像の大きさ（%1×%2）が動画の大きさ（%3×%4）と違います。")
        .arg(frame.width())
        .arg(frame.height())
        .arg(video.width())
        .arg(video.height());
}

} // namespace mirtos::record
