#include "base/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mirtos {

QString withTrailingSeparator(const QString &folder)
{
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
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile()) {
        found.path = exact;
        return found;
    }
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            found.path = dir.filePath(entry);
            break;
        }
    }
    return found;
}

namespace {

struct SplitPath {
    QString folder;
    QString name;
};

SplitPath splitPath(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    if (cut < 0)
        return {QString(), path};
    return {path.left(cut + 1), path.mid(cut + 1)};
}

} // namespace

bool FileExists(const QString &path)
{
    const SplitPath split = splitPath(path);
    if (split.name.isEmpty())
        return false;
    if (!split.name.contains(u'*') && !split.name.contains(u'?'))
        return !findFileNoCase(split.folder, split.name).path.isEmpty();
    const QDir dir(split.folder.isEmpty() ? QStringLiteral(".") : split.folder);
    if (!dir.exists())
        return false;
    QDir matcher(dir);
    matcher.setNameFilters({split.name});
    matcher.setFilter(QDir::Files);
    // Name filters compare without regard to case unless told otherwise.
    return !matcher.entryList().isEmpty();
}

QString resolveFileNoCase(const QString &path)
{
    const SplitPath split = splitPath(path);
    if (split.name.isEmpty() || split.name.contains(u'*') || split.name.contains(u'?'))
        return {};
    return findFileNoCase(split.folder, split.name).path;
}

FileBytes readRegularFile(const QString &path, qint64 maxBytes)
{
    FileBytes r;
    const QFileInfo info(path);
    if (!info.exists()) {
        r.error = QStringLiteral("ファイルがありません: %1").arg(path);
        return r;
    }
    if (!info.isFile()) {
        r.error = QStringLiteral("通常のファイルではありません: %1").arg(path);
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("ファイルを開けません: %1").arg(path);
        return r;
    }
    QByteArray data = f.read(maxBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        r.error = QStringLiteral("ファイルを読めません: %1").arg(path);
        return r;
    }
    r.bytes = std::move(data);
    return r;
}

} // namespace mirtos
