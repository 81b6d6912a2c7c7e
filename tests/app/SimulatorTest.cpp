#include "app/Simulator.h"

#include "../TestSupport.h"
#include "../sound/FakeSoundBackend.h"
#include "board/PanelPicture.h"
#include "sound/SoundPlayer.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

class SimulatorRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        setSoundPlayer(&player);
        const auto step = [this](const char *name) { return [this, name] { trace << QString::fromLatin1(name); }; };
        sim.createOptionsDialog = step("options dialog");
        sim.InitSpeech = step("speech");
        sim.LoadSettings = step("load settings");
        sim.ReleaseSpeech = step("release speech");
        sim.SaveSettings = [this](std::function<void()> done) {
            trace << QStringLiteral("save settings");
            done();
        };
        QObject::connect(&sim, &Simulator::ended, [this] { trace << QStringLiteral("ended"); });
    }
    void TearDown() override { setSoundPlayer(nullptr); }

    test::RecordingMessages messages;
    test::FakeSoundBackend sound;
    SoundPlayer player{sound};
    Simulator sim;
    QStringList trace;
};

TEST_F(SimulatorRun, StartUpBlanksDefaultsPlacesAndShowsInOrder)
{
    // Something lit before the start, to see the blanking.
    sim.board().Degit(4)->setValue(123);
    sim.options().SeiriNumColor[0] = RGB(1, 2, 3);
    sim.start();

    EXPECT_EQ(trace, (QStringList{QStringLiteral("options dialog"), QStringLiteral("speech"),
                                  QStringLiteral("load settings")}));
    for (int n = 1; n <= 40; ++n)
        EXPECT_EQ(sim.board().Degit(n)->Value(), DegitValue(QString())) << n;
    const Options &o = sim.options();
    EXPECT_EQ(o.AutoSeiriNum, 1);
    EXPECT_EQ(o.SeiriNumColor[0], RGB(0, 128, 0));
    EXPECT_EQ(o.SeiriNumColor[1], RGB(0, 192, 0));
    EXPECT_EQ(o.SeiriNumColor[2], RGB(0, 192, 0));
    EXPECT_EQ(o.ChimeiFontMode, -1);
    EXPECT_EQ(o.SeiriFixedDate, QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(sim.board().imgRes[0], builtInPanelPicture());
    EXPECT_EQ(sim.board().imgRes[1], sim.board().imgRes[0]);
    EXPECT_EQ(sim.board().imgRes[2], sim.board().imgRes[0]);
    EXPECT_EQ(sim.board().picture(), sim.board().imgRes[0]);
    EXPECT_EQ(sim.board().windowTitle(), QStringLiteral("ミルトス - 型番:app_tests"));
    EXPECT_FALSE(sim.board().mask().contains(QPoint(0, 0)));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(sim.board().pos(), screen.topLeft());
    EXPECT_EQ(sim.panel().x() + sim.panel().outerWidth(), screen.right() + 1);
    EXPECT_EQ(sim.panel().frameGeometry().bottom(), screen.bottom());
    EXPECT_TRUE(sim.board().isVisible());
    EXPECT_TRUE(sim.panel().isVisible());
}

TEST_F(SimulatorRun, NoToTheQuestionKeepsEverythingRunning)
{
    sim.start();
    sim.board().ChimeiCtl()->SetChimei(QStringLiteral("森"));
    trace.clear();
    sound.log.clear();
    messages.answer = MessageAnswer::No;
    sim.requestClose();
    ASSERT_EQ(messages.shown.size(), 1u);
    const Message &m = messages.shown[0];
    EXPECT_EQ(m.kind, MessageKind::Question);
    EXPECT_EQ(m.title, QStringLiteral("ミルトスの終了確認"));
    EXPECT_EQ(m.text, QStringLiteral("ミルトスを終了しますか？"));
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_TRUE(sound.log.isEmpty());
    EXPECT_FALSE(sim.board().ChimeiCtl()->strip().canvasEmpty());
    EXPECT_TRUE(sim.panel().isVisible());
}

TEST_F(SimulatorRun, YesRunsTheShutdownInOrder)
{
    sim.start();
    sim.board().ChimeiCtl()->SetChimei(QStringLiteral("森"));
    trace.clear();
    messages.answer = MessageAnswer::Yes;
    // Closing the board any other way asks the same question.
    sim.board().close();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(sim.board().ChimeiCtl()->strip().canvasEmpty());
    EXPECT_EQ(sound.log, (QStringList{QStringLiteral("close 0"), QStringLiteral("close 1"), QStringLiteral("close 2"),
                                      QStringLiteral("close 3")}));
    EXPECT_EQ(trace, (QStringList{QStringLiteral("release speech"), QStringLiteral("save settings"),
                                  QStringLiteral("ended")}));
}

TEST_F(SimulatorRun, ThePanelsCloseBoxAsksToo)
{
    sim.start();
    messages.answer = MessageAnswer::No;
    sim.panel().close();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(sim.panel().isVisible());
}

} // namespace
} // namespace mirtos
