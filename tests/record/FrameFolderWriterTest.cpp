#include "record/FrameFolderWriter.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

using mirtos::FrameFolderWriter;
using mirtos::VideoFormat;
using mirtos::test::readFile;

QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

quint32 le32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 le16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

QImage filled(QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(33, 17, format); // odd sizes are fine for pictures
    image.fill(colour);
    image.setPixelColor(3, 4, Qt::white);
    return image;
}

TEST(FrameFolderWriterTest, WritesNumberedPicturesAndAWavUnderATemporaryNameUntilFinished)
{
    QTemporaryDir parent;
    const QString dir = parent.filePath(QStringLiteral("take"));
    FrameFolderWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(dir, VideoFormat{QSize(33, 17), 30, 44100}, &error)) << error.toStdString();

    const QImage red = filled(Qt::red);
    const QImage blue = filled(Qt::blue, QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(writer.addFrame(red));
    ASSERT_TRUE(writer.addFrame(red));
    ASSERT_TRUE(writer.addFrame(blue));
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 2 * 150; ++i)
        samples.push_back(static_cast<std::int16_t>(i * 97 - 15000));
    ASSERT_TRUE(writer.addAudio(samples.data(), 100));
    ASSERT_TRUE(writer.addAudio(samples.data() + 200, 50));

    EXPECT_EQ(folderEntries(parent.path()), QStringList{QStringLiteral("take.part")});
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    EXPECT_EQ(folderEntries(parent.path()), QStringList{QStringLiteral("take")});

    EXPECT_EQ(folderEntries(dir), (QStringList{QStringLiteral("audio.wav"), QStringLiteral("frame000001.png"),
                                               QStringLiteral("frame000002.png"), QStringLiteral("frame000003.png")}));
    const struct {
        QString file;
        QImage want;
    } frames[] = {{QStringLiteral("frame000001.png"), red},
                  {QStringLiteral("frame000002.png"), red},
                  {QStringLiteral("frame000003.png"), blue}};
    for (const auto &f : frames) {
        SCOPED_TRACE(f.file.toStdString());
        const QImage got(QDir(dir).filePath(f.file));
        ASSERT_FALSE(got.isNull());
        EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), f.want.convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_EQ(readFile(QDir(dir).filePath(QStringLiteral("frame000002.png"))),
              readFile(QDir(dir).filePath(QStringLiteral("frame000001.png"))));

    const QByteArray wav = readFile(QDir(dir).filePath(QStringLiteral("audio.wav")));
    ASSERT_EQ(wav.size(), 44 + 150 * 4);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    EXPECT_EQ(le32(wav, 4), 36u + 600u);
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1u); // PCM
    EXPECT_EQ(le16(wav, 22), 2u); // channels
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(le32(wav, 28), 44100u * 4);
    EXPECT_EQ(le16(wav, 32), 4u);  // block align
    EXPECT_EQ(le16(wav, 34), 16u); // bits
    EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(le32(wav, 40), 600u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(qFromLittleEndian<std::int16_t>(wav.constData() + 44 + 2 * i), samples[static_cast<std::size_t>(i)])
            << i;
}

// Frames left out are the last picture again, so every frame's time has one.
TEST(FrameFolderWriterTest, SkippedFramesRepeatTheLastPicture)
{
    QTemporaryDir parent;
    const QString dir = parent.filePath(QStringLiteral("gaps"));
    FrameFolderWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(dir, VideoFormat{QSize(33, 17), 30, 44100}, &error)) << error.toStdString();
    ASSERT_TRUE(writer.addFrame(filled(Qt::red)));
    ASSERT_TRUE(writer.skipFrames(2));
    ASSERT_TRUE(writer.addFrame(filled(Qt::blue)));
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    const QStringList want{QStringLiteral("frame000001.png"), QStringLiteral("frame000002.png"),
                           QStringLiteral("frame000003.png"), QStringLiteral("frame000004.png")};
    EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name), want);
    for (const QString &f : {want[1], want[2]})
        EXPECT_EQ(readFile(QDir(dir).filePath(f)), readFile(QDir(dir).filePath(want[0]))) << f.toStdString();
}

// The pool compresses pictures side by side: each file still holds its own
// frame, in order, and the bytes are the same whatever the number of
// threads (and the same as one picture's PNG written alone).
TEST(FrameFolderWriterTest, ThePoolWritesEveryFrameInOrderWithTheSameBytesForAnyNumberOfThreads)
{
    std::vector<QImage> pictures;
    for (int i = 0; i < 25; ++i) {
        QImage image(64, 36, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(i * 14, 200, 180, i % 3 == 0 ? 0 : 255));
        image.setPixelColor(i, i % 36, Qt::white);
        pictures.push_back(image);
    }
    // Frame by frame: a new picture, the one before again, or a gap of two.
    const auto record = [&](int threads, QTemporaryDir &parent) {
        const QString dir = parent.filePath(QStringLiteral("take"));
        FrameFolderWriter writer(threads);
        QString error;
        EXPECT_TRUE(writer.open(dir, VideoFormat{QSize(64, 36), 30, 48000}, &error)) << error.toStdString();
        std::vector<int> shown;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_TRUE(writer.addFrame(pictures[i]));
            shown.push_back(static_cast<int>(i));
            if (i % 5 == 1) {
                EXPECT_TRUE(writer.addFrame(pictures[i]));
                shown.push_back(static_cast<int>(i));
            }
            if (i % 7 == 3) {
                EXPECT_TRUE(writer.skipFrames(2));
                shown.insert(shown.end(), 2, static_cast<int>(i));
            }
        }
        EXPECT_TRUE(writer.finish(&error)) << error.toStdString();
        QList<QByteArray> files;
        for (std::size_t n = 0; n < shown.size(); ++n)
            files << readFile(QDir(dir).filePath(FrameFolderWriter::frameFileName(static_cast<int>(n) + 1)));
        EXPECT_FALSE(QFileInfo::exists(
            QDir(dir).filePath(FrameFolderWriter::frameFileName(static_cast<int>(shown.size()) + 1))));
        return std::make_pair(files, shown);
    };
    QTemporaryDir one;
    const auto [alone, shown] = record(1, one);
    ASSERT_EQ(alone.size(), static_cast<qsizetype>(shown.size()));
    for (qsizetype n = 0; n < alone.size(); ++n) {
        SCOPED_TRACE(n);
        const QImage &want = pictures[static_cast<std::size_t>(shown[static_cast<std::size_t>(n)])];
        EXPECT_EQ(QImage::fromData(alone[n], "PNG").convertToFormat(QImage::Format_ARGB32), want);
        QByteArray single;
        QBuffer buffer(&single);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(want.save(&buffer, "PNG", 70));
        EXPECT_EQ(alone[n], single);
    }
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        QTemporaryDir parent;
        EXPECT_EQ(record(threads, parent).first, alone);
    }
}

// A file that cannot be written fails the recording with the reason, on a
// later call if the pool had the picture then; nothing takes the name.
TEST(FrameFolderWriterTest, AFailedWriteFailsTheRecording)
{
    QTemporaryDir parent;
    const QString dir = parent.filePath(QStringLiteral("take"));
    FrameFolderWriter writer(3);
    QString error;
    ASSERT_TRUE(writer.open(dir, VideoFormat{QSize(33, 17), 30, 48000}, &error)) << error.toStdString();
    ASSERT_TRUE(QDir(FrameFolderWriter::temporaryPath(dir)).removeRecursively());
    bool failed = false;
    for (int i = 0; i < 20 && !failed; ++i)
        failed = !writer.addFrame(filled(QColor::fromHsv(i * 10, 255, 255)));
    EXPECT_FALSE(writer.finish(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("%1 に書き込めません：").arg(dir))) << error.toStdString();
    EXPECT_EQ(writer.error(), error);
    EXPECT_FALSE(writer.addFrame(filled(Qt::red)));
    EXPECT_EQ(folderEntries(parent.path()), QStringList());
}

TEST(FrameFolderWriterTest, TakesAnEmptyFolderButRefusesOneWithFiles)
{
    QTemporaryDir parent;
    const QString empty = parent.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkdir(empty));
    {
        FrameFolderWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(empty, VideoFormat{QSize(33, 17), 30, 48000}, &error)) << error.toStdString();
        ASSERT_TRUE(writer.addFrame(filled(Qt::red)));
        ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    }
    EXPECT_EQ(folderEntries(empty), (QStringList{QStringLiteral("audio.wav"), QStringLiteral("frame000001.png")}));

    const QString used = parent.filePath(QStringLiteral("used"));
    ASSERT_TRUE(QDir().mkdir(used));
    {
        QFile keep(QDir(used).filePath(QStringLiteral("keep.txt")));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    }
    FrameFolderWriter writer;
    QString error;
    EXPECT_FALSE(writer.open(used, VideoFormat{QSize(33, 17), 30, 48000}, &error));
    EXPECT_EQ(error, QStringLiteral("フォルダ %1 はすでにあり、空ではありません。").arg(used));
    EXPECT_EQ(writer.error(), error);
    EXPECT_FALSE(writer.addFrame(filled(Qt::red)));
    EXPECT_EQ(folderEntries(used), QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(folderEntries(parent.path()), (QStringList{QStringLiteral("empty"), QStringLiteral("used")}));
}

// A link at the folder's name is written through: the pictures land in the
// folder it names, and the link stays.
TEST(FrameFolderWriterTest, ALinkToAFolderIsWrittenThrough)
{
    QTemporaryDir parent;
    const QString real = parent.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkdir(real));
    const QString link = parent.filePath(QStringLiteral("frames"));
    ASSERT_TRUE(QFile::link(real, link));
    FrameFolderWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(link, VideoFormat{QSize(33, 17), 30, 48000}, &error)) << error.toStdString();
    ASSERT_TRUE(writer.addFrame(filled(Qt::red)));
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(folderEntries(real), (QStringList{QStringLiteral("audio.wav"), QStringLiteral("frame000001.png")}));
    EXPECT_EQ(folderEntries(parent.path()), (QStringList{QStringLiteral("frames"), QStringLiteral("real")}));
}

TEST(FrameFolderWriterTest, AWriterDestroyedUnfinishedLeavesNothing)
{
    QTemporaryDir parent;
    {
        FrameFolderWriter writer;
        ASSERT_TRUE(
            writer.open(parent.filePath(QStringLiteral("take")), VideoFormat{QSize(33, 17), 30, 48000}, nullptr));
        ASSERT_TRUE(writer.addFrame(filled(Qt::red)));
        const std::vector<std::int16_t> audio(200, 7);
        ASSERT_TRUE(writer.addAudio(audio.data(), 100));
    }
    EXPECT_EQ(folderEntries(parent.path()), QStringList());
}

TEST(FrameFolderWriterTest, ClearsAFolderAKilledRecordingLeftButNotOneWithOtherFiles)
{
    QTemporaryDir parent;
    const QString dir = parent.filePath(QStringLiteral("take"));
    const QString part = dir + QStringLiteral(".part");
    ASSERT_TRUE(QDir().mkdir(part));
    const auto touch = [&](const QString &name) {
        QFile f(QDir(part).filePath(name));
        return f.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(touch(QStringLiteral("frame000001.png")));
    ASSERT_TRUE(touch(QStringLiteral("audio.wav")));
    {
        FrameFolderWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(dir, VideoFormat{QSize(33, 17), 30, 48000}, &error)) << error.toStdString();
        EXPECT_EQ(folderEntries(part), QStringList{QStringLiteral("audio.wav")});
    }
    ASSERT_TRUE(QDir().mkdir(part));
    ASSERT_TRUE(touch(QStringLiteral("notes.txt")));
    FrameFolderWriter writer;
    QString error;
    EXPECT_FALSE(writer.open(dir, VideoFormat{QSize(33, 17), 30, 48000}, &error));
    EXPECT_EQ(error, QStringLiteral("%1 に書き込めません：作業用の %2 がすでにあります").arg(dir, part));
    EXPECT_EQ(folderEntries(part), QStringList{QStringLiteral("notes.txt")});
}

} // namespace
