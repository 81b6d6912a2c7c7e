// The small files kept beside the settings file, the board's view, the
// remote control's options and the announcements' options, are saved and
// read back through the same steps;
// each file's own values and damaged texts are tested beside its code.
#include "board/BoardView.h"
#include "settings/AnnouncementOptions.h"
#include "settings/RemoteOptions.h"

#include "../TestFiles.h"
#include "../TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace mirtos {
namespace {

// What the steps need of each file: a value unlike the defaults, and the
// exact text each is saved as.
template <typename T> struct OptionFileOf;

template <> struct OptionFileOf<BoardView> {
    static constexpr const char *kName = "mirtos.board.ini";
    static BoardView changed()
    {
        BoardView v;
        v.zoom = 2.5;
        v.fullScreen = true;
        v.screen = QStringLiteral("@HDMI-1 \"右\", 2nd; x=y ");
        v.background = BoardScene::Background::Chroma;
        v.chroma = QColor(0x12, 0xAB, 0xEF);
        return v;
    }
    static constexpr const char *kChangedText = "[board]\nzoom=2.5\nfullscreen=true\n"
                                                "screen=\"@@HDMI-1 \\\"右\\\", 2nd; x=y \"\n"
                                                "background=chroma\nchroma=\"#12ABEF\"\n";
    static constexpr const char *kDefaultText = "[board]\nzoom=1\nfullscreen=false\nscreen=\"\"\n"
                                                "background=face\nchroma=\"#00FF00\"\n";
};

template <> struct OptionFileOf<RemoteOptions> {
    static constexpr const char *kName = "mirtos.remote.ini";
    static RemoteOptions changed() { return {true, 50123, true, QStringLiteral("Ab-_0123456789xyzXYZ-_Q")}; }
    static constexpr const char *kChangedText =
        "[remote]\nenabled=true\nport=50123\nlan=true\ntoken=Ab-_0123456789xyzXYZ-_Q\n";
    static constexpr const char *kDefaultText = "[remote]\nenabled=false\nport=8080\nlan=false\n";
};

template <> struct OptionFileOf<AnnouncementOptions> {
    static constexpr const char *kName = "mirtos.announce.ini";
    static AnnouncementOptions changed() { return {true}; }
    static constexpr const char *kChangedText = "[announcements]\nenglish=true\n";
    static constexpr const char *kDefaultText = "[announcements]\nenglish=false\n";
};

template <typename T> class OptionFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath(QString::fromLatin1(OptionFileOf<T>::kName)); }
    QTemporaryDir dir;
};

struct OptionFileName {
    template <typename T> static std::string GetName(int)
    {
        return std::is_same_v<T, BoardView>       ? "BoardView"
               : std::is_same_v<T, RemoteOptions> ? "RemoteOptions"
                                                  : "AnnouncementOptions";
    }
};
using OptionFileTypes = ::testing::Types<BoardView, RemoteOptions, AnnouncementOptions>;
TYPED_TEST_SUITE(OptionFile, OptionFileTypes, OptionFileName);

TYPED_TEST(OptionFile, SavedValuesComeBackAsTheyWere)
{
    using Of = OptionFileOf<TypeParam>;
    const QString path = this->path();
    ASSERT_TRUE(Of::changed().save(path));
    EXPECT_EQ(test::readFile(path), QByteArray(Of::kChangedText));
    TypeParam back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back, Of::changed());

    ASSERT_TRUE(TypeParam{}.save(path));
    EXPECT_EQ(test::readFile(path), QByteArray(Of::kDefaultText));
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back, TypeParam{});
}

TYPED_TEST(OptionFile, NoFileKeepsTheValues)
{
    using Of = OptionFileOf<TypeParam>;
    const struct {
        const char *what;
        QString path;
    } cases[] = {
        {"no such file", this->dir.filePath(QStringLiteral("missing.ini"))},
        {"a folder", this->dir.path()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TypeParam v = Of::changed();
        EXPECT_FALSE(v.load(c.path));
        EXPECT_EQ(v, Of::changed());
    }
}

TYPED_TEST(OptionFile, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    using Of = OptionFileOf<TypeParam>;
    const QTemporaryDir &tmp = this->dir;
    const WriteResult nowhere = Of::changed().save(tmp.filePath(QStringLiteral("no-such-folder/x.ini")));
    EXPECT_FALSE(nowhere.ok);
    EXPECT_FALSE(nowhere.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("no-such-folder")))) << "no folder is made";

    const QString folder = tmp.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QString::fromLatin1(Of::kName));
    ASSERT_TRUE(TypeParam{}.save(path));
    const QByteArray old = test::readFile(path);
    ASSERT_FALSE(old.isEmpty());
    bool ran = false;
    test::withReadOnlyFolder(tmp.path(), folder, [&] {
        ran = true;
        const WriteResult r = Of::changed().save(path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QStringLiteral("Permission denied"));
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(test::readFile(path), old);

    for (const auto step : {test::FailingFileWrites::Write, test::FailingFileWrites::Commit}) {
        SCOPED_TRACE(step);
        test::FailingFileWrites full(step);
        const WriteResult r = Of::changed().save(path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.path, path);
        EXPECT_EQ(r.error, QStringLiteral("No space left on device"));
        EXPECT_EQ(test::readFile(path), old);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QString::fromLatin1(Of::kName)})
            << "no temporary is left";
    }
}

} // namespace
} // namespace mirtos
