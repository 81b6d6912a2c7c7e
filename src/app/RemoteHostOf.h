#pragma once
// The remote control's host over the running program: the board and the
// panel as they stand, and each command given through the program's command
// model, as the panel's own controls give it. The server polls state();
// nothing is pushed.

#include "remote/RemoteHost.h"

namespace mirtos {

class Simulator;

class RemoteHostOf final : public RemoteHost {
public:
    explicit RemoteHostOf(Simulator &sim) : sim_(sim) {}

    RemoteState state() const override;
    CommandModel::Answer give(const RemoteCommand &command) override;
    BoardScene scene() const override;

private:
    Simulator &sim_;
};

} // namespace mirtos
