#include "core/RouteNames.h"

namespace mirtos {

RouteNames::RouteNames(const std::vector<QString> &japanese, const StopNames *names)
{
    rows_.reserve(japanese.size());
    for (const QString &ja : japanese) {
        std::array<QString, kLanguageCount> row;
        if (const StopNames::Stop *stop = names ? names->find(ja) : nullptr)
            row = stop->names;
        // The board shows the fare file's name, whatever the key's spelling.
        row[languageIndex(Language::Ja)] = ja;
        for (const Language language : kLanguages)
            present_[languageIndex(language)] =
                present_[languageIndex(language)] || !row[languageIndex(language)].isEmpty();
        rows_.push_back(std::move(row));
    }
}

QString RouteNames::name(int row, Language language) const
{
    if (row < 1 || row > rowCount())
        return {};
    return rows_[static_cast<std::size_t>(row - 1)][languageIndex(language)];
}

} // namespace mirtos
