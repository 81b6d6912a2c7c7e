#include "base/Language.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(Language, CodesAreReadWithoutRegardToCaseAndNothingElse)
{
    const struct {
        const char16_t *code;
        std::optional<Language> language;
    } cases[] = {
        {u"ja", Language::Ja},          {u"en", Language::En},
        {u"zh-Hans", Language::ZhHans}, {u"zh-hant", Language::ZhHant},
        {u"KO", Language::Ko},          {u"ja-Hrkt", std::nullopt},
        {u"zh", std::nullopt},          {u"zh-CN", std::nullopt},
        {u" en", std::nullopt},         {u"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(languageFromCode(QStringView(c.code)), c.language) << QString::fromUtf16(c.code).toStdString();
    QStringList codes;
    for (const Language language : kLanguages)
        codes << languageCode(language);
    EXPECT_EQ(codes.join(u','), QStringLiteral("ja,en,zh-Hans,zh-Hant,ko"));
}

} // namespace
} // namespace mirtos
