#include "core/ui/DriveWindow.h"

#include "core/CommandModel.h"
#include "core/ui/CommandBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace mirtos {

using namespace std::chrono_literals;

QString driveClockText(Clock::Duration t, bool timeOfDay)
{
    auto s = std::chrono::floor<std::chrono::seconds>(t).count();
    if (timeOfDay)
        s = ((s % 86400) + 86400) % 86400;
    s = std::max<decltype(s)>(s, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString driveLeftText(Clock::Duration left)
{
    const auto s = std::max<std::int64_t>(std::chrono::ceil<std::chrono::seconds>(left).count(), 0);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

StopsBar::StopsBar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(22);
    setToolTip(QStringLiteral("クリック、または ← → と Enter でその停留所へ移ります"));
}

QSize StopsBar::sizeHint() const
{
    return {320, 24};
}

void StopsBar::setStops(int count, int shown)
{
    count = std::max(count, 0);
    shown = shown >= 0 && shown < count ? shown : -1;
    if (count == count_ && shown == shown_)
        return;
    count_ = count;
    shown_ = shown;
    chosen_ = shown;
    update();
}

int StopsBar::stopAt(int x) const
{
    if (count_ <= 0 || width() <= 0)
        return -1;
    return std::clamp(static_cast<int>(static_cast<std::int64_t>(x) * count_ / width()), 0, count_ - 1);
}

void StopsBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    if (count_ <= 0)
        return;
    const auto left = [this](int i) { return static_cast<int>(static_cast<std::int64_t>(i) * width() / count_); };
    for (int i = 0; i < count_; ++i) {
        const QRect cell(left(i), 0, left(i + 1) - left(i), height());
        if (i < shown_)
            p.fillRect(cell.adjusted(0, 4, 0, -4), palette().color(QPalette::Highlight).lighter(150));
        else if (i == shown_)
            p.fillRect(cell, palette().color(QPalette::Highlight));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topRight(), cell.bottomRight());
        if (i == chosen_ && hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Text), 2));
            p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
    }
}

void StopsBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || count_ <= 0)
        return QWidget::mousePressEvent(event);
    chosen_ = stopAt(event->position().toPoint().x());
    update();
    Q_EMIT jumpRequested(chosen_);
}

void StopsBar::keyPressEvent(QKeyEvent *event)
{
    if (count_ <= 0)
        return QWidget::keyPressEvent(event);
    const int from = chosen_ < 0 ? 0 : chosen_;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: chosen_ = std::max(from - 1, 0); break;
    case Qt::Key_Right:
    case Qt::Key_Down: chosen_ = std::min(from + 1, count_ - 1); break;
    case Qt::Key_Home: chosen_ = 0; break;
    case Qt::Key_End: chosen_ = count_ - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Q_EMIT jumpRequested(from); return;
    default: return QWidget::keyPressEvent(event);
    }
    update();
}

DriveWindow::DriveWindow(TripDrive &drive, CommandModel &model, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      drive_(drive), model_(model), binding_(new CommandBinding(model, this))
{
    setWindowTitle(QStringLiteral("運行"));
    auto *layout = new QVBoxLayout(this);

    auto *controls = new QHBoxLayout;
    // The style's own media pictures: the Japanese fonts have ▶ but no
    // ⏸ or ⏹, so glyphs would show as empty boxes.
    const auto button = [this, controls](QStyle::StandardPixmap icon, const QString &text, const QString &tip) {
        auto *b = new QPushButton(style()->standardIcon(icon), text, this);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus); // Space is the box's own key
        controls->addWidget(b);
        return b;
    };
    play_ = button(QStyle::SP_MediaPlay, QStringLiteral("再生"), QStringLiteral("運行開始 (Space)"));
    pause_ = button(QStyle::SP_MediaPause, QStringLiteral("一時停止"), QStringLiteral("一時停止 (Space)"));
    stop_ = button(QStyle::SP_MediaStop, QStringLiteral("停止"), QStringLiteral("運行終了"));
    controls->addSpacing(8);
    controls->addWidget(new QLabel(QStringLiteral("速度"), this));
    speed_ = new QComboBox(this);
    for (const int factor : TripDrive::kSpeeds)
        speed_->addItem(QStringLiteral("×%1").arg(factor), factor);
    controls->addWidget(speed_);
    controls->addWidget(new QLabel(QStringLiteral("間隔"), this));
    interval_ = new QSpinBox(this);
    interval_->setRange(1, 3600);
    interval_->setSuffix(QStringLiteral(" 秒"));
    interval_->setToolTip(QStringLiteral("時刻表のないときの停留所ごとの時間、時刻表では始発の乗車時間"));
    controls->addWidget(interval_);
    controls->addStretch();
    layout->addLayout(controls);

    auto *info = new QGridLayout;
    time_ = new QLabel(this);
    nextTime_ = new QLabel(this);
    nextStop_ = new QLabel(this);
    position_ = new QLabel(this);
    timetable_ = new QLabel(this);
    info->addWidget(time_, 0, 0);
    info->addWidget(nextTime_, 0, 1);
    info->addWidget(timetable_, 0, 2, Qt::AlignRight);
    info->addWidget(nextStop_, 1, 0, 1, 3);
    layout->addLayout(info);

    auto *progress = new QHBoxLayout;
    bar_ = new StopsBar(this);
    progress->addWidget(bar_, 1);
    progress->addWidget(position_);
    layout->addLayout(progress);

    bottom_ = new QHBoxLayout;
    waitForVoice_ = new QCheckBox(QStringLiteral("放送を待つ"), this);
    waitForVoice_->setFocusPolicy(Qt::NoFocus); // Space is the box's own key
    waitForVoice_->setToolTip(QStringLiteral("停留所を送る前に放送が終わるのを待ちます（切ると時刻どおりに送り、"
                                             "話し中の放送はフェードアウト）"));
    bottom_->addWidget(waitForVoice_);
    bottom_->addStretch();
    record_ = new QPushButton(QStringLiteral("録画"), this);
    record_->setCheckable(true);
    record_->setFocusPolicy(Qt::NoFocus); // Space is the box's own key
    record_->setToolTip(QStringLiteral("盤面を音声とともに「ビデオ」フォルダへ録画します（形式は「録画の設定...」）"));
    record_->setStyleSheet(QStringLiteral("QPushButton:checked { color: white; background-color: rgb(200,0,0); }"));
    bottom_->addWidget(record_);
    recordOptions_ = new QPushButton(QStringLiteral("録画の設定..."), this);
    recordOptions_->setFocusPolicy(Qt::NoFocus);
    recordOptions_->setToolTip(QStringLiteral("録画の形式、字幕、大きさ、透明な背景を選びます"));
    bottom_->addWidget(recordOptions_);
    layout->addLayout(bottom_);

    speed_->installEventFilter(this);
    interval_->installEventFilter(this);

    binding_->button(play_, CommandId::DrivePlay);
    binding_->button(pause_, CommandId::DrivePause);
    binding_->button(stop_, CommandId::DriveStop);
    binding_->button(record_, CommandId::Record);
    binding_->button(recordOptions_, CommandId::RecordOptions);
    binding_->button(waitForVoice_, CommandId::DriveWaitForVoice);
    binding_->enabledBy(speed_, CommandId::DriveSpeed);
    binding_->enabledBy(interval_, CommandId::DriveInterval);
    binding_->enabledBy(bar_, CommandId::DriveJump);
    const auto with = [](int value) {
        CommandArgs args;
        args.value = value;
        return args;
    };
    connect(speed_, &QComboBox::activated, this,
            [this, with](int i) { model_.trigger(CommandId::DriveSpeed, with(speed_->itemData(i).toInt())); });
    connect(interval_, &QSpinBox::valueChanged, this,
            [this, with](int seconds) { model_.trigger(CommandId::DriveInterval, with(seconds)); });
    connect(bar_, &StopsBar::jumpRequested, this,
            [this, with](int row) { model_.trigger(CommandId::DriveJump, with(row)); });
    connect(&drive_, &TripDrive::changed, this, &DriveWindow::refresh);
    ticker_.setInterval(kRefresh);
    ticker_.onTick = [this] { refresh(); };
    refresh();
}

DriveWindow::~DriveWindow() = default;

void DriveWindow::refresh()
{
    const bool route = drive_.row() >= 0;

    const int speedIndex = speed_->findData(drive_.speed());
    if (speedIndex >= 0)
        speed_->setCurrentIndex(speedIndex);
    else
        speed_->setCurrentIndex(-1);
    const int seconds = static_cast<int>(drive_.interval().count());
    if (interval_->value() != seconds) {
        const QSignalBlocker quiet(interval_);
        interval_->setValue(seconds);
    }

    if (const auto day = drive_.timeOfDay())
        time_->setText(QStringLiteral("時刻 ") + driveClockText(*day, true));
    else
        time_->setText(QStringLiteral("経過 ") + driveClockText(drive_.tripTime(), false));
    const auto left = drive_.timeToNext();
    nextTime_->setText(QStringLiteral("次の停留所まで ") + (left ? driveLeftText(*left) : QStringLiteral("--:--")));
    const QString next = drive_.nextStop();
    nextStop_->setText(QStringLiteral("次は ") + (next.isEmpty() ? QStringLiteral("―") : next));
    timetable_->setText(drive_.times() ? QStringLiteral("時刻表") : QStringLiteral("間隔運行"));
    bar_->setStops(drive_.rowCount(), drive_.row());
    position_->setText(route ? QStringLiteral("%1 / %2").arg(drive_.row() + 1).arg(drive_.rowCount())
                             : QStringLiteral("系統未設定"));
    updateTicking();
}

void DriveWindow::updateTicking()
{
    ticker_.setEnabled(isVisible() && drive_.state() == TripDrive::State::Playing);
}

void DriveWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void DriveWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTicking();
}

void DriveWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            model_.trigger(drive_.state() == TripDrive::State::Playing ? CommandId::DrivePause : CommandId::DrivePlay);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DriveWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Space in the speed or interval box still plays or pauses.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirtos

#include "moc_DriveWindow.cpp"
