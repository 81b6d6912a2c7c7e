#pragma once
// The bundled sample route for a first look (--sample): its fare folder, its
// announcements, our own sounds and the sample ticket plug-in.

#include <QString>

namespace mirtos {

class Simulator;
struct Options;

// Runs after the start-up. `base` holds samples/ and assets/sounds/. Only
// what the settings file leaves empty is filled, and everything when there
// is no settings file.
void presetSample(Simulator &sim, const QString &base);

// Our own sounds for the route set, the steps and the announcements, when
// the settings name no sound at all (a sound the user chose keeps the
// whole set). True when they were filled.
bool presetSampleSounds(Options &options, const QString &base);

} // namespace mirtos
