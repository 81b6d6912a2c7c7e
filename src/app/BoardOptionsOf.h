#pragma once
// The options record's part that the board shows.

#include "board/BoardOptions.h"
#include "settings/Options.h"

namespace mirtos {

BoardOptions boardOptionsOf(const Options &options);

} // namespace mirtos
