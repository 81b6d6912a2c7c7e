#include "sound/KanjiReadings.h"

#include <QFile>

namespace mirtos {

namespace {

// One field of EUC-JP kana as katakana, with the kun readings' marks: "." (the
// stem ends) and "-" (a prefix or suffix form) kept. Empty unless the field
// is all kana and marks.
QString kanaField(QByteArrayView field, bool *hiragana)
{
    QString out;
    *hiragana = false;
    for (qsizetype i = 0; i < field.size();) {
        const auto lead = static_cast<unsigned char>(field[i]);
        if (lead == '.' || lead == '-') {
            out += QLatin1Char(static_cast<char>(lead));
            ++i;
            continue;
        }
        if (i + 1 >= field.size())
            return {};
        const auto trail = static_cast<unsigned char>(field[i + 1]);
        i += 2;
        if (lead == 0xA4 && trail >= 0xA1 && trail <= 0xF3) {
            *hiragana = true;
            out += QChar(static_cast<char16_t>(u'\u30A1' + (trail - 0xA1))); // as katakana
        } else if (lead == 0xA5 && trail >= 0xA1 && trail <= 0xF6) {
            out += QChar(static_cast<char16_t>(u'\u30A1' + (trail - 0xA1)));
        } else if (lead == 0xA1 && trail == 0xBC) {
            out += u'ー';
        } else {
            return {};
        }
    }
    return out;
}

// The U field's code point ("U4e9c"); 0 if it is none.
char32_t codePoint(QByteArrayView field)
{
    if (field.size() < 2 || field.size() > 7 || field[0] != 'U')
        return 0;
    char32_t value = 0;
    for (qsizetype i = 1; i < field.size(); ++i) {
        const char c = field[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0)
            return 0;
        value = value * 16 + static_cast<char32_t>(d);
    }
    return value <= 0x10FFFF ? value : 0;
}

} // namespace

const KanjiReadings &KanjiReadings::installed()
{
    static const KanjiReadings readings = [] {
        KanjiReadings r;
        QFile file(defaultPath());
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileBytes)
            r.load(file.read(kMaxFileBytes));
        return r;
    }();
    return readings;
}

bool KanjiReadings::load(QByteArrayView bytes)
{
    entries_.clear();
    qsizetype start = 0;
    while (start < bytes.size() && size() < kMaxEntries) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        const QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty() || line.size() > kMaxLineBytes || line[0] == '#')
            continue;
        char32_t kanji = 0;
        Entry entry;
        qsizetype i = 0;
        for (int field = 0; i < line.size(); ++field) {
            qsizetype j = i;
            while (j < line.size() && line[j] != ' ')
                ++j;
            const QByteArrayView f = line.sliced(i, j - i);
            i = j + 1;
            if (f.isEmpty() || field == 0)
                continue;
            // Name readings (T1), the radical's name (T2) and the meanings follow.
            if (f[0] == 'T' || f[0] == '{')
                break;
            if (f[0] == 'U') {
                kanji = kanji ? kanji : codePoint(f);
                continue;
            }
            bool hiragana = false;
            QString kana = kanaField(f, &hiragana);
            if (kana.isEmpty())
                continue;
            if (!hiragana) {
                kana.remove(u'-').remove(u'.');
                if (!kana.isEmpty() && entry.on.size() < kMaxReadings)
                    entry.on << kana;
                continue;
            }
            // いさ.める: the stem before the dot; -はや, はや-: the form's kana.
            if (const qsizetype dot = kana.indexOf(u'.'); dot >= 0)
                kana.truncate(dot);
            kana.remove(u'-');
            if (!kana.isEmpty() && !entry.kun.contains(kana) && entry.kun.size() < kMaxReadings)
                entry.kun << kana;
        }
        if (kanji && (!entry.on.isEmpty() || !entry.kun.isEmpty()))
            entries_.emplace(kanji, std::move(entry));
    }
    return !entries_.empty();
}

const KanjiReadings::Entry *KanjiReadings::find(char32_t kanji) const
{
    const auto it = entries_.find(kanji);
    return it == entries_.end() ? nullptr : &it->second;
}

} // namespace mirtos
