#pragma once
// The chapters and subtitle cues of a recording, from what the program
// shows and says: a chapter per stop, from the frame that first shows it,
// titled with the name on the board's strip (the first chapter from 0:00,
// as video sites want); with subtitles a cue of the stop's name from the
// same frame and, while an announcement speaks, its text below it. Both
// recorders, the command line's and the window's, keep their captions here.

#include "base/SafeFile.h"
#include "record/Chapters.h"
#include "record/Subtitles.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace mirtos {

class MediaWriter;
class Simulator;

class StopCaptions {
public:
    StopCaptions(Simulator &sim, bool subtitles) : sim_(sim), subtitles_(subtitles) {}

    // The board has put a row on (Simulator::rowShown); `ms` is the time of
    // the first frame that shows it. A row shown again adds nothing.
    void rowShown(std::int64_t ms);
    // The cue the frame at `ms` shows; what has ended goes to `sink`. False
    // when the sink refused it (its error() says why).
    bool update(std::int64_t ms, MediaWriter &sink);
    // The recording ends at `endMs`: a stop shown from then on is not in it;
    // the chapters go to `sink`, the last cue ends. False as update().
    bool finish(std::int64_t endMs, MediaWriter &sink);

    const std::vector<Chapter> &chapters() const { return chapters_; }
    const std::vector<Cue> &cues() const { return cues_; }
    // What goes beside a video: the chapter list (FILE.chapters.txt) and,
    // with subtitles, FILE.srt and FILE.vtt.
    std::vector<FileToWrite> besideFiles(const QString &video) const;

    // A long cue goes into the track in pieces of at most this: the muxer
    // holds the other tracks' packets back (up to 10 s) until the subtitle
    // track has caught up, and Matroska cannot place one that starts far
    // before the packets already written. Players show the pieces as one.
    static constexpr std::int64_t kCuePieceMs = 5000;

private:
    // Ends the cue shown at `endMs` and gives the track the rest of it.
    bool closeCue(std::int64_t endMs, MediaWriter &sink);

    Simulator &sim_;
    bool subtitles_;
    std::vector<Chapter> chapters_;
    int chapterRow_ = 0; // the row the last chapter is of
    std::vector<Cue> cues_;
    QString cueText_; // the cue being shown, empty none
    std::int64_t cueStart_ = 0;
    std::int64_t pieceStart_ = 0; // how far the track has the cue
};

} // namespace mirtos
