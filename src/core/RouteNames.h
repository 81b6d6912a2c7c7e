#pragma once
// The loaded route's stop names in each language, row by row: the fare
// file's names in Japanese, the others from names.csv beside it. The strip's
// language cycle, the announcements in other languages and the remote API
// read them here.

#include "base/Language.h"
#include "farefile/StopNames.h"

#include <QString>

#include <array>
#include <vector>

namespace mirtos {

class RouteNames {
public:
    RouteNames() = default;
    // Row r's (1-based) Japanese name is japanese[r - 1]; the other
    // languages come from `names` when given.
    RouteNames(const std::vector<QString> &japanese, const StopNames *names);

    // The name of row `row` (1-based) in `language`; empty when the row is
    // outside the route or has no name in it.
    QString name(int row, Language language) const;
    // Whether any row has a name in `language` (Japanese whenever a route is loaded).
    bool has(Language language) const { return present_[languageIndex(language)]; }
    int rowCount() const { return static_cast<int>(rows_.size()); }

private:
    std::vector<std::array<QString, kLanguageCount>> rows_;
    std::array<bool, kLanguageCount> present_{};
};

} // namespace mirtos
