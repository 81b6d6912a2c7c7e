#include "app/PanelControls.h"

#include "app/VersionBox.h"
#include "board/ui/Form1.h"
#include "core/PanelCommands.h"
#include "core/RouteEntry.h"
#include "core/RouteSet.h"
#include "core/StopDisplay.h"
#include "core/ui/EntryWidgets.h"
#include "core/ui/frmCtl.h"
#include "sound/Announcements.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

namespace mirtos {

PanelControls::PanelControls(const Parts &parts, QObject *parent) : QObject(parent), p_(parts)
{
    connectEntry();
    connectButtons();
}

CommandQueue::Allowed PanelControls::whileEnabled(QWidget *control) const
{
    // The control's own state and that of the frames or group holding it;
    // the whole panel disabled under a dialog does not count.
    return [control, panel = &p_.panel] { return control->isEnabledTo(panel); };
}

// A command queued behind one that waits runs only when the control that
// gave it is still enabled (a blanked board takes no steps, keys or route
// sets). The backlight, options and version are always allowed. Steps,
// urgent commands and entry edits are queued as CommandQueue says.
void PanelControls::connectEntry()
{
    EntryWidgets &e = p_.panel.entry();
    CommandQueue &queue = p_.queue;
    connect(&e, &EntryWidgets::keyPressed, this, [this, &e, &queue](int k) {
        queue.postNow(
            [this, k] {
                p_.keypad.pressKey(k);
                updateKeypadDisplay();
            },
            whileEnabled(e.key(k)), CommandQueue::Kind::Entry);
    });
    connect(&e, &EntryWidgets::routeListClicked, this, [this, &e, &queue] {
        queue.postNow([this] { p_.keypad.routeListClicked(); }, whileEnabled(e.routeList(0)),
                      CommandQueue::Kind::Entry);
    });
    connect(&e, &EntryWidgets::sectionListClicked, this, [this, &e, &queue] {
        queue.postNow([this] { p_.keypad.sectionListClicked(); }, whileEnabled(e.sectionList(0)),
                      CommandQueue::Kind::Entry);
    });
    connect(&e, &EntryWidgets::frameDoubleClicked, this, [this, &e, &queue](int i) {
        queue.postNow([this, i] { p_.panel.sendFrameBehind(i); }, whileEnabled(e.frame(i)), CommandQueue::Kind::Entry);
    });
    connect(&e, &EntryWidgets::resetClicked, this, [this](int source) { postSetRoute(source); });
    // Not dropped: the bar already shows its value, so the strip follows it.
    connect(&e, &EntryWidgets::scrollChanged, this, [this, &e, &queue](int) {
        const int speed = e.speedBar()->value(), pause = e.pauseBar()->value();
        queue.postNow([this, speed, pause] {
            p_.board.ChimeiCtl()->setSpeed(static_cast<std::int16_t>(speed));
            p_.board.ChimeiCtl()->setScrollStartWait(pause);
        });
    });
}

void PanelControls::connectButtons()
{
    frmCtl &panel = p_.panel;
    CommandQueue &queue = p_.queue;
    const auto step = [this, &queue](QPushButton *button, int direction) {
        connect(button, &QPushButton::clicked, this, [this, &queue, button, direction] {
            queue.post([this, direction](CommandQueue::Done done) { p_.display.StepData(direction, done); },
                       whileEnabled(button), CommandQueue::Kind::Step);
        });
    };
    step(panel.cmdBack(), 0);
    step(panel.cmdNext(), 1);
    connect(panel.cmdBlank(), &QPushButton::toggled, this, [this, &queue, &panel](bool on) {
        queue.postNow([this, on] { p_.panelCommands.setBlank(on); }, whileEnabled(panel.cmdBlank()),
                      CommandQueue::Kind::Urgent);
    });
    // The announcements: a line, then the stop display steps along when the
    // line reached says so (also when the position could not move).
    const auto tapeStep = [this, &queue, &panel](bool forward) {
        queue.post(
            [this, forward](CommandQueue::Done done) {
                auto stepIfAsked = [this, forward, done] {
                    if (p_.tape.GetTapeStepFlag(p_.tape.GetTapePos()) == 1)
                        p_.display.StepData(forward ? 1 : 0, done);
                    else
                        done();
                };
                forward ? p_.tape.TapeNext(stepIfAsked) : p_.tape.TapeBack(stepIfAsked);
            },
            whileEnabled(forward ? panel.cmdTapeNext() : panel.cmdTapeBack()), CommandQueue::Kind::Step);
    };
    connect(panel.cmdTapeNext(), &QPushButton::clicked, this, [tapeStep] { tapeStep(true); });
    connect(panel.cmdTapeBack(), &QPushButton::clicked, this, [tapeStep] { tapeStep(false); });
    // "■" acts at once, even while a command waits.
    connect(panel.cmdTapeStop(), &QPushButton::clicked, this, [this] { p_.tape.StopSpeech(); });
    connect(panel.cmdTapeSet(), &QPushButton::clicked, this, [this] {
        if (showVoiceDialog)
            showVoiceDialog();
    });
    for (int i = 0; i < 3; ++i)
        connect(panel.backlightButton(i), &QPushButton::clicked, this, [this, &queue, i] {
            queue.postNow(
                [this, i] {
                    if (setBacklight)
                        setBacklight(i);
                },
                {}, CommandQueue::Kind::Urgent);
        });
    connect(panel.cmdOptions(), &QPushButton::clicked, this, [this, &queue] {
        queue.post([this](CommandQueue::Done done) {
            if (showOptions)
                showOptions(done);
            else
                done();
        });
    });
    connect(panel.cmdVersion(), &QPushButton::clicked, this, [this, &queue] {
        queue.post([this](CommandQueue::Done done) {
            p_.board.setEnabled(false);
            showVersionBox(&p_.panel, versionText ? versionText() : QString(), [this, done] {
                p_.board.setEnabled(true);
                done();
            });
        });
    });
}

void PanelControls::updateKeypadDisplay()
{
    p_.panel.entry().routeField()->setText(p_.keypad.RouteField);
    p_.panel.entry().sectionField()->setText(p_.keypad.SectionField);
}

void PanelControls::postSetRoute(int source, std::function<void(bool)> done)
{
    p_.queue.post(
        [this, source, done = std::move(done)](CommandQueue::Done next) {
            p_.routeSet.SetRoute(source, [done, next](bool ok) {
                if (done)
                    done(ok);
                next();
            });
        },
        whileEnabled(p_.panel.entry().resetButton(source == 1 ? 1 : 0)), CommandQueue::Kind::Urgent);
}

} // namespace mirtos
