// Any bytes as the start of an HTTP request to the remote control: reading
// its head never faults, a head it takes ends at a line end inside the
// bytes and stands alone (the same head without what follows, none without
// its last byte), and a body it takes is never above the largest allowed.
// The same bytes as an Authorization value: a bearer token read from them
// lies inside them, with no space at either end.
#include "remote/RequestHead.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using mirtos::RequestHead;
    constexpr qint64 kMaxBody = 64 * 1024;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArrayView token = mirtos::bearerToken(bytes);
    if (!token.isEmpty() && (token.data() < bytes.data() || token.data() + token.size() > bytes.data() + bytes.size() ||
                             token.trimmed().size() != token.size()))
        std::abort();
    const RequestHead head = mirtos::readRequestHead(bytes, kMaxBody);
    if (head.verdict == RequestHead::Verdict::Partial) {
        if (head.size != 0 || head.body != 0)
            std::abort();
        return 0;
    }
    if (head.size <= 0 || head.size > bytes.size() || bytes[head.size - 1] != '\n')
        std::abort();
    if (head.body < 0 || head.body > kMaxBody || (head.verdict != RequestHead::Verdict::Ok && head.body != 0))
        std::abort();
    const RequestHead alone = mirtos::readRequestHead(bytes.first(head.size), kMaxBody);
    if (alone.verdict != head.verdict || alone.size != head.size || alone.body != head.body ||
        alone.chunked != head.chunked || alone.upgrade != head.upgrade)
        std::abort();
    if (mirtos::readRequestHead(bytes.first(head.size - 1), kMaxBody).verdict != RequestHead::Verdict::Partial)
        std::abort();
    return 0;
}
