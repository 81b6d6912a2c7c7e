#pragma once
// The chapters of a recording: where each stop begins on the video's
// timeline, and the list video sites read from a description.

#include <QString>

#include <cstdint>
#include <vector>

namespace mirtos {

struct Chapter {
    std::int64_t startMs = 0; // on the video's timeline
    QString title;
};

// One line a chapter, "M:SS title" ("H:MM:SS title" from an hour on), the
// times rounded down to the second so a link lands where the stop already
// shows. Video sites take a list only when it starts at 0:00, so the first
// chapter is given that time whatever its own. A chapter of no time (the
// next one starts with it) is left out, as the video's own chapters leave it.
QString chapterListText(const std::vector<Chapter> &chapters);

// The file beside `video` named after it with `suffix` for its ending:
// "trip.mp4" and ".chapters.txt" give "trip.chapters.txt".
QString besideVideo(const QString &video, const QString &suffix);

} // namespace mirtos
