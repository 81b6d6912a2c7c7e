#pragma once
// Which kinds of fare the board goes through and how long each shows. Kept
// in a small file of their own beside the settings file, so the settings
// file's layout stays as it is.

#include "base/SafeFile.h"
#include "farefile/FareKind.h"

#include <QString>

#include <vector>

namespace mirtos {

struct FareKindOptions {
    static constexpr int kMinSeconds = 1;
    static constexpr int kMaxSeconds = 60;
    static constexpr int kDefaultSeconds = 5;

    // The kinds turned on, in the order they show; one: the board is fixed
    // on it. Every kind at first: a route's companions show by themselves.
    std::vector<FareKind> kinds{kFareKinds.begin(), kFareKinds.end()};
    int seconds = kDefaultSeconds;

    bool operator==(const FareKindOptions &) const = default;

    // Reads `path`; false, keeping the values, when there is no such file.
    // A value that cannot be read keeps its default; an unknown or repeated
    // kind is passed over.
    bool load(const QString &path);
    WriteResult save(const QString &path) const;
};

} // namespace mirtos
