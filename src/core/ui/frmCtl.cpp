#include "core/ui/frmCtl.h"

#include "base/WindowPlacement.h"
#include "core/ui/EntryWidgets.h"
#include "core/ui/PanelButtons.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

namespace mirtos {

PreviewPicture::PreviewPicture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewPicture::setPictureSize(const QSize &size)
{
    resize(size);
    image_ = QImage(size, QImage::Format_RGB32);
    clear();
}

void PreviewPicture::clear()
{
    image_.fill(Qt::white);
    update();
}

void PreviewPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(QPoint(0, 0), image_);
}

void PreviewPicture::contextMenuEvent(QContextMenuEvent *event)
{
    Q_EMIT contextMenuRequested(event->globalPos());
}

namespace {

QString css(const char *rule)
{
    return QString::fromLatin1(rule);
}

using panel_ui::button;

QPushButton *toggle(QWidget *parent, const QString &text, const QRect &geometry, const QString &style = {})
{
    QPushButton *b = button(parent, text, geometry, style);
    b->setCheckable(true);
    return b;
}

const char kYellow[] = "QPushButton { background-color: rgb(255,255,0); color: black; border: 1px solid #808080; }"
                       "QPushButton:pressed { background-color: rgb(224,224,0); }"
                       "QPushButton:disabled { background-color: rgb(160,160,64); color: rgb(96,96,48); }";
const char kGreen[] = "QPushButton { background-color: rgb(0,192,0); color: black; border: 1px solid #606060; }"
                      "QPushButton:disabled { background-color: rgb(64,128,64); color: rgb(32,72,32); }";

} // namespace

frmCtl::frmCtl(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("集中操作盤"));
    setFixedSize(kClientWidth, kClientHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    setPalette(pal);
    setAutoFillBackground(true);

    for (int i = 0; i < 2; ++i) {
        auto *frame = new QFrame(this);
        frame->setGeometry(2, -4, 133, 175);
        frame->setAutoFillBackground(true);
        frame->setPalette(pal);
        entry_[static_cast<std::size_t>(i)] = frame;
    }
    // The frame the state names goes behind: what is saved is what shows.
    sendFrameBehind(state_.EntryMode);

    blank_ = toggle(this, QStringLiteral("表示消去"), {142, 5, 85, 25});
    blank_->setEnabled(false);
    back_ = button(this, QStringLiteral("データ\n戻し"), {138, 33, 43, 50}, css(kYellow));
    back_->setEnabled(false);
    next_ = button(this, QStringLiteral("データ\n送り"), {182, 33, 46, 50}, css(kYellow));
    next_->setEnabled(false);

    tapeGroup_ = new QGroupBox(QStringLiteral("音合使用不可"), this);
    tapeGroup_->setGeometry(139, 84, 86, 85);
    // The title stands above the box's top edge, on the panel's black: as
    // tall a margin as the title's face needs, so the edge runs under the
    // title rather than through it.
    tapeGroup_->setStyleSheet(
        QStringLiteral("QGroupBox { background-color: rgb(150,150,150); border: 1px solid #d0d0d0; margin-top: %1px; }"
                       "QGroupBox::title { color: rgb(255,255,0); subcontrol-origin: margin;"
                       " subcontrol-position: top left; left: 4px; }")
            .arg(qMin(tapeGroup_->fontMetrics().height(), 14)));
    tapeBack_ = button(tapeGroup_, QStringLiteral("戻し"), {5, 15, 39, 46}, css(kGreen));
    tapeNext_ = button(tapeGroup_, QStringLiteral("送り"), {44, 15, 38, 46}, css(kGreen));
    tapeStop_ = button(tapeGroup_, QStringLiteral("■"), {5, 62, 39, 20});
    tapeSet_ = button(tapeGroup_, QStringLiteral("調整"), {44, 62, 38, 20});
    for (QPushButton *b : {tapeBack_, tapeNext_, tapeStop_, tapeSet_})
        b->setEnabled(false);
    tapeGroup_->setEnabled(false);

    auto *lightFrame = new QGroupBox(QStringLiteral("バックライト"), this);
    lightFrame->setGeometry(231, 4, 113, 48);
    lightFrame->setStyleSheet(css("QGroupBox { background-color: black; border: 1px solid #c0c0c0; margin-top: 6px; }"
                                  "QGroupBox::title { color: white; subcontrol-origin: margin; left: 4px; }"));
    auto *lights = new QButtonGroup(this);
    const char *lightText[3] = {"OFF", "ON1", "ON2"};
    const char *lightColour[3] = {"black", "red", "blue"};
    const int lightX[3] = {5, 41, 76};
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = toggle(lightFrame, QString::fromLatin1(lightText[i]), {lightX[i], 22, 34, 22},
                                QStringLiteral("QPushButton { color: %1; }").arg(QString::fromLatin1(lightColour[i])));
        lights->addButton(b, i);
        backlight_[static_cast<std::size_t>(i)] = b;
    }
    lights->setExclusive(true);
    backlight_[0]->setChecked(true);

    scrollBox_ = new QFrame(this);
    scrollBox_->setGeometry(230, 52, 115, 94);
    scrollBox_->setAutoFillBackground(true);
    scrollBox_->setPalette(pal);
    lateNight_ = toggle(scrollBox_, QStringLiteral("深夜料金"), {7, 75, 101, 18},
                        css("QPushButton { background-color: rgb(0,0,128); color: rgb(255,255,192);"
                            " border: 1px solid #8080c0; }"
                            "QPushButton:checked { background-color: rgb(0,0,200); border: 2px inset #c0c0ff; }"
                            "QPushButton:disabled { background-color: rgb(0,0,64); color: rgb(128,128,96);"
                            " border-color: #404060; }"));

    options_ = button(this, QStringLiteral("設定..."), {230, 150, 56, 20});
    version_ = button(this, QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), {286, 150, 58, 20});
    preview_ = toggle(this, QStringLiteral(">>"), {329, 3, 22, 20});
    preview_->setToolTip(QStringLiteral("整理券プレビューを開きます"));

    // The free strip between the backlight box and the scroll controls: the
    // recording mark at its right end, the pairing code at its left.
    recordingMark_ = new QLabel(QStringLiteral("● 録画中"), scrollBox_);
    recordingMark_->setGeometry(73, 0, 40, 10);
    recordingMark_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont markFont = recordingMark_->font();
    markFont.setPixelSize(9);
    recordingMark_->setFont(markFont);
    recordingMark_->setStyleSheet(QStringLiteral("QLabel { color: rgb(255,0,0); background: transparent; }"));
    recordingMark_->hide();
    remoteCode_ = new QLabel(scrollBox_);
    remoteCode_->setGeometry(4, 0, 69, 9);
    remoteCode_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont codeFont = remoteCode_->font();
    codeFont.setPixelSize(8);
    remoteCode_->setFont(codeFont);
    remoteCode_->setStyleSheet(QStringLiteral("QLabel { color: rgb(255,255,192); background: transparent; }"));
    remoteCode_->hide();

    previewLabel_ = new QLabel(QStringLiteral("整理券プレビュー"), this);
    previewLabel_->setGeometry(358, 9, 90, 15);
    previewLabel_->setAttribute(Qt::WA_TranslucentBackground);
    picture_ = new PreviewPicture(this);
    picture_->move(361, 26);
    picture_->setPictureSize({220, 93});
    corp_ = new QComboBox(this);
    corp_->setGeometry(362, 144, 200, 20);
    corp_->setEditable(false);

    menu_ = new QMenu(this);
    QAction *copy = menu_->addAction(QStringLiteral("コピー(&C)"));
    connect(copy, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setImage(picture_->image()); });
    connect(picture_, &PreviewPicture::contextMenuRequested, this, [this](const QPoint &at) { menu_->popup(at); });

    panelMenu_ = new QMenu(this);
    drive_ = panelMenu_->addAction(QStringLiteral("運行...(&D)"));
    drive_->setShortcut(QKeySequence(Qt::Key_F5));
    drive_->setShortcutContext(Qt::WidgetShortcut); // F5 goes through the panel's keys, as every key
    QMenu *kinds = panelMenu_->addMenu(QStringLiteral("運賃の種類(&K)"));
    const QString kindTexts[5] = {QStringLiteral("順に切り替える"), QStringLiteral("大人・現金"),
                                  QStringLiteral("小児・現金"), QStringLiteral("大人・IC"), QStringLiteral("小児・IC")};
    for (std::size_t i = 0; i < fareKinds_.size(); ++i) {
        fareKinds_[i] = kinds->addAction(kindTexts[i]);
        fareKinds_[i]->setCheckable(true);
        if (i == 0)
            kinds->addSeparator();
    }
    QMenu *languages = panelMenu_->addMenu(QStringLiteral("言語(&L)"));
    for (const Language language : kLanguages) {
        languages_[languageIndex(language)] = languages->addAction(languageLabel(language));
        languages_[languageIndex(language)]->setCheckable(true);
    }

    connect(preview_, &QPushButton::toggled, this, [this](bool on) { setPreviewOpen(on); });
    connect(corp_, &QComboBox::currentIndexChanged, this,
            [this](int index) { state_.CorpIndex = static_cast<std::int16_t>(index); });

    frameMargins = [this] { return windowHandle() ? windowHandle()->frameMargins() : QMargins(); };
    // Last, so that the entry's widgets follow every other control.
    entryWidgets_ = new EntryWidgets(entry_[0], entry_[1], scrollBox_, this);
    // The state follows the bars at once: a command that waits holds back
    // the strip, not what the panel shows.
    connect(entryWidgets_->speedBar(), &QScrollBar::valueChanged, this,
            [this](int v) { state_.ScrollSpeed = static_cast<std::int16_t>(v); });
    connect(entryWidgets_->pauseBar(), &QScrollBar::valueChanged, this,
            [this](int v) { state_.ScrollWait = static_cast<std::int16_t>(v); });
}

void frmCtl::setFramePlacement(FramePlacement rule)
{
    placement_ = std::move(rule);
    applyFramePlacement();
}

void frmCtl::applyFramePlacement()
{
    if (!placement_)
        return;
    placedWith_ = frameMargins ? frameMargins() : QMargins();
    const QPoint corner = placement_(size().grownBy(placedWith_));
    setGeometry(clientForFrame(corner, size(), placedWith_));
}

QPoint frmCtl::frameTopLeft() const
{
    const QMargins m = frameMargins ? frameMargins() : QMargins();
    return geometry().topLeft() - QPoint(m.left(), m.top());
}

void frmCtl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QWindow *window = windowHandle())
        window->installEventFilter(this); // once: a second install replaces the first
}

bool frmCtl::eventFilter(QObject *watched, QEvent *event)
{
    // Until the window manager's frame is known (an X11 window manager adds
    // it after the window is mapped), the rule placed the client, not the
    // frame: place again when the margins it used were not the real ones.
    if (placement_ && watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        const QMargins now = frameMargins ? frameMargins() : QMargins();
        if (now != placedWith_)
            applyFramePlacement();
        if (!now.isNull())
            placement_ = nullptr; // placed for good: the user moves it from here
    }
    return QWidget::eventFilter(watched, event);
}

void frmCtl::setPreviewOpen(bool open)
{
    state_.PreviewOpen = static_cast<std::int16_t>(open ? 1 : 0);
    if (preview_->isChecked() != open)
        preview_->setChecked(open);
    preview_->setText(open ? QStringLiteral("<<") : QStringLiteral(">>"));
    preview_->setToolTip(open ? QStringLiteral("整理券プレビューを隠します")
                              : QStringLiteral("整理券プレビューを開きます"));
    const int outer = open ? kOuterWidthOpen : kOuterWidthClosed;
    setFixedSize(outer - 2 * kFrameWidth, kClientHeight);
    // A panel at the screen's right edge would open its pane off the
    // screen: keep the right edge on it.
    if (open && isVisible() && screen()) {
        const int overflow = x() + outer - (screen()->geometry().right() + 1);
        if (overflow > 0)
            move(x() - overflow, y());
    }
}

void frmCtl::setRemoteCode(const QString &code)
{
    remoteCode_->setText(code.isEmpty() ? QString() : QStringLiteral("リモート ") + code);
    remoteCode_->setVisible(!code.isEmpty());
}

int frmCtl::outerWidth() const
{
    return width() + 2 * kFrameWidth;
}

void frmCtl::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (closeRequested)
        closeRequested();
}

void frmCtl::contextMenuEvent(QContextMenuEvent *event)
{
    panelMenu_->popup(event->globalPos());
}

void frmCtl::sendFrameBehind(int i)
{
    if (i < 0 || i > 1)
        return;
    state_.EntryMode = static_cast<std::int16_t>(i);
    entry_[static_cast<std::size_t>(i)]->lower();
}

} // namespace mirtos

#include "moc_frmCtl.cpp"
