#include "sound/SpeechReading.h"

#include "base/MessageService.h"
#include "sound/KanjiReadings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <mecab.h>

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace mirtos {

namespace {

// The IPA dictionary's features: part of speech first, the pronunciation
// (発音) ninth.
constexpr qsizetype kPronunciationField = 8;

// Lines named in the report of refused dictionary entries.
constexpr std::size_t kListedRefusals = 10;

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'\uFF10' && u <= u'\uFF19') // full-width
        return u - u'\uFF10';
    return -1;
}

const std::array<QStringView, 10> kDigits = {u"ゼロ", u"イチ", u"ニ",   u"サン", u"ヨン",
                                             u"ゴ",   u"ロク", u"ナナ", u"ハチ", u"キュー"};

// 1 to 9999, with the sound changes of the hundreds and thousands.
QString belowTenThousand(int n)
{
    static const std::array<QStringView, 10> thousands = {u"",         u"セン",      u"ニセン",   u"サンゼン",
                                                          u"ヨンセン", u"ゴセン",    u"ロクセン", u"ナナセン",
                                                          u"ハッセン", u"キューセン"};
    static const std::array<QStringView, 10> hundreds = {u"",           u"ヒャク",      u"ニヒャク",   u"サンビャク",
                                                         u"ヨンヒャク", u"ゴヒャク",    u"ロッピャク", u"ナナヒャク",
                                                         u"ハッピャク", u"キューヒャク"};
    QString out;
    out += thousands[static_cast<std::size_t>(n / 1000)];
    out += hundreds[static_cast<std::size_t>(n / 100 % 10)];
    if (const int tens = n / 10 % 10) {
        if (tens > 1)
            out += kDigits[static_cast<std::size_t>(tens)];
        out += u"ジュー";
    }
    if (const int ones = n % 10)
        out += kDigits[static_cast<std::size_t>(ones)];
    return out;
}

// Latin letters as they are spelled out in Japanese ("JR" -> "ジェイアール").
const std::array<QStringView, 26> kLetters = {
    u"エー",   u"ビー",   u"シー", u"ディー", u"イー",       u"エフ",     u"ジー", u"エイチ", u"アイ",
    u"ジェイ", u"ケー",   u"エル", u"エム",   u"エヌ",       u"オー",     u"ピー", u"キュー", u"アール",
    u"エス",   u"ティー", u"ユー", u"ブイ",   u"ダブリュー", u"エックス", u"ワイ", u"ゼット"};

bool isKanji(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'\u4E00' && u <= u'\u9FFF') || (u >= u'\u3400' && u <= u'\u4DBF') || u == u'々' ||
           (u >= u'\uF900' && u <= u'\uFAFF');
}

bool isKatakana(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'\u30A1' && u <= u'\u30FA') || u == u'ー' || u == u'\u30FD' || u == u'\u30FE';
}

int latinIndex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'a' && u <= u'z')
        return u - u'a';
    return -1;
}

// Unknown to MeCab and not a kanji: kana as katakana, Latin letters spelled
// out, and nothing the voice would name as a letter or a symbol.
QString unknownReading(QStringView surface)
{
    QString out;
    for (const QChar c : hiraganaToKatakana(surface)) {
        if (const int letter = latinIndex(c); letter >= 0)
            out += kLetters[static_cast<std::size_t>(letter)];
        else if (isKatakana(c))
            out += c;
        else if (c == u'、' || c == u'。')
            out += c;
    }
    return out;
}

// Punctuation the voice should pause at; brackets and other symbols it
// would name are left out.
QString symbolReading(const QString &surface)
{
    static const QString commas = QStringLiteral("、，,・･/／~～〜:：;；|｜");
    static const QString stops = QStringLiteral("。．！？｡!?");
    if (surface.size() == 1 && commas.contains(surface.front()))
        return QStringLiteral("、");
    if (surface.size() == 1 && stops.contains(surface.front()))
        return QStringLiteral("。");
    return {};
}

// ヶ, ケ and ヵ between kanji are the particle が of place names (夢見ヶ崎,
// 桜ケ丘): written as が, MeCab knows them or reads が.
QString withPlaceNameGa(QString text)
{
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        const bool ga = c == u'ヶ' || c == u'ケ' || c == u'ヵ' || c == u'ゖ' || c == u'ゕ';
        if (ga && isKanji(text[i - 1]) && isKanji(text[i + 1]))
            text[i] = u'が';
    }
    return text;
}

int kanjiDigit(QChar c)
{
    static const QStringView digits = u"〇一二三四五六七八九";
    if (c == u'零')
        return 0;
    return static_cast<int>(digits.indexOf(c));
}

int numeralDigit(QChar c)
{
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : kanjiDigit(c);
}

// A number MeCab found (名詞,数), its tokens joined: ASCII digits, or kanji
// numerals either digit by digit (二〇二四) or with their units (二千二十四,
// 10万). -1 if it is neither or too large.
std::int64_t numberValue(QStringView s, QString *digits)
{
    if (s.isEmpty())
        return -1;
    digits->clear();
    bool units = false;
    for (const QChar c : s) {
        if (const int d = numeralDigit(c); d >= 0)
            *digits += QChar(u'0' + d);
        else if (QStringView(u"十百千万").contains(c))
            units = true;
        else
            return -1;
    }
    if (!units)
        return digits->size() <= 12 ? digits->toLongLong() : -1;
    // 千二百三十四万五千: units multiply the digits before them (one if none).
    constexpr std::int64_t kLargest = 999'999'999'999;
    std::int64_t total = 0, section = 0, digit = -1;
    for (const QChar c : s) {
        if (const int d = numeralDigit(c); d >= 0) {
            digit = digit < 0 ? d : digit * 10 + d;
            if (digit > kLargest)
                return -1;
            continue;
        }
        const std::int64_t unit = c == u'十' ? 10 : c == u'百' ? 100 : c == u'千' ? 1000 : 10000;
        if (unit == 10000) {
            if (total)
                return -1; // 万 twice
            total = (section + (digit < 0 ? 0 : digit)) * 10000;
            if (total == 0)
                total = 10000;
            if (total > kLargest)
                return -1;
            section = 0;
        } else {
            section += (digit < 0 ? 1 : digit) * unit;
            if (section > kLargest)
                return -1;
        }
        digit = -1;
    }
    const std::int64_t value = total + section + (digit < 0 ? 0 : digit);
    if (value > kLargest)
        return -1;
    *digits = QString::number(value);
    return value;
}

// A token of a number: MeCab's 名詞,数 made only of digits and the units
// numberValue() reads (not 億, 幾 or 数).
bool isNumeral(const QString &surface, const QStringList &features)
{
    if (features.value(1) != u"数" || surface.isEmpty())
        return false;
    for (const QChar c : surface)
        if (numeralDigit(c) < 0 && !QStringView(u"十百千万").contains(c))
            return false;
    return true;
}

// A counter after a number, with the sound changes it makes: `ones[d]` is
// the whole reading of d and the counter where it changes, `ten` that of a
// number ending in 十, `alone[n]` that of the number n on its own (一人
// ヒトリ, 三日 ミッカ, not in 二十一人).
struct Counter {
    QStringView written;
    QStringView reading;
    std::array<QStringView, 10> ones{};
    QStringView ten{};
    std::array<QStringView, 11> alone{};
};

// Longest written forms first, where one starts another.
const std::array<Counter, 20> kCounters = {{
    {u"丁目",
     u"チョーメ",
     {QStringView(), u"イッチョーメ", {}, {}, {}, {}, {}, {}, u"ハッチョーメ"},
     u"ジュッチョーメ"},
    {u"番館", u"バンカン"},
    {u"番線", u"バンセン"},
    {u"番地", u"バンチ"},
    {u"番", u"バン"},
    {u"号車", u"ゴーシャ"},
    {u"号館", u"ゴーカン"},
    {u"号", u"ゴー"},
    {u"条", u"ジョー"},
    {u"丁", u"チョー", {QStringView(), u"イッチョー", {}, {}, {}, {}, {}, {}, u"ハッチョー"}, u"ジュッチョー"},
    {u"時", u"ジ", {QStringView(), {}, {}, {}, u"ヨジ", {}, {}, u"シチジ", {}, u"クジ"}},
    {u"人", u"ニン", {QStringView(), {}, {}, {}, u"ヨニン"}, {}, {QStringView(), u"ヒトリ", u"フタリ"}},
    {u"日",
     u"ニチ",
     {QStringView(), {}, {}, {}, u"ヨッカ"},
     {},
     {QStringView(), u"ツイタチ", u"フツカ", u"ミッカ", u"ヨッカ", u"イツカ", u"ムイカ", u"ナノカ", u"ヨーカ",
      u"ココノカ", u"トーカ"}},
    {u"年", u"ネン", {QStringView(), {}, {}, {}, u"ヨネン", {}, {}, {}, {}, u"キューネン"}},
    {u"回", u"カイ", {QStringView(), u"イッカイ", {}, {}, {}, {}, u"ロッカイ", {}, u"ハッカイ"}, u"ジュッカイ"},
    {u"階",
     u"カイ",
     {QStringView(), u"イッカイ", {}, u"サンガイ", {}, {}, u"ロッカイ", {}, u"ハッカイ"},
     u"ジュッカイ"},
    {u"分",
     u"フン",
     {QStringView(), u"イップン", {}, u"サンプン", u"ヨンプン", {}, u"ロップン", {}, u"ハップン"},
     u"ジュップン"},
    {u"本",
     u"ホン",
     {QStringView(), u"イッポン", {}, u"サンボン", {}, {}, u"ロッポン", {}, u"ハッポン"},
     u"ジュッポン"},
    {u"月", u"ガツ", {QStringView(), {}, {}, {}, u"シガツ", {}, {}, u"シチガツ", {}, u"クガツ"}},
    {u"円", u"エン", {QStringView(), {}, {}, {}, u"ヨエン"}},
}};

// Whether `surface` starts a counter: a number before it is a count (一日
// ツイタチ), not the start of a name.
bool startsCounter(const QString &surface)
{
    for (const Counter &c : kCounters)
        if (!surface.isEmpty() && c.written.startsWith(surface))
            return true;
    return false;
}

// Numerals MeCab cut into tokens (10 万, 四 万 十) joined into one number,
// except where the dictionary knows the run of kanji numerals as the name
// of a place or a thing, which stop names are: 四万十 シマント, and 八代
// ヤツシロ, a numeral with the word after it unless that word counts it.
// `spans`: each token's byte range in `sentence`.
template <typename Token>
void joinNumerals(std::vector<Token> &tokens, const std::vector<std::pair<qsizetype, qsizetype>> &spans,
                  mecab_lattice_t *lattice)
{
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size();) {
        if (!isNumeral(tokens[i].surface, tokens[i].features)) {
            out.push_back(std::move(tokens[i++]));
            continue;
        }
        std::size_t end = i + 1;
        while (end < tokens.size() && spans[end].first == spans[end - 1].second &&
               isNumeral(tokens[end].surface, tokens[end].features))
            ++end;
        bool digits = false;
        for (std::size_t k = i; k < end; ++k)
            for (const QChar c : tokens[k].surface)
                digits = digits || (c >= u'0' && c <= u'9');
        const mecab_node_t *name = nullptr;
        std::size_t nameEnd = end;
        for (const mecab_node_t *node =
                 digits ? nullptr : mecab_lattice_get_begin_nodes(lattice, static_cast<size_t>(spans[i].first));
             node; node = node->bnext) {
            const QByteArrayView feature(node->feature);
            if (node->stat != MECAB_NOR_NODE ||
                !(feature.startsWith("名詞,固有名詞,地域,") || feature.startsWith("名詞,固有名詞,一般,")) ||
                QString::fromUtf8(node->surface, node->length).size() < 2 || (name && name->wcost <= node->wcost))
                continue;
            const qsizetype nodeEnd = spans[i].first + static_cast<qsizetype>(node->length);
            if (nodeEnd == spans[end - 1].second) {
                name = node;
                nameEnd = end;
            } else if (end < tokens.size() && nodeEnd == spans[end].second && !startsCounter(tokens[end].surface)) {
                name = node;
                nameEnd = end + 1;
            }
        }
        Token joined = std::move(tokens[i]);
        for (std::size_t k = i + 1; k < nameEnd; ++k)
            joined.surface += tokens[k].surface;
        if (name) {
            joined.features = QString::fromUtf8(name->feature).split(u',');
            joined.known = true;
        }
        out.push_back(std::move(joined));
        i = name ? nameEnd : end;
    }
    tokens = std::move(out);
}

// The kun readings of the directions, as place names read them before 町.
QStringView directionReading(QChar c)
{
    switch (c.unicode()) {
    case u'東': return u"ヒガシ";
    case u'西': return u"ニシ";
    case u'南': return u"ミナミ";
    case u'北': return u"キタ";
    default: return {};
    }
}

// The number and its counter read together ("1丁目" -> "イッチョーメ").
QString countedReading(std::int64_t value, const QString &digits, const Counter &counter)
{
    if (value >= 0 && value <= 10 && !counter.alone[static_cast<std::size_t>(value)].isEmpty())
        return counter.alone[static_cast<std::size_t>(value)].toString();
    const int ones = static_cast<int>(value % 10);
    const int tens = static_cast<int>(value / 10 % 10);
    const bool code = digits.size() > 1 && digits.front() == u'0';
    if (code || value <= 0 || (ones == 0 && tens == 0) ||
        (ones != 0 && counter.ones[static_cast<std::size_t>(ones)].isEmpty()) || (ones == 0 && counter.ten.isEmpty()))
        return numberReading(digits) + counter.reading.toString();
    if (ones != 0) {
        const std::int64_t rest = value - ones;
        return (rest ? numberReading(QString::number(rest)) : QString()) +
               counter.ones[static_cast<std::size_t>(ones)].toString();
    }
    const std::int64_t rest = value - tens * 10;
    return (rest ? numberReading(QString::number(rest)) : QString()) +
           (tens > 1 ? kDigits[static_cast<std::size_t>(tens)].toString() : QString()) + counter.ten.toString();
}

// A place name MeCab read at `node` that its dictionary also reads other
// ways (八幡 ヤハタ, ヤワタ, ハチマン): noted for a person to choose.
void noteOtherNameReadings(mecab_lattice_t *lattice, const mecab_node_t *node, qsizetype begin, const QString &reading,
                           ReadingConverter::CheckedReading *notes)
{
    if (!QByteArrayView(node->feature).startsWith("名詞,固有名詞,地域,"))
        return;
    QStringList readings{reading};
    for (const mecab_node_t *other = mecab_lattice_get_begin_nodes(lattice, static_cast<size_t>(begin)); other;
         other = other->bnext) {
        if (other->length != node->length || other->stat != MECAB_NOR_NODE ||
            !QByteArrayView(other->feature).startsWith("名詞,固有名詞,地域,"))
            continue;
        const QString pronunciation = QString::fromUtf8(other->feature).split(u',').value(kPronunciationField);
        if (pronunciation != u"*" && !pronunciation.isEmpty() && !readings.contains(pronunciation))
            readings << pronunciation;
    }
    if (readings.size() > 1)
        notes->ambiguous << QStringLiteral("%1（%2）")
                                .arg(QString::fromUtf8(node->surface, static_cast<qsizetype>(node->length)),
                                     readings.join(u'・'));
}

} // namespace

QString numberReading(QStringView digits)
{
    if (digits.isEmpty())
        return {};
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        const int d = digitValue(c);
        if (d < 0)
            return {};
        value = value * 10 + static_cast<std::uint64_t>(d);
        if (value > 999'999'999'999ULL)
            break;
    }
    // Codes and long numbers are read out digit by digit.
    if ((digits.size() > 1 && digitValue(digits.front()) == 0) || digits.size() > 12) {
        QString out;
        for (const QChar c : digits)
            out += kDigits[static_cast<std::size_t>(digitValue(c))];
        return out;
    }
    if (value == 0)
        return kDigits[0].toString();
    QString out;
    const auto oku = static_cast<int>(value / 100'000'000);
    const auto man = static_cast<int>(value / 10'000 % 10'000);
    const auto rest = static_cast<int>(value % 10'000);
    if (oku) {
        out += belowTenThousand(oku);
        out += u"オク";
    }
    if (man) {
        out += belowTenThousand(man);
        out += u"マン";
    }
    if (rest)
        out += belowTenThousand(rest);
    return out;
}

struct ReadingConverter::MeCab {
    mecab_model_t *model = nullptr;
    mecab_t *tagger = nullptr;
    ~MeCab()
    {
        if (tagger)
            mecab_destroy(tagger);
        if (model)
            mecab_model_destroy(model);
    }
};

ReadingConverter::ReadingConverter(QString dictionaryDir, Observer observer)
    : dictionaryDir_(dictionaryDir.isEmpty() ? ipadicDir() : std::move(dictionaryDir)), observer_(std::move(observer))
{}

ReadingConverter::~ReadingConverter() = default;

QString ReadingConverter::ipadicDir()
{
    // The readings are made and tested for this dictionary: another one
    // (UniDic, NAIST-jdic) has its pronunciation elsewhere in the features.
    static const QString found = [] {
        QStringList places;
#ifdef MIRTOS_IPADIC_DIR
        places << QStringLiteral(MIRTOS_IPADIC_DIR);
#endif
        places << QStringLiteral("/var/lib/mecab/dic/ipadic-utf8") << QStringLiteral("/usr/lib64/mecab/dic/ipadic")
               << QStringLiteral("/usr/local/lib/mecab/dic/ipadic");
        for (const QString &dir : places)
            if (QFile::exists(dir + QStringLiteral("/sys.dic")) && QFile::exists(dir + QStringLiteral("/dicrc")))
                return dir;
        return QString();
    }();
    return found;
}

bool ReadingConverter::open()
{
    if (mecab_)
        return true;
    const auto fail = [this](const QString &why) {
        if (!openFailureReported_)
            messages().show({MessageKind::Warning, {}, why + QStringLiteral("。読みは文字ごとの読みで代えます"), {}});
        openFailureReported_ = true;
        return false;
    };
    const QString where = dictionaryDir_.isEmpty() ? QStringLiteral("/var/lib/mecab/dic/ipadic-utf8")
                                                   : QDir::toNativeSeparators(dictionaryDir_);
    if (dictionaryDir_.isEmpty() || !QFile::exists(dictionaryDir_ + QStringLiteral("/sys.dic")) ||
        !QFile::exists(dictionaryDir_ + QStringLiteral("/dicrc")))
        return fail(QStringLiteral("読みの辞書（IPAdic）が見つかりません: %1").arg(where));
    // The folder's own dicrc as the settings file: neither /etc/mecabrc,
    // ~/.mecabrc nor $MECABRC can switch the dictionary or add a user one.
    // An argument list, so a directory with spaces needs no quoting.
    QByteArray dir = QFile::encodeName(dictionaryDir_);
    QByteArray rc = QFile::encodeName(dictionaryDir_ + QStringLiteral("/dicrc"));
    char program[] = "mecab";
    char rcOption[] = "-r";
    char dirOption[] = "-d";
    char *argv[] = {program, rcOption, rc.data(), dirOption, dir.data()};
    auto mecab = std::make_unique<MeCab>();
    mecab->model = mecab_model_new(5, argv);
    if (!mecab->model)
        return fail(QStringLiteral("読みの辞書（IPAdic）%1 を開けません（%2）")
                        .arg(where, QString::fromLocal8Bit(mecab_strerror(nullptr))));
    const mecab_dictionary_info_t *info = mecab_model_dictionary_info(mecab->model);
    if (!info || !info->charset || QByteArrayView(info->charset).compare("utf-8", Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("読みの辞書（IPAdic）%1 は UTF-8 の辞書ではありません").arg(where));
    mecab->tagger = mecab_model_new_tagger(mecab->model);
    if (!mecab->tagger)
        return fail(QStringLiteral("読みの辞書（IPAdic）%1 を開けません（%2）")
                        .arg(where, QString::fromLocal8Bit(mecab_strerror(nullptr))));
    mecab_ = std::move(mecab);
    return true;
}

void ReadingConverter::loadDictionaries(const QStringList &paths)
{
    auto dictionary = std::make_shared<ReadingDictionary>();
    std::vector<QString> reports;
    int region = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        const QString where = QDir::toNativeSeparators(path);
        if (file.size() > kMaxDictionaryBytes) {
            reports.push_back(QStringLiteral("読み辞書 %1 は大きすぎるため使いません（%2 バイトまで）。")
                                  .arg(where)
                                  .arg(kMaxDictionaryBytes));
            continue;
        }
        std::vector<int> malformed;
        const QByteArray bytes = file.read(kMaxDictionaryBytes);
        if (const int hint = PlaceNames::regionHint(bytes))
            region = hint;
        const std::vector<int> tooLong = dictionary->add(bytes, &malformed);
        if (!malformed.empty())
            reports.push_back(
                QStringLiteral("読み辞書 %1 の %2 行目は「表記,ヨミ」（読みはカタカナかひらがな）の形でない"
                               "ため使いません。")
                    .arg(where, listedLines(malformed, kListedRefusals)));
        if (!tooLong.empty())
            reports.push_back(
                QStringLiteral("読み辞書 %1 の %2 行目は長すぎるため使いません（表記は %3 文字、読みは %4 "
                               "文字まで）。")
                    .arg(where, listedLines(tooLong, kListedRefusals))
                    .arg(ReadingDictionary::kMaxWrittenLength)
                    .arg(ReadingDictionary::kMaxReadingLength));
    }
    setDictionary(std::move(dictionary));
    setRegion(region);
    // Reloaded at every route set: a file's faults are told once.
    for (const QString &report : reports)
        if (reported_.insert(report).second)
            messages().show({MessageKind::Warning, {}, report, {}});
}

void ReadingConverter::loadDictionaryData(QByteArrayView utf8)
{
    auto dictionary = std::make_shared<ReadingDictionary>();
    (void)dictionary->load(utf8);
    setDictionary(std::move(dictionary));
}

qsizetype ReadingConverter::dictionarySize() const
{
    return dictionary()->size();
}

std::shared_ptr<const ReadingDictionary> ReadingConverter::dictionary() const
{
    std::lock_guard lock(dictionaryMutex_);
    return dictionary_;
}

void ReadingConverter::setDictionary(std::shared_ptr<const ReadingDictionary> d)
{
    std::lock_guard lock(dictionaryMutex_);
    dictionary_ = std::move(d);
}

QString ReadingConverter::reading(const QString &text) const
{
    if (observer_)
        observer_(text);
    return convert(text, true);
}

ReadingConverter::CheckedReading ReadingConverter::checkedReading(const QString &text) const
{
    CheckedReading checked;
    notes_ = &checked;
    checked.reading = reading(text);
    notes_ = nullptr;
    return checked;
}

QString ReadingConverter::withDictionaryReadings(const QString &text) const
{
    return convert(text, false);
}

QString ReadingConverter::convert(const QString &text, bool readTheRest) const
{
    const std::shared_ptr<const ReadingDictionary> dictionary = this->dictionary();
    const std::vector<bool> words = dictionary->size() ? wordBoundaries(text) : std::vector<bool>();
    QString out;
    QString pending; // what MeCab reads, between dictionary entries
    const auto flush = [&] {
        if (!pending.isEmpty())
            out += readTheRest ? placesAndMecabReading(pending) : pending;
        pending.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        QStringView entry;
        qsizetype matched =
            words.empty() || !words[static_cast<std::size_t>(i)] ? 0 : dictionary->match(text, i, &entry, words);
        if (matched) {
            flush();
            out += entry;
            i += matched;
        } else {
            pending += text[i];
            ++i;
        }
    }
    flush();
    return out;
}

std::vector<bool> ReadingConverter::wordBoundaries(const QString &text) const
{
    std::vector<bool> starts(static_cast<std::size_t>(text.size()) + 1, false);
    starts.front() = starts.back() = true;
    mecab_lattice_t *lattice = mecab_ ? mecab_model_new_lattice(mecab_->model) : nullptr;
    const QByteArray utf8 = text.toUtf8();
    if (lattice) {
        mecab_lattice_set_sentence2(lattice, utf8.constData(), static_cast<size_t>(utf8.size()));
        if (!mecab_parse_lattice(mecab_->tagger, lattice)) {
            mecab_lattice_destroy(lattice);
            lattice = nullptr;
        }
    }
    if (!lattice) {
        // Where the kind of character changes: kanji, hiragana, katakana, others.
        const auto kind = [](QChar c) {
            const char16_t u = c.unicode();
            if (u >= u'\u3041' && u <= u'\u309F')
                return 1;
            if ((u >= u'\u30A0' && u <= u'\u30FF') || (u >= u'\uFF66' && u <= u'\uFF9F'))
                return 2;
            if (c.isHighSurrogate() || c.isLowSurrogate() || isKanji(c))
                return 3;
            return c.isLetterOrNumber() ? 4 : 5;
        };
        for (qsizetype i = 1; i < text.size(); ++i)
            if (kind(text[i]) != kind(text[i - 1]) || kind(text[i]) == 5)
                starts[static_cast<std::size_t>(i)] = true;
        return starts;
    }
    // MeCab's words, their byte offsets turned into UTF-16 positions.
    qsizetype bytes = 0, units = 0;
    const auto unitsAt = [&](qsizetype byte) {
        units += QString::fromUtf8(utf8.constData() + bytes, byte - bytes).size();
        bytes = byte;
        return units;
    };
    for (const mecab_node_t *node = mecab_lattice_get_bos_node(lattice); node; node = node->next) {
        if (node->stat != MECAB_NOR_NODE && node->stat != MECAB_UNK_NODE)
            continue;
        const qsizetype begin = node->surface - utf8.constData();
        if (begin < bytes || begin + node->length > utf8.size())
            continue;
        starts[static_cast<std::size_t>(unitsAt(begin))] = true;
        starts[static_cast<std::size_t>(unitsAt(begin + node->length))] = true;
    }
    mecab_lattice_destroy(lattice);
    return starts;
}

void ReadingConverter::usePlaceNames(const QString &path, const QString &townReadings)
{
    {
        std::lock_guard lock(placesMutex_);
        placesPath_ = path;
        townReadingsPath_ = townReadings;
        places_.reset();
    }
    if (!path.isEmpty() && !QFile::exists(townReadings) && !std::exchange(townReadingsMissingTold_, true))
        messages().show(
            {MessageKind::Warning,
             {},
             QStringLiteral("町名の読み %1 がありません（Debian の skkdic-extra パッケージ）。町名は市区町村名の"
                            "読みと MeCab で読みます")
                 .arg(QDir::toNativeSeparators(townReadings)),
             {}});
}

void ReadingConverter::setRegion(int region)
{
    std::lock_guard lock(placesMutex_);
    region_ = region >= 1 && region <= PlaceNames::kPrefectures ? region : 0;
}

int ReadingConverter::region() const
{
    std::lock_guard lock(placesMutex_);
    return region_;
}

QString ReadingConverter::bundledPlaceNames()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/places/places.txt"));
}

std::shared_ptr<const PlaceNames> ReadingConverter::placeNames() const
{
    std::lock_guard lock(placesMutex_);
    if (!places_ && !placesPath_.isEmpty()) {
        auto places = std::make_shared<PlaceNames>();
        // A missing or broken table reads as none: MeCab still reads.
        if (!places->loadFile(placesPath_))
            places->load({});
        else if (!townReadingsPath_.isEmpty())
            (void)places->addTownReadingsFile(townReadingsPath_); // its absence was told
        places_ = std::move(places);
    }
    return places_;
}

QString ReadingConverter::placesAndMecabReading(const QString &written) const
{
    const std::shared_ptr<const PlaceNames> places = placeNames();
    if (!places || places->isEmpty())
        return mecabReading(written);
    return places->reading(written, region(), wordBoundaries(written),
                           [this](const QString &part) { return mecabReading(part); });
}

QString ReadingConverter::mecabReading(const QString &written) const
{
    // Full-width digits and Latin letters, half-width kana: one form each.
    const QString text = withPlaceNameGa(written.normalized(QString::NormalizationForm_KC));
    if (!mecab_)
        return wordReading(Token{text, {}, false, false});
    // A lattice of its own per call: the tagger keeps no state then.
    mecab_lattice_t *lattice = mecab_model_new_lattice(mecab_->model);
    if (!lattice)
        return unknownReading(text);
    const QByteArray utf8 = text.toUtf8();
    mecab_lattice_set_sentence2(lattice, utf8.constData(), static_cast<size_t>(utf8.size()));
    std::vector<Token> tokens;
    std::vector<std::pair<qsizetype, qsizetype>> spans; // each token's bytes
    if (mecab_parse_lattice(mecab_->tagger, lattice)) {
        for (const mecab_node_t *node = mecab_lattice_get_bos_node(lattice); node; node = node->next) {
            if (node->stat != MECAB_NOR_NODE && node->stat != MECAB_UNK_NODE)
                continue;
            Token t;
            t.surface = QString::fromUtf8(node->surface, node->length);
            t.features = QString::fromUtf8(node->feature).split(u',');
            // Stop names are places: a noun before a suffix (末吉橋) that the
            // dictionary also knows as a place reads as the place (スエヨシ,
            // not the common noun's スエキチ).
            const mecab_node_t *next = node->next;
            const auto placeSuffix = [](const mecab_node_t *n) {
                static const QStringList suffixes{QStringLiteral("橋"), QStringLiteral("町"), QStringLiteral("前"),
                                                  QStringLiteral("口"), QStringLiteral("台"), QStringLiteral("坂")};
                return n && n->stat == MECAB_NOR_NODE &&
                       suffixes.contains(QString::fromUtf8(n->surface, static_cast<qsizetype>(n->length)));
            };
            if (t.features.value(0) == u"名詞" &&
                (t.features.value(1) == u"一般" ||
                 (t.features.value(1) == u"固有名詞" && t.features.value(2) != u"地域")) &&
                placeSuffix(next))
                for (const mecab_node_t *other =
                         mecab_lattice_get_begin_nodes(lattice, static_cast<size_t>(node->surface - utf8.constData()));
                     other; other = other->bnext)
                    if (other->length == node->length && other->stat == MECAB_NOR_NODE &&
                        QByteArrayView(other->feature).startsWith("名詞,固有名詞,地域,")) {
                        t.features = QString::fromUtf8(other->feature).split(u',');
                        break;
                    }
            t.known = node->stat == MECAB_NOR_NODE;
            t.spaceBefore = node->rlength > node->length;
            if (notes_ && t.known)
                noteOtherNameReadings(lattice, node, node->surface - utf8.constData(),
                                      t.features.value(kPronunciationField), notes_);
            tokens.push_back(std::move(t));
            const qsizetype begin = node->surface - utf8.constData();
            spans.emplace_back(begin, begin + static_cast<qsizetype>(node->length));
        }
        joinNumerals(tokens, spans, lattice);
    }
    mecab_lattice_destroy(lattice);
    if (tokens.empty())
        return unknownReading(text);
    return tokensReading(tokens);
}

QString ReadingConverter::tokensReading(const std::vector<Token> &tokens) const
{
    QString out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        // Keep a word break the text had, between words of Latin letters.
        if (t.spaceBefore && !out.isEmpty() && !out.endsWith(u' ') && latinIndex(t.surface.front()) >= 0)
            out += u' ';
        // MeCab tags some symbols as nouns (/ and ~ once folded by NFKC).
        if (const QString pause = symbolReading(t.surface); !pause.isEmpty()) {
            out += pause;
            continue;
        }
        if (t.features.value(0) == u"記号" && !t.surface.isEmpty() && latinIndex(t.surface.front()) < 0)
            continue;
        QString digits;
        const std::int64_t value = t.features.value(1) == u"数" ? numberValue(t.surface, &digits) : -1;
        if (value >= 0) {
            // A number with the counter after it, read with its sound changes.
            const Counter *counter = nullptr;
            std::size_t counterTokens = 0;
            for (const Counter &c : kCounters) {
                QString following;
                std::size_t n = 0;
                while (i + 1 + n < tokens.size() && following.size() < c.written.size())
                    following += tokens[i + 1 + n++].surface;
                if (following == c.written) {
                    counter = &c;
                    counterTokens = n;
                    break;
                }
            }
            if (counter) {
                out += countedReading(value, digits, *counter);
                i += counterTokens;
            } else {
                out += numberReading(digits);
            }
            continue;
        }
        out += placeNameReading(tokens, i, wordReading(t));
    }
    return out;
}

QString ReadingConverter::placeNameReading(const std::vector<Token> &tokens, std::size_t i, const QString &reading)
{
    const Token &t = tokens[i];
    const Token *before = i > 0 ? &tokens[i - 1] : nullptr;
    // 東町 and the like: the direction read in kun, 町 マチ.
    if (t.surface.size() == 2 && t.surface.back() == u'町' && !directionReading(t.surface.front()).isEmpty())
        return directionReading(t.surface.front()).toString() + QStringLiteral("マチ");
    if (!before || before->features.value(0) == u"記号")
        return reading;
    // After a place name 町 mostly reads チョー (港南町, 寿町); after one
    // kanji of a direction, マチ (東町).
    if (t.surface == u"町" && reading == u"マチ" &&
        !(before->surface.size() == 1 && !directionReading(before->surface.front()).isEmpty()))
        return QStringLiteral("チョー");
    // A bridge is …バシ (春雨橋), not the キョー of 鉄橋.
    if (t.surface == u"橋" && reading == u"キョー")
        return QStringLiteral("バシ");
    // 台 at the end of a place name is ダイ (千代の台, 白鳥台), not 台湾's タイ.
    if (t.surface == u"台" && reading == u"タイ")
        return QStringLiteral("ダイ");
    return reading;
}

QString ReadingConverter::wordReading(const Token &t) const
{
    const QString pronunciation = t.features.value(kPronunciationField);
    if (t.known && t.features.size() > kPronunciationField && pronunciation != u"*")
        return pronunciation;
    // Kanji MeCab has no word for: each read as the dictionary reads it
    // alone, else as KANJIDIC does.
    QString out;
    QString rest;
    for (qsizetype k = 0; k < t.surface.size(); ++k) {
        const QChar c = t.surface[k];
        if (!isKanji(c)) {
            rest += c;
            continue;
        }
        out += unknownReading(rest);
        rest.clear();
        const QString alone = kanjiReading(c);
        out += alone.isEmpty() ? guessedKanjiReading(t.surface, k) : alone;
    }
    return out + unknownReading(rest);
}

QString ReadingConverter::guessedKanjiReading(const QString &word, qsizetype at) const
{
    const KanjiReadings &kanjidic = KanjiReadings::installed();
    const KanjiReadings::Entry *entry = kanjidic.find(word[at].unicode());
    if (!entry) {
        if (notes_)
            notes_->unread << word[at];
        return {};
    }
    // A name reads its kanji alike, in on (音) or in kun (訓): next to a
    // kanji read in kun (諫早: 早 ハヤ), the kanji takes its first kun
    // reading (イサ), else its first on reading; kun alone where it has no on
    // (国字 such as 辻).
    bool kunBeside = false;
    for (const qsizetype n : {at - 1, at + 1}) {
        if (n < 0 || n >= word.size() || !isKanji(word[n]))
            continue;
        const KanjiReadings::Entry *beside = kanjidic.find(word[n].unicode());
        const QString read = kanjiReading(word[n]);
        if (beside && !read.isEmpty())
            for (const QString &kun : beside->kun)
                kunBeside = kunBeside || read.startsWith(kun);
    }
    const QString guess =
        (kunBeside && !entry->kun.isEmpty()) || entry->on.isEmpty() ? entry->kun.value(0) : entry->on.value(0);
    if (notes_)
        notes_->guessed << word[at];
    return guess;
}

QString ReadingConverter::kanjiReading(QChar kanji) const
{
    // The commonest of the dictionary's entries for the character alone.
    mecab_lattice_t *lattice = mecab_ ? mecab_model_new_lattice(mecab_->model) : nullptr;
    if (!lattice)
        return {};
    const QByteArray utf8 = QString(kanji).toUtf8();
    mecab_lattice_set_sentence2(lattice, utf8.constData(), static_cast<size_t>(utf8.size()));
    QString best;
    if (mecab_parse_lattice(mecab_->tagger, lattice)) {
        long bestCost = std::numeric_limits<long>::max();
        for (const mecab_node_t *node = mecab_lattice_get_begin_nodes(lattice, 0); node; node = node->bnext) {
            if (node->stat != MECAB_NOR_NODE || node->length != static_cast<unsigned>(utf8.size()))
                continue;
            const QStringList features = QString::fromUtf8(node->feature).split(u',');
            const QString pronunciation = features.value(kPronunciationField);
            if (features.size() > kPronunciationField && pronunciation != u"*" && node->wcost < bestCost) {
                bestCost = node->wcost;
                best = pronunciation;
            }
        }
    }
    mecab_lattice_destroy(lattice);
    return best;
}

} // namespace mirtos
