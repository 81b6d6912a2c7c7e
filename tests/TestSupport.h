#pragma once
// Helpers shared by the suites.

#include "QtPrinters.h"
#include "base/MessageService.h"
#include "base/SafeFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace mirtos::test {

// Records every message instead of showing it, for the lifetime of the object.
class RecordingMessages final : public MessageService {
public:
    RecordingMessages() : previous_(setMessageService(this)) {}
    ~RecordingMessages() override { setMessageService(previous_); }
    RecordingMessages(const RecordingMessages &) = delete;
    RecordingMessages &operator=(const RecordingMessages &) = delete;

    void show(const Message &message, std::function<void(MessageAnswer)> done) override
    {
        shown.push_back(message);
        if (done)
            done(answer);
    }

    std::vector<Message> shown;
    MessageAnswer answer = MessageAnswer::Ok;

private:
    MessageService *previous_;
};

// Keeps every box open until the test closes it, as the screen does.
class HeldMessages final : public MessageService {
public:
    HeldMessages() : previous_(setMessageService(this)) {}
    ~HeldMessages() override { setMessageService(previous_); }
    HeldMessages(const HeldMessages &) = delete;
    HeldMessages &operator=(const HeldMessages &) = delete;

    void show(const Message &message, std::function<void(MessageAnswer)> done) override
    {
        shown.push_back(message);
        open.push_back(std::move(done));
    }
    // Closes the oldest open box with `answer`.
    void close(MessageAnswer answer)
    {
        ASSERT_FALSE(open.empty());
        auto done = std::move(open.front());
        open.pop_front();
        if (done)
            done(answer);
    }

    std::vector<Message> shown;
    std::deque<std::function<void(MessageAnswer)>> open;

private:
    MessageService *previous_;
};

// Makes every file write fail at one step, with `why` as the system's reason,
// for the lifetime of the object. At Write, `acceptBytes` bytes reach the
// file before the failure (a disk that fills up part way).
class FailingFileWrites final : public FileWriteBackend {
public:
    enum Step { Open, Write, Flush, Sync, Close, Commit };

    explicit FailingFileWrites(Step step, QString why = QStringLiteral("No space left on device"),
                               qint64 acceptBytes = 0)
        : step_(step), why_(std::move(why)), acceptBytes_(acceptBytes), previous_(setFileWriteBackend(this))
    {}
    ~FailingFileWrites() override { setFileWriteBackend(previous_); }
    FailingFileWrites(const FailingFileWrites &) = delete;
    FailingFileWrites &operator=(const FailingFileWrites &) = delete;

    // Only the n-th commit (from 1) fails; 0: every one.
    int failCommitNumber = 0;

    bool open(QFile &file, const QString &tempPath, QString &why) override
    {
        return fail(Open, why) && FileWriteBackend::open(file, tempPath, why);
    }
    bool write(QFile &file, const QByteArray &bytes, QString &why) override
    {
        if (step_ == Write) {
            file.write(bytes.left(acceptBytes_));
            file.flush();
        }
        return fail(Write, why) && FileWriteBackend::write(file, bytes, why);
    }
    bool flush(QFile &file, QString &why) override { return fail(Flush, why) && FileWriteBackend::flush(file, why); }
    bool sync(QFile &file, QString &why) override { return fail(Sync, why) && FileWriteBackend::sync(file, why); }
    bool close(QFile &file, QString &why) override { return fail(Close, why) && FileWriteBackend::close(file, why); }
    bool commit(const QString &tempPath, const QString &target, QString &why) override
    {
        ++commits_;
        if (step_ == Commit && failCommitNumber != 0 && commits_ != failCommitNumber)
            return FileWriteBackend::commit(tempPath, target, why);
        return fail(Commit, why) && FileWriteBackend::commit(tempPath, target, why);
    }

private:
    // False, with the reason, at the failing step.
    bool fail(Step at, QString &why) const
    {
        if (at != step_)
            return true;
        why = why_;
        return false;
    }

    Step step_;
    QString why_;
    qint64 acceptBytes_;
    int commits_ = 0;
    FileWriteBackend *previous_;
};

// Makes `file` unreadable for the program, also when the tests run as root
// (root reads any file whatever its mode): the file loses every permission
// and `body` runs with the effective user "nobody", its folder `folder`
// left traversable (the group too: the process keeps root's group). Root
// comes back afterwards. The open then fails with
// "Permission denied" on every machine.
template <typename Body> void withUnreadableFile(const QString &folder, const QString &file, Body body)
{
    const QByteArray dir = QFile::encodeName(QDir(folder).absolutePath());
    struct stat before {};
    ::stat(dir.constData(), &before);
    ::chmod(dir.constData(), before.st_mode | S_IXGRP | S_IXOTH);
    ::chmod(QFile::encodeName(file).constData(), 0);
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (root && ::seteuid(kNobody) != 0)
        return;
    body();
    if (root)
        (void)::seteuid(0);
    ::chmod(dir.constData(), before.st_mode);
}

// Makes `folder` read-only for the program, also when the tests run as root
// (root writes anywhere): `body` runs with the effective user "nobody",
// `parent` left traversable. The folder is writable again afterwards.
template <typename Body> void withReadOnlyFolder(const QString &parent, const QString &folder, Body body)
{
    const QByteArray up = QFile::encodeName(parent);
    const QByteArray at = QFile::encodeName(folder);
    struct stat before {};
    ::stat(up.constData(), &before);
    ::chmod(up.constData(), before.st_mode | S_IXGRP | S_IXOTH);
    ::chmod(at.constData(), 0555);
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (!root || ::seteuid(kNobody) == 0) {
        body();
        if (root)
            (void)::seteuid(0);
    }
    ::chmod(at.constData(), 0755);
    ::chmod(up.constData(), before.st_mode);
}

} // namespace mirtos::test
