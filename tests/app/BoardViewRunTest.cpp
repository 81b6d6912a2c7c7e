#include "app/Simulator.h"

#include "../TestFiles.h"
#include "../TestSupport.h"
#include "SimulatorHarness.h"
#include "board/BoardView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace mirtos {
namespace {

using test::HeldMessages;

// The view file across runs of the program, beside its settings file.
class BoardViewRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // A program on the folders, started.
    std::unique_ptr<test::SimulatorHarness> run(const QString &besideExecutable, const QString &userConfig)
    {
        auto h = std::make_unique<test::SimulatorHarness>();
        h->sim.store().setSettingsFolders(besideExecutable, userConfig);
        h->sim.start();
        return h;
    }
    std::unique_ptr<test::SimulatorHarness> run() { return run(dir.path(), dir.filePath(QStringLiteral("config"))); }
    QString viewFile() const { return dir.filePath(QStringLiteral("app_tests.board.ini")); }

    QTemporaryDir dir;
};

TEST_F(BoardViewRun, TheStartedBoardTakesTheViewFile)
{
    struct Case {
        const char *name;
        QByteArray file; // empty: none
        QSize size;
    };
    const Case cases[] = {
        {"no file", {}, QSize(614, 304)},
        {"zoom 2", "[board]\nzoom=2\n", QSize(1228, 608)},
        {"zoom 2 among values that cannot be read", "[board]\nbackground=purple\nzoom=2\nchroma=x\n", QSize(1228, 608)},
        {"a zoom that cannot be read", "[board]\nzoom=abc\n", QSize(614, 304)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(viewFile());
        if (!c.file.isEmpty()) {
            ASSERT_TRUE(test::writeFile(viewFile(), c.file));
        }
        auto h = run();
        EXPECT_EQ(h->sim.board().size(), c.size);
        EXPECT_TRUE(h->messages.shown.empty());
    }
}

TEST_F(BoardViewRun, ASnapshotShowsNoFullScreenBoard)
{
    ASSERT_TRUE(test::writeFile(viewFile(), "[board]\nzoom=2\nfullscreen=true\n"));
    test::SimulatorHarness h;
    h.sim.store().setSettingsFolders(dir.path(), dir.filePath(QStringLiteral("config")));
    h.sim.start(false);
    EXPECT_FALSE(h.sim.board().isVisible());
    EXPECT_FALSE(h.sim.board().fullScreenBoard());
}

TEST_F(BoardViewRun, TheShutdownWritesTheViewAndTheNextStartTakesIt)
{
    // An installed program: both files go to the user's configuration.
    const QString install = dir.filePath(QStringLiteral("install-dir"));
    const QString config = dir.filePath(QStringLiteral("config"));
    {
        auto h = run(install, config);
        h->sim.board().setScale(3);
        bool ended = false;
        QObject::connect(&h->sim, &Simulator::ended, [&ended] { ended = true; });
        h->messages.answer = MessageAnswer::Yes;
        h->sim.requestClose();
        EXPECT_TRUE(ended);
        ASSERT_EQ(h->messages.shown.size(), 1u) << "only the question";
    }
    const QString written = QDir(config).filePath(QStringLiteral("app_tests.board.ini"));
    EXPECT_EQ(QDir(config).entryList(QDir::Files),
              (QStringList{QStringLiteral("app_tests.board.ini"), QStringLiteral("app_tests.in4")}));
    BoardView saved;
    ASSERT_TRUE(saved.load(written));
    EXPECT_EQ(saved.zoom, 3);
    EXPECT_TRUE(test::readFile(written).contains("\nzoom=3\n"));

    auto again = run(install, config);
    EXPECT_EQ(again->sim.board().size(), QSize(1842, 912));
}

TEST_F(BoardViewRun, TheStartRemovesTemporariesLeftByAKilledSave)
{
    const QString left = viewFile() + QStringLiteral(".Xk7pQz");
    const QString foreign = viewFile() + QStringLiteral(".backup");
    for (const QString &path : {left, foreign}) {
        ASSERT_TRUE(test::writeFile(path, "[board]\nzoom=2\n"));
    }
    auto h = run();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(foreign));
}

TEST_F(BoardViewRun, AFailedWriteIsToldAndTheEndWaitsForTheBox)
{
    auto h = run();
    ASSERT_TRUE(test::writeFile(viewFile(), "[board]\nzoom=2\n"));
    h->sim.board().setScale(4);
    bool ended = false;
    QObject::connect(&h->sim, &Simulator::ended, [&ended] { ended = true; });
    HeldMessages boxes;
    // Only the view file's replacement fails; the settings file is written.
    test::FailingFileWrites full(test::FailingFileWrites::Commit);
    full.failCommitNumber = 1;
    h->sim.requestClose();
    boxes.close(MessageAnswer::Yes);

    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].kind, MessageKind::Warning);
    EXPECT_EQ(boxes.shown[1].title, QString());
    EXPECT_EQ(boxes.shown[1].text,
              QStringLiteral("盤面の表示設定を保存できません (No space left on device)。\r\nファイル: ") +
                  QDir::toNativeSeparators(viewFile()));
    EXPECT_FALSE(ended) << "the program waits for the box";
    EXPECT_TRUE(h->sim.panel().isVisible());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("app_tests.in4")))) << "the settings come after";

    boxes.close(MessageAnswer::Ok);
    EXPECT_TRUE(ended);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("app_tests.in4"))));
    EXPECT_FALSE(h->sim.board().isVisible());
    BoardView old;
    ASSERT_TRUE(old.load(viewFile()));
    EXPECT_EQ(old.zoom, 2) << "the old file stays";
}

} // namespace
} // namespace mirtos
