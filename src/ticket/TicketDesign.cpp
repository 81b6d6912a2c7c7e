/*
 * Turns the bytes of a ticket design file into a TicketDesign, then fills its templates with a
 * ticket's values and describes its record in words. readTicketDesign finds and reads the file,
 * parseTicketDesign checks the size and decodes the text, and a Parser takes it line by line,
 * handing each line to the handler of the section it stands in. The handlers collect into the
 * Parser's fields, and its last step checks the required keys and assembles the result. The first
 * error ends the parse: a false or empty result travels up with its wording in `why`, and errors
 * tied to a line gain the line number on the way. Templates are checked while parsing, so
 * expanding one later has no error to report.
 */
#include "ticket/TicketDesign.h"

#include "base/Cp932.h"
#include "base/Paths.h"

#include <QFile>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <utility>

namespace mirtos {

namespace {

// Bounds on everything a file can ask for, so that no input can make the
// reader or the renderer do unbounded work.
constexpr qsizetype kMaxFileBytes = 1024 * 1024;
constexpr int kMaxLines = 20000;
constexpr int kMaxLineChars = 4096;
// Also caps how much of an unknown section name is quoted back in the error message.
constexpr int kMaxKeyChars = 32;
constexpr int kMaxElements = 256;
constexpr int kMaxRemarkLines = 200;
constexpr int kMaxCompanies = 32;
constexpr int kMaxCompanyChars = 64;
constexpr int kMaxTemplatePieces = 64;
constexpr int kMaxPadWidth = 10;
constexpr int kMaxStroke = 100;
constexpr int kMaxFontSize = 500;

// `what` goes in last, so a percent sign it quotes from the file is not taken for a placeholder.
QString atLine(int line, const QString &what)
{
    return QStringLiteral("%1 行目: %2").arg(line).arg(what);
}

QString rangeText(int lo, int hi)
{
    return QStringLiteral("%1～%2").arg(lo).arg(hi);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. A
// Shift-JIS file almost never passes, which is what the detection relies on.
bool isValidUtf8(QByteArrayView bytes)
{
    // Read as unsigned, since a plain char may be signed and bytes from 0x80 up would then compare
    // as negative.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Builds the code point from the lead byte's low bits and six bits per following byte: E3
        // 81 82 gives 0x3, then 0xC1, then 0x3042.
        int len = 0;
        unsigned cp = 0;
        // C0 and C1 are left out because they could only begin overlong two-byte forms; likewise
        // F5 and above would lie past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data is invalid; without this test the loop below
        // would read past the buffer.
        if (n - i < len)
            return false;
        for (int k = 1; k < len; ++k) {
            const unsigned cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The lead byte alone does not settle these cases: E0 80 80 decodes to 0 in three bytes
        // (overlong), and ED A0 80 decodes to the surrogate U+D800.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Tries the encodings from the strictest to the loosest. UTF-8 has to come before code page 932,
// which would accept many UTF-8 files as wrong characters. On failure `why` holds the reason;
// empty data decodes to an empty text and fails later, for want of an [info] section.
std::optional<QString> decodeText(QByteArrayView data, QString &why)
{
    if (data.contains('\0')) {
        why = QStringLiteral("NUL 文字を含んでいます（テキストファイルではありません）");
        return std::nullopt;
    }
    // A BOM commits the file to UTF-8: if the body is malformed the file is refused, with no
    // fallback to Shift-JIS. The three BOM bytes are dropped so that they do not stick to the
    // first line.
    if (data.startsWith("\xEF\xBB\xBF")) {
        const QByteArrayView body = data.sliced(3);
        if (!isValidUtf8(body)) {
            why = QStringLiteral("UTF-8 の BOM がありますが、内容が UTF-8 として正しくありません");
            return std::nullopt;
        }
        return QString::fromUtf8(body);
    }
    if (isValidUtf8(data))
        return QString::fromUtf8(data);
    bool valid = true;
    QString text = fromCp932(data, &valid);
    if (!valid) {
        why = QStringLiteral("文字コードが UTF-8 でも Shift-JIS でもありません");
        return std::nullopt;
    }
    return text;
}

// Keeps the two failures apart so that callers can say either "not an integer" or "out of range".
enum class IntResult { Ok, NotNumber, OutOfRange };

// Plain decimal with an optional sign; nothing else (no blanks inside, no
// hexadecimal, no full-width digits), so a typo never reads as a number.
IntResult parseInt(QStringView s, qint64 lo, qint64 hi, int &out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    // Catches both an empty string and a sign with no digits after it.
    if (i == s.size())
        return IntResult::NotNumber;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return IntResult::NotNumber;
        value = value * 10 + (c - u'0');
        // Stops long before `value` could overflow 64 bits. The callers' ranges all fit in 32
        // bits, so nothing acceptable is lost. Digits past this point are not looked at, so
        // 99999999999x counts as out of range, not as a non-number.
        if (value > (qint64(1) << 32))
            return IntResult::OutOfRange;
    }
    if (negative)
        value = -value;
    if (value < lo || value > hi)
        return IntResult::OutOfRange;
    // `out` is written on success only. The cast loses nothing as long as `lo` and `hi` themselves
    // fit in an int, which holds for the callers here.
    out = static_cast<int>(value);
    return IntResult::Ok;
}

// ASCII only, on purpose of the comparison: QChar's own letter and digit tests would also admit
// kana and full-width digits.
bool isKeyChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}

// `index` does double duty: it is the slot in PlgInfo::fields and the bit in Parser::seenInfo_.
// Four times the index is the offset that PlgInfo::at takes, so "date" with index 3 is read back
// as at(12). Renumbering a key therefore means changing plgPropertyLines too.
struct InfoKey {
    const char16_t *name;
    int index;
};
constexpr InfoKey kInfoKeys[] = {
    {u"width", 1},       {u"height", 2},     {u"date", 3},       {u"time", 4},      {u"route", 5},
    {u"stop", 6},        {u"barcode", 7},    {u"barcodes", 8},   {u"max_route", 9}, {u"route_scheme", 10},
    {u"first_stop", 11}, {u"last_stop", 12}, {u"companies", 13},
};

// `numeric` tells whether a digit count may follow the name, as in {ticket:6}.
struct FieldName {
    const char16_t *name;
    TicketField field;
    bool numeric;
};
constexpr FieldName kFieldNames[] = {
    {u"ticket", TicketField::Ticket, true},    {u"stop", TicketField::Stop, false},
    {u"date", TicketField::Date, false},       {u"time", TicketField::Time, false},
    {u"route", TicketField::Route, true},      {u"row", TicketField::Row, true},
    {u"company", TicketField::Company, false},
};

// Joins neighbouring literals, so "a{{b" becomes the single piece "a{b" and escaped braces do not
// use up the piece limit.
void appendLiteral(TicketTemplate &t, QStringView text)
{
    if (!t.isEmpty() && t.back().field == TicketField::Literal)
        t.back().text += text;
    else
        t.append(TemplatePiece{TicketField::Literal, text.toString(), 0});
}

// Splits a pattern into literal and field pieces: "No.{ticket:6}" becomes the literal "No." and a
// Ticket piece of width 6. An empty pattern gives an empty template, which is not an error here.
std::optional<TicketTemplate> parseTemplate(QStringView s, QString &why)
{
    TicketTemplate t;
    qsizetype i = 0;
    while (i < s.size()) {
        if (t.size() > kMaxTemplatePieces) {
            why = QStringLiteral("差し込み項目が多すぎます（上限 %1）").arg(kMaxTemplatePieces);
            return std::nullopt;
        }
        const QChar c = s[i];
        // Closing braces that belong to a field are consumed with it further down, so one met here
        // is either half of "}}" or an error.
        if (c == u'}') {
            if (i + 1 < s.size() && s[i + 1] == u'}') {
                appendLiteral(t, u"}");
                i += 2;
                continue;
            }
            why = QStringLiteral("対応する「{」のない「}」があります（「}」そのものは「}}」と書きます）");
            return std::nullopt;
        }
        if (c != u'{') {
            qsizetype next = i + 1;
            while (next < s.size() && s[next] != u'{' && s[next] != u'}')
                ++next;
            appendLiteral(t, s.sliced(i, next - i));
            i = next;
            continue;
        }
        // Has to be tested before a field is looked for. In "{{stop}" the first two braces become
        // a literal "{", "stop" is plain text, and the last brace is then refused as unmatched.
        if (i + 1 < s.size() && s[i + 1] == u'{') {
            appendLiteral(t, u"{");
            i += 2;
            continue;
        }
        // The first closing brace ends the field, so "{row}}}" is the field followed by a literal
        // "}".
        const qsizetype close = s.indexOf(u'}', i + 1);
        if (close < 0) {
            why = QStringLiteral("「{」が閉じていません（「{」そのものは「{{」と書きます）");
            return std::nullopt;
        }
        const QStringView inner = s.sliced(i + 1, close - i - 1);
        const qsizetype colon = inner.indexOf(u':');
        // Blanks around the name and the width are allowed: "{ row : 3 }" reads like "{row:3}".
        const QStringView name = (colon < 0 ? inner : inner.first(colon)).trimmed();
        const FieldName *found = nullptr;
        for (const FieldName &f : kFieldNames)
            if (name.compare(QStringView(f.name), Qt::CaseInsensitive) == 0)
                found = &f;
        if (!found) {
            why = QStringLiteral("不明な差し込み項目「{%1}」").arg(inner);
            return std::nullopt;
        }
        // 0 stands for "no padding". It cannot be written in a file, because the accepted widths
        // start at 1.
        int width = 0;
        if (colon >= 0) {
            if (!found->numeric) {
                why = QStringLiteral("桁数は数値の項目（ticket・route・row）にだけ指定できます: 「{%1}」").arg(inner);
                return std::nullopt;
            }
            if (parseInt(inner.sliced(colon + 1).trimmed(), 1, kMaxPadWidth, width) != IntResult::Ok) {
                why = QStringLiteral("桁数は %1 で指定してください: 「{%2}」").arg(rangeText(1, kMaxPadWidth), inner);
                return std::nullopt;
            }
        }
        t.append(TemplatePiece{found->field, {}, width});
        i = close + 1;
    }
    return t;
}

// Splits element arguments at commas. With `rest`, the text after the
// `fixed`-th comma is one more argument, commas and all.
std::optional<QList<QStringView>> splitArgs(QStringView args, int fixed, bool rest)
{
    // With fixed = 2 and rest, "1, 2, a, b" gives "1", "2" and "a, b". The parts are views into
    // the caller's text and are valid only while that text lives.
    QList<QStringView> out;
    qsizetype from = 0;
    while (true) {
        if (rest && out.size() == fixed) {
            out.append(args.sliced(from).trimmed());
            return out;
        }
        const qsizetype comma = args.indexOf(u',', from);
        if (comma < 0) {
            out.append(args.sliced(from).trimmed());
            break;
        }
        out.append(args.sliced(from, comma - from).trimmed());
        from = comma + 1;
        // Without `rest`, gives up as soon as there is one part too many instead of splitting a
        // long line to its end. With `rest` the branch at the top of the loop returns first.
        if (out.size() > fixed)
            return std::nullopt;
    }
    // Catches too few parts, and also a trailing comma, which adds an empty last part.
    if (out.size() != fixed + (rest ? 1 : 0))
        return std::nullopt;
    return out;
}

// The numeric values are used as bit positions in Parser::seenSections_.
enum class Section { None, Info, Remarks, Companies, Layout };

// Good for one run only: the design is moved out at the end, and the seen-bits and the current
// section are not reset.
class Parser {
public:
    // Accepts LF, CR and CR LF line ends. The loop runs with pos equal to the size as well, so an
    // empty text or a final line break yields one last blank line, and the break at the end of the
    // text ends the loop.
    std::optional<TicketDesign> run(const QString &text, QString &why)
    {
        int lineNo = 0;
        qsizetype pos = 0;
        while (pos <= text.size()) {
            qsizetype end = pos;
            while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
                ++end;
            ++lineNo;
            if (lineNo > kMaxLines) {
                why = QStringLiteral("行が多すぎます（上限 %1 行）").arg(kMaxLines);
                return std::nullopt;
            }
            const QStringView line = QStringView(text).sliced(pos, end - pos);
            if (line.size() > kMaxLineChars) {
                why = atLine(lineNo, QStringLiteral("行が長すぎます（上限 %1 文字）").arg(kMaxLineChars));
                return std::nullopt;
            }
            QString lineWhy;
            if (!takeLine(line, lineWhy)) {
                why = atLine(lineNo, lineWhy);
                return std::nullopt;
            }
            if (end == text.size())
                break;
            // CR LF has to be skipped as one break; otherwise each such line would be followed by
            // a phantom blank one, which would throw off the line numbers and double-space the
            // remarks.
            pos = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
        }
        return finish(why);
    }

private:
    // Returns false with `why` set when the line is refused; the caller adds the line number.
    bool takeLine(QStringView line, QString &why)
    {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            // A blank line separates paragraphs in the remarks, so it is kept there; in other
            // sections it means nothing.
            if (section_ == Section::Remarks)
                return addRemark(trimmed, why);
            return true;
        }
        // This and the heading test below come before the section is considered, so they hold
        // inside [remarks] and [companies] too: a remark or company name cannot start with ";",
        // "#" or "[".
        if (trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            return true;
        if (trimmed.startsWith(u'['))
            return openSection(trimmed, why);
        switch (section_) {
        case Section::None: why = QStringLiteral("最初の節（[info] など）より前に設定があります"); return false;
        case Section::Info: return takeInfo(trimmed, why);
        case Section::Remarks: {
            // Leading blanks may indent a remark; trailing ones never matter.
            qsizetype n = line.size();
            while (n > 0 && line[n - 1].isSpace())
                --n;
            return addRemark(line.first(n), why);
        }
        case Section::Companies: return takeCompany(trimmed, why);
        case Section::Layout: return takeElement(trimmed, why);
        }
        return false;
    }

    bool openSection(QStringView trimmed, QString &why)
    {
        if (!trimmed.endsWith(u']')) {
            why = QStringLiteral("節の見出しが「]」で閉じていません");
            return false;
        }
        // The length is at least 2 here: a lone "[" has already failed the test for "]". So the
        // count cannot go negative, and "[]" gives an empty name that is reported as unknown.
        const QStringView name = trimmed.sliced(1, trimmed.size() - 2).trimmed();
        struct Known {
            const char16_t *name;
            Section section;
        };
        static constexpr Known known[] = {{u"info", Section::Info},
                                          {u"remarks", Section::Remarks},
                                          {u"companies", Section::Companies},
                                          {u"layout", Section::Layout}};
        for (const Known &k : known) {
            if (name.compare(QStringView(k.name), Qt::CaseInsensitive) != 0)
                continue;
            const int bit = 1 << static_cast<int>(k.section);
            // Sections may come in any order, but each only once.
            if (seenSections_ & bit) {
                why = QStringLiteral("節 [%1] が二度あります").arg(QStringView(k.name));
                return false;
            }
            seenSections_ |= bit;
            section_ = k.section;
            return true;
        }
        why = QStringLiteral("不明な節 [%1]（info・remarks・companies・layout のどれか）").arg(name.left(kMaxKeyChars));
        return false;
    }

    // "key = value" with a well-formed key; the value is trimmed.
    static bool splitKey(QStringView line, QStringView &key, QStringView &value, QString &why)
    {
        // Splits at the first "=", so the value may contain further ones, as the text of a ticket
        // or a barcode pattern might.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            why = QStringLiteral("「名前 = 値」の形ではありません");
            return false;
        }
        key = line.first(eq).trimmed();
        value = line.sliced(eq + 1).trimmed();
        // The empty test is needed on its own, because all_of is true for an empty range.
        if (key.isEmpty() || key.size() > kMaxKeyChars || !std::all_of(key.begin(), key.end(), isKeyChar)) {
            why = QStringLiteral("「=」の前が名前になっていません（英数字 %1 文字まで）").arg(kMaxKeyChars);
            return false;
        }
        return true;
    }

    // "date = 1" finds index 3, sets bit 8 in seenInfo_ and stores 1 in fields[3]. Only width and
    // height have a narrow range; the other keys take a full 32-bit integer.
    bool takeInfo(QStringView line, QString &why)
    {
        QStringView key, value;
        if (!splitKey(line, key, value, why))
            return false;
        for (const InfoKey &k : kInfoKeys) {
            if (key.compare(QStringView(k.name), Qt::CaseInsensitive) != 0)
                continue;
            const int bit = 1 << k.index;
            // A repeated key is an error instead of the later value winning.
            if (seenInfo_ & bit) {
                why = QStringLiteral("%1 が二度あります").arg(QStringView(k.name));
                return false;
            }
            seenInfo_ |= bit;
            const bool side = k.index == 1 || k.index == 2;
            const qint64 lo = side ? 1 : std::numeric_limits<std::int32_t>::min();
            const qint64 hi = side ? kMaxTicketSide : std::numeric_limits<std::int32_t>::max();
            int v = 0;
            switch (parseInt(value, lo, hi, v)) {
            case IntResult::Ok: design_.info.fields[k.index] = v; return true;
            case IntResult::NotNumber:
                why = QStringLiteral("%1 の値「%2」が整数ではありません").arg(QStringView(k.name), value.left(40));
                return false;
            case IntResult::OutOfRange:
                why = side ? QStringLiteral("%1 は %2 で指定してください（%3）")
                                 .arg(QStringView(k.name), rangeText(1, kMaxTicketSide), value.left(40))
                           : QStringLiteral("%1 の値「%2」が大きすぎます").arg(QStringView(k.name), value.left(40));
                return false;
            }
        }
        why = QStringLiteral("[info] の不明な項目「%1」").arg(key);
        return false;
    }

    bool addRemark(QStringView text, QString &why)
    {
        // Blank lines count towards the limit, including leading and trailing ones that finish()
        // later drops.
        if (remarks_.size() >= kMaxRemarkLines) {
            why = QStringLiteral("備考が長すぎます（上限 %1 行）").arg(kMaxRemarkLines);
            return false;
        }
        remarks_.append(text.toString());
        return true;
    }

    // A company line is a bare name, or "nameN = …" to number the names;
    // a file uses one style or the other.
    bool takeCompany(QStringView line, QString &why)
    {
        // 0 means a bare name; numbered lines start at 1, so the value also tells the two styles
        // apart.
        int number = 0;
        QStringView name = line;
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0) {
            const QStringView key = line.first(eq).trimmed();
            // Only "name" followed by at least one digit counts as a number prefix. Any other line
            // with "=" is a bare name as a whole, so "A=B" stays "A=B", and so does "name = X".
            const bool numberedKey = key.size() > 4 && key.first(4).compare(u"name", Qt::CaseInsensitive) == 0 &&
                                     std::all_of(key.begin() + 4, key.end(),
                                                 [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; });
            if (numberedKey) {
                if (parseInt(key.sliced(4), 1, 99, number) != IntResult::Ok) {
                    why = QStringLiteral("社名の番号は %1 で指定してください（%2）").arg(rangeText(1, 99), key);
                    return false;
                }
                name = line.sliced(eq + 1).trimmed();
            }
        }
        const bool numbered = number > 0;
        // The first company line sets the style for the rest, which is why the test is skipped
        // while the list is empty.
        if (!companies_.empty() && numbered != companiesNumbered_) {
            why = QStringLiteral("社名の書き方（1 行に 1 社・nameN=）が混ざっています");
            return false;
        }
        companiesNumbered_ = numbered;
        if (companies_.size() >= kMaxCompanies) {
            why = QStringLiteral("社名が多すぎます（上限 %1）").arg(kMaxCompanies);
            return false;
        }
        if (name.size() > kMaxCompanyChars) {
            why = QStringLiteral("社名が長すぎます（上限 %1 文字）").arg(kMaxCompanyChars);
            return false;
        }
        // Only numbers have to be unique; the same name may appear twice.
        for (const auto &c : companies_)
            if (numbered && c.first == number) {
                why = QStringLiteral("name%1 が二度あります").arg(number);
                return false;
            }
        // Bare names are numbered by position, 1, 2, 3 and so on, so the sort in finish() leaves
        // them in file order.
        companies_.emplace_back(numbered ? number : static_cast<int>(companies_.size()) + 1, name.toString());
        return true;
    }

    // `what` is the label shown in error messages; both ends of the range are allowed.
    struct NumberSpec {
        const char16_t *what;
        int lo, hi;
    };

    // Reads as many consecutive arguments as there are specs, starting at args[first], into out[0]
    // onwards. Nothing here checks the sizes: the caller has to have checked the argument count
    // through `arity` and to supply enough room in `out`. After a failure `out` may be partly
    // filled.
    static bool numbers(const QList<QStringView> &args, int first, std::initializer_list<NumberSpec> specs, int *out,
                        QString &why)
    {
        int i = first;
        for (const NumberSpec &s : specs) {
            switch (parseInt(args[i], s.lo, s.hi, *out)) {
            case IntResult::Ok: break;
            case IntResult::NotNumber:
                why = QStringLiteral("%1 の値「%2」が整数ではありません").arg(QStringView(s.what), args[i].left(40));
                return false;
            case IntResult::OutOfRange:
                why = QStringLiteral("%1 は %2 で指定してください（%3）")
                          .arg(QStringView(s.what), rangeText(s.lo, s.hi), args[i].left(40));
                return false;
            }
            ++i;
            ++out;
        }
        return true;
    }

    bool takeElement(QStringView line, QString &why)
    {
        QStringView kind, args;
        if (!splitKey(line, kind, args, why))
            return false;
        if (static_cast<int>(design_.layout.size()) >= kMaxElements) {
            why = QStringLiteral("要素が多すぎます（上限 %1）").arg(kMaxElements);
            return false;
        }
        const auto is = [&](const char16_t *name) { return kind.compare(QStringView(name), Qt::CaseInsensitive) == 0; };
        // Splits the arguments and, if their number is wrong, puts the expected form into `why`.
        // Callers must test the result before using it.
        const auto arity = [&](int fixed, bool rest, const QString &form) {
            auto split = splitArgs(args, fixed, rest);
            if (!split)
                why = QStringLiteral("%1 は「%1 = %2」と書きます（値 %3 個）")
                          .arg(kind, form)
                          .arg(fixed + (rest ? 1 : 0));
            return split;
        };
        // Each number is limited on its own. Boxes are not compared with the design's width and
        // height, which may not be known yet, since [layout] can stand before [info].
        const NumberSpec x{u"x", 0, kMaxTicketSide}, y{u"y", 0, kMaxTicketSide};
        const NumberSpec w{u"w", 1, kMaxTicketSide}, h{u"h", 1, kMaxTicketSide};
        const NumberSpec stroke{u"太さ", 1, kMaxStroke};

        if (is(u"text")) {
            // The content is the ninth argument and takes the rest of the line, so "..., left, A,
            // {stop}" has the content "A, {stop}" with its comma.
            const auto a = arity(8, true, QStringLiteral("x, y, w, h, font, size, bold, align, 内容"));
            if (!a)
                return false;
            int n[4] = {};
            int size = 0, bold = 0;
            // The numbers are arguments 0 to 3, 5 and 6; argument 4 is the font and 7 the
            // alignment, both handled below. The || chain stops at the first failure, so `why`
            // describes the leftmost bad number.
            if (!numbers(*a, 0, {x, y, w, h}, n, why) || !numbers(*a, 5, {{u"size", 1, kMaxFontSize}}, &size, why) ||
                !numbers(*a, 6, {{u"bold", 0, 1}}, &bold, why))
                return false;
            TicketText t;
            t.box = QRect(n[0], n[1], n[2], n[3]);
            t.size = size;
            t.bold = bold != 0;
            const QStringView font = (*a)[4], align = (*a)[7];
            if (font.compare(u"gothic", Qt::CaseInsensitive) == 0)
                t.font = TicketFont::Gothic;
            else if (font.compare(u"mincho", Qt::CaseInsensitive) == 0)
                t.font = TicketFont::Mincho;
            else {
                why = QStringLiteral("不明な書体「%1」（gothic か mincho）").arg(font.left(40));
                return false;
            }
            if (align.compare(u"left", Qt::CaseInsensitive) == 0)
                t.align = TicketAlign::Left;
            else if (align.compare(u"center", Qt::CaseInsensitive) == 0)
                t.align = TicketAlign::Center;
            else if (align.compare(u"right", Qt::CaseInsensitive) == 0)
                t.align = TicketAlign::Right;
            else {
                why = QStringLiteral("不明な寄せ「%1」（left・center・right）").arg(align.left(40));
                return false;
            }
            auto content = parseTemplate((*a)[8], why);
            if (!content)
                return false;
            t.content = std::move(*content);
            design_.layout.emplace_back(std::move(t));
            return true;
        }
        if (is(u"line")) {
            const auto a = arity(5, false, QStringLiteral("x1, y1, x2, y2, 太さ"));
            int n[5] = {};
            // `!a` has to come first: it keeps *a from being read when the split failed.
            if (!a || !numbers(*a, 0,
                               {{u"x1", 0, kMaxTicketSide},
                                {u"y1", 0, kMaxTicketSide},
                                {u"x2", 0, kMaxTicketSide},
                                {u"y2", 0, kMaxTicketSide},
                                stroke},
                               n, why))
                return false;
            design_.layout.emplace_back(TicketLine{QPoint(n[0], n[1]), QPoint(n[2], n[3]), n[4]});
            return true;
        }
        if (is(u"frame")) {
            const auto a = arity(5, false, QStringLiteral("x, y, w, h, 太さ"));
            int n[5] = {};
            if (!a || !numbers(*a, 0, {x, y, w, h, stroke}, n, why))
                return false;
            design_.layout.emplace_back(TicketFrame{QRect(n[0], n[1], n[2], n[3]), n[4]});
            return true;
        }
        if (is(u"invert")) {
            const auto a = arity(4, false, QStringLiteral("x, y, w, h"));
            int n[4] = {};
            if (!a || !numbers(*a, 0, {x, y, w, h}, n, why))
                return false;
            design_.layout.emplace_back(TicketInvert{QRect(n[0], n[1], n[2], n[3])});
            return true;
        }
        if (is(u"barcode")) {
            // The pattern takes everything after the fifth comma, so it may contain commas itself.
            const auto a = arity(5, true, QStringLiteral("x, y, w, h, 種別, パターン"));
            int n[4] = {};
            if (!a || !numbers(*a, 0, {x, y, w, h}, n, why))
                return false;
            TicketBarcode b;
            b.box = QRect(n[0], n[1], n[2], n[3]);
            const QStringView sym = (*a)[4];
            if (sym.compare(u"code128", Qt::CaseInsensitive) == 0)
                b.symbology = TicketSymbology::Code128;
            else if (sym.compare(u"codabar", Qt::CaseInsensitive) == 0 || sym.compare(u"nw7", Qt::CaseInsensitive) == 0)
                b.symbology = TicketSymbology::Codabar;
            else if (sym.compare(u"qr", Qt::CaseInsensitive) == 0)
                b.symbology = TicketSymbology::Qr;
            else if (sym.compare(u"itf", Qt::CaseInsensitive) == 0)
                b.symbology = TicketSymbology::Itf;
            else {
                why = QStringLiteral("不明なバーコード種別「%1」（code128・codabar・qr・itf）").arg(sym.left(40));
                return false;
            }
            // Unlike a text element, whose content may be empty, a barcode must have something to
            // encode.
            if ((*a)[5].isEmpty()) {
                why = QStringLiteral("バーコードのパターンが空です");
                return false;
            }
            auto pattern = parseTemplate((*a)[5], why);
            if (!pattern)
                return false;
            b.pattern = std::move(*pattern);
            design_.layout.emplace_back(std::move(b));
            return true;
        }
        why = QStringLiteral("不明な要素「%1」（text・line・frame・invert・barcode）").arg(kind);
        return false;
    }

    // Runs after the last line, because sections and keys can come in any order and only now is it
    // certain that something is absent.
    std::optional<TicketDesign> finish(QString &why)
    {
        if (!(seenSections_ & (1 << static_cast<int>(Section::Info)))) {
            why = QStringLiteral("[info] 節がありません");
            return std::nullopt;
        }
        // Width and height are the only required keys, the bits 1 and 2 of seenInfo_; the others
        // may be left out.
        for (int index : {1, 2})
            if (!(seenInfo_ & (1 << index))) {
                why = QStringLiteral("[info] に %1 がありません").arg(QStringView(index == 1 ? u"width" : u"height"));
                return std::nullopt;
            }
        // Drops blank lines at both ends, such as those that separate the remarks from the next
        // heading. Blank lines between remarks stay.
        while (!remarks_.isEmpty() && remarks_.front().isEmpty())
            remarks_.removeFirst();
        while (!remarks_.isEmpty() && remarks_.back().isEmpty())
            remarks_.removeLast();
        design_.remarks = remarks_.join(u'\n');
        // Numbers give only the order, and gaps close up: "name5" followed by "name2" ends as two
        // names, name2 at index 0 and name5 at index 1.
        std::stable_sort(companies_.begin(), companies_.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &c : companies_)
            design_.companies.append(std::move(c.second));
        // A member is not moved implicitly on return, so without std::move the whole design would
        // be copied.
        return std::move(design_);
    }

    TicketDesign design_;
    Section section_ = Section::None;
    int seenSections_ = 0;
    int seenInfo_ = 0;
    QStringList remarks_;
    // Number and name of each company; finish() sorts by the number and then discards it.
    std::vector<std::pair<int, QString>> companies_;
    // Has a meaning only while companies_ is not empty.
    bool companiesNumbered_ = false;
};

// The minus sign is not counted in the width, and longer numbers are not cut: -7 at width 3 gives
// "-007", and 12345 at width 3 stays "12345". Taking 64 bits lets the smallest 32-bit value be
// negated without overflow.
QString padded(qint64 value, int width)
{
    QString digits = QString::number(value < 0 ? -value : value);
    if (digits.size() < width)
        digits.prepend(QString(width - digits.size(), u'0'));
    return value < 0 ? u'-' + digits : digits;
}

} // namespace

// `offset` counts bytes over 4-byte fields, so 12 is fields[3]. A negative, unaligned or too large
// offset gives 0 instead of reading outside the array.
std::int32_t PlgInfo::at(int offset) const
{
    if (offset < 0 || offset % 4 != 0 || offset / 4 >= kFieldCount)
        return 0;
    return fields[static_cast<std::size_t>(offset / 4)];
}

// `reason` may be null and is written only on failure, so a caller's earlier text survives a
// success.
std::optional<TicketDesign> parseTicketDesign(QByteArrayView data, QString *reason)
{
    QString why;
    std::optional<TicketDesign> design;
    // The size is tested before decoding, so oversized data is refused without being scanned.
    if (data.size() > kMaxFileBytes) {
        why = QStringLiteral("ファイルが大きすぎます（%1 バイト、上限 1 MiB）").arg(data.size());
    } else if (const auto text = decodeText(data, why)) {
        design = Parser().run(*text, why);
    }
    if (!design && reason)
        *reason = why;
    return design;
}

std::optional<TicketDesign> readTicketDesign(const QString &path, QString *reason)
{
    // An empty path skips the lookup and is then reported like a file that cannot be opened.
    const QString file = path.isEmpty() ? QString() : resolveFileNoCase(path);
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = QStringLiteral("ファイルを開けません: %1").arg(path);
        return std::nullopt;
    }
    // One byte past the limit is enough to know the file is too large,
    // whatever size the file system reports.
    const QByteArray data = f.read(kMaxFileBytes + 1);
    // A failed read can return empty or short data, so the error has to be checked before parsing;
    // otherwise it would be reported as a fault in the design.
    if (f.error() != QFileDevice::NoError) {
        if (reason)
            *reason = QStringLiteral("ファイルを読めません: %1").arg(path);
        return std::nullopt;
    }
    return parseTicketDesign(data, reason);
}

// `count` is in UTF-16 units and must not be negative. A cut that would split a surrogate pair
// moves back by one: for "A" plus one pair, 3 units in all, a count of 2 gives just "A". The
// result can thus be one unit shorter than asked for.
QString cutTicketText(const QString &text, qsizetype count)
{
    if (count >= text.size())
        return text;
    if (count > 0 && text[count - 1].isHighSurrogate())
        --count;
    return text.first(count);
}

QString expandTicketTemplate(const TicketTemplate &pattern, const TicketValues &values, bool *cut)
{
    QString out;
    // One character past the limit is enough to know the text is cut; the
    // rest of a long value is never copied.
    const qsizetype room = kMaxTicketTextChars + 1;
    // `out` never grows beyond `room`, so the remaining space cannot go negative, and a piece that
    // finds no space adds nothing.
    const auto add = [&](QStringView piece) { out += piece.first(std::min(piece.size(), room - out.size())); };
    for (const TemplatePiece &piece : pattern) {
        if (out.size() >= room)
            break;
        switch (piece.field) {
        case TicketField::Literal: add(piece.text); break;
        case TicketField::Ticket: add(padded(values.ticket, piece.width)); break;
        case TicketField::Stop: add(values.stop); break;
        case TicketField::Date: add(values.date); break;
        case TicketField::Time: add(values.time); break;
        case TicketField::Route: add(padded(values.route, piece.width)); break;
        case TicketField::Row: add(padded(values.row, piece.width)); break;
        case TicketField::Company: add(values.company); break;
        }
    }
    // `out` holds at most one unit more than the limit, and that extra unit is the sign that
    // something was lost. A text of exactly the limit is returned whole.
    const bool over = out.size() > kMaxTicketTextChars;
    if (cut)
        *cut = over;
    return over ? cutTicketText(out, kMaxTicketTextChars) : out;
}

// The offsets are those of PlgInfo::at, four times the index in kInfoKeys: 12 is "date", 28 is
// "barcode", 52 is "companies".
QStringList plgPropertyLines(const PlgInfo &record)
{
    // Only the value 1 means possible; any other, such as 2 or -1, shows as not possible.
    const auto able = [&](int offset) {
        return record.at(offset) == 1 ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可");
    };
    QStringList lines{
        QStringLiteral("日付の印字 ") + able(12),     QStringLiteral("時刻の印字 ") + able(16),
        QStringLiteral("系統番号の印字 ") + able(20), QStringLiteral("停名の印字 ") + able(24),
        QStringLiteral("バーコード印字 ") + able(28),
    };
    // The barcode details are listed only when barcodes are enabled, so the number of lines
    // returned varies.
    if (record.at(28) == 1) {
        lines << QStringLiteral("バーコード本数 ---> ") + QString::number(record.at(32))
              << QStringLiteral("バーコード系統方式 ") +
                     (record.at(40) == 1 ? QStringLiteral("---> 連番式") : QStringLiteral("---> 系統番号＋往復フラグ"))
              << QStringLiteral("設定可能な系統範囲 ---> 1 ～ ") + QString::number(record.at(36))
              << QStringLiteral("停留所認識範囲 ---> ") + QString::number(record.at(44)) + QStringLiteral(" ～ ") +
                     QString::number(record.at(48));
    }
    // Unlike the flags above, any positive value counts as possible here. This reads the record's
    // own field, not the list of company names.
    lines << QStringLiteral("社名切り替え:") +
                 (record.at(52) > 0 ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可"));
    return lines;
}

} // namespace mirtos
