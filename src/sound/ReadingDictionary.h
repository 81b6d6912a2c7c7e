#pragma once
// The reading dictionary: stop names and phrases MeCab reads wrong, each
// with the katakana it should read, matched longest first along a text.
// Entries are short (a name, a phrase), so a match is looked up in a trie
// of at most kMaxWrittenLength steps from each position: linear in the text.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace mirtos {

// Hiragana to katakana; everything else unchanged.
QString hiraganaToKatakana(QStringView text);

class ReadingDictionary {
public:
    // Longer entries (in UTF-16 code units) are refused.
    static constexpr qsizetype kMaxWrittenLength = 64;
    static constexpr qsizetype kMaxReadingLength = 256;

    // Replaces the entries with the lines "表記,読み" of UTF-8 text (a
    // byte-order mark is skipped). Blank lines and '#' comments are skipped;
    // a later line for the same written form wins. A reading is katakana
    // once hiragana are turned into katakana, and may hold "・", "、", "。"
    // and spaces. Returns the 1-based numbers of the lines refused as too
    // long; `malformed`, when given, receives those of the lines not of that
    // form (not two fields, an empty written form, a reading not katakana).
    std::vector<int> load(QByteArrayView utf8, std::vector<int> *malformed = nullptr);
    // The same without clearing first: these lines win over those loaded.
    std::vector<int> add(QByteArrayView utf8, std::vector<int> *malformed = nullptr);
    void clear();
    qsizetype size() const { return readings_.size(); }

    // The longest entry written at text[from...]: its length, 0 for none;
    // `reading` then holds its reading.
    qsizetype match(QStringView text, qsizetype from, QStringView *reading) const;
    // The same, the entry ending only where `ends` (one flag per position
    // of text and its end) allows.
    qsizetype match(QStringView text, qsizetype from, QStringView *reading, const std::vector<bool> &ends) const;

private:
    void insert(QStringView written, const QString &reading);

    // Node 0 is the root; an edge is keyed by its node and the next code unit.
    std::unordered_map<std::uint64_t, std::uint32_t> edges_;
    std::vector<std::int32_t> readingAt_{-1}; // per node: index into readings_, or -1
    std::vector<QString> readings_;
};

} // namespace mirtos
