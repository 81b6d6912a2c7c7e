#include "app/Simulator.h"

#include "../TestFiles.h"
#include "../TestSupport.h"
#include "SimulatorHarness.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

// The remote control's options file across runs, beside the settings file.
class RemoteOptionsRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::unique_ptr<test::SimulatorHarness> run(const QString &besideExecutable, const QString &userConfig)
    {
        auto h = std::make_unique<test::SimulatorHarness>();
        h->sim.store().setSettingsFolders(besideExecutable, userConfig);
        h->sim.remoteOptionsChanged = [this](const RemoteOptions &o) { applied.push_back(o); };
        h->sim.start(false);
        return h;
    }
    std::unique_ptr<test::SimulatorHarness> run() { return run(dir.path(), dir.filePath(QStringLiteral("config"))); }
    QString remoteFile() const { return dir.filePath(QStringLiteral("app_tests.remote.ini")); }
    // The options dialog's last page set to `o`, then "OK".
    static void editAndOk(Simulator &sim, const RemoteOptions &o)
    {
        OptionsDialog &d = *sim.optionsDialog();
        sim.showOptionsDialog();
        auto *on = qobject_cast<QCheckBox *>(d.control(QStringLiteral("RemoteEnabled")));
        auto *port = qobject_cast<QSpinBox *>(d.control(QStringLiteral("RemotePort")));
        auto *lan = qobject_cast<QCheckBox *>(d.control(QStringLiteral("RemoteLan")));
        ASSERT_TRUE(on && port && lan);
        on->setChecked(true); // the network switch takes a click only while this is on
        port->setValue(o.port);
        lan->setChecked(o.lan);
        on->setChecked(o.enabled);
        d.okButton()->click();
    }

    QTemporaryDir dir;
    std::vector<RemoteOptions> applied;
};

TEST_F(RemoteOptionsRun, TheStartReadsTheFileIntoTheDialog)
{
    struct Case {
        const char *name;
        QByteArray file; // empty: none
        RemoteOptions expected;
    };
    const Case cases[] = {
        {"no file", {}, {}},
        {"every value", "[remote]\nenabled=true\nport=50123\nlan=true\n", {true, 50123, true}},
        {"a port that cannot be read", "[remote]\nenabled=true\nport=80\n", {true, 8080, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(remoteFile());
        if (!c.file.isEmpty()) {
            ASSERT_TRUE(test::writeFile(remoteFile(), c.file));
        }
        auto h = run();
        EXPECT_EQ(h->sim.remoteOptions(), c.expected);
        EXPECT_EQ(h->sim.optionsDialog()->remoteOptions(), c.expected);
        EXPECT_EQ(h->sim.optionsDialog()->remotePortBox()->value(), c.expected.port);
        EXPECT_TRUE(applied.empty()) << "reading applies nothing: the program starts the server itself";
        EXPECT_TRUE(h->messages.shown.empty());
    }
}

TEST_F(RemoteOptionsRun, OkAppliesAChangeAndTheEndWritesIt)
{
    const QString install = dir.filePath(QStringLiteral("install-dir"));
    const QString config = dir.filePath(QStringLiteral("config"));
    {
        auto h = run(install, config);
        editAndOk(h->sim, {});
        EXPECT_TRUE(applied.empty()) << "nothing changed";
        editAndOk(h->sim, {true, 9000, true});
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0], (RemoteOptions{true, 9000, true}));
        EXPECT_EQ(h->sim.remoteOptions(), (RemoteOptions{true, 9000, true}));
        EXPECT_TRUE(h->sim.panel().isEnabled()) << "the dialog is closed";
        editAndOk(h->sim, {false, 9000, true});
        ASSERT_EQ(applied.size(), 2u);
        EXPECT_EQ(applied[1], (RemoteOptions{false, 9000, true}));
        EXPECT_FALSE(QFileInfo::exists(QDir(config).filePath(QStringLiteral("app_tests.remote.ini"))))
            << "written where the settings are, at the end";
        h->messages.answer = MessageAnswer::Yes;
        h->sim.requestClose();
        ASSERT_EQ(h->messages.shown.size(), 1u) << "only the question";
    }
    EXPECT_EQ(QDir(config).entryList(QDir::Files),
              (QStringList{QStringLiteral("app_tests.board.ini"), QStringLiteral("app_tests.in4"),
                           QStringLiteral("app_tests.remote.ini")}));
    auto again = run(install, config);
    EXPECT_EQ(again->sim.remoteOptions(), (RemoteOptions{false, 9000, true}));
}

TEST_F(RemoteOptionsRun, UnchangedOptionsLeaveTheFileAsItIs)
{
    const QByteArray file = "[remote]\nenabled=true\nport=9000\nsomething=else\n";
    ASSERT_TRUE(test::writeFile(remoteFile(), file));
    {
        auto h = run();
        editAndOk(h->sim, {true, 9000, false});
        h->messages.answer = MessageAnswer::Yes;
        h->sim.requestClose();
    }
    EXPECT_EQ(test::readFile(remoteFile()), file);
    EXPECT_TRUE(applied.empty());
}

TEST_F(RemoteOptionsRun, TheStartRemovesTemporariesLeftByAKilledSave)
{
    const QString left = remoteFile() + QStringLiteral(".Xk7pQz");
    const QString foreign = remoteFile() + QStringLiteral(".backup");
    for (const QString &path : {left, foreign}) {
        ASSERT_TRUE(test::writeFile(path, "[remote]\nport=9000\n"));
    }
    auto h = run();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(foreign));
}

TEST_F(RemoteOptionsRun, AFailedWriteIsToldAndTheEndWaitsForTheBox)
{
    auto h = run();
    ASSERT_TRUE(test::writeFile(remoteFile(), "[remote]\nport=9000\n"));
    editAndOk(h->sim, {true, 9001, false});
    bool ended = false;
    QObject::connect(&h->sim, &Simulator::ended, [&ended] { ended = true; });
    test::HeldMessages boxes;
    // The board's view is written first; only the remote file's replacement fails.
    test::FailingFileWrites full(test::FailingFileWrites::Commit);
    full.failCommitNumber = 2;
    h->sim.requestClose();
    boxes.close(MessageAnswer::Yes);

    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].kind, MessageKind::Warning);
    EXPECT_EQ(boxes.shown[1].title, QString());
    EXPECT_EQ(boxes.shown[1].text,
              QStringLiteral("リモート操作の設定を保存できません (No space left on device)。\r\nファイル: ") +
                  QDir::toNativeSeparators(remoteFile()));
    EXPECT_FALSE(ended) << "the program waits for the box";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("app_tests.in4")))) << "the settings come after";

    boxes.close(MessageAnswer::Ok);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("app_tests.in4"))));
    RemoteOptions old;
    ASSERT_TRUE(old.load(remoteFile()));
    EXPECT_EQ(old.port, 9000) << "the old file stays";
}

// The kinds of fare and their seconds: the dialog's 「OK」 applies them to
// the board at once and the end writes them beside the settings, as does a
// command's choice; the next start reads them.
TEST_F(RemoteOptionsRun, TheKindsOfFareAreChosenInTheDialogAndKept)
{
    const QString fares = dir.filePath(QStringLiteral("app_tests.fares.ini"));
    {
        auto h = run();
        EXPECT_EQ(h->sim.fareKinds().chosen().size(), 4u) << "every kind at first";
        EXPECT_EQ(h->sim.fareKinds().perKind(), std::chrono::seconds(5));
        OptionsDialog &d = *h->sim.optionsDialog();
        h->sim.showOptionsDialog();
        auto *child = qobject_cast<QCheckBox *>(d.control(QStringLiteral("FareKindChild")));
        auto *ic = qobject_cast<QCheckBox *>(d.control(QStringLiteral("FareKindIc")));
        auto *seconds = qobject_cast<QSpinBox *>(d.control(QStringLiteral("FareKindSeconds")));
        ASSERT_TRUE(child && ic && seconds);
        EXPECT_TRUE(child->isChecked());
        EXPECT_EQ(child->text(), QStringLiteral("小児・現金"));
        ic->setChecked(false);
        seconds->setValue(8);
        d.cancelButton()->click();
        EXPECT_EQ(h->sim.fareKinds().chosen().size(), 4u) << "「キャンセル」 keeps them";
        h->sim.showOptionsDialog();
        EXPECT_TRUE(ic->isChecked()) << "the dialog shows them again";
        ic->setChecked(false);
        child->setChecked(false);
        seconds->setValue(8);
        d.okButton()->click();
        EXPECT_EQ(h->sim.fareKinds().chosen(), (std::vector<FareKind>{FareKind::Adult, FareKind::ChildIc}));
        EXPECT_EQ(h->sim.fareKinds().perKind(), std::chrono::seconds(8));
        EXPECT_FALSE(QFileInfo::exists(fares)) << "written at the end";
        h->messages.answer = MessageAnswer::Yes;
        h->sim.requestClose();
    }
    EXPECT_EQ(test::readFile(fares), QByteArray("[fares]\nkinds=\"adult,childIc\"\nseconds=8\n"));
    {
        auto h = run();
        EXPECT_EQ(h->sim.fareKinds().chosen(), (std::vector<FareKind>{FareKind::Adult, FareKind::ChildIc}));
        EXPECT_EQ(h->sim.optionsDialog()->fareKindOptions().seconds, 8);
        // A command's choice is kept too, once a route is set.
        h->sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        CommandArgs route;
        route.route = QStringLiteral("1");
        route.section = QStringLiteral("1");
        ASSERT_TRUE(h->give(CommandId::RouteSet, route));
        h->time.advance(std::chrono::seconds(3));
        CommandArgs cycle;
        cycle.fareCycle = {FareKind::Child, FareKind::Adult};
        ASSERT_TRUE(h->give(CommandId::FareKind, cycle));
        h->messages.answer = MessageAnswer::Yes;
        h->sim.requestClose();
    }
    EXPECT_EQ(test::readFile(fares), QByteArray("[fares]\nkinds=\"child,adult\"\nseconds=8\n"));
}

// The strip's languages in the dialog: 「OK」 turns the cycle at once,
// 「キャンセル」 leaves it; a command's choice shows in the dialog.
TEST_F(RemoteOptionsRun, TheLanguagesAreChosenInTheDialog)
{
    using L = Language;
    auto h = run();
    OptionsDialog &d = *h->sim.optionsDialog();
    auto *japanese = qobject_cast<QCheckBox *>(d.control(QStringLiteral("LanguageJa")));
    auto *english = qobject_cast<QCheckBox *>(d.control(QStringLiteral("LanguageEn")));
    auto *korean = qobject_cast<QCheckBox *>(d.control(QStringLiteral("LanguageKo")));
    auto *seconds = qobject_cast<QSpinBox *>(d.control(QStringLiteral("LanguageSeconds")));
    ASSERT_TRUE(japanese && english && korean && seconds);

    h->sim.showOptionsDialog();
    EXPECT_TRUE(japanese->isChecked());
    EXPECT_FALSE(english->isChecked());
    english->setChecked(true);
    seconds->setValue(8);
    QTest::keyClick(english, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(h->sim.languages().chosen(), std::vector<L>{L::Ja}) << "Esc keeps them";

    h->sim.showOptionsDialog();
    EXPECT_FALSE(english->isChecked()) << "the dialog shows them again";
    EXPECT_EQ(seconds->value(), 5);
    english->setChecked(true);
    korean->setChecked(true);
    seconds->setValue(8);
    d.okButton()->click();
    EXPECT_EQ(h->sim.languages().chosen(), (std::vector<L>{L::Ja, L::En, L::Ko}));
    EXPECT_EQ(h->sim.languages().perLanguage(), std::chrono::seconds(8));

    CommandArgs off;
    off.languageToggle = L::En;
    ASSERT_TRUE(h->give(CommandId::Languages, off));
    EXPECT_FALSE(english->isChecked()) << "a command's choice goes into the dialog";
    EXPECT_EQ(d.languageOptions(), (LanguageOptions{{L::Ja, L::Ko}, 8}));
    h->sim.showOptionsDialog();
    d.okButton()->click();
    EXPECT_EQ(h->sim.languages().chosen(), (std::vector<L>{L::Ja, L::Ko})) << "「OK」 keeps the command's choice";
}

// The strip's languages beside the settings: written at the end only when
// a command or 「OK」 changed them, and read at the next start into the
// cycle and the dialog.
TEST_F(RemoteOptionsRun, TheLanguagesAreWrittenAtTheEndAndReadAtTheStart)
{
    using L = Language;
    const QString file = dir.filePath(QStringLiteral("app_tests.languages.ini"));
    const auto close = [](test::SimulatorHarness &h) {
        h.messages.answer = MessageAnswer::Yes;
        h.sim.requestClose();
    };
    {
        auto h = run();
        CommandArgs same;
        same.languages = {L::Ja};
        ASSERT_TRUE(h->give(CommandId::Languages, same));
        close(*h);
    }
    EXPECT_FALSE(QFileInfo::exists(file)) << "nothing changed";
    {
        auto h = run();
        CommandArgs on;
        on.languages = {L::Ja, L::Ko, L::ZhHans};
        on.seconds = 12;
        ASSERT_TRUE(h->give(CommandId::Languages, on));
        EXPECT_FALSE(QFileInfo::exists(file)) << "written at the end";
        close(*h);
    }
    EXPECT_EQ(test::readFile(file), QByteArray("[languages]\non=\"ja,zh-Hans,ko\"\nseconds=12\n"))
        << "in the list's order";
    {
        auto h = run();
        EXPECT_EQ(h->sim.languages().chosen(), (std::vector<L>{L::Ja, L::ZhHans, L::Ko}));
        EXPECT_EQ(h->sim.languages().perLanguage(), std::chrono::seconds(12));
        EXPECT_EQ(h->sim.optionsDialog()->languageOptions(), (LanguageOptions{{L::Ja, L::ZhHans, L::Ko}, 12}));
        auto *korean = qobject_cast<QCheckBox *>(h->sim.optionsDialog()->control(QStringLiteral("LanguageKo")));
        ASSERT_TRUE(korean);
        EXPECT_TRUE(korean->isChecked());
    }
}

} // namespace
} // namespace mirtos
