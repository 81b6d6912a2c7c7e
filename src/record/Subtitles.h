#pragma once
// The subtitles of a recording as files beside the video: SubRip (.srt)
// and WebVTT (.vtt), one cue a stretch of unchanging text.

#include <QString>

#include <cstdint>
#include <vector>

namespace mirtos {

struct Cue {
    std::int64_t startMs = 0; // on the video's timeline
    std::int64_t endMs = 0;
    QString text; // lines split by '\n', none of them empty
    friend bool operator==(const Cue &, const Cue &) = default;
};

// Numbered cues with "00:00:03,000 --> 00:00:05,000" times.
QString srtText(const std::vector<Cue> &cues);
// "WEBVTT" and cues with "00:00:03.000 --> 00:00:05.000" times; '&', '<'
// and '>' in the text as the entities the format asks for.
QString vttText(const std::vector<Cue> &cues);

// `text` as a cue's line: line breaks (which would end the cue early in
// the files) become spaces, and the ends are trimmed.
QString cueLine(const QString &text);

} // namespace mirtos
