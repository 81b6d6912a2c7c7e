#include "app/SamplePreset.h"

#include "app/Simulator.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace mirtos {

// The bundled sample route: its fare folder and our own sounds, one step
// sound for each value of column 41. A value the settings file holds is the
// user's and stays; the sample fills only what is empty.
void presetSample(Simulator &sim, const QString &baseFolder)
{
    const QDir base(baseFolder);
    const bool noSettings = !QFileInfo::exists(sim.store().settingsReadPath());
    Options &o = sim.options();
    if (o.FareDir.isEmpty())
        o.FareDir = base.filePath(QStringLiteral("samples"));
    if (o.TapeDir.isEmpty())
        o.TapeDir = base.filePath(QStringLiteral("samples"));

    presetSampleSounds(o, baseFolder);

    // The ticket preview with the sample barcode ticket. A saved plug-in has
    // filled the company list already; the preview switch, once saved, is
    // the user's.
    if (noSettings)
        o.UseSeiriPrev = 1;
    if (o.SeiriPlgPath.isEmpty()) {
        o.SeiriPlgPath = base.filePath(QStringLiteral("samples/barcode.4SP"));
        sim.optionsDialog()->SetPlgin(o.SeiriPlgPath);
    }
}

bool presetSampleSounds(Options &o, const QString &baseFolder)
{
    const QDir base(baseFolder);
    const auto sound = [&](const char *name) {
        return base.filePath(QStringLiteral("assets/sounds/") + QString::fromLatin1(name));
    };
    // The sounds go together: any sound the user chose keeps the whole set.
    const auto empty = [](const QString &t) { return t.isEmpty(); };
    const bool noSounds = o.SndRouteSet.isEmpty() && o.SndReset.isEmpty() && o.StepSnd.isEmpty() &&
                          o.PreTapeSnd.isEmpty() &&
                          std::all_of(o.StepSndByValue.begin(), o.StepSndByValue.end(), empty) &&
                          std::all_of(o.PreTapeSndByValue.begin(), o.PreTapeSndByValue.end(), empty);
    if (!noSounds)
        return false;
    o.SndRouteSet = sound("routeset.wav");
    o.SndReset = sound("key.wav");
    o.StepSndByColumn = 1;
    o.StepSndColumn = 41;
    o.StepSndByValue[1] = sound("step.wav");
    o.StepSndByValue[2] = sound("step2.mp3");
    o.StepSndByValue[3] = sound("step3.mid");
    o.PreTapeSnd = sound("pretape.wav");
    return true;
}

} // namespace mirtos
