#pragma once
// The names file names.csv beside the fare files: each stop's name in the
// languages a bus shows and announces it in, keyed by its Japanese name as
// the fare files write it. UTF-8 text (a BOM is allowed), one table that
// spreadsheet and CSV tools edit by hand:
//
//   ja,en,zh-Hans,zh-Hant,ko
//   矢向,Yako,矢向,矢向,야코
//   末吉橋,Sueyoshibashi,,,
//
// The header names the languages (languageCode(), in any order, ja
// required, each once); a line may stop short, and an empty cell means the
// stop has no name in that language. One file serves every route of the
// folder: the stops are the same, and a hand-made correction is made once.

#include "base/Language.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace mirtos {

inline constexpr const char16_t *kStopNamesFileName = u"names.csv";
inline constexpr qsizetype kMaxStopNamesBytes = 4 * 1024 * 1024;

class StopNames {
public:
    struct Stop {
        std::array<QString, kLanguageCount> names; // by languageIndex(); Ja is the key, never empty
        int line = 0;                              // the line it was read from; 0 when not read
    };

    // The stops in file order.
    const std::vector<Stop> &stops() const { return stops_; }
    bool empty() const { return stops_.empty(); }
    // The stop named `ja`, or nullptr.
    const Stop *find(const QString &ja) const;
    // The name of stop `ja` in `language`; empty when there is none.
    QString name(const QString &ja, Language language) const;
    // Adds the stop `ja` when new (at the end), then sets its name in
    // `language`; blanks are folded as the reader folds them. An empty `ja`
    // adds nothing. Returns the stop, or nullptr for an empty `ja`.
    Stop *set(const QString &ja, Language language, const QString &name);
    // Removes stop `ja`, if there.
    void remove(const QString &ja);

    // Names as the file holds them: trimmed, runs of blanks and line breaks
    // as one space, without byte-order marks (invisible, and a UTF-8 reader
    // drops one that starts a field, so a name keeping it would not read
    // back the same).
    static QString folded(const QString &name)
    {
        QString s = name;
        s.remove(QChar(0xFEFF));
        return s.simplified();
    }

private:
    std::vector<Stop> stops_;
    QHash<QString, std::size_t> index_;
};

struct StopNamesResult {
    std::optional<StopNames> names;
    QString error; // Japanese, starting with the line when there is one
    int errorLine = 0;
};

// Any bytes: a file that is not a names file is refused with the reason and
// its line. Never reads past the data; at most kMaxStopNamesBytes.
StopNamesResult parseStopNames(QByteArrayView data);

// Reads at most one byte past kMaxStopNamesBytes.
StopNamesResult readStopNames(const QString &path);

// The file as parseStopNames reads it back: the header with every language
// in kLanguages order, then one line per stop, LF, UTF-8 without a BOM.
QByteArray serializeStopNames(const StopNames &names);

} // namespace mirtos
