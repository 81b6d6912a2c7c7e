#include "app/Simulator.h"

#include "app/BoardOptionsOf.h"
#include "app/TripTimesFor.h"
#include "app/VersionBox.h"
#include "base/MessageService.h"
#include "base/SafeFile.h"
#include "base/WindowPlacement.h"
#include "board/PanelPicture.h"
#include "sound/SoundPlayer.h"
#include "ticket/TicketCache.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace mirtos {

Simulator::Simulator(SoundPlayer &player, QObject *parent)
    : QObject(parent), player_(player), options_(Options::atCreation(QDate::currentDate())),
      board_(std::make_unique<Form1>()), panel_(std::make_unique<frmCtl>()), boardSurface_(*board_),
      panelSurface_(*panel_), keypad_(options_, player_),
      display_(route_, panel_->state(), options_, boardSurface_, panelSurface_, player_),
      routeSet_(route_, options_, boardSurface_, panelSurface_, display_, player_),
      panelCommands_(route_, panel_->state(), boardSurface_, panelSurface_, display_), tape_(options_, nullptr, player_)
{
    shortcuts_ = new PanelShortcuts(*panel_, panel_->entry(), this);
    shortcuts_->install(board_.get());
    shortcuts_->install(panel_.get());
    board_->imgRes[0] = builtInPanelPicture();
    board_->closeRequested = [this] { requestClose(); };
    panel_->closeRequested = [this] { requestClose(); };
    board_->setPanelEnabled = [this](bool on) { panel_->setEnabled(on); };
    routeSet_.readEntry = [this](int source) -> EnteredRoute {
        if (source == 1)
            return {keypad_.RouteField, keypad_.SectionField};
        return {panel_->entry().routeListDigits(), panel_->entry().sectionListDigits()};
    };
    routeSet_.LoadTapeData = [this](const QString &folder, const QString &key) {
        lastTapeRequest_ = {folder, key};
        tape_.LoadTapeData(folder, key);
    };
    InitSpeech = [this] { tape_.InitSpeech(); };
    // The ticket for each stop, drawn by the chosen plug-in design.
    display_.drawTicket = [this](QImage &picture, const QString &stop, const QString &date, const QString &time,
                                 std::int32_t routeNo, std::int16_t ticket, std::int16_t row, std::int16_t company) {
        QV4_DrawSeiriken(options_.SeiriPlgPath, picture, stop, date, time, routeNo, ticket, row, company);
    };
    ReleaseSpeech = [this] { tape_.ReleaseSpeech(); };
    panelCommands_.speechAvailable = [this] { return tape_.SpeechAvailable(); };
    tape_.setGroupEnabled = [this](bool on) { panel_->grpK_Tape()->setEnabled(on); };
    tape_.setGroupCaption = [this](const QString &caption) { panel_->grpK_Tape()->setTitle(caption); };
    tape_.setButtonsEnabled = [this](bool on) {
        for (QPushButton *b :
             {panel_->cmdTapeBack(), panel_->cmdTapeNext(), panel_->cmdTapeStop(), panel_->cmdTapeSet()})
            b->setEnabled(on);
    };
    LoadSettings = [this] { store_.loadSettingsFile(); };
    SaveSettings = [this](std::function<void()> done) { store_.saveSettingsFile(std::move(done)); };
    connectStore();
    controls_.setBacklight = [this](int i) { setBacklight(i); };
    controls_.showOptions = [this](std::function<void()> closed) { showOptionsDialog(std::move(closed)); };
    controls_.showVoiceDialog = [this] {
        if (ShowVoiceDlg)
            ShowVoiceDlg();
    };
    controls_.versionText = [] { return versionBoxText(baseName()); };
    connectDrive();
}

void Simulator::connectDrive()
{
    TripDrive::Hooks hooks;
    hooks.shownRow = [this] { return route_.RowCount > 0 ? int(route_.CurRow) : -1; };
    hooks.rowCount = [this] { return int(route_.RowCount); };
    hooks.depart = [this](TripDrive::Done done) { controls_.postDeparture(std::move(done)); };
    hooks.jump = [this](int row, TripDrive::Done done) { controls_.postJump(row, std::move(done)); };
    hooks.cancel = [this] { controls_.cancelDeparture(); };
    hooks.stopName = [this](int row) {
        return FareTable::contains(row + 1) ? route_.Table.row(row + 1).StopName : QString();
    };
    drive_ = std::make_unique<TripDrive>(std::move(hooks));
    display_.rowShown = [this] { drive_->shownRowChanged(); };
    controls_.routeSetStarts = [this] { drive_->stop(); };
    controls_.routeSetEnds = [this](bool ok) {
        if (ok)
            drive_->setTimes(
                loadTripTimesFor(folderWithSeparator(options_.FareDir), RouteKey(route_.RouteNo), route_.RowCount));
    };
    connect(panel_->driveAction(), &QAction::triggered, this, &Simulator::showDriveWindow);
    live_ = std::make_unique<LiveRecorder>(*this);
    connect(live_.get(), &LiveRecorder::stateChanged, this, &Simulator::showRecordingState);
}

void Simulator::showRecordingState()
{
    const LiveRecorder::State state = live_->state();
    panel_->recordingMark()->setVisible(state == LiveRecorder::State::Recording);
    if (!driveWindow_)
        return;
    QPushButton *toggle = driveWindow_->recordButton();
    const QSignalBlocker quiet(toggle);
    toggle->setChecked(state == LiveRecorder::State::Recording);
    toggle->setEnabled(state != LiveRecorder::State::Finishing && !closing_);
}

void Simulator::showDriveWindow()
{
    if (!driveWindow_) {
        driveWindow_ = std::make_unique<DriveWindow>(*drive_);
        connect(driveWindow_->recordButton(), &QPushButton::clicked, this, [this](bool on) {
            if (on)
                live_->start();
            else
                live_->stop();
            showRecordingState();
        });
        showRecordingState();
    }
    driveWindow_->show();
    driveWindow_->raise();
    driveWindow_->activateWindow();
}

Simulator::~Simulator() = default;

QString Simulator::baseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

namespace {

// <baseName><suffix> in the settings file's folder.
QString besideSettings(const QString &settingsFile, const char *suffix)
{
    return QFileInfo(settingsFile).absoluteDir().filePath(Simulator::baseName() + QLatin1String(suffix));
}

} // namespace

QString Simulator::boardViewReadPath() const
{
    return besideSettings(store_.settingsReadPath(), ".board.ini");
}

QString Simulator::boardViewWritePath() const
{
    return besideSettings(store_.settingsWritePath(), ".board.ini");
}

QString Simulator::remoteOptionsReadPath() const
{
    return besideSettings(store_.settingsReadPath(), ".remote.ini");
}

QString Simulator::remoteOptionsWritePath() const
{
    return besideSettings(store_.settingsWritePath(), ".remote.ini");
}

void Simulator::connectStore()
{
    store_.showOptions = [this] { optionsDialog_->showOptions(); };
    store_.restoreBacklight = [this] { setBacklight(panel_->checkedBacklight()); };
    store_.optionsRestored = [this] {
        optionsDialog_->showOptions();
        if (K_Degit *preview = optionsDialog_->previewCell()) {
            preview->setBackColor(options_.DegitBackColor);
            preview->setBaseForeColor(options_.DegitBaseColor);
            preview->setDegitForeColor(options_.DegitLitColor);
        }
        optionsDialog_->SetPlgin(options_.SeiriPlgPath);
    };
    store_.sendFrameBehind = [this](int i) { panel_->sendFrameBehind(i); };
    store_.applyOptions = [this] { SetProp(); };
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
    const int b = panel_->checkedBacklight();
    panel_->state().Backlight = static_cast<std::int16_t>(b);
    board_->applyOptions(boardOptionsOf(options_), b);
}

void Simulator::showOptionsDialog(std::function<void()> closed)
{
    board_->setEnabled(false);
    panel_->setEnabled(false);
    optionsClosed_ = std::move(closed);
    optionsDialog_->setWindowModality(Qt::ApplicationModal);
    optionsDialog_->open();
}

void Simulator::optionsDialogClosed()
{
    board_->setEnabled(true);
    panel_->setEnabled(true);
    // The stop name again, in whatever prefix mode the strip now holds.
    ChimeiCtl_C2 *strip = board_->ChimeiCtl();
    strip->SetChimei(QString());
    const int row = route_.CurRow + 1;
    strip->SetChimei(FareTable::contains(row) ? route_.Table.row(row).StopName : QString());
    if (optionsDialog_->remoteOptions() != remote_) {
        remote_ = optionsDialog_->remoteOptions();
        remoteChanged_ = true;
        if (remoteOptionsChanged)
            remoteOptionsChanged(remote_);
    }
    if (auto closed = std::move(optionsClosed_))
        closed();
}

void Simulator::showPlugin(QSize pictureSize, const QStringList &companies)
{
    panel_->picPreview()->setPictureSize(pictureSize);
    if (!companies.isEmpty()) {
        // Filling a list chooses nothing: the user picks a company.
        const int chosen = panel_->cboCorp()->currentIndex();
        panel_->cboCorp()->addItems(companies);
        panel_->cboCorp()->setCurrentIndex(chosen);
    }
}

void Simulator::SetDefaults()
{
    // The record and its dialog exist before any default is written.
    optionsDialog_ = std::make_unique<OptionsDialog>(options_, custColors_);
    optionsDialog_->setChoosers(OptionChoosers::standard());
    optionsDialog_->SetProp = [this] { SetProp(); };
    connect(optionsDialog_.get(), &OptionsDialog::closedWithOk, this, &Simulator::optionsDialogClosed);
    connect(optionsDialog_.get(), &OptionsDialog::pluginLoaded, this, &Simulator::showPlugin);
    connect(optionsDialog_.get(), &OptionsDialog::companiesReset, this, [this] {
        panel_->cboCorp()->clear();
        panel_->state().CorpIndex = -1;
    });
    if (createOptionsDialog)
        createOptionsDialog();
    options_.AutoSeiriNum = 1;
    options_.SeiriNumColor = {RGB(0, 128, 0), RGB(0, 192, 0), RGB(0, 192, 0)};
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
    QScreen *screen = board_->screen() ? board_->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    board_->move(area.topLeft());
    const QRect available = screen ? screen->availableGeometry() : area;
    panel_->setFramePlacement([available](const QSize &frame) { return frameAtBottomRight(available, frame); });

    board_->applyOutline();
    board_->update();
    store_.removeStaleTemporaries();
    // Left by a save that was killed.
    removeStaleTemporaries(boardViewWritePath());
    removeStaleTemporaries(remoteOptionsWritePath());
    if (LoadSettings)
        LoadSettings();
    remote_.load(remoteOptionsReadPath());
    optionsDialog_->setRemoteOptions(remote_);
    // A snapshot draws at its own size and background, and shows no window.
    BoardView view;
    if (showWindows && view.load(boardViewReadPath()))
        board_->setView(view);
    if (showWindows)
        board_->show();
}

void Simulator::requestClose()
{
    if (asking_ || closing_)
        return;
    asking_ = true;
    Message question{
        MessageKind::Question, QStringLiteral("ミルトスの終了確認"), QStringLiteral("ミルトスを終了しますか？"), {}};
    messages().show(question, [this](MessageAnswer answer) {
        asking_ = false;
        if (answer == MessageAnswer::Yes)
            shutdown();
    });
}

void Simulator::endWithoutAsking()
{
    if (!closing_)
        shutdown();
}

void Simulator::shutdown()
{
    closing_ = true;
    if (driveWindow_)
        driveWindow_->recordButton()->setEnabled(false);
    // A recording is finished before anything else ends.
    live_->stop([this] { shutdownSteps(); });
}

void Simulator::shutdownSteps()
{
    drive_->stop();
    board_->ChimeiCtl()->SetChimei(QString());
    player_.CloseAllSnd();
    if (ReleaseSpeech)
        ReleaseSpeech();
    // A failed save is told before the program ends: the end waits for the
    // user to close that box.
    saveBoardView([this] {
        saveRemoteOptions([this] {
            if (SaveSettings)
                SaveSettings([this] { endShutdown(); });
            else
                endShutdown();
        });
    });
}

void Simulator::saveRemoteOptions(std::function<void()> done)
{
    // Unchanged, the file stays as it is, or absent.
    if (!remoteChanged_)
        return done();
    const QString path = remoteOptionsWritePath();
    const WriteResult written = remote_.save(path);
    if (written) {
        done();
        return;
    }
    const QString text = QStringLiteral("リモート操作の設定を保存できません (%1)。\r\nファイル: %2")
                             .arg(written.error, QDir::toNativeSeparators(path));
    showMessageThen(Message{MessageKind::Warning, {}, text, {}}, std::move(done));
}

void Simulator::saveBoardView(std::function<void()> done)
{
    const QString path = boardViewWritePath();
    const WriteResult written = board_->view().save(path);
    if (written) {
        done();
        return;
    }
    const QString text = QStringLiteral("盤面の表示設定を保存できません (%1)。\r\nファイル: %2")
                             .arg(written.error, QDir::toNativeSeparators(path));
    showMessageThen(Message{MessageKind::Warning, {}, text, {}}, std::move(done));
}

void Simulator::endShutdown()
{
    panel_->hide();
    board_->hide();
    if (driveWindow_)
        driveWindow_->hide();
    Q_EMIT ended();
}

} // namespace mirtos

#include "moc_Simulator.cpp"
