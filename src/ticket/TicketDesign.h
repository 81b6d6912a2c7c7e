#pragma once
// Boarding-ticket (整理券) designs: the ".4SP" file that says what a ticket
// machine prints. A design is data only, a small INI-style text
// (docs/ticket-plugin.md); loading one never runs code, and a file that does
// not read cleanly is simply not a design.

#include <QByteArrayView>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace mirtos {

// The information record, laid out as 32-bit fields: the field at byte
// offset x is fields[x / 4]. Offset 0 is unused and stays 0.
struct PlgInfo {
    static constexpr int kFieldCount = 14;
    std::array<std::int32_t, kFieldCount> fields{};

    // The field at byte `offset` (0, 4, ..., 52); 0 for any other offset.
    std::int32_t at(int offset) const;

    int width() const { return fields[1]; }        // 4: ticket picture width in pixels
    int height() const { return fields[2]; }       // 8: ticket picture height in pixels
    int date() const { return fields[3]; }         // 12: 1 = prints the date
    int time() const { return fields[4]; }         // 16: 1 = prints the time
    int route() const { return fields[5]; }        // 20: 1 = prints the route number
    int stop() const { return fields[6]; }         // 24: 1 = prints the stop name
    int barcode() const { return fields[7]; }      // 28: 1 = prints a barcode
    int barcodes() const { return fields[8]; }     // 32: number of barcodes
    int maxRoute() const { return fields[9]; }     // 36: highest route number the barcode holds
    int routeScheme() const { return fields[10]; } // 40: 1 = serial, else route + round-trip flag
    int firstStop() const { return fields[11]; }   // 44: first stop the barcode tells apart
    int lastStop() const { return fields[12]; }    // 48: last stop the barcode tells apart
    int companies() const { return fields[13]; }   // 52: > 0 = company names offered
};

// What a template can insert.
enum class TicketField { Literal, Ticket, Stop, Date, Time, Route, Row, Company };

struct TemplatePiece {
    TicketField field = TicketField::Literal;
    QString text;  // the literal text (Literal only)
    int width = 0; // numeric fields: zero-padded to this many digits (0: as is)
    bool operator==(const TemplatePiece &) const = default;
};
using TicketTemplate = QList<TemplatePiece>;

enum class TicketFont { Gothic, Mincho };
enum class TicketAlign { Left, Center, Right };
enum class TicketSymbology { Code128, Codabar, Qr, Itf };

struct TicketText {
    QRect box;
    TicketFont font = TicketFont::Gothic;
    int size = 12; // pixel size
    bool bold = false;
    TicketAlign align = TicketAlign::Left;
    TicketTemplate content;
};
struct TicketLine {
    QPoint from, to;
    int width = 1;
};
struct TicketFrame {
    QRect box;
    int width = 1; // drawn inward from the box's edge
};
struct TicketInvert {
    QRect box; // ink becomes paper and paper ink: white print on a black band
};
struct TicketBarcode {
    QRect box; // quiet zones included
    TicketSymbology symbology = TicketSymbology::Code128;
    TicketTemplate pattern;
};
using TicketElement = std::variant<TicketText, TicketLine, TicketFrame, TicketInvert, TicketBarcode>;

struct TicketDesign {
    PlgInfo info;
    QString remarks; // lines joined with '\n'
    QStringList companies;
    std::vector<TicketElement> layout; // drawn in order
};

// The values a ticket is printed with.
struct TicketValues {
    QString stop, date, time, company;
    std::int32_t route = 0;
    int ticket = 0;
    int row = 0; // 1-based stop row
};

// A ticket picture is at most this many pixels wide and high.
inline constexpr int kMaxTicketSide = 2000;

// Reads a design. On failure `reason` (when given) says why, in Japanese, for
// the details of the "not a plug-in" message.
std::optional<TicketDesign> readTicketDesign(const QString &path, QString *reason = nullptr);
std::optional<TicketDesign> parseTicketDesign(QByteArrayView data, QString *reason = nullptr);

// No element prints more than this many characters: a longer expansion is
// cut there (never inside a surrogate pair).
inline constexpr int kMaxTicketTextChars = 256;

// The first `count` characters of `text`, one fewer when the cut would split
// a surrogate pair.
QString cutTicketText(const QString &text, qsizetype count);

// `cut` (when given) says whether the expansion was cut at the limit above.
QString expandTicketTemplate(const TicketTemplate &pattern, const TicketValues &values, bool *cut = nullptr);

// The option dialog's property list for a record.
QStringList plgPropertyLines(const PlgInfo &record);

} // namespace mirtos
