#pragma once
// Japanese text to the katakana the speech engine reads: eSpeak NG's
// Japanese voice knows kana only, so kanji need MeCab's pronunciations
// ("次は" -> "ツギワ", the particle read as it is spoken). Stop names MeCab
// gets wrong are fixed by a reading dictionary applied first.

#include "sound/PlaceNames.h"
#include "sound/ReadingDictionary.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace mirtos {

// A run of ASCII or full-width digits read as a Japanese number ("2024" ->
// "ニセンニジューヨン"); numbers with a leading zero or of 13 digits and more
// are read digit by digit. Empty for anything that is not all digits.
QString numberReading(QStringView digits);

class ReadingConverter {
public:
    // Told every text reading() reads, on the thread that reads it.
    using Observer = std::function<void(const QString &text)>;

    // `dictionaryDir`: a MeCab system dictionary; empty for the IPA
    // dictionary the readings are made for (ipadicDir()), never the one the
    // system's mecabrc names. `observer` may be empty.
    explicit ReadingConverter(QString dictionaryDir = {}, Observer observer = {});
    ~ReadingConverter();
    ReadingConverter(const ReadingConverter &) = delete;
    ReadingConverter &operator=(const ReadingConverter &) = delete;

    // The UTF-8 IPA dictionary's folder: the one found when the program was
    // built, else the first of the places Debian and MeCab's own install put
    // it; empty when none holds one.
    static QString ipadicDir();

    // Starts MeCab on the dictionary folder with that folder's own settings
    // (no mecabrc, no user dictionary); false when it cannot, said once
    // through messages(). Without MeCab, reading() still applies the reading
    // dictionary and turns kana into katakana.
    bool open();
    bool isOpen() const { return static_cast<bool>(mecab_); }

    // Files larger than this are not read: the dictionary is read on the
    // interface thread.
    static constexpr qint64 kMaxDictionaryBytes = 4 * 1024 * 1024;

    // Replaces the reading dictionary with the files' lines "表記,読み"
    // (UTF-8; see ReadingDictionary::load), a later file's entries winning,
    // and the region with the last one a file names (PlaceNames::regionHint).
    // Refused lines are reported, with the file and their lines, once for
    // the same file and lines; a missing file adds nothing.
    void loadDictionaries(const QStringList &paths);
    void loadDictionary(const QString &path) { loadDictionaries({path}); }
    // The same from the file's bytes, without a report.
    void loadDictionaryData(QByteArrayView utf8);
    qsizetype dictionarySize() const;

    // The katakana reading, keeping "、" and "。" for the pauses. Safe to
    // call from any one thread at a time, and while another thread loads
    // the dictionary (the reading then uses the old or the new one whole).
    // A dictionary entry replaces whole words only: it must begin and end
    // where MeCab's words do (without MeCab, where the script changes).
    QString reading(const QString &text) const;
    // Only the dictionary's readings put in, the rest left as written: for an
    // engine that reads kanji itself.
    QString withDictionaryReadings(const QString &text) const;

    // The place-name readings (PlaceNames), read from `path` at the first
    // reading that needs them, the towns' readings from `townReadings`
    // (SKK-JISYO.geo); an empty path, or a file that does not read, leaves
    // them out. A missing `townReadings` is said once through messages(),
    // on the calling thread. `region`: the prefecture code (1-47) the names
    // lie in, 0 for none.
    void usePlaceNames(const QString &path, const QString &townReadings = PlaceNames::installedTownReadings());
    void setRegion(int region);
    int region() const;
    // Where the program's own copy of the place names is.
    static QString bundledPlaceNames();

    // A reading and what makes it unsure, for a person to check those first.
    struct CheckedReading {
        QString reading;
        QStringList guessed;   // kanji read by their own reading alone (KANJIDIC)
        QStringList unread;    // kanji with no reading at all
        QStringList ambiguous; // names the dictionary reads in several ways: "八幡（ヤハタ・ヤワタ）"
        bool uncertain() const { return !guessed.isEmpty() || !unread.isEmpty() || !ambiguous.isEmpty(); }
    };
    // reading(), with what it was unsure of; same threading rule.
    CheckedReading checkedReading(const QString &text) const;

private:
    struct MeCab;
    // A word as MeCab found it: its written form and its features.
    struct Token {
        QString surface;
        QStringList features;
        bool known = false;
        bool spaceBefore = false;
    };
    QString convert(const QString &text, bool readTheRest) const;
    QString mecabReading(const QString &written) const;
    QString placesAndMecabReading(const QString &written) const;
    std::shared_ptr<const PlaceNames> placeNames() const;
    QString tokensReading(const std::vector<Token> &tokens) const;
    QString wordReading(const Token &token) const;
    // The reading of tokens[i] as part of a place name (港南町 コーナンチョー).
    static QString placeNameReading(const std::vector<Token> &tokens, std::size_t i, const QString &reading);
    QString kanjiReading(QChar kanji) const;
    // The reading of word[at], a kanji MeCab has no reading of, from KANJIDIC.
    QString guessedKanjiReading(const QString &word, qsizetype at) const;
    // Per UTF-16 position of `text` (and its end): whether a word starts there.
    std::vector<bool> wordBoundaries(const QString &text) const;
    std::shared_ptr<const ReadingDictionary> dictionary() const;
    void setDictionary(std::shared_ptr<const ReadingDictionary> d);

    QString dictionaryDir_;
    const Observer observer_; // fixed from the start: read on any thread
    std::unique_ptr<MeCab> mecab_;
    bool openFailureReported_ = false;
    // Set while checkedReading() runs: reading() is called from one thread at a time.
    mutable CheckedReading *notes_ = nullptr;
    mutable std::mutex dictionaryMutex_;
    std::shared_ptr<const ReadingDictionary> dictionary_ = std::make_shared<ReadingDictionary>();
    std::set<QString> reported_; // the refusals already shown: file and lines
    mutable std::mutex placesMutex_;
    QString placesPath_;
    QString townReadingsPath_;
    bool townReadingsMissingTold_ = false;
    mutable std::shared_ptr<const PlaceNames> places_;
    int region_ = 0;
};

} // namespace mirtos
