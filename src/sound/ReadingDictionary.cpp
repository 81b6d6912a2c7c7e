#include "sound/ReadingDictionary.h"

#include <QList>

namespace mirtos {

namespace {

bool isKatakanaReading(QStringView s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        const bool kana = (u >= u'\u30A1' && u <= u'\u30FA') || u == u'ー' || u == u'\u30FD' || u == u'\u30FE';
        // Name parts are often written apart: "ミタラ・スイゾクカンマエ".
        const bool apart = u == u'・' || u == u'･' || u == u' ' || u == u'\u3000';
        if (!kana && !apart && u != u'、' && u != u'。')
            return false;
    }
    return !s.trimmed().isEmpty();
}

std::uint64_t edgeKey(std::uint32_t node, QChar c)
{
    return (static_cast<std::uint64_t>(node) << 16) | c.unicode();
}

} // namespace

QString hiraganaToKatakana(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // ぁ..ゖ and the iteration marks ゝゞ sit 0x60 below their katakana.
        if ((u >= u'\u3041' && u <= u'\u3096') || u == u'\u309D' || u == u'\u309E')
            c = QChar(static_cast<char16_t>(u + 0x60));
    }
    return out;
}

void ReadingDictionary::clear()
{
    edges_.clear();
    readingAt_.assign(1, -1);
    readings_.clear();
}

std::vector<int> ReadingDictionary::load(QByteArrayView utf8, std::vector<int> *malformed)
{
    clear();
    return add(utf8, malformed);
}

std::vector<int> ReadingDictionary::add(QByteArrayView utf8, std::vector<int> *malformed)
{
    std::vector<int> refused;
    int number = 0;
    const auto refuseMalformed = [&] {
        if (malformed)
            malformed->push_back(number);
    };
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(u'\uFEFF')) // a byte-order mark from Windows editors
        text.remove(0, 1);
    for (const QStringView raw : QStringView(text).split(u'\n')) {
        ++number;
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QList<QStringView> fields = line.split(u',');
        if (fields.size() != 2) {
            refuseMalformed();
            continue;
        }
        const QStringView written = fields[0].trimmed();
        QString reading = hiraganaToKatakana(fields[1].trimmed());
        if (written.isEmpty() || !isKatakanaReading(reading)) {
            refuseMalformed();
            continue;
        }
        // The voice pauses at a "・" as it does in a text; it would name it.
        reading.replace(u'・', u'、').replace(u'･', u'、').replace(u'\u3000', u' ');
        if (written.size() > kMaxWrittenLength || reading.size() > kMaxReadingLength) {
            refused.push_back(number);
            continue;
        }
        insert(written, reading);
    }
    return refused;
}

void ReadingDictionary::insert(QStringView written, const QString &reading)
{
    std::uint32_t node = 0;
    for (const QChar c : written) {
        const auto [it, added] = edges_.try_emplace(edgeKey(node, c), static_cast<std::uint32_t>(readingAt_.size()));
        if (added)
            readingAt_.push_back(-1);
        node = it->second;
    }
    std::int32_t &at = readingAt_[node];
    if (at >= 0) {
        readings_[static_cast<std::size_t>(at)] = reading;
    } else {
        at = static_cast<std::int32_t>(readings_.size());
        readings_.push_back(reading);
    }
}

qsizetype ReadingDictionary::match(QStringView text, qsizetype from, QStringView *reading) const
{
    return match(text, from, reading, {});
}

qsizetype ReadingDictionary::match(QStringView text, qsizetype from, QStringView *reading,
                                   const std::vector<bool> &ends) const
{
    if (readings_.empty())
        return 0;
    qsizetype longest = 0;
    std::uint32_t node = 0;
    const qsizetype end = qMin(text.size(), from + kMaxWrittenLength);
    for (qsizetype i = from; i < end; ++i) {
        const auto it = edges_.find(edgeKey(node, text[i]));
        if (it == edges_.end())
            break;
        node = it->second;
        const auto after = static_cast<std::size_t>(i + 1);
        if (!ends.empty() && (after >= ends.size() || !ends[after]))
            continue;
        if (const std::int32_t at = readingAt_[node]; at >= 0) {
            longest = i - from + 1;
            *reading = readings_[static_cast<std::size_t>(at)];
        }
    }
    return longest;
}

} // namespace mirtos
