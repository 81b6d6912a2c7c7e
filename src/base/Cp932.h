#pragma once
// Conversion between Unicode and the Japanese ANSI code page 932 (Shift-JIS
// with the Microsoft extensions), through the C library's iconv codec.
//
// Encoding: characters with a code-page-932 twin take the usual best fit
// (U+301C WAVE DASH -> 0x8160 "～", U+2212 MINUS SIGN -> 0x817C "－",
// U+00A5 YEN SIGN -> 0x5C, ...). Every other character becomes the single
// replacement byte '?' (0x3F), as Windows does with its default character.
// Decoding: a byte sequence that is not valid code page 932 becomes U+FFFD.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace mirtos {

inline constexpr char kCp932Replacement = '?';

// Encodes `text`. When `lossless` is given it is set to false if any
// character had to be replaced (best-fit twins count as encodable).
QByteArray toCp932(const QString &text, bool *lossless = nullptr);

// Decodes `bytes`. When `valid` is given it is set to false if any byte
// sequence was not valid code page 932.
QString fromCp932(QByteArrayView bytes, bool *valid = nullptr);

// Byte length of `text` in code page 932.
int LenB_ASCII(const QString &text);

// Byte substring of `text` in code page 932: `count` bytes from the 1-based
// byte position `start`, decoded back. Positions outside the text give the
// part that lies inside it (possibly nothing). Cutting a double-byte character
// in half leaves its lone byte, which decodes as U+FFFD.
QString MidB_ASCII(const QString &text, int start, int count);

// The same on bytes already in code page 932.
QByteArray MidB(QByteArrayView bytes, int start, int count);

// The length of the longest start of `bytes` (code page 932) that is at most
// `limit` bytes and ends between characters, so that no double-byte
// character is split.
qsizetype cp932CutLength(QByteArrayView bytes, qsizetype limit);

} // namespace mirtos
