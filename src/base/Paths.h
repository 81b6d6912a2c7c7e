#pragma once
// Paths as the program's data folders give them. Data comes from Windows,
// where names differ only in case are the same file: "123.HY3" is "123.hy3".

#include <QByteArray>
#include <QString>

#include <optional>

namespace mirtos {

// `folder` with a separator at its end (backslash or slash kept as given);
// an empty folder stays empty, meaning the current directory.
QString withTrailingSeparator(const QString &folder);

// Result of looking a file up in a folder without regard to case.
struct FoundFile {
    bool folderExists = false; // false: the folder itself is missing
    QString path;              // the existing file, or empty when none matches
};

// Looks `name` up in `folder` (empty: the current directory). An exact match
// wins; otherwise the first entry, in sorted order, whose name equals `name`
// without regard to case.
FoundFile findFileNoCase(const QString &folder, const QString &name);

// True when a directory search for `path` finds a file: the name compared
// without regard to case, and a name with the wildcards '*' or '?' true when
// any file matches it. An empty path is never found.
bool FileExists(const QString &path);

// The existing file `path` names, matched without regard to case (the path
// itself when it names a file as written); empty when none. Wildcards are not
// expanded: a pattern names no file to open.
QString resolveFileNoCase(const QString &path);

// The bytes of the regular file `path`, at most `maxBytes` + 1 of them so
// that a reader can tell a file past its limit. A missing file, a FIFO or a
// device (which would block or never end), or one that cannot be opened or
// read gives no bytes and the reason in Japanese, naming the path.
struct FileBytes {
    std::optional<QByteArray> bytes;
    QString error;
};
FileBytes readRegularFile(const QString &path, qint64 maxBytes);

} // namespace mirtos
