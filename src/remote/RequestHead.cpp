#include "remote/RequestHead.h"

#include <limits>

namespace mirtos {

namespace {

bool leadingBlank(char c)
{
    return c == '\v' || c == '\n' || c == '\r' || c == ' ' || c == '\t';
}

QByteArrayView trimmedValue(QByteArrayView value)
{
    while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t'))
        value = value.sliced(1);
    while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
        value.chop(1);
    return value;
}

bool sameName(QByteArrayView name, QByteArrayView wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

// A field name is a token: no space, no control character, no separator.
bool tokenName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || QByteArrayView("\"(),/:;<=>?@[\\]{}").contains(c))
            return false;
    }
    return true;
}

// Decimal digits only; a value above `max` stops at max + 1, so that no
// run of digits overflows.
bool decimal(QByteArrayView digits, qint64 max, qint64 *value)
{
    if (digits.isEmpty())
        return false;
    max = qBound<qint64>(0, max, std::numeric_limits<qint64>::max() / 10 - 2);
    qint64 v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        v = qMin(v * 10 + (c - '0'), max + 1);
    }
    *value = v;
    return true;
}

} // namespace

RequestHead readRequestHead(QByteArrayView bytes, qint64 maxBody)
{
    RequestHead head;
    qsizetype pos = 0;
    while (pos < bytes.size() && leadingBlank(bytes[pos]))
        ++pos;
    const qsizetype requestLineEnd = bytes.indexOf('\n', pos);
    if (requestLineEnd < 0)
        return head;
    pos = requestLineEnd + 1;

    int lengths = 0;
    qint64 body = 0;
    bool badLength = false;
    bool badHeader = false;
    bool transferEncoding = false;
    bool chunked = false;
    bool upgradeToWebSocket = false;
    bool connectionUpgrade = false;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            return head;
        QByteArrayView line = bytes.sliced(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (line.front() == ' ' || line.front() == '\t' || colon < 0 || !tokenName(line.first(colon))) {
            badHeader = true;
            continue;
        }
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = trimmedValue(line.sliced(colon + 1));
        if (sameName(name, "content-length")) {
            ++lengths;
            badLength |= !decimal(value, maxBody, &body);
        } else if (sameName(name, "transfer-encoding")) {
            transferEncoding = true;
            chunked = sameName(value, "chunked");
            badHeader |= !chunked;
        } else if (sameName(name, "upgrade")) {
            upgradeToWebSocket = sameName(value, "websocket");
        } else if (sameName(name, "connection")) {
            connectionUpgrade |= value.toByteArray().toLower().contains("upgrade");
        }
    }
    head.size = pos;
    if (badHeader)
        head.verdict = RequestHead::Verdict::BadHeader;
    else if (badLength || lengths > 1 || (lengths == 1 && transferEncoding))
        head.verdict = RequestHead::Verdict::BadLength;
    else if (body > maxBody)
        head.verdict = RequestHead::Verdict::TooLarge;
    else
        head.verdict = RequestHead::Verdict::Ok;
    if (head.verdict == RequestHead::Verdict::Ok) {
        head.body = body;
        head.chunked = chunked;
    }
    head.upgrade = upgradeToWebSocket && connectionUpgrade;
    return head;
}

QByteArrayView bearerToken(QByteArrayView authorization)
{
    const QByteArrayView value = authorization.trimmed();
    constexpr QByteArrayView kScheme = "Bearer";
    if (value.size() <= kScheme.size() || value[kScheme.size()] != ' ' ||
        value.first(kScheme.size()).compare(kScheme, Qt::CaseInsensitive) != 0)
        return {};
    return value.sliced(kScheme.size()).trimmed();
}

} // namespace mirtos
