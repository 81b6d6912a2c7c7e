#pragma once
// The languages a stop's name is given in: Japanese, English, Chinese in
// simplified and in traditional characters, Korean. The codes are the ones
// the names file's header, the commands and the remote API use.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace mirtos {

enum class Language { Ja, En, ZhHans, ZhHant, Ko };

inline constexpr std::size_t kLanguageCount = 5;
inline constexpr std::array<Language, kLanguageCount> kLanguages{Language::Ja, Language::En, Language::ZhHans,
                                                                 Language::ZhHant, Language::Ko};

inline constexpr std::size_t languageIndex(Language language)
{
    return static_cast<std::size_t>(language);
}

// "ja", "en", "zh-Hans", "zh-Hant", "ko".
QString languageCode(Language language);
// The language of a code, matched without regard to case (language tags
// ignore it); nothing for any other text.
std::optional<Language> languageFromCode(QStringView code);
// The language as users read it: "日本語", "英語", "中国語（簡体字）",
// "中国語（繁体字）", "韓国語".
QString languageLabel(Language language);

} // namespace mirtos
