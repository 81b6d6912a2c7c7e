#pragma once
// The head of an HTTP request, read before Qt's server reads it: where the
// head ends and how large a body it announces. It is read as that server
// reads a head (blank lines before the request line skipped, CRLF or a bare
// LF ending each line), so that the size checked is the size the server
// would wait for; the forms that server would read otherwise than a proxy
// in front of it (a second Content-Length, one that is not plain decimal
// digits, a folded line) are refused instead.

#include <QByteArrayView>
#include <QtGlobal>

namespace mirtos {

struct RequestHead {
    enum class Verdict {
        Partial,   // the blank line that ends the head has not come yet
        Ok,        // a head whose body size is known (or chunked)
        BadHeader, // a line without a name, a folded line, a Transfer-Encoding other than chunked
        BadLength, // Content-Length not one run of decimal digits, given twice, or beside Transfer-Encoding
        TooLarge,  // Content-Length above the largest body taken
    };
    Verdict verdict = Verdict::Partial;
    qsizetype size = 0;   // the head's bytes up to and with its blank line; 0 while Partial
    qint64 body = 0;      // the Content-Length when Ok, else 0
    bool chunked = false; // when Ok: Transfer-Encoding: chunked, with no length to go by
    bool upgrade = false; // asks to become a WebSocket
};

// Reads the head at the start of `bytes`. A Content-Length above `maxBody`
// is TooLarge, whatever its digits: the number is never formed.
RequestHead readRequestHead(QByteArrayView bytes, qint64 maxBody);

// The token of an Authorization header's value "Bearer <token>" (the scheme
// in any case, spaces around the token); empty for any other form.
QByteArrayView bearerToken(QByteArrayView authorization);

} // namespace mirtos
