#pragma once
// What the control panel's commands do: the handlers the command model runs
// for the route set, the steps, the announcements, the blank and late-night
// switches, the backlight, the entry and the boxes. The drive's departures
// go through the same queue under the same rules.

#include "base/Clock.h"
#include "core/CommandModel.h"
#include "core/CommandQueue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace mirtos {

class Announcements;
class Form1;
class PanelCommands;
class RouteEntry;
class RouteSet;
class StopDisplay;
class frmCtl;

class PanelControls : public QObject {
    Q_OBJECT
public:
    struct Parts {
        frmCtl &panel;
        Form1 &board;
        CommandQueue &queue;
        CommandModel &model;
        RouteEntry &keypad;
        StopDisplay &display;
        RouteSet &routeSet;
        PanelCommands &panelCommands;
        Announcements &tape;
    };
    // Installs the panel's handlers in the model.
    explicit PanelControls(const Parts &parts, QObject *parent = nullptr);

    // What the app does for the buttons that open a window of its own.
    std::function<void(int state)> setBacklight;
    std::function<void(std::function<void()> closed)> showOptions;
    std::function<void()> showVoiceDialog;
    std::function<QString()> versionText;

    // The route set of the entry's source, queued as the route set command
    // is, for the program's own start (a command-line route, a recording).
    // `done` gets whether the first stop is shown (not called when dropped).
    void postSetRoute(int source, std::function<void(bool)> done = {});
    // Told when a route set begins its turn, and when it is over (whether
    // the first stop is shown).
    std::function<void()> routeSetStarts;
    std::function<void(bool ok)> routeSetEnds;

    // 「データ送り」 (direction 1) or 「データ戻し」 (0), queued under its rule;
    // `after` runs once the step is over.
    void postDataStep(int direction, std::function<void()> after = {});
    // 「送り」 or 「戻し」 of the announcements, queued under its rule: a line,
    // then the board steps along when the line says so (also when the
    // position could not move); `after` gets whether it stepped.
    void postTapeStep(bool forward, std::function<void(bool stepped)> after = {});

    // A drive's departure from the row shown. With announcements in use
    // (loaded, 「送り」 taken, a line for the next stop) it speaks the lines
    // up to the one that steps the board, each once the line before has
    // been spoken; lines without the step flag, such as a welcome, are
    // spoken in turn. The position is first brought to the row shown, should
    // a step by hand have left it elsewhere. Waiting for the voice, each line
    // is a press of 「送り」 and the board steps with the last; otherwise the
    // board steps at once (「データ送り」), a line still spoken fades out over
    // kFadeOut, and the lines follow as presses of 「送り」 that step nothing,
    // until the next departure. Without announcements it is 「データ送り」.
    // `done` runs once when the board has stepped (waiting for the voice:
    // when the last line has begun), also when a command was dropped.
    void postDeparture(bool waitForVoice, std::function<void()> done);
    // The data steps to the 0-based `row`, without announcements: one
    // command, the rows between passed silently. `done` as above.
    void postJump(int row, std::function<void()> done);
    // The departure in progress posts nothing more; its `done` may still
    // come.
    void cancelDeparture();
    // Whether a departure's lines are still to be spoken after its step.
    bool announcing() const { return linesOf_ != 0; }

    // How often a departure looks whether the line before is still spoken.
    static constexpr Clock::Duration kSpeechPoll = std::chrono::milliseconds(100);
    // How long a line still spoken at the next departure takes to fade out.
    static constexpr std::chrono::milliseconds kFadeOut{300};

private:
    class DriveDone;
    void departNext(unsigned long departure, std::shared_ptr<DriveDone> finish);
    // Speaks the lines up to position `last`, one after another, then calls `over`.
    void speakLines(unsigned long departure, int last, std::shared_ptr<DriveDone> over);
    void installHandlers();
    void installEntryHandlers();
    void setRoute(int source, std::function<void(bool)> done, CommandQueue::Done next);
    void step(int direction, std::function<void()> after, CommandQueue::Done done);
    void tapeStep(bool forward, std::function<void(bool)> after, CommandQueue::Done done);
    void updateKeypadDisplay();

    Parts p_;
    unsigned long departure_ = 0;
    Clock::TimerId speechWait_ = 0;
    unsigned long linesOf_ = 0; // the departure whose lines go on after its step
};

} // namespace mirtos
