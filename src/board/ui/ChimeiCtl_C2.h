#pragma once
// The stop-name strip on screen: shows the strip's canvas and keeps it
// moving while a long name scrolls. Everything else is ChimeiStrip's.

#include "board/ChimeiStrip.h"

#include <QWidget>

namespace mirtos {

class ChimeiCtl_C2 : public QWidget {
    Q_OBJECT
public:
    explicit ChimeiCtl_C2(QWidget *parent = nullptr, const ChimeiProperties &props = ChimeiProperties::newStrip());
    ~ChimeiCtl_C2() override;

    ChimeiStrip &strip() { return strip_; }
    const ChimeiStrip &strip() const { return strip_; }

    void SetChimei(const QString &text);
    void setSpeed(std::int16_t v);
    void setScrollStartWait(std::int32_t v);
    void setBackColor(OleColor c);
    // Repaints at once.
    void Refresh();

    QSize sizeHint() const override { return {kChimeiStripWidth, kChimeiStripHeight}; }

    // The interval between frames while a name moves: the screen's refresh.
    // A frame comes only when the picture changes, on the first refresh
    // after the change, the refreshes counted from the first frame.
    Clock::Duration frameInterval() const;
    bool frameScheduled() const { return frame_ != 0; }
    // Frames of the scroll so far, and whether the last one was due a
    // single refresh after the one before it (the name kept moving).
    std::uint64_t frameCount() const { return frameCount_; }
    bool lastFrameFollowed() const { return lastFollowed_; }

    // Drawn by its parent, the strip shows at `scale` times its size (the
    // screen's density on top): its frames follow the pixels there.
    void setPaintScale(qreal scale);
    // Device pixels per strip pixel where the strip shows.
    qreal paintDensity() const;

    // A strip drawn by its parent keeps its state, its frames and its input
    // but paints nothing; `changed` tells the parent when to draw it anew,
    // on every frame while a name moves.
    void setDrawnByParent(bool on);
    bool drawnByParent() const { return drawnByParent_; }

Q_SIGNALS:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // A press on the strip is the strip's: it never drags the board.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void schedule();
    void onFrame();
    void showChange();

    ChimeiStrip strip_;
    Clock::TimerId frame_ = 0;
    Clock::TimePoint frameAt_{};
    std::optional<Clock::TimePoint> lastFrame_; // the refresh grid's origin
    std::uint64_t frameCount_ = 0;
    bool nextFollows_ = false, lastFollowed_ = false;
    bool drawnByParent_ = false;
    qreal paintScale_ = 1.0;
};

} // namespace mirtos
