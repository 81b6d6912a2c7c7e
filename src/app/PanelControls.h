#pragma once
// The control panel's buttons, keys and lists as commands: each goes
// through the command queue, so the order and the enable rules hold for
// clicks, keys and every other source alike.

#include "base/Clock.h"
#include "core/CommandQueue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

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
        RouteEntry &keypad;
        StopDisplay &display;
        RouteSet &routeSet;
        PanelCommands &panelCommands;
        Announcements &tape;
    };
    explicit PanelControls(const Parts &parts, QObject *parent = nullptr);

    // What the app does for the buttons that open a window of its own.
    std::function<void(int state)> setBacklight;
    std::function<void(std::function<void()> closed)> showOptions;
    std::function<void()> showVoiceDialog;
    std::function<QString()> versionText;

    // The route set of the entry's source, as the user's next command; it is
    // dropped when the entry is disabled by its turn. `done` gets whether
    // the first stop is shown (not called when dropped).
    void postSetRoute(int source, std::function<void(bool)> done = {});
    // The keypad's fields set to `route` and `section` at once, as the
    // user's next entry edit (a route set posted after it reads them);
    // dropped while the keypad's reset is disabled. No key sounds.
    void postKeypadEntry(const QString &route, const QString &section);
    // Told when a route set begins its turn, and when it is over (whether
    // the first stop is shown).
    std::function<void()> routeSetStarts;
    std::function<void(bool ok)> routeSetEnds;

    // 「データ送り」 (direction 1) or 「データ戻し」 (0) as the user's next
    // command, under its button's rule; `after` runs once the step is over.
    void postDataStep(int direction, std::function<void()> after = {});
    // 「送り」 or 「戻し」 of the announcements, under its button's rule: a
    // line, then the board steps along when the line says so (also when the
    // position could not move); `after` gets whether it stepped.
    void postTapeStep(bool forward, std::function<void(bool stepped)> after = {});

    // A drive's departure from the row shown. With announcements in use
    // (loaded, 「送り」 enabled, a line for the next stop) it presses 「送り」
    // until a line steps the board, each press once the line before has
    // been spoken; lines without the step flag, such as a welcome, are
    // spoken in turn. The position is first brought to the row shown, should
    // a step by hand have left it elsewhere. Otherwise it is 「データ送り」.
    // `done` runs once when it is over, also when a command was dropped.
    void postDeparture(std::function<void()> done);
    // The data steps to the 0-based `row`, without announcements: one
    // command, the rows between passed silently. `done` as above.
    void postJump(int row, std::function<void()> done);
    // The departure in progress posts nothing more; its `done` may still
    // come.
    void cancelDeparture();

    // How often a departure looks whether the line before is still spoken.
    static constexpr Clock::Duration kSpeechPoll = std::chrono::milliseconds(100);

private:
    class DriveDone;
    void departNext(unsigned long departure, std::shared_ptr<DriveDone> finish);
    // The rule for a command given by `control`: still enabled on the panel.
    CommandQueue::Allowed whileEnabled(QWidget *control) const;
    void connectEntry();
    void connectButtons();
    void updateKeypadDisplay();

    Parts p_;
    unsigned long departure_ = 0;
    Clock::TimerId speechWait_ = 0;
};

} // namespace mirtos
