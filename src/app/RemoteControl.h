#pragma once
// The remote control in the running program: its host over the Simulator
// and its server, started, stopped and restarted by the options the user
// gives (the options dialog, or --remote for a run).

#include "app/RemoteHostOf.h"
#include "remote/RemoteServer.h"
#include "settings/RemoteOptions.h"

#include <QString>

#include <functional>

namespace mirtos {

class Simulator;

class RemoteControl {
public:
    // `sim` outlives the remote control. `printLine` gets the addresses to
    // open, once the server listens (never the pairing code); `printError`
    // why the server could not start, as one line, beside the message box.
    RemoteControl(Simulator &sim, std::function<void(const QString &)> printLine,
                  std::function<void(const QString &)> printError = {});
    ~RemoteControl();
    RemoteControl(const RemoteControl &) = delete;
    RemoteControl &operator=(const RemoteControl &) = delete;

    // Where the port came from, so that a port that cannot be had is
    // changed there: the options dialog, or --remote for this run.
    enum class PortFrom { Options, CommandLine };

    // Stops the server, then starts it again when `options` turn it on; a
    // port that cannot be had is told to the user, with where to choose
    // another. The pairing code shows on the control panel while other
    // devices may use it, and so does the program's API token (made when
    // it has none yet), taken in place of the pairing; a renewed token is
    // taken from then on without a restart.
    void apply(const RemoteOptions &options, PortFrom from = PortFrom::Options);
    RemoteServer &server() { return server_; }

private:
    Simulator &sim_;
    RemoteHostOf host_;
    RemoteServer server_;
    std::function<void(const QString &)> printLine_;
    std::function<void(const QString &)> printError_;
};

} // namespace mirtos
