#include "app/Simulator.h"

#include "board/PanelPicture.h"
#include "board/PanelPictureFile.h"
#include "sound/SoundPlayer.h"
#include "supportlib/MessageService.h"
#include "supportlib/Paths.h"
#include "supportlib/ui/VersionBox.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>

namespace mirtos {

Simulator::Simulator(QObject *parent)
    : QObject(parent), options_(Options::atCreation(QDate::currentDate())), board_(std::make_unique<Form1>()),
      panel_(std::make_unique<frmCtl>()), boardSurface_(*board_), panelSurface_(*panel_), keypad_(options_),
      display_(route_, panel_->state(), options_, boardSurface_, panelSurface_),
      routeSet_(route_, options_, boardSurface_, panelSurface_, display_),
      panelCommands_(route_, panel_->state(), boardSurface_, panelSurface_, display_)
{
    entryWidgets_ = new EntryWidgets(panel_->entryFrame(0), panel_->entryFrame(1), panel_->scrollBox(), this);
    board_->imgRes[0] = builtInPanelPicture();
    board_->closeRequested = [this] { requestClose(); };
    panel_->closeRequested = [this] { requestClose(); };
    board_->setPanelEnabled = [this](bool on) { panel_->setEnabled(on); };
    routeSet_.readEntry = [this](int source) -> EnteredRoute {
        if (source == 1)
            return {keypad_.RouteField, keypad_.SectionField};
        return {entryWidgets_->routeListDigits(), entryWidgets_->sectionListDigits()};
    };
    // The announcements come later; until then the request is only kept.
    routeSet_.LoadTapeData = [this](const QString &folder, const QString &key) { lastTapeRequest_ = {folder, key}; };
    custColors_.fill(RGB(255, 255, 255));
    connectPanel();
}

Simulator::~Simulator() = default;

QString Simulator::baseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString Simulator::versionBoxText()
{
    const QStringList v = QCoreApplication::applicationVersion().split(u'.');
    const auto part = [&](int i) { return i < v.size() ? v[i].toInt() : 0; };
    return versionText(baseName(), part(0), part(1), part(2), QDate::currentDate().year());
}

void Simulator::connectPanel()
{
    EntryWidgets &e = *entryWidgets_;
    connect(&e, &EntryWidgets::keyPressed, this, [this](int k) {
        queue_.postNow([this, k] {
            keypad_.pressKey(k);
            updateKeypadDisplay();
        });
    });
    connect(&e, &EntryWidgets::routeListClicked, this,
            [this] { queue_.postNow([this] { keypad_.routeListClicked(); }); });
    connect(&e, &EntryWidgets::sectionListClicked, this,
            [this] { queue_.postNow([this] { keypad_.sectionListClicked(); }); });
    connect(&e, &EntryWidgets::frameDoubleClicked, this,
            [this](int i) { queue_.postNow([this, i] { sendFrameBehind(i); }); });
    connect(&e, &EntryWidgets::resetClicked, this, [this](int source) { postSetRoute(source); });
    connect(&e, &EntryWidgets::scrollChanged, this, [this](int) {
        const int speed = entryWidgets_->speedBar()->value(), pause = entryWidgets_->pauseBar()->value();
        queue_.postNow([this, speed, pause] {
            PanelState &s = panel_->state();
            s.ScrollSpeed = static_cast<std::int16_t>(speed);
            s.ScrollWait = static_cast<std::int16_t>(pause);
            board_->ChimeiCtl()->setSpeed(static_cast<std::int16_t>(speed));
            board_->ChimeiCtl()->setScrollStartWait(pause);
        });
    });

    connect(panel_->cmdBack(), &QPushButton::clicked, this,
            [this] { queue_.post([this](CommandQueue::Done done) { display_.StepData(0, done); }); });
    connect(panel_->cmdNext(), &QPushButton::clicked, this,
            [this] { queue_.post([this](CommandQueue::Done done) { display_.StepData(1, done); }); });
    connect(panel_->cmdBlank(), &QPushButton::toggled, this,
            [this](bool on) { queue_.postNow([this, on] { panelCommands_.setBlank(on); }); });
    for (int i = 0; i < 3; ++i)
        connect(panel_->Option4(i), &QPushButton::clicked, this,
                [this, i] { queue_.postNow([this, i] { Option4_Click(i); }); });
    connect(panel_->cmdOptions(), &QPushButton::clicked, this,
            [this] { queue_.post([this](CommandQueue::Done done) { showOptionsDialog(done); }); });
    connect(panel_->cmdVersion(), &QPushButton::clicked, this, [this] {
        queue_.post([this](CommandQueue::Done done) {
            board_->setEnabled(false);
            Call_dlg110(panel_.get(), 1, versionBoxText(), [this, done] {
                board_->setEnabled(true);
                done();
            });
        });
    });
}

void Simulator::updateKeypadDisplay()
{
    entryWidgets_->routeField()->setText(keypad_.RouteField);
    entryWidgets_->sectionField()->setText(keypad_.SectionField);
}

void Simulator::sendFrameBehind(int i)
{
    if (i < 0 || i > 1)
        return;
    panel_->state().EntryMode = static_cast<std::int16_t>(i);
    panel_->entryFrame(i)->lower();
}

void Simulator::postSetRoute(int source, std::function<void(bool)> done)
{
    queue_.post([this, source, done = std::move(done)](CommandQueue::Done next) {
        routeSet_.SetRoute(source, [done, next](bool ok) {
            if (done)
                done(ok);
            next();
        });
    });
}

void Simulator::Option4_Click(int i)
{
    i = qBound(0, i, 2);
    const auto index = static_cast<std::size_t>(i);
    panel_->state().Backlight = static_cast<std::int16_t>(i);
    if (options_.PanelIndividual == 1 && options_.PanelUser[index] == 1) {
        // A missing file keeps the picture, silently; a bad one is reported.
        const QString &path = options_.PanelPath[index];
        if (FileExists(path)) {
            const QString file = resolveFileNoCase(path);
            const PanelPictureResult loaded = loadPanelPicture(file.isEmpty() ? path : file);
            if (loaded.error)
                messages().show(
                    Message{MessageKind::Error, QStringLiteral("エラー"), backlightErrorText(loaded.error), {}});
            else
                board_->setPicture(loaded.picture);
        }
    } else {
        board_->setPicture(board_->imgRes[index]);
    }
    board_->setCaptionColor(toQColor(options_.SeiriNumColor[index]));
}

void Simulator::SetProp()
{
    const Options &o = options_;
    for (int n = 1; n <= 40; ++n)
        board_->lblSeiriNum(n)->setVisible(o.AutoSeiriNum != 0);
    board_->SeirikenNumSet(o.SeiriNumStyle, o.SeiriNumZeroPad);
    const int backlight = qBound(0, static_cast<int>(panel_->state().Backlight), 2);
    board_->setCaptionColor(toQColor(o.SeiriNumColor[static_cast<std::size_t>(backlight)]));
    const auto colourCell = [&o](K_Degit *cell) {
        cell->setBackColor(o.DegitBackColor);
        cell->setBaseForeColor(o.DegitBaseColor);
        cell->setDegitForeColor(o.DegitLitColor);
    };
    for (int n = 1; n <= 40; ++n)
        colourCell(board_->Degit(n));
    colourCell(board_->TimeDegit(0));
    colourCell(board_->TimeDegit(1));
    ChimeiCtl_C2 *strip = board_->ChimeiCtl();
    strip->setBackColor(o.ChimeiBackColor);
    strip->strip().setForeColor(o.ChimeiForeColor);
    strip->strip().setFontMode(o.ChimeiFontMode);
    strip->strip().setFontBold(o.ChimeiBold == 1);
    strip->strip().setTsugiwaMode(o.TsugiwaMode);
    strip->strip().setTsugiwaColor(o.TsugiwaColor);
    strip->strip().setTsugiwaFontMode(o.TsugiwaFontMode);
    strip->strip().setTsugiwaBold(o.TsugiwaBold == 1);
    const int b = panel_->Option4(0)->isChecked() ? 0 : panel_->Option4(1)->isChecked() ? 1 : 2;
    Option4_Click(b);
}

void Simulator::showOptionsDialog(std::function<void()> closed)
{
    board_->setEnabled(false);
    panel_->setEnabled(false);
    optionsClosed_ = std::move(closed);
    optionsDialog_->setWindowModality(Qt::ApplicationModal);
    optionsDialog_->open();
}

bool Simulator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == optionsDialog_.get() && event->type() == QEvent::Hide && optionsDialog_->isHidden()) {
        board_->setEnabled(true);
        panel_->setEnabled(true);
        // The stop name again, in whatever prefix mode the strip now holds.
        ChimeiCtl_C2 *strip = board_->ChimeiCtl();
        strip->SetChimei(QString());
        const int row = route_.CurRow + 1;
        strip->SetChimei(FareTable::contains(row) ? route_.Table.row(row).StopName : QString());
        if (auto closed = std::move(optionsClosed_))
            closed();
    }
    return QObject::eventFilter(watched, event);
}

void Simulator::SetDefaults()
{
    // The record and its dialog exist before any default is written.
    optionsDialog_ = std::make_unique<OptionsDialog>(options_, custColors_);
    optionsDialog_->setChoosers(OptionChoosers::standard());
    optionsDialog_->SetProp = [this] { SetProp(); };
    optionsDialog_->installEventFilter(this);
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
    entryWidgets_->shapeKeys();
    if (InitSpeech)
        InitSpeech();
    panel_->raise();

    // The board at the top-left, the panel at the bottom-right corner of the
    // whole screen.
    QScreen *screen = board_->screen() ? board_->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    board_->move(area.topLeft());
    const QSize outer(panel_->outerWidth(), panel_->frameGeometry().height());
    panel_->move(area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height());

    board_->applyOutline();
    board_->update();
    if (LoadSettings)
        LoadSettings();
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

void Simulator::shutdown()
{
    closing_ = true;
    board_->ChimeiCtl()->SetChimei(QString());
    board_->DeleteRgn();
    CloseAllSnd();
    if (ReleaseSpeech)
        ReleaseSpeech();
    if (SaveSettings)
        SaveSettings();
    panel_->hide();
    board_->hide();
    Q_EMIT ended();
}

} // namespace mirtos
