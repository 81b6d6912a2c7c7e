#include "base/Language.h"

namespace mirtos {

namespace {

struct LanguageText {
    const char16_t *code, *label;
};

constexpr std::array<LanguageText, kLanguageCount> kLanguageTexts{{
    {u"ja", u"日本語"},
    {u"en", u"英語"},
    {u"zh-Hans", u"中国語（簡体字）"},
    {u"zh-Hant", u"中国語（繁体字）"},
    {u"ko", u"韓国語"},
}};

} // namespace

QString languageCode(Language language)
{
    return QString::fromUtf16(kLanguageTexts[languageIndex(language)].code);
}

std::optional<Language> languageFromCode(QStringView code)
{
    for (const Language language : kLanguages)
        if (code.compare(QStringView(kLanguageTexts[languageIndex(language)].code), Qt::CaseInsensitive) == 0)
            return language;
    return std::nullopt;
}

QString languageLabel(Language language)
{
    return QString::fromUtf16(kLanguageTexts[languageIndex(language)].label);
}

} // namespace mirtos
