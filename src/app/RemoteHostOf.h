#pragma once
// The remote control's host over the running program: the board and the
// panel as they stand, and each command given exactly as the panel's own
// control gives it. The server polls state(); nothing is pushed.

#include "remote/RemoteHost.h"

namespace mirtos {

class Simulator;

class RemoteHostOf final : public RemoteHost {
public:
    explicit RemoteHostOf(Simulator &sim) : sim_(sim) {}

    RemoteState state() const override;
    // NotAllowed when the control that gives the command is disabled now
    // (the drive's play, pause and stop: when no route is shown).
    Outcome run(const RemoteCommand &command) override;
    BoardScene scene() const override;

private:
    Simulator &sim_;
};

} // namespace mirtos
