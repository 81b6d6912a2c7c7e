#pragma once
// Why the system refused to write or open a file, told in Japanese: the
// reason first, then the system's own words in brackets, which come in the
// language of the user's locale ("No such file or directory" or
// "そのようなファイルやディレクトリはありません").

#include <QString>

namespace mirtos {

// "フォルダがありません（No such file or directory）" for ENOENT; a code
// it does not know is told as a failed write, with the system's words.
QString systemErrorReason(int errnoCode);

// The same for a text that the system gave: strerror's, Qt's errorString()
// of a file (both strerror's words for the same code), or the safe writes'
// own ("not a regular file"). A text it does not know is told as a failed
// write, with the text in brackets; an empty text as a failed write alone.
QString systemErrorReason(const QString &systemText);

// "PATH に書き込めません：REASON", the path in the system's separators.
QString cannotWriteText(const QString &path, const QString &reason);

} // namespace mirtos
