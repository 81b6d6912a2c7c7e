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
#include <QPointer>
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
    connect(panel.cmdBack(), &QPushButton::clicked, this, [this] { postDataStep(0); });
    connect(panel.cmdNext(), &QPushButton::clicked, this, [this] { postDataStep(1); });
    connect(panel.cmdBlank(), &QPushButton::toggled, this, [this, &queue, &panel](bool on) {
        queue.postNow([this, on] { p_.panelCommands.setBlank(on); }, whileEnabled(panel.cmdBlank()),
                      CommandQueue::Kind::Urgent);
    });
    connect(panel.cmdTapeNext(), &QPushButton::clicked, this, [this] { postTapeStep(true); });
    connect(panel.cmdTapeBack(), &QPushButton::clicked, this, [this] { postTapeStep(false); });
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

void PanelControls::postDataStep(int direction, std::function<void()> after)
{
    p_.queue.post(
        [this, direction, after = std::move(after)](CommandQueue::Done done) {
            p_.display.StepData(direction, [after, done] {
                if (after)
                    after();
                done();
            });
        },
        whileEnabled(direction == 1 ? p_.panel.cmdNext() : p_.panel.cmdBack()), CommandQueue::Kind::Step);
}

void PanelControls::postTapeStep(bool forward, std::function<void(bool)> after)
{
    p_.queue.post(
        [this, forward, after = std::move(after)](CommandQueue::Done done) {
            auto stepIfAsked = [this, forward, after, done] {
                if (p_.tape.GetTapeStepFlag(p_.tape.GetTapePos()) != 1) {
                    if (after)
                        after(false);
                    return done();
                }
                p_.display.StepData(forward ? 1 : 0, [after, done] {
                    if (after)
                        after(true);
                    done();
                });
            };
            forward ? p_.tape.TapeNext(stepIfAsked) : p_.tape.TapeBack(stepIfAsked);
        },
        whileEnabled(forward ? p_.panel.cmdTapeNext() : p_.panel.cmdTapeBack()), CommandQueue::Kind::Step);
}

// A drive's `done` that runs exactly once: when called, or soon after the
// command holding it was dropped unrun (the queue drops a refused command
// without a word). Never inside the queue's own bookkeeping, and not once
// the panel's commands are gone.
class PanelControls::DriveDone {
public:
    DriveDone(QObject *owner, std::function<void()> fn) : owner_(owner), fn_(std::move(fn)) {}
    ~DriveDone()
    {
        if (fn_)
            clock().callAfter(Clock::Duration{}, [owner = owner_, fn = std::move(fn_)] {
                if (owner)
                    fn();
            });
    }
    DriveDone(const DriveDone &) = delete;
    DriveDone &operator=(const DriveDone &) = delete;
    void operator()()
    {
        if (auto fn = std::exchange(fn_, {}))
            fn();
    }

private:
    QPointer<QObject> owner_;
    std::function<void()> fn_;
};

void PanelControls::cancelDeparture()
{
    ++departure_;
    if (speechWait_)
        clock().cancel(speechWait_);
    speechWait_ = 0;
}

void PanelControls::postDeparture(std::function<void()> done)
{
    cancelDeparture();
    auto finish = std::make_shared<DriveDone>(this, std::move(done));
    const int row = p_.display.route().CurRow;
    const int from = p_.tape.TapePosOfStep(row), to = p_.tape.TapePosOfStep(row + 1);
    if (p_.tape.GetTapeCount() == 0 || !p_.panel.cmdTapeNext()->isEnabledTo(&p_.panel) || from < 0 || to < 0)
        return postDataStep(1, [finish] { (*finish)(); });
    const int pos = p_.tape.GetTapePos();
    if (pos < from || pos >= to)
        p_.tape.SetTapePos(from);
    departNext(departure_, std::move(finish));
}

void PanelControls::departNext(unsigned long departure, std::shared_ptr<DriveDone> finish)
{
    if (departure != departure_)
        return;
    // A press would cut the line being spoken.
    if (p_.tape.Speaking()) {
        speechWait_ = clock().callAfter(kSpeechPoll, [this, departure, finish] {
            speechWait_ = 0;
            departNext(departure, finish);
        });
        return;
    }
    postTapeStep(true, [this, departure, finish](bool stepped) {
        if (departure != departure_)
            return;
        if (stepped)
            return (*finish)();
        // The list ended without a step: the data step instead.
        if (p_.tape.GetTapePos() >= p_.tape.GetTapeCount())
            return postDataStep(1, [finish] { (*finish)(); });
        departNext(departure, finish);
    });
}

void PanelControls::postJump(int row, std::function<void()> done)
{
    auto finish = std::make_shared<DriveDone>(this, std::move(done));
    QPushButton *button = row > p_.display.route().CurRow ? p_.panel.cmdNext() : p_.panel.cmdBack();
    p_.queue.post(
        [this, row, finish](CommandQueue::Done next) {
            p_.display.JumpTo(row, [finish, next] {
                (*finish)();
                next();
            });
        },
        whileEnabled(button), CommandQueue::Kind::Step);
}

void PanelControls::updateKeypadDisplay()
{
    p_.panel.entry().routeField()->setText(p_.keypad.RouteField);
    p_.panel.entry().sectionField()->setText(p_.keypad.SectionField);
}

void PanelControls::postKeypadEntry(const QString &route, const QString &section)
{
    p_.queue.postNow(
        [this, route, section] {
            p_.keypad.RouteField = route;
            p_.keypad.SectionField = section;
            updateKeypadDisplay();
        },
        whileEnabled(p_.panel.entry().resetButton(1)), CommandQueue::Kind::Entry);
}

void PanelControls::postSetRoute(int source, std::function<void(bool)> done)
{
    p_.queue.post(
        [this, source, done = std::move(done)](CommandQueue::Done next) {
            if (routeSetStarts)
                routeSetStarts();
            p_.routeSet.SetRoute(source, [this, done, next](bool ok) {
                if (routeSetEnds)
                    routeSetEnds(ok);
                if (done)
                    done(ok);
                next();
            });
        },
        whileEnabled(p_.panel.entry().resetButton(source == 1 ? 1 : 0)), CommandQueue::Kind::Urgent);
}

} // namespace mirtos

#include "moc_PanelControls.cpp"
