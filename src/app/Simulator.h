#pragma once
// The whole program: the one options record, the route state, the board and
// the control panel, the commands between them, and the start-up and
// shutdown sequences that tie them.

#include "app/BoardWindowSurface.h"
#include "app/LiveRecorder.h"
#include "app/OptionsControl.h"
#include "app/PanelControls.h"
#include "app/PanelWindowSurface.h"
#include "app/SettingsStore.h"
#include "app/ShutdownSequence.h"
#include "app/SideFiles.h"
#include "board/ui/Form1.h"
#include "core/CommandModel.h"
#include "core/CommandQueue.h"
#include "core/FareKindCycle.h"
#include "core/FareTable.h"
#include "core/LanguageCycle.h"
#include "core/PanelCommands.h"
#include "core/RouteEntry.h"
#include "core/RouteSet.h"
#include "core/StopDisplay.h"
#include "core/TripDrive.h"
#include "core/ui/CommandBinding.h"
#include "core/ui/DriveWindow.h"
#include "core/ui/EntryWidgets.h"
#include "core/ui/PanelShortcuts.h"
#include "core/ui/frmCtl.h"
#include "settings/Options.h"
#include "settings/RemoteOptions.h"
#include "settings/SettingsFile.h"
#include "settings/ui/OptionsDialog.h"
#include "sound/Announcements.h"
#include "sound/SoundPlayer.h"

#include <QObject>

#include <functional>
#include <memory>

namespace mirtos {

class Simulator : public QObject {
    Q_OBJECT
public:
    // Every sound of the program plays through `player`, which outlives it.
    explicit Simulator(SoundPlayer &player, QObject *parent = nullptr);
    ~Simulator() override;

    Form1 &board() { return *board_; }
    frmCtl &panel() { return *panel_; }
    Options &options() { return options_; }
    RouteState &route() { return route_; }
    RouteEntry &keypad() { return keypad_; }
    CommandQueue &commands() { return queue_; }
    // Every user command: whether it may be given now, and giving it.
    CommandModel &commandModel() { return model_; }
    StopDisplay &display() { return display_; }
    RouteSet &routeSet() { return routeSet_; }
    // Which kind of fare the board shows, and the kinds it alternates between.
    FareKindCycle &fareKinds() { return fareKinds_; }
    // Which language the strip shows the stop in, and the languages it goes through.
    LanguageCycle &languages() { return languages_; }
    PanelCommands &panelCommands() { return panelCommands_; }
    Announcements &announcements() { return tape_; }
    // The speech engine the announcements use; set before start().
    void setSpeaker(Speaker *speaker);
    // The English voice of the English announcements (null: none).
    void setEnglishSpeaker(Speaker *speaker) { tape_.setEnglishSpeaker(speaker); }
    // The English name of the route's 0-based `row`, which the English
    // announcements speak; empty when the stop has none. Tests replace it.
    std::function<QString(int row)> englishStopName;

    // The executable's base name: it names the board's title and the
    // settings file.
    static QString baseName();

    // Steps that other parts of the program fill in; each runs at its place
    // in the sequences and may be empty.
    std::function<void()> createOptionsDialog;
    std::function<void()> InitSpeech;
    std::function<void()> LoadSettings;
    std::function<void()> ReleaseSpeech;
    // Calls `done` once the settings are written, or once the box that says
    // why they were not is closed, with whether they were.
    std::function<void(std::function<void(bool saved)> done)> SaveSettings;

    // The start-up sequence: blank cells, defaults, the panel, placement,
    // the outline, the settings, and the board shown. `showWindows` false
    // runs it without showing anything (snapshots).
    void start(bool showWindows = true);
    // Writes the option defaults and fills the picture slots.
    void SetDefaults();

    // Asks whether to end; on Yes runs the shutdown sequence and emits ended().
    void requestClose() { shutdown_->request(); }
    bool closing() const { return shutdown_->closing(); }
    // The shutdown sequence without the question (the session is ending, by
    // a signal): nothing waits for a person, and what it has to say goes to
    // standard error; an end under way stops waiting for its box.
    void endWithoutAsking() { shutdown_->now(); }
    // What the program's exit code is once it has ended: 0, or
    // ShutdownSequence::kSaveFailed when a file of the end was not saved.
    int exitCode() const { return shutdown_->exitCode(); }
    ShutdownSequence &shutdown() { return *shutdown_; }

    // What the panel's commands do; its route set is queued as the user's.
    PanelControls &controls() { return controls_; }
    void postSetRoute(int source, std::function<void(bool)> done = {})
    {
        controls_.postSetRoute(source, std::move(done));
    }

    // The last announcement load the route set asked for (folder, key).
    QStringList lastTapeRequest() const { return lastTapeRequest_; }
    // Runs after "調整" is pressed (the voice dialog).
    std::function<void()> ShowVoiceDlg;

    // The backlight switch to state i (0 OFF, 1 ON1, 2 ON2) on the board,
    // as the panel's state.
    void setBacklight(int i);
    // The options onto the board, with the backlight last chosen.
    void SetProp();
    // The options dialog, created hidden at start-up (null before).
    OptionsDialog *optionsDialog() { return optionsControl_.dialog(); }
    // The colour chooser's 17 custom colours, kept for the run.
    std::array<OleColor, 17> &CustColors() { return custColors_; }
    // "設定...": the dialog over a disabled board and panel, then the stop
    // name redrawn.
    void showOptionsDialog(std::function<void()> closed = {}) { optionsControl_.show(std::move(closed)); }

    // The settings file and the record it holds.
    SettingsStore &store() { return store_; }

    // The remote control's options as saved, in <baseName>.remote.ini beside
    // the settings file: read where the settings are read, written where
    // they are written once the options dialog has changed them.
    const RemoteOptions &remoteOptions() const { return optionsControl_.remote(); }
    // Runs when "OK" of the options dialog leaves the remote control's
    // options changed, with the new ones (the server starts, stops or
    // moves to another port there).
    std::function<void(const RemoteOptions &)> remoteOptionsChanged;
    // The API token for tools that cannot pair, made when first needed.
    // A new one (this, or the options dialog's 「トークンを作り直す」) is
    // saved at once, so that the old one never comes back, and told to
    // remoteTokenChanged.
    QString ensureRemoteToken() { return optionsControl_.ensureToken(); }
    void renewRemoteToken() { optionsControl_.renewToken(); }
    std::function<void(const QString &)> remoteTokenChanged;

    // The trip drive: it stops at each route set, which gives it the
    // route's timetable when the fare folder has one.
    TripDrive &drive() { return *drive_; }
    // The 「運行」 box, shown and raised (created at the first call).
    void showDriveWindow();
    DriveWindow *driveWindow() { return driveWindow_.get(); }
    // The 「録画」 toggle's recording; it goes on across route sets, and the
    // shutdown finishes its file first.
    LiveRecorder &liveRecorder() { return *live_; }

Q_SIGNALS:
    void ended();
    // A row of the route has been put on the board (display().shownRow()).
    void rowShown();

private:
    void connectStore();
    // The kinds of fare and their seconds onto the board.
    void chooseFareKinds(const FareKindOptions &chosen);
    void chooseLanguages(const LanguageOptions &chosen);
    // The board shows the stop, its fares and name: a route is set, its lamp
    // test is over and the board is not blanked.
    bool showsStop() const;
    // The languages and their seconds a 「言語」 command gives.
    void connectDrive();

    SoundPlayer &player_;
    Options options_;
    RouteState route_;
    std::unique_ptr<Form1> board_;
    std::unique_ptr<frmCtl> panel_;
    PanelShortcuts *shortcuts_ = nullptr;
    BoardWindowSurface boardSurface_;
    PanelWindowSurface panelSurface_;
    CommandQueue queue_;
    CommandModel model_{queue_};
    RouteEntry keypad_;
    StopDisplay display_;
    RouteSet routeSet_;
    FareKindCycle fareKinds_{route_, display_};
    LanguageCycle languages_{route_, display_, boardSurface_};
    PanelCommands panelCommands_;
    Announcements tape_;
    QStringList lastTapeRequest_;
    std::array<OleColor, 17> custColors_{};
    SettingsStore store_{options_, custColors_, *board_, *panel_, baseName() + QStringLiteral(".in4")};
    SideFiles sideFiles_{store_, baseName()};
    PanelControls controls_{{*panel_, *board_, queue_, model_, keypad_, display_, routeSet_, panelCommands_, tape_}};
    CommandBinding binding_{model_};
    OptionsControl optionsControl_{{options_, custColors_, *board_, *panel_, model_, route_}};
    std::unique_ptr<TripDrive> drive_;
    std::unique_ptr<DriveWindow> driveWindow_;
    std::unique_ptr<LiveRecorder> live_;
    std::unique_ptr<ShutdownSequence> shutdown_;
};

} // namespace mirtos
