/*
 * Completes folder paths and finds a file whose name may differ in case from the one asked for.
 */
#include "supportlib/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace mirtos {

QString withTrailingSeparator(const QString &folder)
{
    // An empty folder stays empty, since "/" would turn a relative path into one from the root.
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

FoundFile findFileNoCase(const QString &folder, const QString &name)
{
    FoundFile found;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    found.folderExists = dir.exists();
    if (!found.folderExists)
        return found;
    // An exact match wins and spares listing the folder.
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile()) {
        found.path = exact;
        return found;
    }
    // Sorting makes the choice repeatable when several names differ only in case. Without a match,
    // path stays empty while folderExists is true.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            found.path = dir.filePath(entry);
            break;
        }
    }
    return found;
}

} // namespace mirtos
