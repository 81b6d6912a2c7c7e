#pragma once
// Which languages the strip shows the next stop in and how long each shows.
// Kept in a small file of their own beside the settings file, so the
// settings file's layout stays as it is.

#include "base/Language.h"
#include "base/SafeFile.h"

#include <QString>

#include <vector>

namespace mirtos {

struct LanguageOptions {
    static constexpr int kMinSeconds = 1;
    static constexpr int kMaxSeconds = 60;
    static constexpr int kDefaultSeconds = 5;

    // The languages turned on, in the order they show; Japanese, the
    // board's own, always first. Japanese alone at first: the board as it
    // always was.
    std::vector<Language> languages{Language::Ja};
    int seconds = kDefaultSeconds;

    bool operator==(const LanguageOptions &) const = default;

    // Reads `path`; false, keeping the values, when there is no such file.
    // A value that cannot be read keeps its default; an unknown or repeated
    // language is passed over, and Japanese is put first when missing.
    bool load(const QString &path);
    WriteResult save(const QString &path) const;
};

// `languages` with Japanese first and each language once.
std::vector<Language> withJapaneseFirst(const std::vector<Language> &languages);

} // namespace mirtos
