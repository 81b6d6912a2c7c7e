#include "record/Chapters.h"

#include <QDir>
#include <QFileInfo>
#include <QLatin1Char>

#include <algorithm>

namespace mirtos {

QString chapterListText(const std::vector<Chapter> &chapters)
{
    QString text;
    bool first = true;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const Chapter &c = chapters[i];
        // A stop passed in no time has no chapter in the video either.
        if (i + 1 < chapters.size() && chapters[i + 1].startMs <= c.startMs)
            continue;
        const std::int64_t s = first ? 0 : std::max<std::int64_t>(c.startMs, 0) / 1000;
        first = false;
        const QString ss = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
        if (s >= 3600)
            text += QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(ss);
        else
            text += QStringLiteral("%1:%2").arg(s / 60).arg(ss);
        text += QLatin1Char(' ') + QString(c.title).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
    }
    return text;
}

QString besideVideo(const QString &video, const QString &suffix)
{
    const QFileInfo info(video);
    return info.dir().filePath(info.completeBaseName() + suffix);
}

} // namespace mirtos
