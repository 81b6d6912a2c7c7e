#pragma once
// The whole program: the one options record, the route state, the board and
// the control panel, and the start-up and shutdown sequences that tie them.

#include "board/ui/Form1.h"
#include "core/FareTable.h"
#include "core/ui/frmCtl.h"
#include "settings/Options.h"

#include <QObject>

#include <functional>

namespace mirtos {

class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(QObject *parent = nullptr);
    ~Simulator() override;

    Form1 &board() { return *board_; }
    frmCtl &panel() { return *panel_; }
    Options &options() { return options_; }
    RouteState &route() { return route_; }

    // The executable's base name: it names the board's title and the
    // settings file.
    static QString baseName();

    // Steps that other parts of the program fill in; each runs at its place
    // in the sequences and may be empty.
    std::function<void()> createOptionsDialog;
    std::function<void()> shapeKeypad;
    std::function<void()> InitSpeech;
    std::function<void()> LoadSettings;
    std::function<void()> ReleaseSpeech;
    std::function<void()> SaveSettings;

    // The start-up sequence: blank cells, defaults, the panel, placement,
    // the outline, the settings, and the board shown.
    void start();
    // Writes the option defaults and fills the picture slots.
    void SetDefaults();

    // Asks whether to end; on Yes runs the shutdown sequence and emits ended().
    void requestClose();
    bool closing() const { return closing_; }

Q_SIGNALS:
    void ended();

private:
    void shutdown();

    Options options_;
    RouteState route_;
    std::unique_ptr<Form1> board_;
    std::unique_ptr<frmCtl> panel_;
    bool asking_ = false;
    bool closing_ = false;
};

} // namespace mirtos
