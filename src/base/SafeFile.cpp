#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace mirtos {

namespace {

FileWriteBackend *installedBackend = nullptr;

QString systemError(int code)
{
    return qt_error_string(code);
}

// The file a write of `path` replaces: a link's target, not the link.
QString resolvedTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

// Upper-case letters and digits: never mistaken for a name a person chose.
QString temporaryName(const QString &target)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = target + u'.';
    for (int k = 0; k < 6; ++k)
        name += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
    return name;
}

// A temporary that has been written and synced, waiting for its commit.
struct Prepared {
    QString target, temp;
};

void removeTemporary(const QString &temp, WriteResult &result)
{
    if (!QFile::remove(temp) && QFileInfo::exists(temp) && !result.error.isEmpty())
        result.error += QStringLiteral(" (the temporary file %1 could not be removed)").arg(temp);
}

// Writes the temporary for `path`; on failure nothing of it is left.
WriteResult prepare(const QString &path, const QByteArray &bytes, Prepared &out, bool ownerOnly = false)
{
    FileWriteBackend &b = fileWriteBackend();
    WriteResult result;
    result.path = path;
    out.target = resolvedTarget(path);
    // A device or a folder is never replaced by a file.
    const QFileInfo old(out.target);
    if (old.exists() && !old.isFile()) {
        result.error = QStringLiteral("not a regular file");
        return result;
    }
    QString why;
    QFile file;
    for (int attempt = 0;; ++attempt) {
        out.temp = temporaryName(out.target);
        if (!QFileInfo::exists(out.temp))
            break;
        if (attempt == 100) {
            result.error = QStringLiteral("no free name for a temporary file");
            return result;
        }
    }
    if (!b.open(file, out.temp, why)) {
        result.error = why;
        if (QFileInfo::exists(out.temp))
            removeTemporary(out.temp, result);
        return result;
    }
    // The new version keeps the permissions of the one it replaces; a
    // private one is the owner's alone before a byte of it is written.
    bool ok = ownerOnly ? QFile::setPermissions(out.temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                        : !old.exists() || QFile::setPermissions(out.temp, old.permissions());
    if (!ok)
        why = file.errorString();
    ok = ok && b.write(file, bytes, why) && b.flush(file, why) && b.sync(file, why) && b.close(file, why);
    if (!ok) {
        result.error = why;
        file.close();
        removeTemporary(out.temp, result);
        return result;
    }
    result.ok = true;
    result.path.clear();
    return result;
}

// Makes a finished rename last a power loss. Not every file system can sync
// a folder (some answer EINVAL); the file is in place either way.
void syncFolderOf(const QString &target)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

bool FileWriteBackend::open(QFile &file, const QString &tempPath, QString &why)
{
    file.setFileName(tempPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return true;
    why = file.errorString();
    return false;
}

bool FileWriteBackend::write(QFile &file, const QByteArray &bytes, QString &why)
{
    if (file.write(bytes) == bytes.size())
        return true;
    why = file.errorString();
    return false;
}

bool FileWriteBackend::flush(QFile &file, QString &why)
{
    if (file.flush())
        return true;
    why = file.errorString();
    return false;
}

bool FileWriteBackend::sync(QFile &file, QString &why)
{
    if (::fsync(file.handle()) == 0)
        return true;
    why = systemError(errno);
    return false;
}

bool FileWriteBackend::close(QFile &file, QString &why)
{
    file.close();
    if (file.error() == QFileDevice::NoError)
        return true;
    why = file.errorString();
    return false;
}

bool FileWriteBackend::commit(const QString &tempPath, const QString &target, QString &why)
{
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    why = systemError(errno);
    return false;
}

FileWriteBackend &fileWriteBackend()
{
    static FileWriteBackend standard;
    return installedBackend ? *installedBackend : standard;
}

FileWriteBackend *setFileWriteBackend(FileWriteBackend *backend)
{
    FileWriteBackend *previous = installedBackend;
    installedBackend = backend;
    return previous;
}

WriteResult writeFileSafely(const QString &path, const QByteArray &bytes)
{
    return writeFilesSafely({{path, bytes}});
}

WriteResult writePrivateFileSafely(const QString &path, const QByteArray &bytes)
{
    Prepared p;
    WriteResult r = prepare(path, bytes, p, true);
    if (!r)
        return r;
    QString why;
    if (!fileWriteBackend().commit(p.temp, p.target, why)) {
        r = WriteResult{false, path, why};
        removeTemporary(p.temp, r);
        return r;
    }
    syncFolderOf(p.target);
    return r;
}

WriteResult writeFilesSafely(const std::vector<FileToWrite> &files, QStringList *written)
{
    if (written)
        written->clear();
    std::vector<Prepared> ready;
    const auto dropFrom = [&ready](std::size_t first, WriteResult &result) {
        for (std::size_t k = first; k < ready.size(); ++k)
            removeTemporary(ready[k].temp, result);
    };
    for (const FileToWrite &f : files) {
        Prepared p;
        WriteResult r = prepare(f.path, f.bytes, p);
        if (!r) {
            dropFrom(0, r);
            return r;
        }
        ready.push_back(p);
    }
    for (std::size_t k = 0; k < ready.size(); ++k) {
        QString why;
        if (!fileWriteBackend().commit(ready[k].temp, ready[k].target, why)) {
            WriteResult r{false, files[k].path, why};
            dropFrom(k, r);
            return r;
        }
        syncFolderOf(ready[k].target);
        if (written)
            written->append(files[k].path);
    }
    return WriteResult{true, {}, {}};
}

bool isTemporaryOf(const QString &path, const QString &candidate)
{
    const QString prefix = QFileInfo(path).fileName() + u'.';
    const QString name = QFileInfo(candidate).fileName();
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    static const QRegularExpression suffix(QStringLiteral("^[A-Za-z0-9]{6}$"));
    static const QRegularExpression lowerOnly(QStringLiteral("^[a-z]{6}$"));
    const QString tail = name.mid(prefix.size());
    return suffix.match(tail).hasMatch() && !lowerOnly.match(tail).hasMatch();
}

int removeStaleTemporaries(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    int removed = 0;
    const QFileInfoList entries = folder.entryInfoList({info.fileName() + QStringLiteral(".??????")},
                                                       QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &e : entries)
        if (e.isFile() && !e.isSymLink() && isTemporaryOf(path, e.fileName()) && QFile::remove(e.absoluteFilePath()))
            ++removed;
    return removed;
}

} // namespace mirtos
