#pragma once
// The route and section entry on the control panel: the digit-list frame,
// the keypad frame and the two scroll bars, as widgets only. What a key or
// a list does is RouteEntry's; this class shows and reports.

#include <QObject>

#include <array>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace mirtos {

class EntryWidgets : public QObject {
    Q_OBJECT
public:
    // Fills the two entry frames (0: digit lists, 1: keypad) and the scroll
    // box that the panel has placed.
    EntryWidgets(QFrame *listFrame, QFrame *keypadFrame, QFrame *scrollBox, QObject *parent = nullptr);

    QFrame *frame(int i) const { return frames_[static_cast<std::size_t>(i)]; }
    // The frame in front, 0 or 1: the upper of the two.
    int front() const;
    QListWidget *routeList(int i) const { return routeLists_[static_cast<std::size_t>(i)]; } // 0 to 4, left to right
    QListWidget *sectionList(int i) const { return sectionLists_[static_cast<std::size_t>(i)]; } // 0 to 2
    QPushButton *key(int k) const { return keys_[static_cast<std::size_t>(k)]; } // 0-9 digits, 10 "系統", 11 "区間"
    QPushButton *resetButton(int source) const { return resets_[static_cast<std::size_t>(source)]; }
    QLabel *routeField() const { return routeField_; }
    QLabel *sectionField() const { return sectionField_; }
    QScrollBar *speedBar() const { return speedBar_; }
    QScrollBar *pauseBar() const { return pauseBar_; }
    QLabel *speedValue() const { return speedValue_; }
    QLabel *pauseValue() const { return pauseValue_; }

    // The chosen digits of the route lists (or section lists), joined left
    // to right. Every list always has its shown digit chosen, "0" at start.
    QString routeListDigits() const;
    QString sectionListDigits() const;

    // Typing on the keyboard into the frame in front. On the keypad these
    // press its keys (10 "系統", 11 "区間"). On the digit lists the same
    // keys enter the same number: "系統" or "区間" sets that group's lists to
    // 0, and each digit after it shifts in from the right, as many as the
    // group has lists (more are ignored, as on the keypad); digits before
    // either key go to the section, the keypad's first target. Each change
    // is reported as a click of that group. The caller asks first whether
    // the entry takes keys now.
    void typeKey(int k);

    // Cuts each key to its rounded outline (done once when the panel loads).
    void shapeKeys();

Q_SIGNALS:
    void keyPressed(int k);
    void routeListClicked();
    void sectionListClicked();
    // A double-click on a frame's own background (not on a key or a list).
    void frameDoubleClicked(int index);
    void resetClicked(int source);
    // A bar's value really changed (0 speed, 1 pause); its label is updated.
    void scrollChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFront();

    std::array<QFrame *, 2> frames_{};
    std::array<QListWidget *, 5> routeLists_{};
    std::array<QListWidget *, 3> sectionLists_{};
    std::array<QPushButton *, 12> keys_{};
    std::array<QPushButton *, 2> resets_{};
    bool typingRoute_ = false; // the group typed digits go to on the lists
    QString typed_;            // the digits typed into it since its key
    QLabel *routeField_ = nullptr;
    QLabel *sectionField_ = nullptr;
    QScrollBar *speedBar_ = nullptr;
    QScrollBar *pauseBar_ = nullptr;
    QLabel *speedValue_ = nullptr;
    QLabel *pauseValue_ = nullptr;
};

} // namespace mirtos
