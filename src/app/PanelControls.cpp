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

#include <QLabel>
#include <QPointer>

namespace mirtos {

namespace {

using Args = CommandArgs;
using Done = CommandQueue::Done;

// A handler that runs at once and is over.
template <typename F> CommandModel::Handler instant(F action)
{
    return [action = std::move(action)](const Args &args, Done done) {
        action(args);
        done();
    };
}

} // namespace

PanelControls::PanelControls(const Parts &parts, QObject *parent) : QObject(parent), p_(parts)
{
    installHandlers();
    installEntryHandlers();
}

// The rules are the model's: a command reaches its handler only when it is
// allowed, and a queued one only when it still is at its turn.
void PanelControls::installHandlers()
{
    CommandModel &m = p_.model;
    m.setHandler(CommandId::RouteSet, [this](const Args &args, Done done) {
        // Given with a route, it is typed on the keypad first, then its
        // 「リセット」.
        if (!args.source) {
            p_.keypad.RouteField = args.route;
            p_.keypad.SectionField = args.section;
            updateKeypadDisplay();
        }
        setRoute(args.source.value_or(1), {}, std::move(done));
    });
    m.setHandler(CommandId::StepForward, [this](const Args &, Done done) { step(1, {}, std::move(done)); });
    m.setHandler(CommandId::StepBack, [this](const Args &, Done done) { step(0, {}, std::move(done)); });
    m.setHandler(CommandId::TapeNext, [this](const Args &, Done done) { tapeStep(true, {}, std::move(done)); });
    m.setHandler(CommandId::TapeBack, [this](const Args &, Done done) { tapeStep(false, {}, std::move(done)); });
    m.setHandler(CommandId::TapeStop, instant([this](const Args &) { p_.tape.StopSpeech(); }));
    m.setHandler(CommandId::TapeAdjust, instant([this](const Args &) {
                     if (showVoiceDialog)
                         showVoiceDialog();
                 }));
    m.setHandler(CommandId::Blank,
                 instant([this](const Args &args) { p_.panelCommands.setBlank(args.on.value_or(true)); }));
    // The fares shown follow the switch at once; a lamp test keeps its
    // eights, and the first stop after it reads the switch.
    m.setHandler(CommandId::LateNight, instant([this](const Args &args) {
                     p_.panel.state().LateNight = static_cast<std::int16_t>(args.on.value_or(true) ? 1 : 0);
                     if (p_.routeSet.routeReady() && !p_.routeSet.lampTestRunning())
                         p_.display.redrawFares();
                 }));
    for (int i = 0; i < 3; ++i)
        m.setHandler(backlightCommand(i), instant([this, i](const Args &) {
                         if (setBacklight)
                             setBacklight(i);
                     }));
    m.setHandler(CommandId::Options, [this](const Args &, Done done) {
        if (showOptions)
            showOptions(std::move(done));
        else
            done();
    });
    m.setHandler(CommandId::Version, [this](const Args &, Done done) {
        const QString box = QStringLiteral("ﾊﾞｰｼﾞｮﾝ");
        p_.board.setEnabled(false);
        p_.model.hold(box);
        showVersionBox(&p_.panel, versionText ? versionText() : QString(), [this, box, done] {
            p_.board.setEnabled(true);
            p_.model.release(box);
            done();
        });
    });
}

void PanelControls::installEntryHandlers()
{
    CommandModel &m = p_.model;
    m.setHandler(CommandId::EntryKey, instant([this](const Args &args) {
                     p_.keypad.pressKey(args.value);
                     updateKeypadDisplay();
                 }));
    m.setHandler(CommandId::EntryList, instant([this](const Args &args) {
                     args.value == 0 ? p_.keypad.routeListClicked() : p_.keypad.sectionListClicked();
                 }));
    m.setHandler(CommandId::EntryFrame, instant([this](const Args &args) { p_.panel.sendFrameBehind(args.value); }));
    m.setHandler(CommandId::Scroll, instant([this](const Args &args) {
                     p_.board.ChimeiCtl()->setSpeed(static_cast<std::int16_t>(args.value));
                     p_.board.ChimeiCtl()->setScrollStartWait(args.pause);
                 }));
}

void PanelControls::step(int direction, std::function<void()> after, Done done)
{
    p_.display.StepData(direction, [after = std::move(after), done = std::move(done)] {
        if (after)
            after();
        done();
    });
}

void PanelControls::tapeStep(bool forward, std::function<void(bool)> after, Done done)
{
    auto stepIfAsked = [this, forward, after = std::move(after), done = std::move(done)] {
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
    forward ? p_.tape.TapeNext(std::move(stepIfAsked)) : p_.tape.TapeBack(std::move(stepIfAsked));
}

void PanelControls::setRoute(int source, std::function<void(bool)> done, Done next)
{
    if (routeSetStarts)
        routeSetStarts();
    p_.routeSet.SetRoute(source, [this, done = std::move(done), next = std::move(next)](bool ok) {
        if (routeSetEnds)
            routeSetEnds(ok);
        if (done)
            done(ok);
        next();
    });
}

void PanelControls::postSetRoute(int source, std::function<void(bool)> done)
{
    // Under the model's route-set key: a newer route set replaces this one while it waits.
    if (!p_.queue.post([this, source, done](Done next) { setRoute(source, done, std::move(next)); },
                       p_.model.ruleAtTurn(CommandId::RouteSet), CommandQueue::Kind::Urgent,
                       static_cast<int>(CommandId::RouteSet)) &&
        done)
        done(false);
}

void PanelControls::postDataStep(int direction, std::function<void()> after)
{
    p_.queue.post([this, direction, after = std::move(after)](Done done) { step(direction, after, std::move(done)); },
                  p_.model.ruleAtTurn(direction == 1 ? CommandId::StepForward : CommandId::StepBack),
                  CommandQueue::Kind::Step);
}

void PanelControls::postTapeStep(bool forward, std::function<void(bool)> after)
{
    p_.queue.post([this, forward, after = std::move(after)](Done done) { tapeStep(forward, after, std::move(done)); },
                  p_.model.ruleAtTurn(forward ? CommandId::TapeNext : CommandId::TapeBack), CommandQueue::Kind::Step);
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
    linesOf_ = 0;
}

void PanelControls::postDeparture(bool waitForVoice, std::function<void()> done)
{
    cancelDeparture();
    auto finish = std::make_shared<DriveDone>(this, std::move(done));
    const int row = p_.display.route().CurRow;
    const int from = p_.tape.TapePosOfStep(row), to = p_.tape.TapePosOfStep(row + 1);
    // A box the user opened does not keep the drive from the announcements.
    if (p_.tape.GetTapeCount() == 0 || !p_.model.ruleAtTurn(CommandId::TapeNext)() || from < 0 || to < 0)
        return postDataStep(1, [finish] { (*finish)(); });
    const int pos = p_.tape.GetTapePos();
    if (pos < from || pos >= to)
        p_.tape.SetTapePos(from);
    if (waitForVoice)
        return departNext(departure_, std::move(finish));
    // The timetable wins: the stop changes now, and its lines begin once
    // the line still spoken has faded out.
    p_.tape.fadeOutSpeech(kFadeOut);
    postDataStep(1, [finish] { (*finish)(); });
    const unsigned long departure = linesOf_ = departure_;
    auto over = std::make_shared<DriveDone>(this, [this, departure] {
        if (linesOf_ == departure)
            linesOf_ = 0;
    });
    speakLines(departure, to, std::move(over));
}

void PanelControls::speakLines(unsigned long departure, int last, std::shared_ptr<DriveDone> over)
{
    if (departure != departure_)
        return;
    if (p_.tape.GetTapePos() >= last)
        return (*over)();
    if (p_.tape.Speaking()) {
        speechWait_ = clock().callAfter(kSpeechPoll, [this, departure, last, over] {
            speechWait_ = 0;
            speakLines(departure, last, over);
        });
        return;
    }
    // 「送り」 without its step: the board has stepped already.
    p_.queue.post(
        [this, departure, last, over](Done next) {
            p_.tape.TapeNext(
                [this, departure, last, over, next] {
                    next();
                    speakLines(departure, last, over);
                },
                Announcements::LineStep::Made);
        },
        p_.model.ruleAtTurn(CommandId::TapeNext), CommandQueue::Kind::Step);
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
    const CommandId rule = row > p_.display.route().CurRow ? CommandId::StepForward : CommandId::StepBack;
    p_.queue.post(
        [this, row, finish](Done next) {
            p_.display.JumpTo(row, [finish, next] {
                (*finish)();
                next();
            });
        },
        p_.model.ruleAtTurn(rule), CommandQueue::Kind::Step);
}

void PanelControls::updateKeypadDisplay()
{
    p_.panel.entry().routeField()->setText(p_.keypad.RouteField);
    p_.panel.entry().sectionField()->setText(p_.keypad.SectionField);
}

} // namespace mirtos

#include "moc_PanelControls.cpp"
