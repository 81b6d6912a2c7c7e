#pragma once
// The one mixer every sound benchmark plays through: SDL_mixer opens a
// single device, and its callbacks report to a single back end.

#include "sound/SdlSoundBackend.h"

namespace mirtos::bench {

inline SdlSoundBackend &sdlBackend()
{
    static SdlSoundBackend b;
    return b;
}

} // namespace mirtos::bench
