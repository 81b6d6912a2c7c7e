#pragma once
// The control panel "集中操作盤": the window the user drives the board from.
// Every control sits at its fixed place; the actions live elsewhere and are
// connected by the program.

#include "base/Language.h"
#include "core/PanelState.h"

#include <QMargins>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QAction;

namespace mirtos {

class EntryWidgets;

// Keeps a persistent picture and shows it: the ticket preview.
class PreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget *parent = nullptr);
    QImage &image() { return image_; }
    const QImage &image() const { return image_; }
    // A new size clears the picture to white.
    void setPictureSize(const QSize &size);
    void clear();

Q_SIGNALS:
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QImage image_;
};

class frmCtl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 353;
    static constexpr int kClientHeight = 173;
    static constexpr int kOuterWidthClosed = 359;
    static constexpr int kOuterWidthOpen = 600;
    // The fixed dialog frame the outer widths count: 3 pixels a side.
    static constexpr int kFrameWidth = 3;

    explicit frmCtl(QWidget *parent = nullptr);

    PanelState &state() { return state_; }
    const PanelState &state() const { return state_; }

    // Opens or closes the preview pane: the panel is 600 or 359 pixels wide.
    void setPreviewOpen(bool open);
    int outerWidth() const;

    // The controls, for the parts of the program that drive them.
    QPushButton *cmdBlank() const { return blank_; }
    QPushButton *cmdBack() const { return back_; }
    QPushButton *cmdNext() const { return next_; }
    QGroupBox *grpK_Tape() const { return tapeGroup_; }
    QPushButton *cmdTapeBack() const { return tapeBack_; }
    QPushButton *cmdTapeNext() const { return tapeNext_; }
    QPushButton *cmdTapeStop() const { return tapeStop_; }
    QPushButton *cmdTapeSet() const { return tapeSet_; }
    QPushButton *backlightButton(int i) const { return backlight_[static_cast<std::size_t>(i)]; }
    QFrame *scrollBox() const { return scrollBox_; }
    QPushButton *cmdLateNight() const { return lateNight_; }
    QPushButton *cmdOptions() const { return options_; }
    QPushButton *cmdVersion() const { return version_; }
    QPushButton *cmdPreview() const { return preview_; }
    QLabel *previewLabel() const { return previewLabel_; }
    PreviewPicture *picPreview() const { return picture_; }
    QComboBox *cboCorp() const { return corp_; }
    QMenu *previewMenu() const { return menu_; }
    // The panel's own menu (a right click beside the controls) and its
    // 「運行...」 entry, which opens the drive's box; F5 triggers it too.
    QMenu *panelMenu() const { return panelMenu_; }
    QAction *driveAction() const { return drive_; }
    // The menu's 「運賃の種類」 entries: 0 every kind in turn, then one for
    // each kind fixed (1 大人・現金 … 4 小児・IC).
    QAction *fareKindAction(int i) const { return fareKinds_[static_cast<std::size_t>(i)]; }
    // The menu's 「言語」 entries, one for each language by languageIndex()
    // (日本語 always on), each turning it on or off.
    QAction *languageAction(Language language) const { return languages_[languageIndex(language)]; }
    // 「● 録画中」 in red above the scroll controls, shown while the board
    // is being recorded.
    QLabel *recordingMark() const { return recordingMark_; }
    // 「リモート 123456」 beside that mark: the remote control's pairing
    // code, shown while devices on the network may use it; empty hides it.
    void setRemoteCode(const QString &code);
    QLabel *remoteCodeLabel() const { return remoteCode_; }
    // The entry frames' double-click: frame i (0 or 1) goes behind the
    // other, and the state records it.
    void sendFrameBehind(int i);
    // The two entry frames' place: the route entry fills it.
    QFrame *entryFrame(int i) const { return entry_[static_cast<std::size_t>(i)]; }
    // The route entry's widgets in the entry frames and the scroll box.
    EntryWidgets &entry() const { return *entryWidgets_; }

    // Where the window's frame goes, given the frame's size (the client
    // plus the window manager's margins): applied at once, and again once the
    // window is exposed, by when the margins are known, so the frame's corner
    // lands where the rule says and not the client's.
    using FramePlacement = std::function<QPoint(const QSize &frameSize)>;
    void setFramePlacement(FramePlacement rule);
    // The frame's top-left corner on the screen, what is saved and restored.
    QPoint frameTopLeft() const;
    // The window manager's frame margins; the window's own by default.
    std::function<QMargins()> frameMargins;

    // Called instead of closing: the program asks first.
    std::function<void()> closeRequested;

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFramePlacement();

    FramePlacement placement_;
    QMargins placedWith_;
    PanelState state_;
    std::array<QFrame *, 2> entry_{};
    QPushButton *blank_, *back_, *next_;
    QGroupBox *tapeGroup_;
    QPushButton *tapeBack_, *tapeNext_, *tapeStop_, *tapeSet_;
    std::array<QPushButton *, 3> backlight_{};
    QFrame *scrollBox_;
    QPushButton *lateNight_, *options_, *version_, *preview_;
    QLabel *previewLabel_;
    PreviewPicture *picture_;
    QComboBox *corp_;
    QMenu *menu_;
    QMenu *panelMenu_;
    std::array<QAction *, 5> fareKinds_{};
    std::array<QAction *, kLanguageCount> languages_{};
    QAction *drive_;
    QLabel *recordingMark_;
    QLabel *remoteCode_;
    EntryWidgets *entryWidgets_;
};

} // namespace mirtos
