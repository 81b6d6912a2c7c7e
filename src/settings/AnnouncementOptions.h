#pragma once
// The announcements' options that the settings file has no place for:
// whether each line is followed by its English line. Kept in a small file
// of their own beside the settings file, so the settings file's layout
// stays as it is.

#include "base/SafeFile.h"

#include <QString>

namespace mirtos {

struct AnnouncementOptions {
    bool english = false;

    bool operator==(const AnnouncementOptions &) const = default;

    // Reads `path`; false, keeping the values, when there is no such file.
    // A value that cannot be read keeps its default.
    bool load(const QString &path);
    WriteResult save(const QString &path) const;
};

} // namespace mirtos
