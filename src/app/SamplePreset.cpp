#include "app/SamplePreset.h"

#include "app/Simulator.h"

#include <QDir>

namespace mirtos {

// The bundled sample route: its fare folder and our own sounds, one step
// sound for each value of column 41.
void presetSample(Simulator &sim, const QString &baseFolder)
{
    const QDir base(baseFolder);
    const auto sound = [&](const char *name) {
        return base.filePath(QStringLiteral("assets/sounds/") + QString::fromLatin1(name));
    };
    Options &o = sim.options();
    o.FareDir = base.filePath(QStringLiteral("samples"));
    o.TapeDir = base.filePath(QStringLiteral("samples"));
    o.SndRouteSet = sound("routeset.wav");
    o.SndReset = sound("key.wav");
    o.StepSndByColumn = 1;
    o.StepSndColumn = 41;
    o.StepSndByValue[1] = sound("step.wav");
    o.StepSndByValue[2] = sound("step2.mp3");
    o.StepSndByValue[3] = sound("step3.mid");
    o.PreTapeSnd = sound("pretape.wav");
    // The ticket preview with the sample barcode ticket.
    o.UseSeiriPrev = 1;
    o.SeiriPlgPath = base.filePath(QStringLiteral("samples/barcode.4SP"));
    sim.SetPlgin(o.SeiriPlgPath);
}

} // namespace mirtos
