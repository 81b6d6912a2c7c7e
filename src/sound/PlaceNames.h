#pragma once
// Readings of Japan's municipality and town names (assets/places/places.txt,
// made by scripts/make-place-names.py from public data, with the towns'
// kana added from Debian's SKK-JISYO.geo at run time): stop names are
// mostly places, and MeCab reads many of them as a word or a person's name
// instead (豊栄 トヨヒデ, 北上 ホクジョー). A name may have several readings;
// the region a feed lies in picks among them, and gives the region's custom
// for 町 (チョウ or マチ) and 村 (ソン or ムラ).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace mirtos {

class PlaceNames {
public:
    // Larger files are refused.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    // Longer written forms are not looked up (UTF-16 code units).
    static constexpr qsizetype kMaxWrittenLength = 24;
    static constexpr int kPrefectures = 47;

    // Stem: a municipality without its 市, 町, 村 or 区. OkinawaPostal: an
    // Okinawan place with a postal code; Okinawa: another Okinawan place.
    enum class Kind : char { Municipality = 'm', Stem = 's', Town = 't', OkinawaPostal = 'z', Okinawa = 'o' };
    struct Candidate {
        QString reading;
        Kind kind = Kind::Town;
        std::uint64_t prefectures = 0; // bit n-1 for prefecture code n
    };
    // The readings of 町 and 村 counted over the data's own names in one
    // prefecture: towns ending in 町, municipalities ending in 町 and 村.
    struct Custom {
        int townCho = 0, townMachi = 0;
        int municipalityCho = 0, municipalityMachi = 0;
        int municipalitySon = 0, municipalityMura = 0;
    };

    // Reads the table from the file's bytes; false, with the Japanese
    // reason, for anything not of its form (every line is checked, and the
    // entries must be sorted). Its towns have no reading until
    // addTownReadings().
    bool load(QByteArray data, QString *error = nullptr);
    // The same from a file of at most kMaxBytes.
    bool loadFile(const QString &path, QString *error = nullptr);

    // SKK-JISYO.geo (GPL-2+) is read where Debian's skkdic-extra installs
    // it, never bundled with the program.
    static QString installedTownReadings() { return QStringLiteral("/usr/share/skk/SKK-JISYO.geo"); }
    static constexpr qint64 kMaxTownReadingsBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxTownLineLength = 4096;
    // Gives the table's towns their readings from SKK-JISYO.geo's EUC-JP
    // lines "かな /表記/表記;注/", replacing those an earlier call gave: a
    // town of one reading keeps the prefectures its towns are in, one of
    // several none, and those ending in 町 count in the region's custom.
    // Lines not of that form are skipped; the number of readings given.
    qsizetype addTownReadings(QByteArrayView geo);
    // The same from a file of at most kMaxTownReadingsBytes; -1, with the
    // Japanese reason, when it cannot be read.
    qsizetype addTownReadingsFile(const QString &path, QString *error = nullptr);
    // The towns the table names, read or not.
    qsizetype townCount() const { return static_cast<qsizetype>(towns_.size()); }
    bool isEmpty() const { return lines_.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(lines_.size()); }

    // Every reading of exactly `written`, in the file's order.
    std::vector<Candidate> candidates(QStringView written) const;

    // 1-47 for a prefecture's name (沖縄県, 沖縄), its kana, or its code
    // ("47", "07"); 0 when it is none.
    int prefectureCode(QStringView text) const;
    QString prefectureName(int code) const;
    Custom custom(int code) const;

    // The katakana reading of `text`: the longest place name starting at
    // each word start (`starts`, one flag per position and the end) gets the
    // place's reading, chosen for `region` (0 for none); the rest is read by
    // `mecab`, with 町 and 村 after it as the region says them.
    using Reader = std::function<QString(const QString &)>;
    QString reading(const QString &text, int region, const std::vector<bool> &starts, const Reader &mecab) const;

    // The region a reading dictionary names in a line "# 地域 NN ..." (NN
    // the prefecture code, as hy3 gtfs-import writes it): 0 for none; the
    // last such line wins.
    static int regionHint(QByteArrayView readingDictionary);

    // The reading of `written` chosen among its `candidates` for `region`,
    // `mecabReading` being the one MeCab gives.
    QString choose(QStringView written, const std::vector<Candidate> &candidates, int region,
                   const QString &mecabReading) const;
    // The reading the region gives 町 or 村 at the end of a name (チョー,
    // マチ, ソン, ムラ); empty when the region's names do not agree (two in
    // three, or with `nearlyAll` seven in eight, read it so).
    QString suffixReading(QChar suffix, int region, bool nearlyAll = false) const;

private:
    struct Prefecture {
        QString name, kana;
        Custom custom;
    };
    // A town of the postal data: the prefectures it is in, with how many
    // towns of the name each has.
    struct Town {
        QString written;
        std::uint64_t prefectures = 0;
        std::vector<std::pair<int, int>> counts; // prefecture code, towns
    };
    QByteArrayView fieldOf(std::size_t line, int field) const;
    Candidate candidateAt(std::size_t line) const;
    std::size_t lowerBound(QByteArrayView written) const;

    QByteArray data_;
    std::vector<std::uint32_t> lines_; // the byte offset of each entry line
    std::array<Prefecture, kPrefectures> prefectures_{};
    std::vector<Town> towns_;
    // The bytes load() read: the towns' readings follow them.
    qsizetype loadedBytes_ = 0;
};

} // namespace mirtos
