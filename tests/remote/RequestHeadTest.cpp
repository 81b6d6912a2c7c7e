#include "remote/RequestHead.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <vector>

namespace mirtos {
namespace {

using Verdict = RequestHead::Verdict;

// Where a head ends is where Qt's server stops reading it: after the first
// empty line, with CRLF or bare LF line ends, blank lines before the
// request line skipped. Only then is its length read, once.
TEST(RequestHead, EndsWhereTheServerStopsReadingAndReadsTheLengthOnce)
{
    struct Case {
        QByteArray head; // the head's bytes (what follows is `rest`)
        QByteArray rest;
        Verdict verdict;
        qint64 body = 0;
    };
    const std::vector<Case> cases = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", {}, Verdict::Ok},
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", "GET /next HTTP/1.1\r\n\r\n", Verdict::Ok},
        {"GET / HTTP/1.1\nHost: a\n\n", "body", Verdict::Ok},
        {"GET / HTTP/1.1\r\nHost: a\n\r\n", {}, Verdict::Ok},
        {"\r\n\r\nGET / HTTP/1.1\r\n\r\n", {}, Verdict::Ok},
        {{}, "GET / HTTP/1.1\r\nHost: a\r\n", Verdict::Partial},
        {{}, "GET / HTTP/1.1\r\nHost: a\r\n\r", Verdict::Partial},
        {{}, "GET / HTT", Verdict::Partial},
        {{}, "POST / HTTP/1.1\r\nContent-Length: 19\r\n", Verdict::Partial},
        {"POST / HTTP/1.1\r\ncontent-LENGTH:  017 \r\n\r\n", "x", Verdict::Ok, 17},
        {"POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n", {}, Verdict::Ok, 1000},
        {"POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", {}, Verdict::TooLarge},
        {"POST / HTTP/1.1\r\nContent-Length: 9223372036854775807\r\n\r\n", {}, Verdict::TooLarge},
        {"POST / HTTP/1.1\r\nContent-Length: 999999999999999999999999999999\r\n\r\n", {}, Verdict::TooLarge},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", {}, Verdict::BadLength},
        {"POST / HTTP/1.1\nContent-Length: 5000\nContent-Length: 5\n\n", "hello", Verdict::BadLength},
        {"POST / HTTP/1.1\r\nContent-Length: 0x21\r\n\r\n", {}, Verdict::BadLength},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", {}, Verdict::BadLength},
        {"POST / HTTP/1.1\r\nContent-Length: \r\n\r\n", {}, Verdict::BadLength},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", {}, Verdict::BadLength},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", {}, Verdict::BadHeader},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n 0\r\n\r\n", {}, Verdict::BadHeader},
        {"POST / HTTP/1.1\r\nContent-Length : 5\r\n\r\n", {}, Verdict::BadHeader},
        {"POST / HTTP/1.1\r\nno colon\r\n\r\n", {}, Verdict::BadHeader},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = c.head + c.rest;
        const RequestHead head = readRequestHead(bytes, 1000);
        EXPECT_EQ(head.verdict, c.verdict) << bytes.toStdString();
        EXPECT_EQ(head.size, c.head.size()) << bytes.toStdString();
        EXPECT_EQ(head.body, c.body) << bytes.toStdString();
    }
}

TEST(RequestHead, TellsChunkedBodiesAndWebSocketHandshakes)
{
    RequestHead head = readRequestHead("POST / HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n", 1000);
    EXPECT_EQ(head.verdict, Verdict::Ok);
    EXPECT_TRUE(head.chunked);
    EXPECT_FALSE(head.upgrade);
    head = readRequestHead("GET /ws HTTP/1.1\r\nUpgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n\r\n", 1000);
    EXPECT_EQ(head.verdict, Verdict::Ok);
    EXPECT_TRUE(head.upgrade);
    EXPECT_FALSE(head.chunked);
    // Both headers or it is an ordinary request.
    EXPECT_FALSE(readRequestHead("GET /ws HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", 1000).upgrade);
    EXPECT_FALSE(readRequestHead("GET /ws HTTP/1.1\r\nConnection: upgrade\r\n\r\n", 1000).upgrade);
}

TEST(RequestHead, ABearerTokenIsTakenOnlyInItsForm)
{
    const struct {
        QByteArray value;
        QByteArray token;
    } cases[] = {
        {"Bearer abc-_09", "abc-_09"},
        {"bearer abc", "abc"},
        {"BEARER   abc  ", "abc"},
        {"  Bearer abc", "abc"},
        {"Bearer", ""},
        {"Bearer ", ""},
        {"Bearerabc", ""},
        {"Bearer\tabc", ""},
        {"Basic abc", ""},
        {"abc", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bearerToken(c.value), QByteArrayView(c.token)) << c.value.constData();
}

} // namespace
} // namespace mirtos
