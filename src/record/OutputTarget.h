#pragma once
// Where a recording named by the user really goes. A symbolic link is
// written through (its target gets the file and the link stays); a named
// pipe, a device or a socket is no place for a recording and is refused.

#include <QString>

namespace mirtos {

struct OutputTarget {
    QString path;  // the name to write and rename onto: links followed
    QString error; // why not, in Japanese; empty when it may be written
};

// `path` made absolute with its links followed (a chain of them, and one
// whose target does not exist yet); `folder` says a folder is wanted there
// rather than a file.
OutputTarget outputTarget(const QString &path, bool folder);

} // namespace mirtos
