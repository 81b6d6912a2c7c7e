#pragma once
// The loaded route: the fare table, the position in it, and the loader that
// turns a fare folder, a route key and a section into a loaded table.

#include "core/RouteNames.h"
#include "farefile/FareFile.h"
#include "farefile/FareKind.h"

#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace mirtos {

// Exactly 301 rows, numbered 1 to 301.
class FareTable {
public:
    FareTable() : rows_(std::make_unique<std::array<FareRow, kFareTableRows>>()) {}
    FareTable(const FareTable &other) : rows_(std::make_unique<std::array<FareRow, kFareTableRows>>(*other.rows_)) {}
    FareTable &operator=(const FareTable &other)
    {
        *rows_ = *other.rows_;
        return *this;
    }
    FareTable(FareTable &&) noexcept = default;
    FareTable &operator=(FareTable &&) noexcept = default;

    static constexpr int size() { return kFareTableRows; }
    static constexpr bool contains(int r) { return r >= 1 && r <= kFareTableRows; }

    // Row r, 1 to 301. The caller checks the range (contains()).
    const FareRow &row(int r) const { return (*rows_)[static_cast<std::size_t>(r - 1)]; }
    FareRow &row(int r) { return (*rows_)[static_cast<std::size_t>(r - 1)]; }

    void clear();
    void swap(FareTable &other) noexcept { rows_.swap(other.rows_); }

private:
    std::unique_ptr<std::array<FareRow, kFareTableRows>> rows_;
};

enum class FareCellStatus {
    Ok,
    IndexError,   // row outside 1..301 or column outside 1..152
    TypeMismatch, // a text that does not read as a number for a number column
    Overflow,     // a number outside 16 bits
};

// The route key: the entered route text's numeric value in decimal without
// leading zeros; an empty text gives "0". "00012" -> "12".
QString RouteKey(const QString &routeText);

// The fare operation core's route state: one instance for the whole run.
class RouteState {
public:
    FareTable Table;
    std::int16_t RowCount = 0;     // rows of the loaded file; 0 before the first load
    std::int16_t CurRow = 0;       // 0-based position of the shown stop
    std::int16_t StartSection = 1; // the section entered at the last route set, 1 to 300
    QString RouteNo;               // the route as entered, leading zeros kept
    QString RouteSetDate;          // the ticket date fixed at the last route set
    RouteNames Names;              // the loaded rows' names in each language, read at each route set

    // The loaded rows' stop names in each language.
    const RouteNames &stopNames() const { return Names; }

    // Empties every row; the other variables are left alone.
    void ClearFareTable() { Table.clear(); }

    // Column 1 is the stop name (as text), 2 the ticket number, 3 to 152 the
    // data columns 1 to 150 (as 16-bit integers).
    FareCellStatus SetFareCell(int row, int column, const QVariant &value)
    {
        return SetFareCell(Table, row, column, value);
    }
    static FareCellStatus SetFareCell(FareTable &table, int row, int column, const QVariant &value);

    // Loads <folder><key>.hy3 (the name matched without regard to case) with
    // `section` (1 to 300) as the first stop shown. On success the table, the
    // row count and the position change together; on any refusal or failure a
    // message has been shown and nothing has changed. The other kinds' files
    // beside it (FareKind.h) load with it; one that cannot be read or whose
    // rows differ from the adult file's is left out with a warning.
    bool LoadFareFile(const QString &folder, const QString &key, int section);

    // Reads `folder`'s names.csv (matched without regard to case) for the
    // loaded rows. No file: Japanese alone. A file that cannot be used is
    // shown once as a warning with its line, and the route keeps its
    // Japanese names.
    void LoadStopNames(const QString &folder);

    // The row on the board, or nullptr when no route is loaded or the
    // position lies outside the loaded rows.
    const FareRow *currentRow() const;

    // The fares of `kind`: the adult table, or the companion loaded with it;
    // nullptr for a kind the route has not.
    const FareTable *table(FareKind kind) const;
    bool hasKind(FareKind kind) const { return table(kind) != nullptr; }
    // The kinds the loaded route has, in the order of kFareKinds; adult
    // always.
    std::vector<FareKind> kinds() const;

private:
    // Child, IC and child IC, in the order of kFareKinds after adult.
    std::array<std::optional<FareTable>, 3> companions_;
};

// The messages the loader shows.
namespace fare_messages {
QString missingRoute();
QString emptyRoute();
QString sectionBeyondData();
// The warning for a companion left out: its kind, its file and why.
QString companionLeftOut(FareKind kind, const QString &path, const QString &reason);
} // namespace fare_messages

} // namespace mirtos
