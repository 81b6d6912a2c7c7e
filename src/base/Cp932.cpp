#include "base/Cp932.h"

#include <QList>

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace mirtos {

namespace {

// One converter per direction, opened once. iconv handles are not
// thread-safe; the lock keeps a stray worker thread from corrupting them.
class Converter {
public:
    Converter(const char *to, const char *from) : handle_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(handle_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts one unit of input (a whole character, or a lone byte). Returns
    // false when the unit cannot be converted.
    bool convert(const char *in, size_t inLen, QByteArray &out)
    {
        std::lock_guard lock(mutex_);
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char *src = const_cast<char *>(in);
        size_t srcLeft = inLen;
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        if (iconv(handle_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0)
            return false;
        out.append(buffer, static_cast<qsizetype>(dst - buffer));
        return true;
    }

    // Converts as much of the input as possible; stops at the first
    // unconvertible or incomplete sequence. Returns the bytes consumed.
    size_t convertRun(const char *in, size_t inLen, QByteArray &out)
    {
        std::lock_guard lock(mutex_);
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in);
        size_t srcLeft = inLen;
        char buffer[1024];
        while (srcLeft > 0) {
            char *dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(handle_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<qsizetype>(dst - buffer));
            if (rc == static_cast<size_t>(-1) && errno != E2BIG)
                break;
        }
        return inLen - srcLeft;
    }

private:
    iconv_t handle_;
    std::mutex mutex_;
};

Converter &encoder()
{
    static Converter c("CP932", "UTF-8");
    return c;
}

Converter &decoder()
{
    static Converter c("UTF-8", "CP932");
    return c;
}

// Best fits the codec does not know by itself: characters whose usual
// code-page-932 form is another code point.
char32_t bestFit(char32_t c)
{
    switch (c) {
    case 0x301C: return 0xFF5E; // WAVE DASH -> FULLWIDTH TILDE
    case 0x2016: return 0x2225; // DOUBLE VERTICAL LINE -> PARALLEL TO
    case 0x2212: return 0xFF0D; // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    case 0x00A2: return 0xFFE0; // CENT SIGN -> FULLWIDTH CENT SIGN
    case 0x00A3: return 0xFFE1; // POUND SIGN -> FULLWIDTH POUND SIGN
    case 0x00AC: return 0xFFE2; // NOT SIGN -> FULLWIDTH NOT SIGN
    case 0x2014: return 0x2015; // EM DASH -> HORIZONTAL BAR
    case 0x00A5: return 0x005C; // YEN SIGN -> 0x5C
    case 0x203E: return 0x007E; // OVERLINE -> 0x7E
    case 0x00A0: return 0x0020; // NO-BREAK SPACE -> SPACE
    default: return c;
    }
}

} // namespace

QByteArray toCp932(const QString &text, bool *lossless)
{
    if (lossless)
        *lossless = true;
    QByteArray out;
    out.reserve(text.size() * 2);
    Converter &enc = encoder();
    // Fast path: the whole text converts in one run.
    const QByteArray utf8 = text.toUtf8();
    const size_t done = enc.ok() ? enc.convertRun(utf8.constData(), static_cast<size_t>(utf8.size()), out) : 0;
    if (done == static_cast<size_t>(utf8.size()))
        return out;

    // Slow path from the first problem on: character by character.
    const QString rest = QString::fromUtf8(utf8.constData() + done, utf8.size() - static_cast<qsizetype>(done));
    for (const char32_t c : rest.toUcs4()) {
        const char32_t fitted = bestFit(c);
        const QByteArray unit = QString::fromUcs4(&fitted, 1).toUtf8();
        if (!enc.ok() || !enc.convert(unit.constData(), static_cast<size_t>(unit.size()), out)) {
            out.append(kCp932Replacement);
            if (lossless)
                *lossless = false;
        }
    }
    return out;
}

namespace {

bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

QString fromCp932(QByteArrayView bytes, bool *valid)
{
    if (valid)
        *valid = true;
    QByteArray utf8;
    utf8.reserve(bytes.size() * 3 / 2);
    Converter &dec = decoder();
    const char *p = bytes.data();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const size_t done = dec.ok() ? dec.convertRun(p, left, utf8) : 0;
        p += done;
        left -= done;
        if (left == 0)
            break;
        // One bad unit: a lead byte with a trail byte in the trail range
        // counts as one (unmapped) character, anything else as a lone byte,
        // so an ASCII character after a stray lead byte survives.
        const auto lead = static_cast<unsigned char>(*p);
        const auto trail = left >= 2 ? static_cast<unsigned char>(p[1]) : 0;
        const bool pair = isLeadByte(lead) && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC));
        const size_t skip = pair ? 2 : 1;
        utf8.append("\xEF\xBF\xBD"); // U+FFFD
        if (valid)
            *valid = false;
        p += skip;
        left -= skip;
    }
    return QString::fromUtf8(utf8);
}

int LenB_ASCII(const QString &text)
{
    return static_cast<int>(toCp932(text).size());
}

QByteArray MidB(QByteArrayView bytes, int start, int count)
{
    if (count <= 0)
        return {};
    const qsizetype from = qMax<qsizetype>(start, 1) - 1;
    if (from >= bytes.size())
        return {};
    // Positions before 1 eat into the count, as a window over the bytes.
    const qsizetype end = qMin<qsizetype>(bytes.size(), static_cast<qsizetype>(start) - 1 + count);
    if (end <= from)
        return {};
    return bytes.sliced(from, end - from).toByteArray();
}

qsizetype cp932CutLength(QByteArrayView bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes.size();
    // A trail byte can look like a lead byte, so the walk starts at the front.
    qsizetype at = 0;
    while (at < limit) {
        const qsizetype step = isLeadByte(static_cast<unsigned char>(bytes[at])) ? 2 : 1;
        if (at + step > limit)
            break;
        at += step;
    }
    return at;
}

QString MidB_ASCII(const QString &text, int start, int count)
{
    return fromCp932(MidB(toCp932(text), start, count));
}

} // namespace mirtos
