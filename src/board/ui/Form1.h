#pragma once
// The display window: the fare board itself. A frameless 614 x 304 window
// cut to a rounded outline, showing the panel picture, forty fare cells
// under their ticket-number captions, two (hidden) clock cells, the
// late-night lamp and the stop-name strip. It is dragged by its background. The window draws the
// whole board as one scene, at 1 to 4 times its size or full screen; the
// children hold the board's state and take its input.

#include "base/Clock.h"
#include "board/BoardOptions.h"
#include "board/BoardScene.h"
#include "board/BoardView.h"
#include "board/ui/ChimeiCtl_C2.h"
#include "board/ui/K_Degit.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

class QMenu;
class QScreen;

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace mirtos {

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    K_Degit *Degit(int n) const { return degit_[static_cast<std::size_t>(n - 1)]; } // 1 to 40
    QLabel *lblSeiriNum(int n) const { return captions_[static_cast<std::size_t>(n - 1)]; }
    K_Degit *TimeDegit(int i) const { return clock_[static_cast<std::size_t>(i)]; } // 0 hours, 1 minutes
    ChimeiCtl_C2 *ChimeiCtl() const { return strip_; }
    IntervalTimer &clockTimer() { return timer1_; }

    // The built-in picture slots for OFF, ON1 and ON2.
    std::array<QImage, 3> imgRes;

    // The board as it stands, to draw at any size (see BoardScene). The
    // strip is this board's own: painting the scene moves its scroll on.
    BoardScene scene() const;

    // The picture behind everything.
    const QImage &picture() const { return picture_; }
    void setPicture(const QImage &picture);

    // Writes the forty caption texts of a numbering style; caption 1 takes
    // the digit face for styles 0 and 1, the ordinary face for a word. A
    // style outside 0 to 11 is reported in an error box.
    void SeirikenNumSet(std::int16_t style, std::int16_t zeroPad);
    // The captions' text colour.
    void setCaptionColor(const QColor &colour);

    // Applies the options: captions, cells, clock, strip, then the
    // backlight `state`, in that order.
    void applyOptions(const BoardOptions &options, int state);
    // The backlight switch to `state` (0 OFF, 1 ON1, 2 ON2): the picture
    // and the caption colour. A user's picture that is missing keeps the
    // picture shown, silently; one that cannot be read is reported.
    void setBacklight(const BoardOptions &options, int state);
    // Between these, a picture that fails is reported once: one load
    // switches the backlight more than once.
    void beginPictureBatch();
    void endPictureBatch();

    // Blanks the forty cells, keeping their rules.
    void ResetAllCells();

    // The late-night lamp 「深夜」 between the strip and the captions, in
    // the cells' colours: the program lights it exactly while late-night
    // fares are in effect.
    void setLateNightLamp(bool lit);
    bool lateNightLamp() const { return lateNightLamp_; }
    // The fare-kind lamps' texts (BoardScene::fareKind); empty ones dark.
    void setFareKindLamps(const std::array<QString, 2> &texts);
    const std::array<QString, 2> &fareKindLamps() const { return fareKindLamps_; }

    // Cuts the window to its rounded outline.
    void applyOutline();

    // The window at `k` times the board's design size (1 to 4), the board
    // scaled to fill it. The children keep their design places: input is
    // mapped back to them.
    void setScale(int k) { setZoom(k); }
    // The window at `f` times the design size (BoardView's range), the
    // same way: by the menu, by dragging the bottom-right corner, by
    // Ctrl + wheel.
    void setZoom(double f);
    double zoom() const { return zoom_; }
    // The largest size that fits the window's screen, the window moved
    // wholly onto it.
    void fitScreen();
    // The board scaled to fit the screen, its aspect kept, centred on black
    // (F11 switches, Esc leaves); off, the window takes its size again.
    void setFullScreenBoard(bool on);
    bool fullScreenBoard() const { return fullScreen_; }
    // The screen full screen uses, by name; empty or gone: the board's own.
    void setFullScreenScreen(const QString &name);
    QString fullScreenScreen() const { return fullScreenScreen_; }
    // What shows outside the rounded outline (and around the board in full
    // screen). Transparent makes the window a translucent one, which shows
    // what lies behind where a compositing window manager runs.
    void setBackground(BoardScene::Background background, const QColor &chroma);
    BoardScene::Background background() const { return background_; }
    QColor chroma() const { return chroma_; }
    // Where the board lies in the window.
    QRectF boardRect() const;
    // The board's context menu: its sizes, full screen and background.
    QMenu *boardMenu() const { return menu_; }
    // A change of the view asked for by the window's own menu, keys, wheel
    // or corner. Given, each request goes there (the program's commands,
    // which may refuse it) and the window changes only when told; empty,
    // the window changes at once.
    struct ViewRequest {
        enum class Kind { Zoom, Fit, FullScreen, Background };
        Kind kind = Kind::Zoom;
        double zoom = 1; // Zoom
        bool on = false; // FullScreen
        BoardScene::Background background = BoardScene::Background::Face;
        QColor chroma; // Background; invalid keeps the one chosen
        static ViewRequest zoomTo(double f) { return {Kind::Zoom, f, false, {}, {}}; }
        static ViewRequest fit() { return {Kind::Fit, 1, false, {}, {}}; }
        static ViewRequest fullScreenTo(bool on) { return {Kind::FullScreen, 1, on, {}, {}}; }
        static ViewRequest backgroundTo(BoardScene::Background b, const QColor &c = {})
        {
            return {Kind::Background, 1, false, b, c};
        }
    };
    std::function<void(const ViewRequest &)> viewRequested;
    // Asks the user for the chroma colour, starting from `current`; calls
    // `chosen` with a valid colour only. A colour dialog by default.
    std::function<void(const QColor &current, std::function<void(const QColor &)> chosen)> chooseChroma;

    // How the window shows the board, to keep between runs; set, the window
    // takes its size, background and full screen.
    BoardView view() const;
    void setView(const BoardView &view);

    // The window's left and top edge in twips (1/1440 inch).
    QPoint GetFormInfo() const;
    void SetFormInfo(int leftTwips, int topTwips);
    // Twips per pixel on this window's screen (15 at 96 dpi).
    double twipsPerPixel() const;

    // The clock tick: hours and minutes of `time` into the clock cells.
    void showClock(const QTime &time);

    // Enables or disables the control panel while a cell's dialog is open.
    std::function<void(bool)> setPanelEnabled;
    // Hands the board to the window system, which moves it with the pointer
    // until the button is released; the window's own move by default.
    std::function<void()> startSystemMove;
    // Called instead of closing: the program decides (it asks first).
    std::function<void()> closeRequested;

Q_SIGNALS:
    void painted();
    // The size, full screen or background changed.
    void viewChanged();
    // A cell's settings dialog has closed (after the copy, when confirmed).
    void cellSettingsDone(int cell, int result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void cellDoubleClicked(int n);
    // The board draws `cell` and repaints where it changes.
    void showsChangesOf(K_Degit *cell);
    // A rectangle in the board's design pixels, in this window's pixels.
    QRect toWindow(const QRect &logical) const;
    // Hands a press or double-click at a scaled size to the child under it,
    // at its design place; true when the child took it.
    bool forwardToChild(QMouseEvent *event);
    std::vector<QWidget *> inputTargets() const;
    void mapsInput(bool on);
    // Not at the design size: the children do not lie where they show.
    bool scaled() const { return zoom_ != 1.0 || fullScreen_; }
    // The bottom-right corner that resizes the window, in its pixels.
    QRect grip() const;
    QScreen *chosenScreen() const;
    void request(const ViewRequest &request);
    void buildMenu();
    void fillScreenMenu();
    void checkMenu();

    std::array<K_Degit *, 40> degit_{};
    std::array<QLabel *, 40> captions_{};
    std::array<K_Degit *, 2> clock_{};
    ChimeiCtl_C2 *strip_ = nullptr;
    IntervalTimer timer1_;
    QImage picture_;
    bool pictureBatch_ = false;
    bool pictureReported_ = false;
    // Where the left button went down on the background, while it is held
    // and no move has started.
    std::optional<QPointF> pressedAt_;
    double zoom_ = 1.0;
    bool fullScreen_ = false;
    QString fullScreenScreen_;
    // Where the window stood before full screen, to stand there again.
    QPoint normalPos_;
    BoardScene::Background background_ = BoardScene::Background::Face;
    QColor chroma_ = QColor(0, 255, 0);
    // The pointer and the window's size when a resize by the corner began.
    struct Resize {
        QPointF from;
        QSizeF size;
    };
    std::optional<Resize> resizing_;
    // Ctrl + wheel: the part of a step not yet taken (touchpads send small
    // steps).
    int wheelRest_ = 0;
    bool outlined_ = false;
    bool lateNightLamp_ = false;
    std::array<QString, 2> fareKindLamps_;
    QMenu *menu_ = nullptr;
    QMenu *screensMenu_ = nullptr;
    std::array<QAction *, 4> sizeActions_{};
    std::array<QAction *, 3> backgroundActions_{};
};

} // namespace mirtos
