#pragma once
// The program's end: asked for by closing either window (and 「はい」), or
// given without asking when the session ends. A recording is finished
// first; then the drive stops, the strip empties, every sound and the
// speech end, and the files are saved: the board's view and the remote
// control's options, then the settings. A failed save is told before the
// end goes on, and the end waits for that box; last the windows hide.

#include <QObject>

#include <functional>

namespace mirtos {

class CommandModel;
class Form1;
class LiveRecorder;
class OptionsControl;
class SideFiles;
class SoundPlayer;
class TripDrive;
class frmCtl;

class ShutdownSequence : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CommandModel &model;
        LiveRecorder &live;
        TripDrive &drive;
        Form1 &board;
        frmCtl &panel;
        SoundPlayer &player;
        const SideFiles &sideFiles;
        const OptionsControl &options;
        // The program's own steps, asked for when they run: each may be empty.
        std::function<void()> releaseSpeech;
        std::function<void(std::function<void()> done)> saveSettings;
        std::function<void()> hideOthers; // the windows beside the board and the panel
    };
    explicit ShutdownSequence(Parts parts, QObject *parent = nullptr);

    // Asks whether to end; on 「はい」 ends.
    void request();
    // Ends without asking; nothing when ending already.
    void now();
    bool closing() const { return closing_; }

Q_SIGNALS:
    void ended();

private:
    void begin();
    void steps();
    void finish();

    Parts p_;
    bool asking_ = false;
    bool closing_ = false;
};

} // namespace mirtos
