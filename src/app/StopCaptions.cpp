#include "app/StopCaptions.h"

#include "app/Simulator.h"
#include "board/ChimeiStrip.h"
#include "record/MediaWriter.h"

namespace mirtos {

void StopCaptions::rowShown(std::int64_t ms)
{
    const int row = sim_.display().shownRow();
    if (row == chapterRow_)
        return;
    chapterRow_ = row;
    QString title = sim_.board().scene().strip->name();
    if (title.isEmpty())
        title = QStringLiteral("停留所 %1").arg(row);
    chapters_.push_back({chapters_.empty() ? 0 : ms, title});
}

bool StopCaptions::update(std::int64_t ms, MediaWriter &sink)
{
    if (!subtitles_ || chapters_.empty())
        return true;
    QString text = cueLine(chapters_.back().title);
    if (const QString spoken = cueLine(sim_.announcements().lineSpoken()); !spoken.isEmpty())
        text += QLatin1Char('\n') + spoken;
    if (text != cueText_) {
        if (!closeCue(ms, sink))
            return false;
        cueText_ = text;
        cueStart_ = pieceStart_ = ms;
        return true;
    }
    if (ms - pieceStart_ < kCuePieceMs)
        return true;
    const std::int64_t from = pieceStart_;
    pieceStart_ = ms;
    return sink.addCue({from, ms, cueText_});
}

bool StopCaptions::closeCue(std::int64_t endMs, MediaWriter &sink)
{
    if (cueText_.isEmpty() || endMs <= cueStart_)
        return true;
    cues_.push_back({cueStart_, endMs, cueText_});
    const bool ok = sink.addCue({pieceStart_, endMs, cueText_});
    cueText_.clear();
    return ok;
}

bool StopCaptions::finish(std::int64_t endMs, MediaWriter &sink)
{
    while (chapters_.size() > 1 && chapters_.back().startMs >= endMs)
        chapters_.pop_back();
    sink.setChapters(chapters_);
    return closeCue(endMs, sink);
}

std::vector<FileToWrite> StopCaptions::besideFiles(const QString &video) const
{
    std::vector<FileToWrite> files{
        {besideVideo(video, QStringLiteral(".chapters.txt")), chapterListText(chapters_).toUtf8()}};
    if (subtitles_) {
        files.push_back({besideVideo(video, QStringLiteral(".srt")), srtText(cues_).toUtf8()});
        files.push_back({besideVideo(video, QStringLiteral(".vtt")), vttText(cues_).toUtf8()});
    }
    return files;
}

} // namespace mirtos
