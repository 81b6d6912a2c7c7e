#include "farefile/Romaji.h"

#include <QStringList>

#include <array>
#include <vector>

namespace mirtos {

namespace {

// Whether `ん` before b, m and p is written m (the railway's Shimbashi);
// the guideline for signs writes n.
constexpr bool kNasalAsM = false;

struct KanaRomaji {
    char16_t kana;
    const char *romaji;
};

// Hiragana in order: the ones a stop's reading may hold.
constexpr KanaRomaji kKana[] = {
    {u'あ', "a"},  {u'い', "i"},  {u'う', "u"},   {u'え', "e"},  {u'お', "o"},  {u'か', "ka"},  {u'き', "ki"},
    {u'く', "ku"}, {u'け', "ke"}, {u'こ', "ko"},  {u'が', "ga"}, {u'ぎ', "gi"}, {u'ぐ', "gu"},  {u'げ', "ge"},
    {u'ご', "go"}, {u'さ', "sa"}, {u'し', "shi"}, {u'す', "su"}, {u'せ', "se"}, {u'そ', "so"},  {u'ざ', "za"},
    {u'じ', "ji"}, {u'ず', "zu"}, {u'ぜ', "ze"},  {u'ぞ', "zo"}, {u'た', "ta"}, {u'ち', "chi"}, {u'つ', "tsu"},
    {u'て', "te"}, {u'と', "to"}, {u'だ', "da"},  {u'ぢ', "ji"}, {u'づ', "zu"}, {u'で', "de"},  {u'ど', "do"},
    {u'な', "na"}, {u'に', "ni"}, {u'ぬ', "nu"},  {u'ね', "ne"}, {u'の', "no"}, {u'は', "ha"},  {u'ひ', "hi"},
    {u'ふ', "fu"}, {u'へ', "he"}, {u'ほ', "ho"},  {u'ば', "ba"}, {u'び', "bi"}, {u'ぶ', "bu"},  {u'べ', "be"},
    {u'ぼ', "bo"}, {u'ぱ', "pa"}, {u'ぴ', "pi"},  {u'ぷ', "pu"}, {u'ぺ', "pe"}, {u'ぽ', "po"},  {u'ま', "ma"},
    {u'み', "mi"}, {u'む', "mu"}, {u'め', "me"},  {u'も', "mo"}, {u'や', "ya"}, {u'ゆ', "yu"},  {u'よ', "yo"},
    {u'ら', "ra"}, {u'り', "ri"}, {u'る', "ru"},  {u'れ', "re"}, {u'ろ', "ro"}, {u'わ', "wa"},  {u'ゐ', "i"},
    {u'ゑ', "e"},  {u'を', "o"},  {u'ゔ', "vu"},  {u'ぁ', "a"},  {u'ぃ', "i"},  {u'ぅ', "u"},   {u'ぇ', "e"},
    {u'ぉ', "o"},  {u'ゃ', "ya"}, {u'ゅ', "yu"},  {u'ょ', "yo"}, {u'ゎ', "wa"}, {u'ゕ', "ka"},  {u'ゖ', "ke"},
    {u'ん', "n"},  {u'ー', ""},
};

QString romajiOf(char16_t kana)
{
    for (const KanaRomaji &k : kKana)
        if (k.kana == kana)
            return QString::fromLatin1(k.romaji);
    return {};
}

bool smallY(char16_t c)
{
    return c == u'ゃ' || c == u'ゅ' || c == u'ょ';
}

bool smallVowel(char16_t c)
{
    return c == u'ぁ' || c == u'ぃ' || c == u'ぅ' || c == u'ぇ' || c == u'ぉ';
}

bool vowel(QChar c)
{
    return QStringView(u"aiueo").contains(c);
}

// Full-width Latin letters, digits and signs as half-width.
QString halfWidth(QString s)
{
    for (QChar &c : s)
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(static_cast<char16_t>(c.unicode() - 0xFEE0));
    return s;
}

// A reading with its katakana as hiragana, half-width where it can be.
QString normalised(const QString &reading)
{
    QString s = halfWidth(reading);
    for (QChar &c : s)
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6)
            c = QChar(static_cast<char16_t>(c.unicode() - 0x60));
    return s;
}

// The syllables of a normalised reading, before long vowels are folded.
QString syllables(const QString &kana)
{
    QString out;
    bool doubleNext = false;
    for (qsizetype i = 0; i < kana.size(); ++i) {
        const char16_t c = kana[i].unicode();
        const char16_t next = i + 1 < kana.size() ? kana[i + 1].unicode() : 0;
        if (c == u'っ') {
            doubleNext = true;
            continue;
        }
        QString r;
        if (c == u'・' || c == u' ' || c == u'　') {
            r = QStringLiteral(" ");
        } else if (c < 0x80 && QChar(c).isLetterOrNumber()) {
            r = QChar(c);
        } else {
            r = romajiOf(c);
            if (r.isEmpty() && c != u'ー')
                continue; // not a kana
            if (smallY(next) && r.endsWith(u'i') && r.size() >= 2) {
                // きゃ kya, しゃ sha, ちゃ cha, じゃ ja
                r.chop(1);
                if (r != QLatin1String("sh") && r != QLatin1String("ch") && r != QLatin1String("j"))
                    r += u'y';
                r += romajiOf(next).back();
                ++i;
            } else if (smallVowel(next) && !r.isEmpty()) {
                // ふぁ fa, てぃ ti, うぃ wi, ちぇ che, いぇ ye
                if (r == QLatin1String("u"))
                    r = QStringLiteral("w");
                else if (r == QLatin1String("i"))
                    r = QStringLiteral("y");
                else
                    r.chop(1);
                r += romajiOf(next);
                ++i;
            }
        }
        if (doubleNext && !r.isEmpty() && !vowel(r[0]) && r[0].isLetter())
            r.prepend(r.startsWith(QLatin1String("ch")) ? QChar(u't') : r[0]);
        doubleNext = false;
        if (c == u'ん' && kNasalAsM) {
            const QString after = romajiOf(next);
            if (!after.isEmpty() && QStringView(u"bmp").contains(after[0]))
                r = QStringLiteral("m");
        }
        out += r;
    }
    return out;
}

// Long vowels as the single vowel; a long mark's place is already empty.
QString foldedLongVowels(const QString &romaji)
{
    QString out;
    for (const QChar c : romaji) {
        if (!out.isEmpty()) {
            const QChar last = out.back();
            const bool longVowel = (last == u'o' && (c == u'u' || c == u'o')) || (last == u'u' && c == u'u') ||
                                   (last == u'a' && c == u'a') || (last == u'e' && c == u'e');
            // "nu" + "u" is a long u, but "n" + "o" + "u" after ん is not
            // told apart here: a stop name rarely holds one.
            if (longVowel)
                continue;
        }
        out += c;
    }
    return out;
}

// Each word's first letter a capital.
QString capitalised(QString words)
{
    for (qsizetype i = 0; i < words.size(); ++i)
        if (i == 0 || words[i - 1] == u' ')
            words[i] = words[i].toUpper();
    return words;
}

bool numeral(QChar c)
{
    return (c >= u'0' && c <= u'9') || QStringView(u"〇一二三四五六七八九十").contains(c);
}

// A number of 丁目: Arabic digits, full-width ones or kanji numerals to 99.
std::optional<int> chomeNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 3)
        return std::nullopt;
    bool ok = false;
    const int arabic = text.toString().toInt(&ok);
    if (ok)
        return arabic > 0 ? std::optional<int>(arabic) : std::nullopt;
    static const QString digits = QStringLiteral("〇一二三四五六七八九");
    int value = 0, current = 0;
    for (const QChar c : text) {
        if (c == u'十') {
            value += (current ? current : 1) * 10;
            current = 0;
        } else if (const qsizetype d = digits.indexOf(c); d >= 0) {
            current = static_cast<int>(d);
        } else {
            return std::nullopt;
        }
    }
    value += current;
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

// The ways `n` is read before ちょうめ: いっちょうめ, にちょうめ, じゅういっちょうめ.
QStringList numberReadings(int n)
{
    static const std::array<QStringList, 10> units{{
        {},
        {QStringLiteral("いっ"), QStringLiteral("いち")},
        {QStringLiteral("に")},
        {QStringLiteral("さん")},
        {QStringLiteral("よん"), QStringLiteral("し")},
        {QStringLiteral("ご")},
        {QStringLiteral("ろく")},
        {QStringLiteral("なな"), QStringLiteral("しち")},
        {QStringLiteral("はっ"), QStringLiteral("はち")},
        {QStringLiteral("きゅう"), QStringLiteral("く")},
    }};
    if (n < 10)
        return units[static_cast<std::size_t>(n)];
    if (n > 99)
        return {};
    QStringList tens;
    for (const QString &t : n / 10 == 1 ? QStringList{QString()} : units[static_cast<std::size_t>(n / 10)])
        tens << t + QStringLiteral("じゅう");
    if (n % 10 == 0) {
        QStringList all;
        for (const QString &t : tens) // じゅう, and じゅっ, じっ before ちょうめ
            all << t << t.chopped(3) + QStringLiteral("じゅっ") << t.chopped(3) + QStringLiteral("じっ");
        return all;
    }
    QStringList all;
    for (const QString &t : tens)
        for (const QString &u : units[static_cast<std::size_t>(n % 10)])
            all << t + u;
    return all;
}

enum class PartKind {
    Translated, // the English follows the proper noun
    Romanised,  // a word of its own, in romaji
    Relational, // what comes before is one proper noun: -mae, Iriguchi
};

struct CommonPart {
    const char16_t *name;
    const char16_t *readings; // '|' between readings
    const char16_t *english;
    PartKind kind;
};

// The common parts of stop names; the longest name first where one ends
// another (小学校 before 学校 would be).
constexpr CommonPart kCommonParts[] = {
    {u"前", u"まえ", u"-mae", PartKind::Relational},
    {u"入口", u"いりぐち", u"Iriguchi", PartKind::Relational},
    {u"十字街", u"じゅうじがい", u"Jujigai", PartKind::Romanised},
    {u"駅", u"えき", u"Station", PartKind::Translated},
    {u"東口", u"ひがしぐち", u"East Exit", PartKind::Translated},
    {u"西口", u"にしぐち", u"West Exit", PartKind::Translated},
    {u"南口", u"みなみぐち", u"South Exit", PartKind::Translated},
    {u"北口", u"きたぐち", u"North Exit", PartKind::Translated},
    {u"公園", u"こうえん", u"Park", PartKind::Translated},
    {u"病院", u"びょういん", u"Hospital", PartKind::Translated},
    {u"団地", u"だんち", u"Housing Complex", PartKind::Translated},
    {u"小学校", u"しょうがっこう", u"Elementary School", PartKind::Translated},
    {u"中学校", u"ちゅうがっこう", u"Junior High School", PartKind::Translated},
    {u"高校", u"こうこう", u"High School", PartKind::Translated},
    {u"大学", u"だいがく", u"University", PartKind::Translated},
    {u"市役所", u"しやくしょ", u"City Hall", PartKind::Translated},
    {u"役場", u"やくば", u"Town Office", PartKind::Translated},
    {u"郵便局", u"ゆうびんきょく", u"Post Office", PartKind::Translated},
    {u"交差点", u"こうさてん", u"Intersection", PartKind::Translated},
    {u"港", u"みなと|こう", u"Port", PartKind::Translated},
    {u"ターミナル", u"たーみなる", u"Terminal", PartKind::Translated},
    {u"フェリー", u"ふぇりー", u"Ferry", PartKind::Translated},
    {u"バス", u"ばす", u"Bus", PartKind::Translated},
    {u"神社", u"じんじゃ", u"Shrine", PartKind::Translated},
};

struct Part {
    QString name, reading;
    const CommonPart *common = nullptr; // nullptr: a 丁目 number
    int chome = 0;
};

bool latinName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'.'))
            return false;
    return true;
}

// One common part or 丁目 number at the end of the name whose reading
// ends the reading; nothing when the end is the proper noun.
std::optional<Part> lastPart(const QString &name, const QString &reading)
{
    static const QString chome = QStringLiteral("丁目");
    if (name.endsWith(chome)) {
        qsizetype start = name.size() - chome.size();
        while (start > 0 && start > name.size() - chome.size() - 3 && numeral(name[start - 1]))
            --start;
        const auto n = chomeNumber(QStringView(name).mid(start, name.size() - chome.size() - start));
        if (n)
            for (const QString &r : numberReadings(*n)) {
                const QString said = r + QStringLiteral("ちょうめ");
                if (reading.endsWith(said))
                    return Part{name.mid(start), said, nullptr, *n};
            }
    }
    for (const CommonPart &c : kCommonParts) {
        const QString partName = QString::fromUtf16(c.name);
        const bool whole = name.size() == partName.size();
        // 「前」 alone is a name, not a place in front of one.
        if (!name.endsWith(partName) || (whole && c.kind == PartKind::Relational))
            continue;
        for (const QString &r : QString::fromUtf16(c.readings).split(u'|'))
            if (reading.endsWith(r) && (whole ? reading.size() == r.size() : reading.size() > r.size()))
                return Part{partName, r, &c, 0};
    }
    return std::nullopt;
}

QString chomeText(int n)
{
    return QStringLiteral("%1-chome").arg(n);
}

} // namespace

QString hepburn(const QString &reading)
{
    return capitalised(foldedLongVowels(syllables(normalised(reading))).simplified());
}

std::optional<QString> englishStopName(const QString &name, const QString &reading)
{
    QString rest = halfWidth(name).simplified(), said = normalised(reading).remove(u' ').remove(u'　');
    if (latinName(rest))
        return rest;
    if (said.isEmpty())
        return std::nullopt;
    std::vector<Part> parts; // from the end
    while (!rest.isEmpty()) {
        const std::optional<Part> part = lastPart(rest, said);
        if (!part)
            break;
        rest.chop(part->name.size());
        said.chop(part->reading.size());
        parts.push_back(*part);
    }
    if (!rest.isEmpty() && !latinName(rest) && said.isEmpty())
        return std::nullopt; // the reading does not cover the proper noun
    QStringList words;
    if (!rest.isEmpty())
        words << (latinName(rest) ? rest : hepburn(said));
    // A relational part last makes every part before it romaji.
    const bool relational =
        !parts.empty() && parts.front().common && parts.front().common->kind == PartKind::Relational;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const Part &p = *it;
        const bool last = it + 1 == parts.rend();
        if (!p.common)
            words << chomeText(p.chome);
        else if (relational && last)
            words << QString::fromUtf16(p.common->english);
        else if (relational || p.common->kind != PartKind::Translated)
            words << hepburn(p.reading);
        else
            words << QString::fromUtf16(p.common->english);
    }
    QString out;
    for (const QString &w : words) {
        if (!out.isEmpty() && !w.startsWith(u'-'))
            out += u' ';
        out += w;
    }
    return out;
}

} // namespace mirtos
