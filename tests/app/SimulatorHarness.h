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
    ManualClock time;
    ScopedClock useTime{time};
    RecordingMessages messages;
    FakeSoundBackend sound;
    SoundPlayer player{sound};
    Simulator sim{player};
};

} // namespace mirtos::test
