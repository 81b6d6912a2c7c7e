#include "app/Simulator.h"

#include "app/BoardOptionsOf.h"
#include "app/ProgramCommands.h"
#include "app/SpokenFares.h"
#include "app/TripTimesFor.h"
#include "app/VersionBox.h"
#include "base/Language.h"
#include "base/MessageService.h"
#include "base/WindowPlacement.h"
#include "base/ui/ScreenOf.h"
#include "board/PanelPicture.h"
#include "core/ui/PanelBinding.h"
#include "settings/ColourSets.h"
#include "sound/SoundPlayer.h"
#include "ticket/TicketCache.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>

namespace mirtos {

Simulator::Simulator(SoundPlayer &player, QObject *parent)
    : QObject(parent), player_(player), options_(Options::atCreation(QDate::currentDate())),
      board_(std::make_unique<Form1>()), panel_(std::make_unique<frmCtl>()), boardSurface_(*board_),
      panelSurface_(*panel_), keypad_(options_, player_),
      display_(route_, panel_->state(), options_, boardSurface_, panelSurface_, player_),
      routeSet_(route_, options_, boardSurface_, display_, player_),
      panelCommands_(route_, panel_->state(), boardSurface_, display_), tape_(options_, nullptr, player_)
{
    shortcuts_ = new PanelShortcuts(model_, *panel_, panel_->entry(), this);
    shortcuts_->install(board_.get());
    shortcuts_->install(panel_.get());
    bindPanel(binding_, *panel_);
    board_->imgRes[0] = builtInPanelPicture();
    board_->closeRequested = [this] { requestClose(); };
    panel_->closeRequested = [this] { requestClose(); };
    // A cell's own settings box holds the panel's commands.
    board_->setPanelEnabled = [this](bool on) {
        panel_->setEnabled(on);
        on ? model_.release(QStringLiteral("セルの設定")) : model_.hold(QStringLiteral("セルの設定"));
    };
    routeSet_.readEntry = [this](int source) -> EnteredRoute {
        if (source == 1)
            return {keypad_.RouteField, keypad_.SectionField};
        return {panel_->entry().routeListDigits(), panel_->entry().sectionListDigits()};
    };
    routeSet_.LoadTapeData = [this](const QString &folder, const QString &key) {
        lastTapeRequest_ = {folder, key};
        tape_.LoadTapeData(folder, key);
    };
    // The kind of fare starts anew with each route; it is drawn only while
    // the board shows fares.
    routeSet_.routeLoaded = [this] {
        fareKinds_.routeLoaded();
        languages_.routeLoaded();
    };
    routeSet_.firstStopDue = [this] { fareKinds_.start(); };
    fareKinds_.faresShown = [this] { return showsStop(); };
    fareKinds_.changed = [this] {
        board_->setFareKindLamps(fareKinds_.lampTexts());
        model_.refresh();
        // The menu's entries show a kind each, which the command's own
        // status does not tell apart.
        binding_.sync();
    };
    // Each stop shown starts its languages from Japanese; they turn only
    // while the strip shows the stop.
    languages_.stripShown = [this] { return showsStop(); };
    languages_.changed = [this] {
        model_.refresh();
        // The menu's entries show a language each.
        binding_.sync();
    };
    InitSpeech = [this] { tape_.InitSpeech(); };
    // The fares a line asks for, as the board shows them.
    tape_.fareShown = [this](FareKind kind, int ticket, int rowsAhead) {
        return fareShownOnBoard(route_.table(kind), route_, panel_->state().LateNight != 0, ticket, rowsAhead);
    };
    // The ticket for each stop, drawn by the chosen plug-in design.
    display_.drawTicket = [this](QImage &picture, const QString &stop, const QString &date, const QString &time,
                                 std::int32_t routeNo, std::int16_t ticket, std::int16_t row, std::int16_t company) {
        QV4_DrawSeiriken(options_.SeiriPlgPath, picture, stop, date, time, routeNo, ticket, row, company);
    };
    englishStopName = [this](int row) { return route_.stopNames().name(row + 1, Language::En); };
    // The stop a line steps the board to, for its English line.
    tape_.englishStop = [this](int rowsAhead) { return englishStopAhead(route_, englishStopName, rowsAhead); };
    ReleaseSpeech = [this] { tape_.ReleaseSpeech(); };
    panelCommands_.shownAgain = [this] { tape_.showGroupAgain(); };
    tape_.setGroupCaption = [this](const QString &caption) { panel_->grpK_Tape()->setTitle(caption); };
    LoadSettings = [this] { store_.loadSettingsFile(); };
    SaveSettings = [this](std::function<void(bool)> done) { store_.saveSettingsFile(std::move(done)); };
    connectStore();
    controls_.setBacklight = [this](int i) { setBacklight(i); };
    controls_.showOptions = [this](std::function<void()> closed) { showOptionsDialog(std::move(closed)); };
    optionsControl_.applyOptions = [this] { SetProp(); };
    optionsControl_.fareKindsChosen = [this](const FareKindOptions &chosen) { chooseFareKinds(chosen); };
    optionsControl_.languagesChosen = [this](const LanguageOptions &chosen) { chooseLanguages(chosen); };
    optionsControl_.announcementsChanged = [this](const AnnouncementOptions &now) {
        sideFiles_.saveAnnouncementOptions(now);
    };
    optionsControl_.remoteOptionsChanged = [this](const RemoteOptions &remote) {
        if (remoteOptionsChanged)
            remoteOptionsChanged(remote);
    };
    optionsControl_.remoteTokenChanged = [this](const QString &token) {
        sideFiles_.saveRemoteOptions(optionsControl_.remote());
        if (remoteTokenChanged)
            remoteTokenChanged(token);
    };
    controls_.showVoiceDialog = [this] {
        if (ShowVoiceDlg)
            ShowVoiceDlg();
    };
    controls_.versionText = [] { return versionBoxText(baseName()); };
    // The board's 「深夜」 lamp follows the switch the fares are doubled by,
    // whichever input or settings file turned it.
    connect(&model_, &CommandModel::changed, this,
            [this] { board_->setLateNightLamp(panel_->state().LateNight != 0); });
    connectDrive();
}

void Simulator::connectDrive()
{
    TripDrive::Hooks hooks;
    hooks.shownRow = [this] { return route_.RowCount > 0 ? int(route_.CurRow) : -1; };
    hooks.rowCount = [this] { return int(route_.RowCount); };
    hooks.depart = [this](bool waitForVoice, TripDrive::Done done) {
        controls_.postDeparture(waitForVoice, std::move(done));
    };
    hooks.jump = [this](int row, TripDrive::Done done) { controls_.postJump(row, std::move(done)); };
    hooks.cancel = [this] { controls_.cancelDeparture(); };
    hooks.stopName = [this](int row) {
        return FareTable::contains(row + 1) ? route_.Table.row(row + 1).StopName : QString();
    };
    drive_ = std::make_unique<TripDrive>(std::move(hooks));
    display_.rowShown = [this] {
        languages_.rowShown();
        drive_->shownRowChanged();
        Q_EMIT rowShown();
    };
    controls_.routeSetStarts = [this] { drive_->stop(); };
    controls_.routeSetEnds = [this](bool ok) {
        if (ok)
            drive_->setTimes(
                loadTripTimesFor(folderWithSeparator(options_.FareDir), RouteKey(route_.RouteNo), route_.RowCount));
    };
    connect(panel_->driveAction(), &QAction::triggered, this, &Simulator::showDriveWindow);
    live_ = std::make_unique<LiveRecorder>(*this);
    connect(live_.get(), &LiveRecorder::stateChanged, this,
            [this] { panel_->recordingMark()->setVisible(live_->recording()); });
    shutdown_ = std::make_unique<ShutdownSequence>(ShutdownSequence::Parts{
        model_, *live_, *drive_, *board_, *panel_, player_, sideFiles_, optionsControl_,
        [this] {
            if (ReleaseSpeech)
                ReleaseSpeech();
        },
        [this](std::function<void(bool)> done) { SaveSettings ? SaveSettings(std::move(done)) : done(true); },
        [this] {
            if (driveWindow_)
                driveWindow_->hide();
        }});
    connect(shutdown_.get(), &ShutdownSequence::ended, this, &Simulator::ended);
    connectProgramCommands({model_, *panel_, *board_, routeSet_, fareKinds_, languages_, optionsControl_, tape_,
                            *drive_, *live_, [this] { return closing(); }});
}

bool Simulator::showsStop() const
{
    return routeSet_.routeReady() && !routeSet_.lampTestRunning() && panel_->state().Blank == 0;
}

void Simulator::showDriveWindow()
{
    if (!driveWindow_)
        driveWindow_ = std::make_unique<DriveWindow>(*drive_, model_);
    driveWindow_->show();
    driveWindow_->raise();
    driveWindow_->activateWindow();
}

Simulator::~Simulator() = default;

QString Simulator::baseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void Simulator::connectStore()
{
    store_.showOptions = [this] { optionsDialog()->showOptions(); };
    store_.restoreBacklight = [this] { setBacklight(model_.chosenBacklight()); };
    store_.optionsRestored = [this] {
        optionsDialog()->showOptions();
        if (K_Degit *preview = optionsDialog()->previewCell()) {
            preview->setBackColor(options_.DegitBackColor);
            preview->setBaseForeColor(options_.DegitBaseColor);
            preview->setDegitForeColor(options_.DegitLitColor);
        }
        optionsDialog()->SetPlgin(options_.SeiriPlgPath);
    };
    store_.sendFrameBehind = [this](int i) { panel_->sendFrameBehind(i); };
    store_.applyOptions = [this] { SetProp(); };
}

void Simulator::chooseFareKinds(const FareKindOptions &chosen)
{
    fareKinds_.choose(chosen.kinds, std::chrono::seconds(chosen.seconds));
}

void Simulator::chooseLanguages(const LanguageOptions &chosen)
{
    languages_.choose(chosen.languages, std::chrono::seconds(chosen.seconds));
}

void Simulator::setSpeaker(Speaker *speaker)
{
    tape_.setSpeaker(speaker);
}

void Simulator::setBacklight(int i)
{
    i = qBound(0, i, 2);
    panel_->state().Backlight = static_cast<std::int16_t>(i);
    board_->setBacklight(boardOptionsOf(options_), i);
}

void Simulator::SetProp()
{
    const int b = model_.chosenBacklight();
    panel_->state().Backlight = static_cast<std::int16_t>(b);
    board_->applyOptions(boardOptionsOf(options_), b);
}

void Simulator::SetDefaults()
{
    // The record and its dialog exist before any default is written.
    optionsControl_.create();
    if (createOptionsDialog)
        createOptionsDialog();
    // A first start looks like a real board; a settings file read next
    // brings its own colours, the design's 「既定」 among them.
    setFirstStartLook(options_);
    // The dialog, made before the defaults, shows them.
    if (OptionsDialog *dialog = optionsDialog())
        dialog->showOptions();
    board_->setPicture(board_->imgRes[0]);
    board_->imgRes[1] = board_->imgRes[0];
    board_->imgRes[2] = board_->imgRes[0];
}

void Simulator::start(bool showWindows)
{
    board_->ResetAllCells();
    SetDefaults();

    // The panel's load: the board's title, the keypad's outlines, speech.
    if (showWindows)
        panel_->show();
    board_->setWindowTitle(QStringLiteral("ミルトス - 型番:") + baseName());
    panel_->entry().shapeKeys();
    if (InitSpeech)
        InitSpeech();
    panel_->raise();

    // The board at the top-left corner of the screen, the panel's frame at
    // the bottom-right corner of the screen's available area.
    board_->move(screenAreaOf(*board_).topLeft());
    const QRect available = availableAreaOf(*board_);
    panel_->setFramePlacement([available](const QSize &frame) { return frameAtBottomRight(available, frame); });

    board_->applyOutline();
    // The defaults onto the board, so that a first start shows what the
    // options say; a settings file, when there is one, applies its own.
    SetProp();
    store_.removeStaleTemporaries();
    sideFiles_.removeStaleTemporaries();
    if (LoadSettings)
        LoadSettings();
    optionsControl_.restore(sideFiles_);
    live_->setSavedOptions(sideFiles_.loadRecordOptions());
    chooseFareKinds(optionsControl_.fareKinds());
    chooseLanguages(optionsControl_.languages());
    // A snapshot draws at its own size and background, and shows no window.
    if (const std::optional<BoardView> view = sideFiles_.loadBoardView(); view && showWindows)
        board_->setView(*view);
    if (showWindows)
        board_->show();
    model_.refresh();
}

} // namespace mirtos

#include "moc_Simulator.cpp"
