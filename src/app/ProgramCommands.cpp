#include "app/ProgramCommands.h"

#include "app/LiveRecorder.h"
#include "app/OptionsControl.h"
#include "board/ui/Form1.h"
#include "core/CommandModel.h"
#include "core/DriveCommands.h"
#include "core/FareKindCycle.h"
#include "core/LanguageCycle.h"
#include "core/RouteSet.h"
#include "core/TripDrive.h"
#include "core/ui/frmCtl.h"
#include "settings/ui/RecordOptionsDialog.h"
#include "sound/Announcements.h"

#include <QPointer>

namespace mirtos {

namespace {

CommandSituation::Recording recordingOf(LiveRecorder::State state)
{
    switch (state) {
    case LiveRecorder::State::Recording: return CommandSituation::Recording::Recording;
    case LiveRecorder::State::Finishing: return CommandSituation::Recording::Finishing;
    case LiveRecorder::State::Idle: break;
    }
    return CommandSituation::Recording::Idle;
}

void installViewHandlers(CommandModel &m, Form1 &board, frmCtl &panel, LiveRecorder &live)
{
    using Args = CommandArgs;
    using Done = CommandModel::Done;
    // The dialog holds the other commands while it is open, as 「設定...」 does.
    m.setHandler(CommandId::RecordOptions, [&m, &panel, &live](const Args &, Done done) {
        const QString box = QStringLiteral("録画の設定");
        m.hold(box);
        auto *dialog = new RecordOptionsDialog(live.options(), &panel);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->chosen = [&live](const LiveRecordOptions &options) { live.setOptions(options); };
        QObject::connect(dialog, &QDialog::finished, dialog, [&m, box, done] {
            m.release(box);
            done();
        });
        dialog->open();
    });
    m.setHandler(CommandId::Record, [&live](const Args &args, Done done) {
        if (args.on.value_or(true))
            live.start();
        else
            live.stop();
        done();
    });
    m.setHandler(CommandId::BoardSize, [&board](const Args &args, Done done) {
        args.zoom > 0 ? board.setZoom(args.zoom) : board.fitScreen();
        done();
    });
    m.setHandler(CommandId::BoardFullScreen, [&board](const Args &args, Done done) {
        board.setFullScreenBoard(args.on.value_or(true));
        done();
    });
    m.setHandler(CommandId::BoardBackground, [&board](const Args &args, Done done) {
        board.setBackground(static_cast<BoardScene::Background>(args.value),
                            args.colour.isValid() ? args.colour : board.chroma());
        done();
    });
    // The window's own menu, keys, wheel and corner give the same commands.
    board.viewRequested = [&m](const Form1::ViewRequest &r) {
        Args args;
        switch (r.kind) {
        case Form1::ViewRequest::Kind::Zoom:
            args.zoom = r.zoom;
            m.trigger(CommandId::BoardSize, args);
            break;
        case Form1::ViewRequest::Kind::Fit: m.trigger(CommandId::BoardSize, args); break;
        case Form1::ViewRequest::Kind::FullScreen:
            args.on = r.on;
            m.trigger(CommandId::BoardFullScreen, args);
            break;
        case Form1::ViewRequest::Kind::Background:
            args.value = static_cast<int>(r.background);
            args.colour = r.chroma;
            m.trigger(CommandId::BoardBackground, args);
            break;
        }
    };
}

// 「運賃の種類」 and 「言語」: the choice shows from now on, and is kept for the
// next start with the seconds of this run.
void installChoiceHandlers(const ProgramParts &p)
{
    using Done = CommandModel::Done;
    p.model.setHandler(CommandId::FareKind, [p](const CommandArgs &args, Done done) {
        FareKindOptions chosen = p.options.fareKinds();
        chosen.kinds = p.fareKinds.choiceFor(args);
        p.options.chooseFareKinds(chosen);
        p.fareKinds.choose(chosen.kinds, p.fareKinds.perKind());
        done();
    });
    p.model.setHandler(CommandId::Languages, [p](const CommandArgs &args, Done done) {
        const Clock::Duration seconds =
            args.seconds ? Clock::Duration(std::chrono::seconds(*args.seconds)) : p.languages.perLanguage();
        p.languages.choose(p.languages.choiceFor(args), seconds);
        p.options.chooseLanguages(
            {p.languages.chosen(),
             int(std::chrono::duration_cast<std::chrono::seconds>(p.languages.perLanguage()).count())});
        done();
    });
}

} // namespace

void connectProgramCommands(const ProgramParts &p)
{
    p.model.setSituation([p] {
        CommandSituation s;
        s.closing = p.closing && p.closing();
        s.routeReady = p.routeSet.routeReady();
        s.lampTest = p.routeSet.lampTestRunning();
        const PanelState &panel = p.panel.state();
        s.blank = panel.Blank != 0;
        s.lateNight = panel.LateNight != 0;
        s.backlight = panel.Backlight;
        s.speechAvailable = p.tape.SpeechAvailable();
        s.tapeGroup = p.tape.groupEnabled();
        s.tapeButtons = p.tape.buttonsEnabled();
        readDriveSituation(s, p.drive);
        s.recording = recordingOf(p.live.state());
        s.fullScreen = p.board.fullScreenBoard();
        for (const FareKind kind : kFareKinds)
            s.fareKinds[static_cast<std::size_t>(kind)] = p.fareKinds.route().hasKind(kind);
        s.fareKindsAlternate = p.fareKinds.alternates();
        s.fareKindShown = p.fareKinds.current();
        s.languagesOn = {};
        for (const Language language : p.languages.chosen())
            s.languagesOn[languageIndex(language)] = true;
        return s;
    });
    installDriveCommands(p.model, p.drive);
    installViewHandlers(p.model, p.board, p.panel, p.live);
    installChoiceHandlers(p);
    CommandModel *model = &p.model;
    QObject::connect(&p.live, &LiveRecorder::stateChanged, model, &CommandModel::refresh);
    QObject::connect(&p.board, &Form1::viewChanged, model, &CommandModel::refresh);
}

} // namespace mirtos
