#include "settings/LanguageOptions.h"

#include "base/IniText.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace mirtos {

std::vector<Language> withJapaneseFirst(const std::vector<Language> &languages)
{
    std::vector<Language> out{Language::Ja};
    for (const Language language : languages)
        if (std::find(out.begin(), out.end(), language) == out.end())
            out.push_back(language);
    return out;
}

bool LanguageOptions::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QSettings file(path, QSettings::IniFormat);
    LanguageOptions v; // the defaults, for what cannot be read
    std::vector<Language> listed;
    for (const QString &code : readIniList(file, QStringLiteral("languages/on")).value_or(QStringList{}))
        if (const std::optional<Language> language = languageFromCode(code))
            listed.push_back(*language);
    v.languages = withJapaneseFirst(listed);
    v.seconds = readIniNumber(file, QStringLiteral("languages/seconds"), kMinSeconds, kMaxSeconds).value_or(v.seconds);
    *this = v;
    return true;
}

WriteResult LanguageOptions::save(const QString &path) const
{
    QStringList codes;
    for (const Language language : withJapaneseFirst(languages))
        codes << languageCode(language);
    QByteArray ini = "[languages]\n";
    ini += "on=" + iniText(codes.join(u',')) + '\n';
    ini +=
        "seconds=" + QByteArray::number(seconds >= kMinSeconds && seconds <= kMaxSeconds ? seconds : kDefaultSeconds) +
        '\n';
    return writeFileSafely(path, ini);
}

} // namespace mirtos
