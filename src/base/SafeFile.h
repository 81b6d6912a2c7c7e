#pragma once
// Every file the program and its tools write goes through here: the bytes go
// to a new temporary file beside the target, are flushed and synced to the
// disk, and only then does the temporary replace the target. Any failure
// keeps the old file as it was and leaves no temporary behind.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace mirtos {

struct WriteResult {
    bool ok = false;
    QString path;  // the file that could not be written; empty when ok
    QString error; // why, in the system's words; empty when ok

    explicit operator bool() const { return ok; }
};

// Writes `bytes` as the whole content of `path`. A symbolic link at `path` is
// followed: its target is replaced. An existing file's permissions carry over;
// anything at `path` other than a regular file is refused.
WriteResult writeFileSafely(const QString &path, const QByteArray &bytes);
// The same for a file that holds a secret: the new file may be read and
// written by its owner only, whatever the one it replaces allowed.
WriteResult writePrivateFileSafely(const QString &path, const QByteArray &bytes);

// Several files, all or none as far as the file system allows: every
// temporary is written and synced before the first replaces its target.
// `written`, when given, receives the paths that were replaced, in order (all
// of them on success; on failure those replaced before it, which only a failed
// rename after the first can leave non-empty).
struct FileToWrite {
    QString path;
    QByteArray bytes;
};
WriteResult writeFilesSafely(const std::vector<FileToWrite> &files, QStringList *written = nullptr);

// The temporaries that a write of `path` makes, and a killed one leaves, are
// named `path` + "." + six letters or digits, not all of them lower case
// letters (so that a name like "x.in4.backup" is never taken for one).
bool isTemporaryOf(const QString &path, const QString &candidate);

// Removes the temporaries of `path` left beside it: regular files only, of
// that name pattern only. Returns how many were removed.
int removeStaleTemporaries(const QString &path);

// The low-level steps of a write. Tests install one that fails at a chosen
// step; the default goes to the file system.
class FileWriteBackend {
public:
    virtual ~FileWriteBackend() = default;
    // Creates `tempPath`, which must not exist, and opens it for writing.
    virtual bool open(QFile &file, const QString &tempPath, QString &why);
    // Takes all of `bytes`, or fails.
    virtual bool write(QFile &file, const QByteArray &bytes, QString &why);
    virtual bool flush(QFile &file, QString &why);
    virtual bool sync(QFile &file, QString &why);
    virtual bool close(QFile &file, QString &why);
    // Puts `tempPath` in the place of `target`, replacing it in one step.
    virtual bool commit(const QString &tempPath, const QString &target, QString &why);
};

// The backend in force; `setFileWriteBackend` returns the one it replaces
// (nullptr goes back to the default).
FileWriteBackend &fileWriteBackend();
FileWriteBackend *setFileWriteBackend(FileWriteBackend *backend);

class ScopedFileWriteBackend {
public:
    explicit ScopedFileWriteBackend(FileWriteBackend &b) : previous_(setFileWriteBackend(&b)) {}
    ~ScopedFileWriteBackend() { setFileWriteBackend(previous_); }
    ScopedFileWriteBackend(const ScopedFileWriteBackend &) = delete;
    ScopedFileWriteBackend &operator=(const ScopedFileWriteBackend &) = delete;

private:
    FileWriteBackend *previous_;
};

} // namespace mirtos
