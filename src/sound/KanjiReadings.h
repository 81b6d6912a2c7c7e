#pragma once
// Readings of single kanji from KANJIDIC (the Electronic Dictionary Research
// and Development Group's file, CC BY-SA; Debian's kanjidic package), for
// the kanji MeCab's dictionary has no reading of.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <unordered_map>

namespace mirtos {

class KanjiReadings {
public:
    // A kanji's readings in katakana, in the file's order: on (音) readings,
    // and the stems of the kun (訓) readings (いさ.める -> イサ).
    struct Entry {
        QStringList on;
        QStringList kun;
    };

    // Larger files, longer lines and more entries than these are not read.
    static constexpr qsizetype kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr qsizetype kMaxLineBytes = 4096;
    static constexpr qsizetype kMaxEntries = 20000;
    static constexpr qsizetype kMaxReadings = 32; // of each kind, per kanji

    // Where Debian's kanjidic package puts the file.
    static QString defaultPath() { return QStringLiteral("/usr/share/edict/kanjidic"); }
    // The file at defaultPath(), read once, on first use; empty when missing.
    static const KanjiReadings &installed();

    // The file's EUC-JP lines "亜 3021 U4e9c … ア つ.ぐ T1 や … {Asia}": the
    // kanji from its U field, the kana fields before T1 its readings. Lines
    // that do not read so are skipped; false when none reads.
    bool load(QByteArrayView bytes);
    const Entry *find(char32_t kanji) const;
    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }

private:
    std::unordered_map<char32_t, Entry> entries_;
};

} // namespace mirtos
