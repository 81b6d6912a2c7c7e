#pragma once
// The 「運行」 box: plays, pauses and stops the trip drive, sets its speed and
// interval, and shows where the trip is. Space plays or pauses while the box
// has the focus; the bar of stops jumps by click, or by the arrow keys and
// Enter. Every control gives its command through the command model, and is
// enabled exactly when the model takes it.

#include "base/Clock.h"
#include "core/TripDrive.h"

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QCheckBox;
class QSpinBox;

namespace mirtos {

class CommandBinding;
class CommandModel;

// The stops of the route as a bar: those passed filled, the one shown
// marked, the one chosen by keyboard outlined.
class StopsBar : public QWidget {
    Q_OBJECT
public:
    explicit StopsBar(QWidget *parent = nullptr);
    // `count` stops, `shown` the one on the board (-1 none). The choice
    // follows the board.
    void setStops(int count, int shown);
    int count() const { return count_; }
    int shown() const { return shown_; }
    int chosen() const { return chosen_; }
    // The stop under x (clamped to the bar).
    int stopAt(int x) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void jumpRequested(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int count_ = 0, shown_ = -1, chosen_ = -1;
};

class DriveWindow : public QWidget {
    Q_OBJECT
public:
    DriveWindow(TripDrive &drive, CommandModel &model, QWidget *parent = nullptr);
    ~DriveWindow() override;

    QPushButton *playButton() const { return play_; }
    QPushButton *pauseButton() const { return pause_; }
    QPushButton *stopButton() const { return stop_; }
    QComboBox *speedBox() const { return speed_; }
    QSpinBox *intervalBox() const { return interval_; }
    QCheckBox *waitForVoiceBox() const { return waitForVoice_; }
    QLabel *timeLabel() const { return time_; }
    QLabel *nextTimeLabel() const { return nextTime_; }
    QLabel *nextStopLabel() const { return nextStop_; }
    QLabel *positionLabel() const { return position_; }
    StopsBar *stopsBar() const { return bar_; }
    // The row at the bottom, kept for more controls.
    QHBoxLayout *bottomRow() const { return bottom_; }
    // 「録画」: checked while the board is being recorded.
    QPushButton *recordButton() const { return record_; }
    // 「録画の設定...」 beside it.
    QPushButton *recordOptionsButton() const { return recordOptions_; }

    // How often the times shown follow the running trip.
    static constexpr Clock::Duration kRefresh = std::chrono::milliseconds(200);

    // What the drive shows now, onto the controls.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTicking();

    TripDrive &drive_;
    CommandModel &model_;
    CommandBinding *binding_;
    QPushButton *play_, *pause_, *stop_, *record_, *recordOptions_;
    QComboBox *speed_;
    QSpinBox *interval_;
    QCheckBox *waitForVoice_;
    QLabel *time_, *nextTime_, *nextStop_, *position_, *timetable_;
    StopsBar *bar_;
    QHBoxLayout *bottom_;
    IntervalTimer ticker_;
};

// A trip time or time of day as H:MM:SS (hours past 24 wrap round), and a
// time left as M:SS, rounded up to the second.
QString driveClockText(Clock::Duration t, bool timeOfDay);
QString driveLeftText(Clock::Duration left);

} // namespace mirtos
