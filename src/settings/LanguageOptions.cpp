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
    QString text;
    // Written quoted; typed by hand without quotes, the commas make a list.
    const QString languagesKey = QStringLiteral("languages/on");
    QStringList codes;
    if (readIniText(file, languagesKey, text))
        codes = text.split(u',', Qt::SkipEmptyParts);
    else if (file.value(languagesKey).typeId() == QMetaType::QStringList)
        codes = file.value(languagesKey).toStringList();
    std::vector<Language> listed;
    for (const QString &code : codes)
        if (const std::optional<Language> language = languageFromCode(code.trimmed()))
            listed.push_back(*language);
    v.languages = withJapaneseFirst(listed);
    if (readIniText(file, QStringLiteral("languages/seconds"), text)) {
        bool ok = false;
        const int read = text.toInt(&ok);
        if (ok && read >= kMinSeconds && read <= kMaxSeconds)
            v.seconds = read;
    }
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
