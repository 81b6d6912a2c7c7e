#pragma once
// A recording made as --record makes it, inside the test and on the
// harness's manual clock, of the route typed on the keypad.

#include "SimulatorHarness.h"
#include "app/Recorder.h"
#include "sound/OfflineMixer.h"

#include <QCoreApplication>
#include <QObject>

namespace mirtos::test {

// The recorder's exit code; -1 when the writer did not open (why in `error`).
// The track is mixed by `mixer`, which the voices may play on.
inline int recordInProcess(SimulatorHarness &h, const RecordOptions &options, Speaker *voice, QSize frame,
                           QString *error, OfflineMixer &mixer)
{
    auto writer = openMediaWriter(options, frame, mixer.sampleRate(), error);
    if (!writer)
        return -1;
    Recorder recorder(h.sim, h.time, mixer, voice, options, std::move(writer));
    int code = -1;
    QObject::connect(&recorder, &Recorder::finished, [&code](int exitCode) { code = exitCode; });
    recorder.start();
    // The recorder's steps are zero-time timers: handled as they come.
    for (long i = 0; code < 0 && i < 100'000'000; ++i)
        QCoreApplication::processEvents();
    return code;
}

inline int recordInProcess(SimulatorHarness &h, const RecordOptions &options, Speaker *voice, QSize frame,
                           QString *error)
{
    OfflineMixer mixer;
    return recordInProcess(h, options, voice, frame, error, mixer);
}

} // namespace mirtos::test
