#include "sound/PlaceNames.h"

#include "base/Cp932.h"
#include "sound/ReadingDictionary.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace mirtos {

namespace {

constexpr QByteArrayView kMagic = "mirtos-places 2";

// What follows a place name in a stop name.
constexpr QStringView kSuffixes = u"町村市区郡駅前口橋通台丁条線";

bool isKatakanaOnly(QStringView s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= u'\u30A1' && u <= u'\u30FA') || u == u'ー'))
            return false;
    }
    return !s.isEmpty();
}

// Katakana as MeCab pronounces it: オウ, オオ, ウウ and エイ as a long vowel.
QString spokenKatakana(QStringView hiragana)
{
    static constexpr QStringView oRow = u"オコソトノホモヨロヲゴゾドボポォョ";
    static constexpr QStringView uRow = u"ウクスツヌフムユルグズヅブプゥュヴ";
    static constexpr QStringView eRow = u"エケセテネヘメレゲゼデベペェ";
    QString out;
    out.reserve(hiragana.size());
    for (const QChar h : hiragana) {
        const char16_t u = h.unicode();
        QChar c(u >= u'\u3041' && u <= u'\u3096' ? static_cast<char16_t>(u + 0x60) : u);
        if (!out.isEmpty()) {
            const QChar prev = out.back();
            if ((c == u'ウ' && (oRow.contains(prev) || uRow.contains(prev))) || (c == u'イ' && eRow.contains(prev)) ||
                (c == u'オ' && oRow.contains(prev)))
                c = u'ー';
        }
        out += c;
    }
    return out;
}

// The towns' names in EUC-JP through their Shift-JIS twins, one for each
// (empty for a name outside JIS X 0208): the file's names are matched as
// its bytes, as decoding it whole takes the most of the start.
std::vector<QByteArray> eucJpNames(const std::vector<QString> &names)
{
    QString joined;
    for (const QString &name : names)
        joined += name + u'\n';
    const QByteArray sjis = toCp932(joined);
    std::vector<QByteArray> out;
    out.reserve(names.size());
    QByteArray euc;
    bool valid = true;
    for (qsizetype i = 0; i < sjis.size();) {
        const auto s1 = static_cast<unsigned char>(sjis[i]);
        const auto s2 = i + 1 < sjis.size() ? static_cast<unsigned char>(sjis[i + 1]) : 0;
        if (s1 == '\n') {
            out.push_back(valid ? euc : QByteArray());
            euc.clear();
            valid = true;
            ++i;
        } else if (s1 < 0x80 && s1 != kCp932Replacement) {
            euc += static_cast<char>(s1);
            ++i;
        } else if (s1 >= 0xA1 && s1 <= 0xDF) {
            euc += '\x8E';
            euc += static_cast<char>(s1);
            ++i;
        } else if (((s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xEF)) && s2 >= 0x40 && s2 <= 0xFC &&
                   s2 != 0x7F) {
            int j1 = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) * 2 - 1;
            int j2 = 0;
            if (s2 >= 0x9F)
                ++j1, j2 = s2 - 0x7E;
            else
                j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
            euc += static_cast<char>(j1 | 0x80);
            euc += static_cast<char>(j2 | 0x80);
            i += 2;
        } else {
            valid = false; // a character EUC-JP's JIS X 0208 lacks
            i += s1 >= 0x81 && s2 ? 2 : 1;
        }
    }
    return out;
}

// EUC-JP hiragana and ー ("\xa4\xdb\xa4\xf3" ほん) as UTF-16; empty for
// anything else.
QString eucJpHiragana(QByteArrayView euc)
{
    if (euc.isEmpty() || euc.size() % 2)
        return {};
    QString out;
    out.reserve(euc.size() / 2);
    for (qsizetype i = 0; i < euc.size(); i += 2) {
        const auto lead = static_cast<unsigned char>(euc[i]), trail = static_cast<unsigned char>(euc[i + 1]);
        if (lead == 0xA4 && trail >= 0xA1 && trail <= 0xF3)
            out += QChar(static_cast<char16_t>(u'\u3041' + (trail - 0xA1)));
        else if (lead == 0xA1 && trail == 0xBC)
            out += u'ー';
        else
            return {};
    }
    return out;
}

// Prefecture bits as the table writes them, "01,13".
QByteArray codesText(std::uint64_t bits)
{
    QByteArray out;
    for (int code = 1; code <= PlaceNames::kPrefectures; ++code)
        if (bits >> (code - 1) & 1)
            out += (out.isEmpty() ? "" : ",") + QByteArray::number(code).rightJustified(2, '0');
    return out;
}

bool isPlaceKanji(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'\u4E00' && u <= u'\u9FFF') || (u >= u'\u3400' && u <= u'\u4DBF') || u == u'々';
}

std::vector<QByteArrayView> splitTabs(QByteArrayView line)
{
    std::vector<QByteArrayView> fields;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == '\t') {
            fields.push_back(line.sliced(from, i - from));
            from = i + 1;
        }
    return fields;
}

// A decimal number of at most six digits; -1 for anything else.
int smallNumber(QByteArrayView s)
{
    if (s.isEmpty() || s.size() > 6)
        return -1;
    int n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool parseCounts(QByteArrayView s, int *a, int *b)
{
    const qsizetype comma = s.indexOf(',');
    if (comma < 0)
        return false;
    *a = smallNumber(s.first(comma));
    *b = smallNumber(s.sliced(comma + 1));
    return *a >= 0 && *b >= 0;
}

// Prefecture codes "01,13,47" as bits; false for anything else.
bool parseCodes(QByteArrayView s, std::uint64_t *bits)
{
    *bits = 0;
    if (s.isEmpty())
        return true;
    for (qsizetype i = 0; i < s.size(); i += 3) {
        if (i + 2 > s.size() || (i + 2 < s.size() && s[i + 2] != ','))
            return false;
        const int code = smallNumber(s.sliced(i, 2));
        if (code < 1 || code > PlaceNames::kPrefectures)
            return false;
        *bits |= std::uint64_t{1} << (code - 1);
    }
    return true;
}

QString decoded(QByteArrayView utf8, bool *ok)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = decoder.decode(utf8);
    *ok = !decoder.hasError();
    return s;
}

bool hasRegion(const PlaceNames::Candidate &c, int region)
{
    return region >= 1 && region <= PlaceNames::kPrefectures && (c.prefectures >> (region - 1) & 1);
}

// A place's own name over a municipality's name cut short, and a name of
// the Okinawan dictionary without a postal code last.
int strength(PlaceNames::Kind kind)
{
    switch (kind) {
    case PlaceNames::Kind::OkinawaPostal:
    case PlaceNames::Kind::Municipality:
    case PlaceNames::Kind::Town: return 2;
    case PlaceNames::Kind::Stem: return 1;
    case PlaceNames::Kind::Okinawa: return 0;
    }
    return 0;
}

qsizetype commonPrefix(QStringView a, QStringView b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

// The first kana without its voicing mark: a name inside a compound is
// often voiced (西口 ニシクチ, 駅西口 ニシグチ).
QChar unvoiced(QChar c)
{
    static constexpr QStringView voiced = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ";
    static constexpr QStringView plain = u"カキクケコサシスセソタチツテトハヒフヘホハヒフヘホ";
    const qsizetype at = voiced.indexOf(c);
    return at >= 0 ? plain[at] : c;
}

bool sameReading(const QString &place, const QString &mecab, bool inCompound)
{
    if (place == mecab)
        return true;
    return inCompound && place.size() == mecab.size() && !place.isEmpty() &&
           unvoiced(place.front()) == unvoiced(mecab.front()) &&
           QStringView(place).sliced(1) == QStringView(mecab).sliced(1);
}

} // namespace

bool PlaceNames::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("地名の読みのファイル %1 を開けません").arg(path);
        return false;
    }
    if (file.size() > kMaxBytes) {
        if (error)
            *error = QStringLiteral("地名の読みのファイル %1 は大きすぎます").arg(path);
        return false;
    }
    return load(file.read(kMaxBytes + 1), error);
}

bool PlaceNames::load(QByteArray data, QString *error)
{
    data_.clear();
    lines_.clear();
    prefectures_ = {};
    towns_.clear();
    loadedBytes_ = 0;
    int number = 0;
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("地名の読みの %1 行目: %2").arg(number).arg(why);
        data_.clear();
        lines_.clear();
        prefectures_ = {};
        towns_.clear();
        loadedBytes_ = 0;
        return false;
    };
    if (data.size() > kMaxBytes)
        return refuse(QStringLiteral("大きすぎます"));
    std::array<Prefecture, kPrefectures> prefectures{};
    std::vector<std::uint32_t> lines;
    std::vector<Town> towns;
    QByteArrayView previous;
    qsizetype at = 0;
    while (at < data.size()) {
        ++number;
        qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            end = data.size();
        const QByteArrayView line = QByteArrayView(data).sliced(at, end - at);
        const std::vector<QByteArrayView> fields = splitTabs(line);
        const qsizetype start = at;
        at = end + 1;
        if (number == 1) {
            if (line != kMagic)
                return refuse(QStringLiteral("地名の読みのファイルではありません"));
            continue;
        }
        if (number <= kPrefectures + 1) {
            // P<code>, name, kana, then the municipalities' 町 and 村 counts.
            Prefecture p;
            bool nameOk = false, kanaOk = false;
            if (fields.size() == 5 && fields[0].size() == 3 && fields[0][0] == 'P')
                p.name = decoded(fields[1], &nameOk), p.kana = decoded(fields[2], &kanaOk);
            if (!nameOk || !kanaOk || smallNumber(fields[0].sliced(1)) != number - 1 || p.name.isEmpty() ||
                !isKatakanaOnly(p.kana) ||
                !parseCounts(fields[3], &p.custom.municipalityCho, &p.custom.municipalityMachi) ||
                !parseCounts(fields[4], &p.custom.municipalitySon, &p.custom.municipalityMura))
                return refuse(QStringLiteral("都道府県 %1 の行の形が違います").arg(number - 1));
            prefectures[static_cast<std::size_t>(number - 2)] = std::move(p);
            continue;
        }
        if (line.isEmpty() && at >= data.size())
            break; // the final newline
        bool writtenOk = false, readingOk = false;
        std::uint64_t bits = 0;
        const bool town = fields.size() == 5; // a town, its reading to come
        const QString written = fields.size() == 4 || town ? decoded(fields[0], &writtenOk) : QString();
        const QString reading = fields.size() == 4 ? decoded(fields[1], &readingOk) : QString();
        if (!writtenOk || (!town && (!readingOk || !isKatakanaOnly(reading))) || written.isEmpty() ||
            written.size() > kMaxWrittenLength || fields[2].size() != 1 ||
            !QByteArrayView(town ? "t" : "mstzo").contains(fields[2][0]) || !parseCodes(fields[3], &bits) ||
            (town && !fields[1].isEmpty()))
            return refuse(QStringLiteral("「表記、読み、種類、都道府県」の形ではありません"));
        if (!previous.isNull() && fields[0] < previous)
            return refuse(QStringLiteral("表記の順に並んでいません"));
        previous = fields[0];
        if (!town) {
            lines.push_back(static_cast<std::uint32_t>(start));
            continue;
        }
        // One count for each prefecture, in the codes' order.
        Town t{written, bits, {}};
        const QByteArrayView codes = fields[3], counts = fields[4];
        for (qsizetype c = 0, n = 0; c < codes.size() || n < counts.size(); c += 3) {
            qsizetype comma = counts.indexOf(',', n);
            if (comma < 0)
                comma = counts.size();
            const int count = n < counts.size() ? smallNumber(counts.sliced(n, comma - n)) : -1;
            if (c >= codes.size() || count < 1)
                return refuse(QStringLiteral("町の数が都道府県の数と合いません"));
            t.counts.emplace_back(smallNumber(codes.sliced(c, 2)), count);
            n = comma + 1;
        }
        if (t.counts.empty())
            return refuse(QStringLiteral("町の都道府県がありません"));
        towns.push_back(std::move(t));
    }
    if (number < kPrefectures + 1)
        return refuse(QStringLiteral("都道府県の行が足りません"));
    if (!data.endsWith('\n'))
        data += '\n'; // the towns' readings go after it
    data_ = std::move(data);
    lines_ = std::move(lines);
    prefectures_ = std::move(prefectures);
    towns_ = std::move(towns);
    loadedBytes_ = data_.size();
    return true;
}

qsizetype PlaceNames::addTownReadingsFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("町名の読みのファイル %1 を開けません").arg(path);
        return -1;
    }
    if (file.size() > kMaxTownReadingsBytes) {
        if (error)
            *error = QStringLiteral("町名の読みのファイル %1 は大きすぎます").arg(path);
        return -1;
    }
    return addTownReadings(file.read(kMaxTownReadingsBytes + 1));
}

qsizetype PlaceNames::addTownReadings(QByteArrayView geo)
{
    data_.truncate(loadedBytes_);
    std::erase_if(lines_, [this](std::uint32_t start) { return start >= loadedBytes_; });
    for (Prefecture &p : prefectures_)
        p.custom.townCho = p.custom.townMachi = 0;
    if (towns_.empty() || geo.size() > kMaxTownReadingsBytes)
        return 0;
    std::vector<QString> names;
    names.reserve(towns_.size());
    for (const Town &town : towns_)
        names.push_back(town.written);
    const std::vector<QByteArray> eucNames = eucJpNames(names);
    QHash<QByteArray, std::size_t> townAt;
    townAt.reserve(static_cast<qsizetype>(towns_.size()));
    for (std::size_t i = 0; i < towns_.size() && i < eucNames.size(); ++i)
        if (!eucNames[i].isEmpty())
            townAt.insert(eucNames[i], i);
    // Each town's readings as hiragana, in the file's order.
    std::vector<QStringList> readings(towns_.size());
    for (qsizetype at = 0; at < geo.size();) {
        qsizetype end = geo.indexOf('\n', at);
        if (end < 0)
            end = geo.size();
        const QByteArrayView line = geo.sliced(at, end - at);
        at = end + 1;
        const qsizetype slash = line.indexOf(" /");
        if (line.size() > kMaxTownLineLength || line.startsWith(';') || slash < 0)
            continue;
        // SKK marks some entries with a leading ">" (a prefix entry).
        QByteArrayView kanaBytes = line.first(slash);
        while (kanaBytes.startsWith('>'))
            kanaBytes = kanaBytes.sliced(1);
        const QString kana = kanaBytes.size() > kMaxWrittenLength * 8 ? QString() : eucJpHiragana(kanaBytes);
        if (kana.isEmpty())
            continue;
        for (qsizetype from = slash + 2; from < line.size();) {
            qsizetype to = line.indexOf('/', from);
            if (to < 0)
                to = line.size();
            QByteArrayView word = line.sliced(from, to - from);
            from = to + 1;
            if (const qsizetype note = word.indexOf(';'); note >= 0)
                word.truncate(note);
            const auto found = townAt.constFind(QByteArray::fromRawData(word.data(), word.size()));
            if (found != townAt.cend() && !readings[*found].contains(kana))
                readings[*found].append(kana);
        }
    }
    QByteArray data = std::move(data_);
    qsizetype added = 0;
    for (std::size_t i = 0; i < towns_.size(); ++i) {
        const Town &town = towns_[i];
        const bool single = readings[i].size() == 1;
        QStringList spoken;
        for (const QString &r : readings[i])
            if (const QString s = spokenKatakana(r); !spoken.contains(s))
                spoken << s;
        const QByteArray codes = single ? codesText(town.prefectures) : QByteArray();
        for (const QString &s : spoken) {
            if (data.size() > 4 * kMaxBytes)
                break; // far more than the postal data's towns have
            lines_.push_back(static_cast<std::uint32_t>(data.size()));
            data += town.written.toUtf8() + '\t' + s.toUtf8() + "\tt\t" + codes + '\n';
            ++added;
        }
        if (single && town.written.endsWith(u'町'))
            for (const auto &[code, count] : town.counts) {
                Custom &c = prefectures_[static_cast<std::size_t>(code - 1)].custom;
                if (readings[i].front().endsWith(u"ちょう"))
                    c.townCho += count;
                else if (readings[i].front().endsWith(u"まち"))
                    c.townMachi += count;
            }
    }
    data_ = std::move(data);
    // Ordered as the table's own lines: by written, reading, kind and codes.
    std::vector<std::pair<QByteArrayView, std::uint32_t>> keyed;
    keyed.reserve(lines_.size());
    for (const std::uint32_t start : lines_) {
        qsizetype end = data_.indexOf('\n', start);
        keyed.emplace_back(QByteArrayView(data_).sliced(start, (end < 0 ? data_.size() : end) - start), start);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        lines_[i] = keyed[i].second;
    return added;
}

QByteArrayView PlaceNames::fieldOf(std::size_t line, int field) const
{
    const qsizetype start = lines_[line];
    if (field == 0) // the look-ups' key: no need to split the rest
        return QByteArrayView(data_).sliced(start, data_.indexOf('\t', start) - start);
    qsizetype end = data_.indexOf('\n', start);
    if (end < 0)
        end = data_.size();
    const std::vector<QByteArrayView> fields = splitTabs(QByteArrayView(data_).sliced(start, end - start));
    return fields[static_cast<std::size_t>(field)]; // checked to be four at load
}

PlaceNames::Candidate PlaceNames::candidateAt(std::size_t line) const
{
    Candidate c;
    c.reading = QString::fromUtf8(fieldOf(line, 1));
    c.kind = static_cast<Kind>(fieldOf(line, 2).front());
    (void)parseCodes(fieldOf(line, 3), &c.prefectures);
    return c;
}

std::size_t PlaceNames::lowerBound(QByteArrayView written) const
{
    std::size_t lo = 0, hi = lines_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (fieldOf(mid, 0) < written)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::vector<PlaceNames::Candidate> PlaceNames::candidates(QStringView written) const
{
    std::vector<Candidate> out;
    const QByteArray key = written.toUtf8();
    for (std::size_t i = lowerBound(key); i < lines_.size() && fieldOf(i, 0) == key; ++i)
        out.push_back(candidateAt(i));
    return out;
}

int PlaceNames::prefectureCode(QStringView text) const
{
    const QString t = text.trimmed().toString();
    bool number = false;
    const int code = t.toInt(&number);
    if (number)
        return code >= 1 && code <= kPrefectures && t.size() <= 2 ? code : 0;
    if (t.isEmpty())
        return 0;
    const QString kana = hiraganaToKatakana(t);
    for (int i = 0; i < kPrefectures; ++i) {
        const Prefecture &p = prefectures_[static_cast<std::size_t>(i)];
        if (p.name.isEmpty())
            continue;
        // 北海道 alone keeps its 道; the others may drop 都, 府 or 県.
        const QStringView shortName =
            p.name.size() > 2 && p.name != u"北海道" ? QStringView(p.name).chopped(1) : QStringView(p.name);
        if (t == p.name || t == shortName || kana == p.kana)
            return i + 1;
    }
    return 0;
}

int PlaceNames::regionHint(QByteArrayView readingDictionary)
{
    static constexpr QByteArrayView prefix = "# 地域 ";
    int region = 0;
    for (qsizetype at = readingDictionary.indexOf(prefix); at >= 0;
         at = readingDictionary.indexOf(prefix, at + prefix.size())) {
        if (at > 0 && readingDictionary[at - 1] != '\n')
            continue;
        const QByteArrayView code = readingDictionary.sliced(at + prefix.size())
                                        .first(std::min<qsizetype>(2, readingDictionary.size() - at - prefix.size()));
        const int n = smallNumber(code);
        if (code.size() == 2 && n >= 1 && n <= kPrefectures)
            region = n;
    }
    return region;
}

QString PlaceNames::prefectureName(int code) const
{
    return code >= 1 && code <= kPrefectures ? prefectures_[static_cast<std::size_t>(code - 1)].name : QString();
}

PlaceNames::Custom PlaceNames::custom(int code) const
{
    return code >= 1 && code <= kPrefectures ? prefectures_[static_cast<std::size_t>(code - 1)].custom : Custom{};
}

QString PlaceNames::suffixReading(QChar suffix, int region, bool nearlyAll) const
{
    const Custom c = custom(region);
    // A custom is one two names in three follow; nearly all: seven in eight.
    const int part = nearlyAll ? 7 : 2, whole = nearlyAll ? 8 : 3;
    const auto decided = [&](int a, int b, QStringView ra, QStringView rb) {
        if (a + b > 0 && whole * a >= part * (a + b))
            return ra.toString();
        if (a + b > 0 && whole * b >= part * (a + b))
            return rb.toString();
        return QString();
    };
    if (suffix == u'町') {
        // Stop names are towns' names more than municipalities'.
        if (c.townCho + c.townMachi > 0)
            return decided(c.townCho, c.townMachi, u"チョー", u"マチ");
        return decided(c.municipalityCho, c.municipalityMachi, u"チョー", u"マチ");
    }
    if (suffix == u'村')
        return decided(c.municipalitySon, c.municipalityMura, u"ソン", u"ムラ");
    return {};
}

QString PlaceNames::choose(QStringView written, const std::vector<Candidate> &candidates, int region,
                           const QString &mecabReading) const
{
    std::vector<const Candidate *> pool;
    // Readings the data places in the region, the strongest kind of them.
    int best = -1;
    for (const Candidate &c : candidates)
        if (hasRegion(c, region))
            best = std::max(best, strength(c.kind));
    for (const Candidate &c : candidates)
        if (best >= 0 ? hasRegion(c, region) && strength(c.kind) == best
                      : c.kind != Kind::Okinawa && c.kind != Kind::OkinawaPostal)
            pool.push_back(&c);
    if (pool.empty())
        return mecabReading;
    const auto narrow = [&pool](const auto &keep) {
        std::vector<const Candidate *> kept;
        std::copy_if(pool.begin(), pool.end(), std::back_inserter(kept), keep);
        if (!kept.empty())
            pool = std::move(kept);
    };
    const auto single = [&pool] {
        return std::all_of(pool.begin(), pool.end(),
                           [&](const Candidate *c) { return c->reading == pool[0]->reading; });
    };
    if (single())
        return pool[0]->reading;
    // Kyushu and Okinawa read 原 バル or ハル, Okinawa 城 グスク.
    if (region >= 40 && written.contains(u'原'))
        narrow([](const Candidate *c) { return c->reading.contains(u"バル") || c->reading.contains(u"ハル"); });
    if (region == 47 && written.contains(u'城'))
        narrow([](const Candidate *c) { return c->reading.contains(u"グスク") || c->reading.contains(u"グシク"); });
    if (single())
        return pool[0]->reading;
    // A custom nearly all the region's names follow goes first; else
    // MeCab's reading where a place has it, as MeCab knows the common names
    // (東町 ヒガシマチ in Hokkaido, where three towns in four are チョウ).
    if (const QString suffix = written.isEmpty() ? QString() : suffixReading(written.back(), region, true);
        !suffix.isEmpty())
        narrow([&](const Candidate *c) { return c->reading.endsWith(suffix); });
    if (single())
        return pool[0]->reading;
    for (const Candidate *c : pool)
        if (c->reading == mecabReading)
            return mecabReading;
    if (const QString suffix = written.isEmpty() ? QString() : suffixReading(written.back(), region); !suffix.isEmpty())
        narrow([&](const Candidate *c) { return c->reading.endsWith(suffix); });
    if (single())
        return pool[0]->reading;
    // A municipality's name is known further than a town's.
    narrow([](const Candidate *c) { return c->kind == Kind::Municipality || c->kind == Kind::Stem; });
    // Else the reading nearest MeCab's (a word's reading differs from the
    // place's in a part, 豊栄 トヨヒデ for トヨサカ).
    const Candidate *nearest = pool[0];
    for (const Candidate *c : pool) {
        const qsizetype a = commonPrefix(c->reading, mecabReading), b = commonPrefix(nearest->reading, mecabReading);
        if (a > b || (a == b && std::abs(c->reading.size() - mecabReading.size()) <
                                    std::abs(nearest->reading.size() - mecabReading.size())))
            nearest = c;
    }
    return nearest->reading;
}

QString PlaceNames::reading(const QString &text, int region, const std::vector<bool> &starts, const Reader &mecab) const
{
    const auto startsAt = [&](qsizetype i) {
        return static_cast<std::size_t>(i) < starts.size() && starts[static_cast<std::size_t>(i)];
    };
    QString out;
    QString pending;
    bool knownEnd = false; // pending ends in a place name MeCab reads right
    // A name the data lacks still takes the region's 町 and 村.
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        const QString suffix = !knownEnd && pending.size() >= 3 && isPlaceKanji(pending[pending.size() - 2])
                                   ? suffixReading(pending.back(), region)
                                   : QString();
        out += suffix.isEmpty() ? mecab(pending) : mecab(pending.chopped(1)) + suffix;
        pending.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype matched = 0;
        std::vector<Candidate> found;
        if (startsAt(i) && isPlaceKanji(text[i])) {
            // The longest entry ending at a word's end: a prefix no entry
            // starts with ends the search.
            for (qsizetype n = 2; n <= kMaxWrittenLength && i + n <= text.size(); ++n) {
                const QByteArray key = QStringView(text).sliced(i, n).toUtf8();
                const std::size_t at = lowerBound(key);
                if (at == lines_.size() || !fieldOf(at, 0).startsWith(key))
                    break;
                // MeCab may take a suffix into the word before it (大|野村).
                const bool end = startsAt(i + n) || (i + n < text.size() && kSuffixes.contains(text[i + n]));
                if (end && fieldOf(at, 0) == key) {
                    matched = n;
                    found = candidates(QStringView(text).sliced(i, n));
                }
            }
        }
        if (matched) {
            const QString written = text.sliced(i, matched);
            const QString mecabReading = mecab(written);
            const QString chosen = choose(written, found, region, mecabReading);
            // MeCab keeps what it reads as a place does: read in its text, a
            // name keeps the sound changes of its neighbours (駅西口 ニシグチ,
            // 伊能橋 バシ).
            const bool inside = i > 0 && isPlaceKanji(text[i - 1]);
            if (!sameReading(chosen, mecabReading, inside)) {
                flush();
                out += chosen;
                i += matched;
                continue;
            }
        }
        if (matched) {
            pending += QStringView(text).sliced(i, matched);
            i += matched;
        } else {
            pending += text[i++];
        }
        knownEnd = matched > 0;
    }
    flush();
    return out;
}

} // namespace mirtos
