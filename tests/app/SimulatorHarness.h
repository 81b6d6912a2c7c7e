#pragma once
// What most program tests stand on: the simulator on a manual clock, with
// its messages recorded and its sounds played into a recording backend.

#include "app/Simulator.h"
#include "base/Clock.h"
#include "sound/SoundPlayer.h"

#include "../TestSupport.h"
#include "../sound/FakeSoundBackend.h"

namespace mirtos::test {

struct SimulatorHarness {
    // Starts without windows on the sample route's folder; with a voice, the
    // sample's announcements too.
    void startOnSample(Speaker *voice = nullptr)
    {
        if (voice) {
            sim.setSpeaker(voice);
            sim.options().TapeDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        }
        sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        sim.start(false);
    }
    // Gives `id` as any input would; false when refused.
    bool give(CommandId id, CommandArgs args = {}) { return bool(sim.commandModel().trigger(id, std::move(args))); }

    ManualClock time;
    ScopedClock useTime{time};
    RecordingMessages messages;
    FakeSoundBackend sound;
    SoundPlayer player{sound};
    Simulator sim{player};
};

} // namespace mirtos::test
