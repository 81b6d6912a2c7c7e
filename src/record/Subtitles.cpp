#include "record/Subtitles.h"

#include <QLatin1Char>

#include <algorithm>

namespace mirtos {

namespace {

QString cueTime(std::int64_t ms, QChar beforeMs)
{
    ms = std::max<std::int64_t>(ms, 0);
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(ms / 3600000) + QLatin1Char(':') + two(ms / 60000 % 60) + QLatin1Char(':') + two(ms / 1000 % 60) +
           beforeMs + QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString cueTimes(const Cue &cue, QChar beforeMs)
{
    return cueTime(cue.startMs, beforeMs) + QStringLiteral(" --> ") + cueTime(cue.endMs, beforeMs) + QLatin1Char('\n');
}

} // namespace

QString srtText(const std::vector<Cue> &cues)
{
    QString text;
    int n = 0;
    for (const Cue &cue : cues)
        text += QString::number(++n) + QLatin1Char('\n') + cueTimes(cue, QLatin1Char(',')) + cue.text +
                QStringLiteral("\n\n");
    return text;
}

QString vttText(const std::vector<Cue> &cues)
{
    QString text = QStringLiteral("WEBVTT\n\n");
    for (const Cue &cue : cues) {
        QString escaped = cue.text;
        escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
            .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
            .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        text += cueTimes(cue, QLatin1Char('.')) + escaped + QStringLiteral("\n\n");
    }
    return text;
}

QString cueLine(const QString &text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed();
}

} // namespace mirtos
