#include "sound/SpeechReading.h"

#include "base/MessageService.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <mecab.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace mirtos {

namespace {

// The IPA dictionary's features: part of speech first, the pronunciation
// (発音) ninth.
constexpr qsizetype kPronunciationField = 8;

std::mutex g_readingObserverMutex;
std::function<void(const QString &)> g_observer;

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

// Unknown to MeCab: read as written, in the forms the voice knows
// (half-width katakana and full-width Latin folded by NFKC).
QString unknownReading(const QString &surface)
{
    return hiraganaToKatakana(surface.normalized(QString::NormalizationForm_KC));
}

// Punctuation the voice should pause at; other symbols it would name.
QString symbolReading(const QString &surface)
{
    static const QString commas = QStringLiteral("、，,・･");
    static const QString stops = QStringLiteral("。．！？｡");
    if (surface.size() == 1 && commas.contains(surface.front()))
        return QStringLiteral("、");
    if (surface.size() == 1 && stops.contains(surface.front()))
        return QStringLiteral("。");
    return {};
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

ReadingConverter::ReadingConverter(QString dictionaryDir) : dictionaryDir_(std::move(dictionaryDir)) {}

ReadingConverter::~ReadingConverter() = default;

bool ReadingConverter::open()
{
    if (mecab_)
        return true;
    auto mecab = std::make_unique<MeCab>();
    if (dictionaryDir_.isEmpty()) {
        mecab->model = mecab_model_new2("");
    } else {
        // An argument list, so a directory with spaces needs no quoting.
        QByteArray dir = QFile::encodeName(dictionaryDir_);
        char program[] = "mecab";
        char option[] = "-d";
        char *argv[] = {program, option, dir.data()};
        mecab->model = mecab_model_new(3, argv);
    }
    if (!mecab->model)
        return false;
    mecab->tagger = mecab_model_new_tagger(mecab->model);
    if (!mecab->tagger)
        return false;
    mecab_ = std::move(mecab);
    return true;
}

void ReadingConverter::loadDictionary(const QString &path)
{
    dictionary_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::vector<int> refused = dictionary_.load(file.readAll());
    if (refused.empty())
        return;
    QStringList lines;
    for (std::size_t i = 0; i < refused.size() && i < kListedRefusals; ++i)
        lines << QString::number(refused[i]);
    QString where = lines.join(QStringLiteral("、"));
    if (refused.size() > kListedRefusals)
        where += QStringLiteral(" ほか %1 行").arg(refused.size() - kListedRefusals);
    messages().show({MessageKind::Warning,
                     {},
                     QStringLiteral("読み辞書 %1 の %2 行目は長すぎるため使いません（表記は %3 文字、読みは %4 "
                                    "文字まで）。")
                         .arg(QDir::toNativeSeparators(path), where)
                         .arg(ReadingDictionary::kMaxWrittenLength)
                         .arg(ReadingDictionary::kMaxReadingLength),
                     {}});
}

void ReadingConverter::loadDictionaryData(QByteArrayView utf8)
{
    (void)dictionary_.load(utf8);
}

void setReadingObserver(std::function<void(const QString &)> observer)
{
    std::lock_guard lock(g_readingObserverMutex);
    g_observer = std::move(observer);
}

QString ReadingConverter::reading(const QString &text) const
{
    {
        std::lock_guard lock(g_readingObserverMutex);
        if (g_observer)
            g_observer(text);
    }
    return convert(text, true);
}

QString ReadingConverter::withDictionaryReadings(const QString &text) const
{
    return convert(text, false);
}

QString ReadingConverter::convert(const QString &text, bool readTheRest) const
{
    QString out;
    QString pending; // what MeCab reads, between dictionary entries and numbers
    const auto flush = [&] {
        if (!pending.isEmpty())
            out += readTheRest ? mecabReading(pending) : pending;
        pending.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        QStringView entry;
        qsizetype matched = dictionary_.match(text, i, &entry);
        if (matched) {
            flush();
            out += entry;
        }
        if (!matched && readTheRest && digitValue(text[i]) >= 0) {
            qsizetype end = i;
            while (end < text.size() && digitValue(text[end]) >= 0)
                ++end;
            flush();
            out += numberReading(QStringView(text).sliced(i, end - i));
            matched = end - i;
        }
        if (matched) {
            i += matched;
        } else {
            pending += text[i];
            ++i;
        }
    }
    flush();
    return out;
}

QString ReadingConverter::mecabReading(const QString &text) const
{
    if (!mecab_)
        return unknownReading(text);
    // A lattice of its own per call: the tagger keeps no state then.
    mecab_lattice_t *lattice = mecab_model_new_lattice(mecab_->model);
    if (!lattice)
        return unknownReading(text);
    const QByteArray utf8 = text.toUtf8();
    mecab_lattice_set_sentence2(lattice, utf8.constData(), static_cast<size_t>(utf8.size()));
    QString out;
    if (mecab_parse_lattice(mecab_->tagger, lattice)) {
        for (const mecab_node_t *node = mecab_lattice_get_bos_node(lattice); node; node = node->next) {
            if (node->stat != MECAB_NOR_NODE && node->stat != MECAB_UNK_NODE)
                continue;
            // Keep a word break the text had, for Latin words passed through.
            if (node->rlength > node->length && !out.isEmpty() && !out.endsWith(u' '))
                out += u' ';
            const QString surface = QString::fromUtf8(node->surface, node->length);
            const QStringList features = QString::fromUtf8(node->feature).split(u',');
            if (features.value(0) == u"記号") {
                out += symbolReading(surface);
                continue;
            }
            const QString pronunciation = features.value(kPronunciationField);
            if (node->stat == MECAB_UNK_NODE || features.size() <= kPronunciationField || pronunciation == u"*")
                out += unknownReading(surface);
            else
                out += pronunciation;
        }
    } else {
        out = unknownReading(text);
    }
    mecab_lattice_destroy(lattice);
    return out;
}

} // namespace mirtos
