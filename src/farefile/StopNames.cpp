#include "farefile/StopNames.h"

#include "base/Csv.h"
#include "base/Paths.h"

namespace mirtos {

const StopNames::Stop *StopNames::find(const QString &ja) const
{
    const auto it = index_.constFind(folded(ja));
    return it == index_.cend() ? nullptr : &stops_[*it];
}

QString StopNames::name(const QString &ja, Language language) const
{
    const Stop *stop = find(ja);
    return stop ? stop->names[languageIndex(language)] : QString();
}

StopNames::Stop *StopNames::set(const QString &ja, Language language, const QString &name)
{
    const QString key = folded(ja);
    if (key.isEmpty())
        return nullptr;
    auto it = index_.constFind(key);
    if (it == index_.cend()) {
        it = index_.insert(key, stops_.size());
        stops_.emplace_back();
        stops_.back().names[languageIndex(Language::Ja)] = key;
    }
    Stop &stop = stops_[*it];
    if (language != Language::Ja)
        stop.names[languageIndex(language)] = folded(name);
    return &stop;
}

void StopNames::remove(const QString &ja)
{
    const auto it = index_.constFind(folded(ja));
    if (it == index_.cend())
        return;
    stops_.erase(stops_.begin() + static_cast<std::ptrdiff_t>(*it));
    index_.clear();
    for (std::size_t i = 0; i < stops_.size(); ++i)
        index_.insert(stops_[i].names[languageIndex(Language::Ja)], i);
}

namespace {

StopNamesResult namesRefused(int line, const QString &why)
{
    StopNamesResult r;
    r.error = line > 0 ? QStringLiteral("%1行目: %2").arg(line).arg(why) : why;
    r.errorLine = line;
    return r;
}

QString headerText()
{
    QStringList codes;
    for (const Language language : kLanguages)
        codes << languageCode(language);
    return codes.join(u',');
}

} // namespace

StopNamesResult parseStopNames(QByteArrayView data)
{
    if (data.size() > kMaxStopNamesBytes)
        return namesRefused(0, QStringLiteral("ファイルが大きすぎます（%1 バイト、上限 %2 バイト）")
                                   .arg(data.size())
                                   .arg(kMaxStopNamesBytes));
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    if (const int bad = firstBadUtf8Line(data))
        return namesRefused(bad, QStringLiteral("UTF-8 の文字ではないバイトがあります"));
    const CsvResult csv = parseCsv(data);
    if (!csv.error.isEmpty())
        return namesRefused(csv.errorLine, QStringLiteral("CSV として読めません（%1）").arg(csv.error));
    if (csv.records.empty())
        return namesRefused(0, QStringLiteral("見出し行 %1 がありません").arg(headerText()));

    // The header: which language each column holds.
    const CsvRecord &header = csv.records.front();
    std::vector<Language> columns;
    std::array<bool, kLanguageCount> seen{};
    for (const QByteArray &field : header.fields) {
        const QString code = QString::fromUtf8(field).trimmed();
        const std::optional<Language> language = languageFromCode(code);
        if (!language)
            return namesRefused(header.line, QStringLiteral("見出し「%1」は言語の名前ではありません（%2 のどれかです）")
                                                 .arg(code.left(40), headerText()));
        if (seen[languageIndex(*language)])
            return namesRefused(header.line, QStringLiteral("見出し「%1」が二度あります").arg(code));
        seen[languageIndex(*language)] = true;
        columns.push_back(*language);
    }
    if (!seen[languageIndex(Language::Ja)])
        return namesRefused(header.line, QStringLiteral("見出しに日本語の停留所名の欄 ja がありません"));

    StopNames names;
    for (std::size_t i = 1; i < csv.records.size(); ++i) {
        const CsvRecord &rec = csv.records[i];
        if (rec.fields.size() > static_cast<qsizetype>(columns.size()))
            return namesRefused(
                rec.line,
                QStringLiteral("欄が %1 個あります（見出しは %2 個）").arg(rec.fields.size()).arg(columns.size()));
        QString ja;
        for (qsizetype c = 0; c < rec.fields.size(); ++c)
            if (columns[static_cast<std::size_t>(c)] == Language::Ja)
                ja = StopNames::folded(QString::fromUtf8(rec.fields[c]));
        if (ja.isEmpty())
            return namesRefused(rec.line, QStringLiteral("日本語の停留所名（ja の欄）が空です"));
        if (const StopNames::Stop *before = names.find(ja))
            return namesRefused(rec.line,
                                QStringLiteral("「%1」は %2 行目にもあります").arg(ja.left(40)).arg(before->line));
        StopNames::Stop *stop = names.set(ja, Language::Ja, ja);
        stop->line = rec.line;
        for (qsizetype c = 0; c < rec.fields.size(); ++c)
            if (columns[static_cast<std::size_t>(c)] != Language::Ja)
                names.set(ja, columns[static_cast<std::size_t>(c)], QString::fromUtf8(rec.fields[c]));
    }
    StopNamesResult r;
    r.names = std::move(names);
    return r;
}

StopNamesResult readStopNames(const QString &path)
{
    const FileBytes file = readRegularFile(path, kMaxStopNamesBytes);
    return file.bytes ? parseStopNames(*file.bytes) : namesRefused(0, file.error);
}

QByteArray serializeStopNames(const StopNames &names)
{
    QByteArray out = headerText().toUtf8() + '\n';
    for (const StopNames::Stop &stop : names.stops()) {
        QByteArray line;
        for (const Language language : kLanguages) {
            if (language != kLanguages.front())
                line += ',';
            line += csvField(stop.names[languageIndex(language)].toUtf8());
        }
        out += line + '\n';
    }
    return out;
}

} // namespace mirtos
