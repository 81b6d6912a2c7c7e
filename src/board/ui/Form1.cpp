#include "board/ui/Form1.h"

#include "base/MessageService.h"
#include "base/Paths.h"
#include "base/WindowPlacement.h"
#include "board/BoardGeometry.h"
#include "board/Captions.h"
#include "board/PanelPictureFile.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QTime>
#include <QWheelEvent>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace mirtos {

namespace {

// A caption takes its own mouse presses, so a press on it does not drag.
// The board draws it: the label holds the text, font and colour only.
class CaptionLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void paintEvent(QPaintEvent *) override {}
};

QString fullWidthNumber(int n)
{
    QString out;
    for (const QChar c : QString::number(n))
        out += QChar(0xFF10 + c.digitValue());
    return out;
}

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setFixedSize(board::kBoardSize);
    setAttribute(Qt::WA_OpaquePaintEvent);

    QFont captionFont(QStringLiteral("ソルベ数字平体"));
    captionFont.setPixelSize(17); // 12.75 pt at 96 dpi
    captionFont.setBold(true);
    QPalette captionPalette;
    captionPalette.setColor(QPalette::WindowText, QColor(0, 128, 0));

    for (int n = 1; n <= 40; ++n) {
        auto *caption = new CaptionLabel(fullWidthNumber(n), this);
        caption->setGeometry(board::captionRect(n));
        caption->setAlignment(Qt::AlignCenter);
        caption->setFont(captionFont);
        caption->setPalette(captionPalette);
        caption->setAttribute(Qt::WA_TranslucentBackground);
        captions_[static_cast<std::size_t>(n - 1)] = caption;

        auto *cell = new K_Degit(this);
        cell->move(board::cellRect(n).topLeft());
        showsChangesOf(cell);
        degit_[static_cast<std::size_t>(n - 1)] = cell;
        connect(cell, &K_Degit::DblClick, this, [this, n] { cellDoubleClicked(n); });
    }
    for (int i = 0; i < 2; ++i) {
        auto *cell = new K_Degit(this);
        cell->setKeta(2);
        cell->move(board::clockRect(i).topLeft());
        cell->hide();
        showsChangesOf(cell);
        clock_[static_cast<std::size_t>(i)] = cell;
    }
    strip_ = new ChimeiCtl_C2(this);
    strip_->move(board::kStripRect.topLeft());
    strip_->strip().setForeColor(RGB(255, 192, 128));
    strip_->setDrawnByParent(true);
    connect(strip_, &ChimeiCtl_C2::changed, this, [this] {
        update(strip_->isHidden() ? toWindow(strip_->geometry()) : BoardScene::stripPixels(boardRect()));
    });

    timer1_.setInterval(std::chrono::milliseconds(1000));
    timer1_.onTick = [this] { showClock(QTime::currentTime()); };

    picture_ = QImage(board::kBoardSize, QImage::Format_RGB32);
    picture_.fill(Qt::black);

    startSystemMove = [this] {
        if (windowHandle())
            windowHandle()->startSystemMove();
    };

    for (QWidget *w : inputTargets())
        w->installEventFilter(this);

    chooseChroma = [this](const QColor &current, std::function<void(const QColor &)> chosen) {
        auto *dialog = new QColorDialog(current, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("クロマキーの色"));
        connect(dialog, &QColorDialog::colorSelected, this, [chosen](const QColor &c) {
            if (c.isValid())
                chosen(c);
        });
        dialog->open();
    };
    setMouseTracking(true); // the corner's resize pointer
    buildMenu();
}

void Form1::request(const ViewRequest &r)
{
    if (viewRequested)
        return viewRequested(r);
    switch (r.kind) {
    case ViewRequest::Kind::Zoom: setZoom(r.zoom); break;
    case ViewRequest::Kind::Fit: fitScreen(); break;
    case ViewRequest::Kind::FullScreen: setFullScreenBoard(r.on); break;
    case ViewRequest::Kind::Background: setBackground(r.background, r.chroma.isValid() ? r.chroma : chroma_); break;
    }
}

void Form1::buildMenu()
{
    menu_ = new QMenu(this);
    auto *sizes = new QActionGroup(menu_);
    sizes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional); // none between sizes
    for (int k = 1; k <= 4; ++k) {
        QAction *size = menu_->addAction(k == 1 ? QStringLiteral("等倍") : QStringLiteral("%1倍").arg(k));
        size->setCheckable(true);
        sizes->addAction(size);
        connect(size, &QAction::triggered, this, [this, k] { request(ViewRequest::zoomTo(k)); });
        sizeActions_[static_cast<std::size_t>(k - 1)] = size;
    }
    connect(menu_->addAction(QStringLiteral("画面に合わせる")), &QAction::triggered, this,
            [this] { request(ViewRequest::fit()); });
    menu_->addSeparator();
    QAction *full = menu_->addAction(QStringLiteral("全画面表示"));
    full->setShortcut(Qt::Key_F11);
    full->setShortcutContext(Qt::WidgetShortcut); // the board's own keys handle it
    connect(full, &QAction::triggered, this, [this] { request(ViewRequest::fullScreenTo(!fullScreen_)); });
    screensMenu_ = menu_->addMenu(QStringLiteral("全画面表示の画面"));
    connect(menu_, &QMenu::aboutToShow, this, [this] { fillScreenMenu(); });
    fillScreenMenu();
    menu_->addSeparator();
    QMenu *outside = menu_->addMenu(QStringLiteral("背景"));
    auto *backgrounds = new QActionGroup(outside);
    const std::array<std::pair<QString, BoardScene::Background>, 3> choices{{
        {QStringLiteral("盤面"), BoardScene::Background::Face},
        {QStringLiteral("クロマキー"), BoardScene::Background::Chroma},
        {QStringLiteral("透過"), BoardScene::Background::Transparent},
    }};
    for (std::size_t i = 0; i < choices.size(); ++i) {
        QAction *a = outside->addAction(choices[i].first);
        a->setCheckable(true);
        backgrounds->addAction(a);
        const BoardScene::Background b = choices[i].second;
        connect(a, &QAction::triggered, this, [this, b] { request(ViewRequest::backgroundTo(b)); });
        backgroundActions_[i] = a;
    }
    outside->addSeparator();
    connect(outside->addAction(QStringLiteral("クロマキーの色...")), &QAction::triggered, this, [this] {
        if (chooseChroma)
            chooseChroma(chroma_, [this](const QColor &c) {
                request(ViewRequest::backgroundTo(BoardScene::Background::Chroma, c));
            });
    });
    checkMenu();
}

void Form1::fillScreenMenu()
{
    screensMenu_->clear();
    auto *group = new QActionGroup(screensMenu_);
    const QScreen *chosen = chosenScreen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QScreen *s = screens[i];
        const QString name = s->name();
        QAction *a = screensMenu_->addAction(QStringLiteral("%1: %2 (%3×%4)")
                                                 .arg(i + 1)
                                                 .arg(name.isEmpty() ? QStringLiteral("画面") : name)
                                                 .arg(s->geometry().width())
                                                 .arg(s->geometry().height()));
        a->setCheckable(true);
        a->setChecked(s == chosen);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] { setFullScreenScreen(name); });
    }
}

void Form1::checkMenu()
{
    for (int k = 1; k <= 4; ++k)
        sizeActions_[static_cast<std::size_t>(k - 1)]->setChecked(zoom_ == k);
    backgroundActions_[static_cast<std::size_t>(background_)]->setChecked(true);
}

std::vector<QWidget *> Form1::inputTargets() const
{
    std::vector<QWidget *> targets(degit_.begin(), degit_.end());
    targets.insert(targets.end(), clock_.begin(), clock_.end());
    targets.insert(targets.end(), captions_.begin(), captions_.end());
    targets.push_back(strip_);
    return targets;
}

void Form1::setZoom(double f)
{
    BoardView v;
    v.zoom = f;
    zoom_ = v.clamped().zoom;
    checkMenu();
    if (fullScreen_)
        return; // the size for when the full screen is left
    setFixedSize(qRound(board::kBoardSize.width() * zoom_), qRound(board::kBoardSize.height() * zoom_));
    strip_->setPaintScale(boardRect().width() / board::kBoardSize.width());
    mapsInput(scaled());
    if (outlined_)
        applyOutline();
    update();
    Q_EMIT viewChanged();
}

void Form1::fitScreen()
{
    if (fullScreen_)
        return;
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // The size that fits, rounded down so that the window never spills.
    const double f =
        std::min(area.width() / double(board::kBoardSize.width()), area.height() / double(board::kBoardSize.height()));
    setZoom(std::floor(f * 1000) / 1000);
    QRect placed(pos(), size());
    placed.moveLeft(qBound(area.left(), placed.left(), area.right() + 1 - placed.width()));
    placed.moveTop(qBound(area.top(), placed.top(), area.bottom() + 1 - placed.height()));
    move(placed.topLeft());
}

QRect Form1::grip() const
{
    constexpr int kGrip = 16;
    return {width() - kGrip, height() - kGrip, kGrip, kGrip};
}

void Form1::mapsInput(bool on)
{
    // At the design size the children take their own input; scaled, they
    // lie at their design places, and the board maps input back to them.
    for (QWidget *w : inputTargets())
        w->setAttribute(Qt::WA_TransparentForMouseEvents, on);
}

QScreen *Form1::chosenScreen() const
{
    for (QScreen *s : QGuiApplication::screens())
        if (!fullScreenScreen_.isEmpty() && s->name() == fullScreenScreen_)
            return s;
    return screen() ? screen() : QGuiApplication::primaryScreen();
}

void Form1::setFullScreenScreen(const QString &name)
{
    fullScreenScreen_ = name;
    if (!fullScreen_)
        return;
    // Full screen already: onto the chosen screen now.
    QScreen *s = chosenScreen();
    if (!s || s == screen())
        return;
    showNormal();
    setGeometry(s->geometry());
    if (windowHandle())
        windowHandle()->setScreen(s);
    showFullScreen();
}

void Form1::setFullScreenBoard(bool on)
{
    if (on == fullScreen_)
        return;
    fullScreen_ = on;
    if (on) {
        // The board fits the screen, centred; the outline cuts the board,
        // not the screen.
        normalPos_ = pos();
        resizing_.reset();
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        clearMask();
        mapsInput(true);
        if (QScreen *s = chosenScreen()) {
            setGeometry(s->geometry());
            if (windowHandle())
                windowHandle()->setScreen(s);
        }
        showFullScreen();
    } else {
        showNormal();
        setZoom(zoom_);
        move(normalPos_);
    }
    update();
    Q_EMIT viewChanged();
}

void Form1::setBackground(BoardScene::Background background, const QColor &chroma)
{
    const bool wasTranslucent = background_ == BoardScene::Background::Transparent;
    background_ = background;
    if (chroma.isValid())
        chroma_ = QColor(chroma.red(), chroma.green(), chroma.blue());
    const bool translucent = background_ == BoardScene::Background::Transparent;
    if (translucent != wasTranslucent) {
        // A window's alpha is chosen when the window system creates it: a
        // shown window is made anew.
        const bool shown = isVisible();
        const bool full = fullScreen_;
        if (windowHandle()) {
            hide();
            destroy();
        }
        setAttribute(Qt::WA_TranslucentBackground, translucent);
        setAttribute(Qt::WA_OpaquePaintEvent, !translucent);
        if (shown)
            full ? showFullScreen() : show();
    }
    if (outlined_)
        applyOutline();
    checkMenu();
    update();
    Q_EMIT viewChanged();
}

QRectF Form1::boardRect() const
{
    // Scaled alike both ways, so the digits and dots stay square; a window
    // rounded to whole pixels is at most half a pixel larger.
    if (!fullScreen_)
        return {QPointF(0, 0), QSizeF(board::kBoardSize) * zoom_};
    const QSizeF logical(board::kBoardSize);
    const qreal f = qMin(width() / logical.width(), height() / logical.height());
    const QSizeF size = logical * f;
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // A child shown, hidden, moved or restyled: scaled, its design place is
    // not where it shows, so the board repaints.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        if (scaled())
            update();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::showsChangesOf(K_Degit *cell)
{
    cell->setDrawnByParent(true);
    connect(cell, &K_Degit::changed, this, [this, cell] { update(toWindow(cell->geometry())); });
}

QRect Form1::toWindow(const QRect &logical) const
{
    const QRectF board = boardRect();
    const qreal f = board.width() / board::kBoardSize.width();
    return QRectF(board.topLeft() + QPointF(logical.topLeft()) * f, QSizeF(logical.size()) * f).toAlignedRect();
}

bool Form1::forwardToChild(QMouseEvent *event)
{
    if (!scaled())
        return false;
    const QRectF board = boardRect();
    const QPointF logical = (event->position() - board.topLeft()) * (board::kBoardSize.width() / board.width());
    for (QWidget *w : inputTargets()) {
        if (w->isHidden() || !QRectF(w->geometry()).contains(logical))
            continue;
        QMouseEvent mapped(event->type(), logical - QPointF(w->pos()), event->scenePosition(), event->globalPosition(),
                           event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
        mapped.setAccepted(false);
        QCoreApplication::sendEvent(w, &mapped);
        if (mapped.isAccepted()) {
            event->accept();
            return true;
        }
    }
    return false;
}

BoardScene Form1::scene() const
{
    BoardScene scene;
    scene.picture = picture_;
    const auto cellOf = [](const K_Degit *degit) {
        return BoardScene::Cell{degit->geometry(), degit->BackColor(), degit->shownCell(), degit->everDrawn(),
                                !degit->isHidden()};
    };
    for (std::size_t i = 0; i < degit_.size(); ++i) {
        const QLabel *caption = captions_[i];
        // The label draws in its current colour group.
        scene.captions[i] = {caption->geometry(), caption->text(), caption->font(),
                             caption->palette().color(QPalette::WindowText), !caption->isHidden()};
        scene.cells[i] = cellOf(degit_[i]);
    }
    for (std::size_t i = 0; i < clock_.size(); ++i)
        scene.clock[i] = cellOf(clock_[i]);
    scene.lateNight = {lateNightLamp_, degit_[0]->BackColor(), degit_[0]->DegitForeColor()};
    for (std::size_t i = 0; i < fareKindLamps_.size(); ++i)
        scene.fareKind[i] = {fareKindLamps_[i], degit_[0]->BackColor(), degit_[0]->DegitForeColor()};
    scene.strip = strip_->isHidden() ? nullptr : &strip_->strip();
    scene.outline = outlined_;
    scene.background = background_;
    scene.chroma = chroma_;
    return scene;
}

BoardView Form1::view() const
{
    return BoardView{zoom_, fullScreen_, fullScreenScreen_, background_, chroma_};
}

void Form1::setView(const BoardView &view)
{
    const BoardView v = view.clamped();
    setZoom(v.zoom);
    setBackground(v.background, v.chroma);
    setFullScreenScreen(v.screen);
    setFullScreenBoard(v.fullScreen);
}

void Form1::setPicture(const QImage &picture)
{
    picture_ = picture;
    update();
}

void Form1::SeirikenNumSet(std::int16_t style, std::int16_t zeroPad)
{
    const auto set = seirikenCaptions(style, zeroPad != 0);
    if (!set) {
        const QString crlf = QStringLiteral("\r\n");
        messages().show(
            Message{MessageKind::Error,
                    QStringLiteral("エラー！"),
                    QStringLiteral("エラーです！") + crlf + crlf + QStringLiteral("コード：5") + crlf + crlf +
                        QStringLiteral("内容：整理券番号の表示設定 %1 は 0 から 11 の範囲外です。").arg(style) + crlf +
                        crlf + QStringLiteral("モジュール：IniIO-SeirikenNumSet( )"),
                    {}});
        return;
    }
    QFont first = captions_[0]->font();
    first.setFamily(set->firstIsWord ? QStringLiteral("ＭＳ Ｐゴシック") : QStringLiteral("ソルベ数字平体"));
    captions_[0]->setFont(first);
    for (int n = 1; n <= 40; ++n)
        captions_[static_cast<std::size_t>(n - 1)]->setText(set->texts[static_cast<std::size_t>(n - 1)]);
    // Scaled, the captions' design places are not where they show.
    if (scaled())
        update();
}

void Form1::setCaptionColor(const QColor &colour)
{
    for (QLabel *caption : captions_) {
        QPalette pal = caption->palette();
        pal.setColor(QPalette::WindowText, colour);
        caption->setPalette(pal);
    }
}

void Form1::applyOptions(const BoardOptions &o, int state)
{
    for (QLabel *caption : captions_)
        caption->setVisible(o.captionsShown);
    SeirikenNumSet(o.captionStyle, o.captionZeroPad);
    const auto colourCell = [&o](K_Degit *cell) {
        cell->setBackColor(o.cellBack);
        cell->setBaseForeColor(o.cellBase);
        cell->setDegitForeColor(o.cellLit);
    };
    for (K_Degit *cell : degit_)
        colourCell(cell);
    for (K_Degit *cell : clock_)
        colourCell(cell);
    strip_->setBackColor(o.stripBack);
    ChimeiStrip &strip = strip_->strip();
    strip.setForeColor(o.stripFore);
    strip.setFontMode(o.stripFontMode);
    strip.setFontBold(o.stripBold);
    strip.setTsugiwaMode(o.tsugiwaMode);
    strip.setTsugiwaColor(o.tsugiwaColour);
    strip.setTsugiwaFontMode(o.tsugiwaFontMode);
    strip.setTsugiwaBold(o.tsugiwaBold);
    setBacklight(o, state);
    // The lamps take the cells' colours.
    update(toWindow(board::kLateNightRect));
    for (int i = 0; i < 2; ++i)
        update(toWindow(board::fareKindRect(i)));
}

void Form1::setBacklight(const BoardOptions &o, int state)
{
    const auto index = static_cast<std::size_t>(qBound(0, state, 2));
    if (o.ownPicture[index]) {
        const QString &path = o.picturePath[index];
        if (FileExists(path)) {
            const QString file = resolveFileNoCase(path);
            const PanelPictureResult loaded = loadPanelPicture(file.isEmpty() ? path : file);
            if (loaded.error) {
                if (!pictureReported_)
                    messages().show(
                        Message{MessageKind::Error, QStringLiteral("エラー"), backlightErrorText(loaded.error), {}});
                pictureReported_ = pictureBatch_;
            } else
                setPicture(loaded.picture);
        }
    } else {
        setPicture(imgRes[index]);
    }
    setCaptionColor(toQColor(o.captionColours[index]));
}

void Form1::beginPictureBatch()
{
    pictureBatch_ = true;
    pictureReported_ = false;
}

void Form1::endPictureBatch()
{
    pictureBatch_ = pictureReported_ = false;
}

void Form1::ResetAllCells()
{
    for (K_Degit *cell : degit_)
        cell->ResetDegit(false);
}

void Form1::setLateNightLamp(bool lit)
{
    if (lit == lateNightLamp_)
        return;
    lateNightLamp_ = lit;
    update(toWindow(board::kLateNightRect));
}

void Form1::setFareKindLamps(const std::array<QString, 2> &texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == fareKindLamps_[i])
            continue;
        fareKindLamps_[i] = texts[i];
        update(toWindow(board::fareKindRect(static_cast<int>(i))));
    }
}

void Form1::applyOutline()
{
    // A rounded rectangle over the client area, its corners scaled with it.
    // Outside it the face is cut away; a chroma or transparent outside is
    // drawn by the board, so the window stays whole.
    outlined_ = true;
    if (!fullScreen_ && background_ == BoardScene::Background::Face)
        setMask(BoardScene::outlineRegion(size(), zoom_));
    else
        clearMask();
    update();
}

double Form1::twipsPerPixel() const
{
    const QScreen *s = screen();
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

QPoint Form1::GetFormInfo() const
{
    const double t = twipsPerPixel();
    return {static_cast<int>(std::lround(x() * t)), static_cast<int>(std::lround(y() * t))};
}

void Form1::SetFormInfo(int leftTwips, int topTwips)
{
    // Restored as saved while it is on a screen; off every screen (a monitor
    // gone, a damaged file) it comes onto the nearest one, whole.
    const double t = twipsPerPixel();
    const QPoint saved(static_cast<int>(std::lround(leftTwips / t)), static_cast<int>(std::lround(topTwips / t)));
    move(placeOnScreens(QRect(saved, size()), availableScreenAreas()).topLeft());
}

void Form1::showClock(const QTime &time)
{
    const QString text = time.toString(QStringLiteral("HH:mm:ss"));
    clock_[0]->setValue(text.mid(0, 2).toInt());
    clock_[1]->setValue(text.mid(3, 2).toInt());
}

void Form1::paintEvent(QPaintEvent *event)
{
    // The whole board is drawn here; the children hold its state and take
    // its input. Parts outside the region are skipped.
    QPainter p(this);
    p.setClipRegion(event->region());
    const QRectF board = boardRect();
    const QRect inside(QPoint(qCeil(board.left()), qCeil(board.top())),
                       QPoint(qFloor(board.right()) - 1, qFloor(board.bottom()) - 1));
    if (!inside.contains(event->region().boundingRect())) {
        // Around the board in full screen: the outside it was given.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), background_ == BoardScene::Background::Chroma        ? chroma_
                           : background_ == BoardScene::Background::Transparent ? QColor(Qt::transparent)
                                                                                : QColor(Qt::black));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!strip_->isHidden() && BoardScene::stripPixels(board).contains(event->region().boundingRect())) {
        // A frame of the scroll: the strip covers all there is to draw, so
        // nothing else of the board is gathered.
        BoardScene alone;
        alone.strip = &strip_->strip();
        alone.background = background_;
        alone.paint(p, board);
    } else {
        scene().paint(p, board);
    }
    p.end();
    Q_EMIT painted();
}

void Form1::mousePressEvent(QMouseEvent *event)
{
    // The left button drags the board; other buttons do nothing. The move
    // starts only once the pointer travels with the button held: a window
    // system move begun by a click may not see the release and would go on
    // following the pointer.
    if (event->button() == Qt::LeftButton && !fullScreen_ && grip().contains(event->position().toPoint())) {
        resizing_ = Resize{event->globalPosition(), QSizeF(size())};
        return event->accept();
    }
    if (forwardToChild(event))
        return;
    if (event->button() == Qt::LeftButton)
        pressedAt_ = event->globalPosition();
    event->accept();
}

void Form1::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!forwardToChild(event))
        mousePressEvent(event);
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier)
        request(ViewRequest::fullScreenTo(!fullScreen_));
    else if (event->key() == Qt::Key_Escape && fullScreen_)
        request(ViewRequest::fullScreenTo(false));
    else
        return QWidget::keyPressEvent(event);
    event->accept();
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    strip_->setPaintScale(boardRect().width() / board::kBoardSize.width()); // full screen fits the board to the size
    update();
}

void Form1::contextMenuEvent(QContextMenuEvent *event)
{
    menu_->popup(event->globalPos());
    event->accept();
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    if (resizing_ && !(event->buttons() & Qt::LeftButton))
        resizing_.reset();
    if (resizing_) {
        // The corner follows the pointer; the board keeps its aspect, so
        // the larger of the two stretches wins, and the window stays on its
        // screen.
        const QSizeF wanted = resizing_->size + QSizeF(event->globalPosition().x() - resizing_->from.x(),
                                                       event->globalPosition().y() - resizing_->from.y());
        const QSizeF design(board::kBoardSize);
        double f = std::max(wanted.width() / design.width(), wanted.height() / design.height());
        if (const QScreen *s = screen()) {
            const QRect area = s->availableGeometry();
            const double room =
                std::min((area.right() + 1 - x()) / design.width(), (area.bottom() + 1 - y()) / design.height());
            f = std::min(f, std::max(room, BoardView::kMinZoom));
        }
        request(ViewRequest::zoomTo(f));
        return event->accept();
    }
    if (!event->buttons())
        setCursor(!fullScreen_ && grip().contains(event->position().toPoint()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    if (pressedAt_ && !(event->buttons() & Qt::LeftButton))
        pressedAt_.reset();
    if (pressedAt_ && (event->globalPosition() - *pressedAt_).manhattanLength() >=
                          QGuiApplication::styleHints()->startDragDistance()) {
        pressedAt_.reset();
        if (startSystemMove)
            startSystemMove();
    }
    event->accept();
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressedAt_.reset();
        resizing_.reset();
    }
    event->accept();
}

void Form1::wheelEvent(QWheelEvent *event)
{
    // Ctrl + wheel: a quarter of the design size a notch, on quarters.
    if (!(event->modifiers() & Qt::ControlModifier) || fullScreen_)
        return QWidget::wheelEvent(event);
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) {
        const double quarters = notches > 0 ? std::floor(zoom_ * 4 + 1e-9) : std::ceil(zoom_ * 4 - 1e-9);
        request(ViewRequest::zoomTo((quarters + notches) / 4));
    }
    event->accept();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The board never closes by itself: the program asks, then ends.
    event->ignore();
    if (closeRequested)
        closeRequested();
}

void Form1::cellDoubleClicked(int n)
{
    K_Degit *clicked = Degit(n);
    if (!clicked->UserSet())
        return;
    if (setPanelEnabled)
        setPanelEnabled(false);
    clicked->ShowSetDlg([this, n](int result) {
        if (result == 1) {
            const K_Degit *source = Degit(n);
            const auto zeroMode = source->ZeroMode(), shift = source->Shift(), fillZero = source->FillZero();
            for (K_Degit *cell : degit_) {
                const DegitValue value = cell->Value();
                cell->setShift(shift);
                cell->setFillZero(fillZero);
                cell->setZeroMode(zeroMode);
                cell->setValue(value); // redraws under the new rules
            }
        }
        if (setPanelEnabled)
            setPanelEnabled(true);
        Q_EMIT cellSettingsDone(n, result);
    });
}

} // namespace mirtos

#include "moc_Form1.cpp"
