#include "app/Simulator.h"

#include "board/PanelPicture.h"
#include "sound/SoundPlayer.h"
#include "supportlib/MessageService.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace mirtos {

Simulator::Simulator(QObject *parent)
    : QObject(parent), options_(Options::atCreation(QDate::currentDate())), board_(std::make_unique<Form1>()),
      panel_(std::make_unique<frmCtl>())
{
    board_->imgRes[0] = builtInPanelPicture();
    board_->closeRequested = [this] { requestClose(); };
    panel_->closeRequested = [this] { requestClose(); };
    board_->setPanelEnabled = [this](bool on) { panel_->setEnabled(on); };
}

Simulator::~Simulator() = default;

QString Simulator::baseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void Simulator::SetDefaults()
{
    // The record and its dialog exist before any default is written.
    if (createOptionsDialog)
        createOptionsDialog();
    options_.AutoSeiriNum = 1;
    options_.SeiriNumColor = {RGB(0, 128, 0), RGB(0, 192, 0), RGB(0, 192, 0)};
    board_->setPicture(board_->imgRes[0]);
    board_->imgRes[1] = board_->imgRes[0];
    board_->imgRes[2] = board_->imgRes[0];
}

void Simulator::start()
{
    board_->ResetAllCells();
    SetDefaults();

    // The panel's load: the board's title, the keypad's outlines, speech.
    panel_->show();
    board_->setWindowTitle(QStringLiteral("ミルトス - 型番:") + baseName());
    if (shapeKeypad)
        shapeKeypad();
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
