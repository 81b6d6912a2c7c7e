#pragma once
// The 「録画」 toggle's options: the kind of file, subtitles, the picture's
// size and a transparent background. Kept in a small file of their own
// beside the settings file, so the settings file's layout stays as it is.

#include "base/SafeFile.h"

#include <QSize>
#include <QString>

#include <optional>

namespace mirtos {

struct LiveRecordOptions {
    // What is written: a video in one of the containers, or a folder of
    // PNG pictures with a WAV.
    enum class Format { Mp4, Mov, Mkv, Webm, Folder };
    // The canvas's sides and area, as --canvas takes them.
    static constexpr int kMinSide = 16;
    static constexpr int kMaxSide = 8192;
    static constexpr qint64 kMaxArea = qint64(8192) * 4320;

    Format format = Format::Mp4;
    bool subtitles = false; // a cue track and FILE.srt / FILE.vtt; videos only
    // The picture's size, the board fitted in it; none: the board window's.
    std::optional<QSize> canvas;
    bool transparent = false; // alpha outside the board, where the format keeps it

    bool operator==(const LiveRecordOptions &) const = default;

    // The name's ending of a video ("mp4", …); empty for the folder.
    QString suffix() const;
    // Whether the format keeps alpha (.mov, .webm, the PNG folder) and has
    // subtitles (every video).
    bool keepsAlpha() const;
    bool hasSubtitles() const { return format != Format::Folder; }
    // Subtitles and transparency only where the format has them.
    bool subtitlesWritten() const { return subtitles && hasSubtitles(); }
    bool transparentWritten() const { return transparent && keepsAlpha(); }

    // The canvas within kMinSide to kMaxSide and kMaxArea, made even for a
    // video (H.264 and its kin code only even sizes).
    std::optional<QSize> canvasWritten() const;

    // Reads `path`; false, keeping the values, when there is no such file.
    // A value that cannot be read keeps its default.
    bool load(const QString &path);
    WriteResult save(const QString &path) const;
};

} // namespace mirtos
