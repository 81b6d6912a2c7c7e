#pragma once
// The control panel's buttons, keys and lists as commands: each goes
// through the command queue, so the order and the enable rules hold for
// clicks, keys and every other source alike.

#include "core/CommandQueue.h"

#include <QObject>

#include <functional>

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

private:
    // The rule for a command given by `control`: still enabled on the panel.
    CommandQueue::Allowed whileEnabled(QWidget *control) const;
    void connectEntry();
    void connectButtons();
    void updateKeypadDisplay();

    Parts p_;
};

} // namespace mirtos
