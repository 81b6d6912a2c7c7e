#include "app/Simulator.h"

#include "../TestSupport.h"
#include "../sound/FakeSoundBackend.h"
#include "board/PanelPicture.h"
#include "settings/ColourSets.h"
#include "sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

class SimulatorRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shutdown writes the board's view file: into a folder of the test's own.
        ASSERT_TRUE(settingsDir.isValid());
        sim.store().setSettingsFolders(settingsDir.path(), settingsDir.filePath(QStringLiteral("config")));
        const auto step = [this](const char *name) { return [this, name] { trace << QString::fromLatin1(name); }; };
        sim.createOptionsDialog = step("options dialog");
        sim.InitSpeech = step("speech");
        sim.LoadSettings = step("load settings");
        sim.ReleaseSpeech = step("release speech");
        sim.SaveSettings = [this](std::function<void(bool)> done) {
            trace << QStringLiteral("save settings");
            done(true);
        };
        QObject::connect(&sim, &Simulator::ended, [this] { trace << QStringLiteral("ended"); });
    }

    QTemporaryDir settingsDir;
    test::RecordingMessages messages;
    test::FakeSoundBackend sound;
    SoundPlayer player{sound};
    Simulator sim{player};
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
    // A first start's colours: the most real-looking set, on the board too.
    EXPECT_EQ(boardColoursOf(o), firstStartColourSet().colours);
    EXPECT_EQ(firstStartColourSet().name, QStringLiteral("LED (橙)"));
    EXPECT_EQ(sim.board().Degit(1)->BackColor(), o.DegitBackColor);
    EXPECT_EQ(sim.board().ChimeiCtl()->strip().properties().ForeColor, o.ChimeiForeColor);
    EXPECT_EQ(o.ChimeiFontMode, -1);
    EXPECT_EQ(o.SeiriFixedDate, QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(sim.board().imgRes[0], builtInPanelPicture());
    EXPECT_EQ(sim.board().imgRes[1], sim.board().imgRes[0]);
    EXPECT_EQ(sim.board().imgRes[2], sim.board().imgRes[0]);
    EXPECT_EQ(sim.board().picture(), sim.board().imgRes[0]);
    EXPECT_EQ(sim.board().windowTitle(), QStringLiteral("ミルトス - 型番:app_tests"));
    EXPECT_FALSE(sim.board().mask().contains(QPoint(0, 0)));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(sim.board().pos(), screen.topLeft());
    EXPECT_EQ(sim.panel().frameGeometry().right(), available.right());
    EXPECT_EQ(sim.panel().frameGeometry().bottom(), available.bottom());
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

// Saved positions off every screen (a monitor unplugged, a damaged file) come
// back whole onto the nearest screen; positions on a screen stay as saved.
TEST_F(SimulatorRun, RestoredWindowsOffEveryScreenComeOntoTheNearest)
{
    sim.start();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *what;
        QPoint board, panel; // in pixels, as saved (15 twips each)
        bool kept;
    } cases[] = {
        {"on the screen", available.topLeft() + QPoint(20, 30), available.topLeft() + QPoint(200, 100), true},
        {"a damaged file", {72000 / 15, 10}, {-100000 / 15, 10}, false},
        {"far below", {10, 90000}, {10, -90000}, false},
    };
    for (const auto &c : cases) {
        SettingsRecord r = sim.store().currentSettings();
        r.FormLeft = c.board.x() * 15;
        r.FormTop = c.board.y() * 15;
        r.PanelLeft = c.panel.x() * 15;
        r.PanelTop = c.panel.y() * 15;
        ASSERT_TRUE(sim.store().SetCtrlDataInfo(r, nullptr)) << c.what;
        sim.board().SetFormInfo(r.FormLeft, r.FormTop);
        QCoreApplication::processEvents();
        EXPECT_TRUE(available.contains(sim.board().frameGeometry())) << c.what << ": the board";
        EXPECT_TRUE(available.contains(sim.panel().frameGeometry())) << c.what << ": the panel";
        if (c.kept) {
            EXPECT_EQ(sim.board().pos(), c.board) << c.what;
            EXPECT_EQ(sim.panel().frameTopLeft(), c.panel) << c.what;
        }
        const SettingsRecord saved = sim.store().currentSettings();
        EXPECT_EQ(QPoint(saved.FormLeft, saved.FormTop) / 15, sim.board().pos()) << c.what;
    }
}

// Under a window manager the frame's margins are known only once the panel
// is mapped. The frame's corner is what goes: at the first start onto the
// available area's bottom-right corner, and after a restart back where it
// was saved, without creeping by the margins.
TEST_F(SimulatorRun, ThePanelsFrameCornerIsPlacedOnceTheMarginsAreKnown)
{
    const QMargins margins(1, 22, 1, 1);
    bool mapped = false;
    sim.panel().frameMargins = [&] { return mapped ? margins : QMargins(); };
    sim.start();
    mapped = true;
    QCoreApplication::processEvents(); // the window is exposed
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = sim.panel().geometry().marginsAdded(margins);
    EXPECT_EQ(frame.right(), available.right());
    EXPECT_EQ(frame.bottom(), available.bottom());
    EXPECT_EQ(sim.panel().frameTopLeft(), frame.topLeft());

    sim.panel().move(sim.panel().pos() - QPoint(100, 100)); // the user moves it
    const QRect moved = sim.panel().geometry();
    QCoreApplication::processEvents();
    EXPECT_EQ(sim.panel().geometry(), moved) << "placed once only";

    const SettingsRecord saved = sim.store().currentSettings();
    for (int run = 0; run < 3; ++run) {
        Simulator again{player};
        bool againMapped = false;
        again.panel().frameMargins = [&] { return againMapped ? margins : QMargins(); };
        again.LoadSettings = [&] { ASSERT_TRUE(again.store().SetCtrlDataInfo(saved, nullptr)); };
        again.start();
        againMapped = true;
        QCoreApplication::processEvents();
        EXPECT_EQ(again.panel().geometry(), moved) << run;
        EXPECT_EQ(again.store().currentSettings().PanelLeft, saved.PanelLeft) << run;
        EXPECT_EQ(again.store().currentSettings().PanelTop, saved.PanelTop) << run;
    }
}

} // namespace
} // namespace mirtos
