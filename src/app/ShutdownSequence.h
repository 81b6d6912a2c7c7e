#pragma once
// The program's end: asked for by closing either window (and 「はい」), or
// given without asking when the session ends (a signal). A recording is
// finished first; then the drive stops, the strip empties, every sound and
// the speech end, and the files are saved: the board's view, the remote
// control's and the recording's options, then the settings; last the
// windows hide.
//
// What the end has to say (a failed save, the recording's file) waits for
// the user's box when the user asked for the end. An end without asking
// waits for nobody: it says it on standard error and goes on, and an end
// under way stops waiting for its box when one comes. A failed save shows
// in the exit code.

#include "base/MessageService.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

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
    // The exit code of an end that could not save every file.
    static constexpr int kSaveFailed = 4;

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
        // Saves the settings; `done` gets whether they were written.
        std::function<void(std::function<void(bool saved)> done)> saveSettings;
        std::function<void()> hideOthers; // the windows beside the board and the panel
    };
    explicit ShutdownSequence(Parts parts, QObject *parent = nullptr);
    ~ShutdownSequence() override;

    // Asks whether to end; on 「はい」 ends.
    void request();
    // Ends without asking, waiting for nobody; during an end already under
    // way, that end stops waiting for its boxes.
    void now();
    bool closing() const { return closing_; }
    // 0, or kSaveFailed when a file the end saves was not written.
    int exitCode() const { return saveFailed_ ? kSaveFailed : 0; }

    // Where an end without asking says what it would have shown, a line for
    // each message: standard error, after "mirtos: ". Tests replace it.
    std::function<void(const QString &line)> tell;

Q_SIGNALS:
    void ended();

private:
    class EndMessages;
    void begin();
    void steps();
    // The recording's options when changed, then the settings file.
    void saveRecordOptions();
    void saveMain();
    void finish();
    void say(const Message &message);

    Parts p_;
    bool asking_ = false;
    bool closing_ = false;
    bool unattended_ = false;
    bool saveFailed_ = false;
    // Every message while the end runs goes through it.
    std::unique_ptr<EndMessages> messages_;
};

} // namespace mirtos
