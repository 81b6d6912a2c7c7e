#include "app/Simulator.h"

#include "../TestFiles.h"
#include "../TestSupport.h"
#include "../sound/FakeSoundBackend.h"
#include "SimulatorHarness.h"
#include "TalkingSpeaker.h"
#include "base/Clock.h"
#include "sound/SoundPlayer.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// The panel's controls drive the board through the command queue.
class PanelWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        sim.start();
    }
    void press(int k) { sim.panel().entry().key(k)->click(); }

    // Route 1 from section 1 on the keypad, lamp test over.
    void routeSet()
    {
        sim.panel().sendFrameBehind(0);
        for (int k : {10, 1, 11, 1})
            press(k);
        sim.panel().entry().resetButton(1)->click();
        time.advance(3s);
    }
    // Steps wait for their sound to end from now on.
    void synchronousStepSound()
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("step.wav"));
        ASSERT_TRUE(test::writeFile(path, {}));
        sim.options().StepSnd = path;
        sim.options().StepSndSync = 0;
    }
    // The sound on S2 plays to its end.
    void stepSoundEnds()
    {
        sound.end(1);
        time.advance(0ms);
    }
    // Each step sound plays to its end, until no command waits.
    void endStepSounds()
    {
        for (int i = 0; i < 1000 && sim.commands().busy(); ++i)
            stepSoundEnds();
    }
    bool boardBlank()
    {
        for (int n = 1; n <= 40; ++n)
            if (!sim.board().Degit(n)->Value().textForm().trimmed().isEmpty())
                return false;
        return sim.board().ChimeiCtl()->strip().canvasEmpty();
    }

    ManualClock time;
    ScopedClock useTime{time};
    test::RecordingMessages messages;
    test::FakeSoundBackend sound;
    SoundPlayer player{sound};
    QTemporaryDir dir;
    Simulator sim{player};
};

TEST_F(PanelWiring, CommandsQueuedBehindTheBlankSwitchAreDroppedWhenItForbidsThem)
{
    const struct {
        const char *what;
        std::function<void()> holdAndClick; // the board is blanked behind what holds the queue
        std::function<void()> release;
        int row; // the current row afterwards
    } cases[] = {
        {"step during the lamp test",
         [this] {
             sim.panel().entry().resetButton(1)->click(); // lamp test
             sim.panel().cmdBlank()->click();
             sim.panel().cmdNext()->click();
         },
         [this] { time.advance(3s); }, 0},
        {"送り, 表示消去, 送り",
         [this] {
             synchronousStepSound();
             sim.panel().cmdNext()->click(); // waits for its sound
             sim.panel().cmdBlank()->click();
             sim.panel().cmdNext()->click();
         },
         [this] { stepSoundEnds(); }, 1},
        {"送り, 表示消去, リセット",
         [this] {
             synchronousStepSound();
             sim.panel().cmdNext()->click();
             sim.panel().cmdBlank()->click();
             sim.panel().entry().resetButton(1)->click();
         },
         [this] { stepSoundEnds(); }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        routeSet();
        ASSERT_EQ(sim.route().CurRow, 0);
        c.holdAndClick();
        EXPECT_TRUE(sim.commands().busy());
        c.release();
        time.advance(3s); // a route set let through would end its lamp test here
        EXPECT_FALSE(sim.commands().busy());
        EXPECT_EQ(sim.panel().state().Blank, 1);
        EXPECT_TRUE(boardBlank()) << "nothing wrote onto the blanked board";
        EXPECT_EQ(sim.route().CurRow, c.row);
        EXPECT_FALSE(sim.panel().cmdNext()->isEnabled());

        // Shown again, the panel works as before.
        sim.panel().cmdBlank()->click();
        EXPECT_FALSE(boardBlank());
        sim.options().StepSnd.clear();
        sim.panel().cmdNext()->click();
        EXPECT_EQ(sim.route().CurRow, c.row + 1);
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(PanelWiring, QuickStepClicksBehindASynchronousSoundWaitOnlyUpToTen)
{
    const struct {
        int clicks;
        int row; // after every sound has ended
    } cases[] = {{200, 1 + 10}, {12, 1 + 10}, {11, 11}, {5, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clicks);
        routeSet();
        synchronousStepSound();
        for (int i = 0; i < c.clicks; ++i)
            sim.panel().cmdNext()->click();
        EXPECT_EQ(sim.route().CurRow, 1) << "the first step runs, and waits for its sound";
        endStepSounds();
        EXPECT_EQ(sim.route().CurRow, c.row);
        EXPECT_FALSE(sim.commands().busy());
        sim.options().StepSnd.clear();
    }
}

TEST_F(PanelWiring, BlankRouteSetAndBacklightRunRightAfterTheStepRunningAndDropTheWaitingOnes)
{
    const struct {
        const char *what;
        std::function<void()> click;
        std::function<void()> check; // right after the running step's sound ends
        int row;                     // once everything has run
    } cases[] = {
        {"表示消去", [this] { sim.panel().cmdBlank()->click(); },
         [this] {
             EXPECT_EQ(sim.panel().state().Blank, 1);
             EXPECT_TRUE(boardBlank());
         },
         1},
        {"リセット", [this] { sim.panel().entry().resetButton(1)->click(); },
         [this] {
             EXPECT_EQ(sim.board().Degit(1)->Value(), DegitValue(QStringLiteral("8888"))) << "the lamp test";
             time.advance(3s);
         },
         0},
        {"バックライト", [this] { sim.panel().backlightButton(1)->click(); },
         [this] { EXPECT_EQ(sim.panel().state().Backlight, 1); }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        routeSet();
        sim.panel().backlightButton(0)->click();
        synchronousStepSound();
        for (int i = 0; i < 50; ++i)
            sim.panel().cmdNext()->click();
        c.click();
        EXPECT_EQ(sim.route().CurRow, 1);
        stepSoundEnds();
        c.check();
        EXPECT_FALSE(sim.commands().busy()) << "no waiting step is left";
        EXPECT_EQ(sim.route().CurRow, c.row);
        endStepSounds();
        EXPECT_EQ(sim.route().CurRow, c.row);

        if (sim.panel().state().Blank == 1)
            sim.panel().cmdBlank()->click();
        sim.options().StepSnd.clear();
    }
}

TEST_F(PanelWiring, UrgentCommandsKeepTheirOrderAndTheEntryTypedBeforeThem)
{
    routeSet();
    synchronousStepSound();
    sim.panel().cmdNext()->click();
    for (int i = 0; i < 5; ++i)
        sim.panel().cmdNext()->click();
    // Route 1 from section 3, typed behind the steps, then set; the
    // backlight switched twice around it.
    sim.panel().backlightButton(2)->click();
    for (int k : {10, 1, 11, 3})
        press(k);
    sim.panel().entry().resetButton(1)->click();
    sim.panel().backlightButton(1)->click();
    for (int i = 0; i < 5; ++i)
        sim.panel().cmdNext()->click(); // these wait behind the route set
    EXPECT_EQ(sim.route().CurRow, 1);
    stepSoundEnds();
    EXPECT_EQ(sim.panel().state().Backlight, 2);
    EXPECT_EQ(sim.board().Degit(1)->Value(), DegitValue(QStringLiteral("8888")));
    EXPECT_TRUE(sim.commands().busy());
    time.advance(3s);
    EXPECT_EQ(sim.panel().state().Backlight, 1) << "the second backlight click after the route set";
    EXPECT_EQ(sim.route().StartSection, 3) << "the route set read what was typed before it";
    EXPECT_EQ(sim.route().CurRow, 2 + 1) << "row 3, and the first step clicked after the route set";
    endStepSounds();
    EXPECT_EQ(sim.route().CurRow, 2 + 5) << "the steps clicked after the route set run";
}

// One key on a window, to its focused control as the keyboard would.
void key(QWidget *window, Qt::Key k, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, k, mods);
}

// The panel menu's 「運賃の種類」 and the K key give the kind of fare: the
// entries show the rule's status for their kind, and K steps from
// alternating to each of the route's kinds and back.
TEST_F(PanelWiring, TheMenuAndKChooseTheKindOfFare)
{
    ASSERT_TRUE(dir.isValid());
    std::vector<FareRow> adult(2), child(2);
    for (std::size_t r = 0; r < 2; ++r) {
        adult[r].StopName = child[r].StopName = QStringLiteral("停留所%1").arg(r + 1);
        adult[r].TicketNo = child[r].TicketNo = std::int16_t(r + 1);
        adult[r].col(1) = 200;
        child[r].col(1) = 100;
    }
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("1.hy3")), serializeFareFile(adult).value()));
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("1.child.hy3")), serializeFareFile(child).value()));
    sim.options().FareDir = dir.path();
    frmCtl &panel = sim.panel();
    EXPECT_FALSE(panel.fareKindAction(0)->isEnabled()) << "before a route set";
    routeSet();
    const auto entries = [&panel] {
        QString shown;
        for (int i = 0; i < 5; ++i)
            shown += QString(panel.fareKindAction(i)->isEnabled() ? u'e' : u'-') +
                     QString(panel.fareKindAction(i)->isChecked() ? u'x' : u'.') + u' ';
        return shown.trimmed();
    };
    const auto fare = [this] { return sim.board().Degit(1)->Value().number(); };
    EXPECT_EQ(entries(), QStringLiteral("ex e. e. -. -.")) << "alternating; no IC fares";
    panel.fareKindAction(2)->trigger();
    EXPECT_EQ(entries(), QStringLiteral("e. e. ex -. -."));
    EXPECT_EQ(fare(), 100);
    const struct {
        const char *entries;
        double fare;
    } presses[] = {{"ex e. e. -. -.", 100}, {"e. ex e. -. -.", 200}, {"e. e. ex -. -.", 100}};
    for (const auto &p : presses) {
        key(&panel, Qt::Key_K);
        EXPECT_EQ(entries(), QString::fromLatin1(p.entries));
        EXPECT_EQ(fare(), p.fare) << p.entries;
    }
}

// The panel menu's 「言語」 turns each language on or off (日本語 stays on,
// its entry disabled) and the L key steps through the common sets; both
// before a route set, as the choice holds for every route.
TEST_F(PanelWiring, TheMenuAndLChooseTheStripsLanguages)
{
    frmCtl &panel = sim.panel();
    const auto entries = [&panel] {
        QString shown;
        for (const Language language : kLanguages)
            shown += QString(panel.languageAction(language)->isEnabled() ? u'e' : u'-') +
                     QString(panel.languageAction(language)->isChecked() ? u'x' : u'.') + u' ';
        return shown.trimmed();
    };
    EXPECT_EQ(entries(), QStringLiteral("-x e. e. e. e."));
    panel.languageAction(Language::Ko)->trigger();
    EXPECT_EQ(entries(), QStringLiteral("-x e. e. e. ex"));
    EXPECT_EQ(sim.languages().chosen(), (std::vector<Language>{Language::Ja, Language::Ko}));
    panel.languageAction(Language::En)->trigger();
    EXPECT_EQ(sim.languages().chosen(), (std::vector<Language>{Language::Ja, Language::En, Language::Ko}))
        << "in the list's order";
    panel.languageAction(Language::Ja)->trigger();
    EXPECT_EQ(sim.languages().chosen().front(), Language::Ja) << "a disabled entry gives nothing";
    const char *presses[] = {"-x e. e. e. e.", "-x ex e. e. e.", "-x ex ex ex ex", "-x e. e. e. e."};
    for (const char *p : presses) {
        key(&panel, Qt::Key_L);
        EXPECT_EQ(entries(), QString::fromLatin1(p));
    }
}

TEST_F(PanelWiring, KeysStepOnEitherWindowAndOnlyWhileTheButtonsAllow)
{
    QWidget *board = &sim.board(), *panel = &sim.panel();
    key(board, Qt::Key_Right);
    key(panel, Qt::Key_PageDown);
    EXPECT_EQ(sim.route().CurRow, 0) << "no route yet: the step buttons are disabled";
    EXPECT_FALSE(sim.commands().busy());

    routeSet();
    const struct {
        QWidget *window;
        Qt::Key key;
        int row;
    } steps[] = {
        {board, Qt::Key_Right, 1},  {panel, Qt::Key_Right, 2}, {board, Qt::Key_PageDown, 3},
        {panel, Qt::Key_Down, 4},   {board, Qt::Key_Down, 5},  {panel, Qt::Key_Left, 4},
        {board, Qt::Key_PageUp, 3}, {panel, Qt::Key_Up, 2},    {board, Qt::Key_Up, 1},
    };
    for (const auto &s : steps) {
        key(s.window, s.key);
        EXPECT_EQ(sim.route().CurRow, s.row) << QKeySequence(s.key).toString().toStdString();
    }

    // Down and Up belong to a digit list that has the focus.
    sim.panel().sendFrameBehind(1);
    QListWidget *list = sim.panel().entry().sectionList(1);
    list->setFocus();
    key(panel, Qt::Key_Down);
    key(panel, Qt::Key_Down);
    key(panel, Qt::Key_Up);
    EXPECT_EQ(sim.panel().entry().sectionListDigits(), QStringLiteral("010"));
    EXPECT_EQ(sim.route().CurRow, 1);
    key(panel, Qt::Key_Right);
    EXPECT_EQ(sim.route().CurRow, 2) << "the sides still step";

    // B blanks: the steps are refused like their buttons, B shows again.
    key(board, Qt::Key_B);
    EXPECT_EQ(sim.panel().state().Blank, 1);
    EXPECT_TRUE(boardBlank());
    key(panel, Qt::Key_Right);
    key(board, Qt::Key_Left);
    EXPECT_EQ(sim.route().CurRow, 2);
    EXPECT_TRUE(boardBlank());
    key(panel, Qt::Key_B);
    EXPECT_EQ(sim.panel().state().Blank, 0);
    EXPECT_FALSE(boardBlank());
}

TEST_F(PanelWiring, KeysTypeIntoTheEntryInFrontAndEnterSetsTheRoute)
{
    QWidget *board = &sim.board(), *panel = &sim.panel();
    // The keypad in front.
    sim.panel().sendFrameBehind(0);
    for (Qt::Key k : {Qt::Key_5, Qt::Key_R, Qt::Key_1, Qt::Key_S, Qt::Key_0, Qt::Key_2})
        key(board, k);
    EXPECT_EQ(sim.panel().entry().routeField()->text(), QStringLiteral("1"));
    EXPECT_EQ(sim.panel().entry().sectionField()->text(), QStringLiteral("02"));
    const QString listsBefore = sim.panel().entry().routeListDigits() + sim.panel().entry().sectionListDigits();
    EXPECT_EQ(listsBefore, QStringLiteral("00000000")) << "the lists behind take nothing";
    key(panel, Qt::Key_Return);
    EXPECT_EQ(sim.board().Degit(1)->Value(), DegitValue(QStringLiteral("8888"))) << "the lamp test";
    time.advance(3s);
    EXPECT_EQ(sim.route().RouteNo, QStringLiteral("1"));
    EXPECT_EQ(sim.route().StartSection, 2);

    // The digit lists in front: the same keys enter the same numbers, the
    // typed digits right-aligned in each group's lists.
    sim.panel().sendFrameBehind(1);
    const struct {
        const char *keys;
        const char *route, *section;
    } typed[] = {
        {"R1S1", "00001", "001"},       {"R57S12", "00057", "012"},
        {"R1234567S9", "12345", "009"}, // digits past the last list are ignored
        {"S3", "12345", "003"},         // a new section keeps the route
        {"R0S", "00000", "000"},        // each key clears only its own group
        {"4", "00000", "004"},          // after S, digits go to the section
    };
    for (const auto &t : typed) {
        for (const char *c = t.keys; *c; ++c)
            key(panel, *c == 'R' ? Qt::Key_R : *c == 'S' ? Qt::Key_S : static_cast<Qt::Key>(Qt::Key_0 + (*c - '0')));
        EXPECT_EQ(sim.panel().entry().routeListDigits(), QLatin1String(t.route)) << t.keys;
        EXPECT_EQ(sim.panel().entry().sectionListDigits(), QLatin1String(t.section)) << t.keys;
    }
    EXPECT_EQ(sim.panel().entry().routeField()->text(), QStringLiteral("1")) << "the keypad behind takes nothing";
    key(board, Qt::Key_R);
    for (Qt::Key k : {Qt::Key_1, Qt::Key_S, Qt::Key_4})
        key(panel, k);
    key(board, Qt::Key_Enter, Qt::KeypadModifier);
    time.advance(3s);
    EXPECT_EQ(sim.route().RouteNo, QStringLiteral("00001"));
    EXPECT_EQ(sim.route().StartSection, 4);
    EXPECT_TRUE(messages.shown.empty());

    // Blanked, the entry takes no keys and Enter sets no route.
    key(board, Qt::Key_B);
    key(panel, Qt::Key_R);
    key(panel, Qt::Key_2);
    key(panel, Qt::Key_Return);
    EXPECT_EQ(sim.panel().entry().routeListDigits(), QStringLiteral("00001"));
    EXPECT_FALSE(sim.commands().busy());
    EXPECT_TRUE(boardBlank());
}

// What saving writes reads the panel's state: every way the panel changes a
// stored field reaches the record at once, also while a command waits (the
// strip follows the bars only when that command has ended).
TEST_F(PanelWiring, TheSavedRecordFollowsThePanelAtOnce)
{
    for (int k : {10, 1, 11, 1})
        press(k);
    sim.panel().entry().resetButton(1)->click(); // its lamp test waits
    ASSERT_TRUE(sim.commands().busy());
    using Field = std::int32_t (*)(const SettingsRecord &);
    const struct {
        const char *what;
        std::function<void()> change;
        Field field;
        std::int32_t expected;
    } cases[] = {
        {"the preview button", [this] { sim.panel().cmdPreview()->click(); },
         [](const SettingsRecord &r) -> std::int32_t { return r.PreviewOpen; }, 1},
        {"the late-night key", [this] { key(&sim.board(), Qt::Key_N); },
         [](const SettingsRecord &r) -> std::int32_t { return r.LateNight; }, 1},
        {"the speed bar", [this] { sim.panel().entry().speedBar()->setValue(300); },
         [](const SettingsRecord &r) -> std::int32_t { return r.ScrollSpeed; }, 300},
        {"the pause bar", [this] { sim.panel().entry().pauseBar()->setValue(1200); },
         [](const SettingsRecord &r) -> std::int32_t { return r.ScrollWait; }, 1200},
        {"the preview closed", [this] { sim.panel().cmdPreview()->click(); },
         [](const SettingsRecord &r) -> std::int32_t { return r.PreviewOpen; }, 0},
    };
    for (const auto &c : cases) {
        c.change();
        EXPECT_EQ(c.field(sim.store().currentSettings()), c.expected) << c.what;
    }
    EXPECT_TRUE(sim.commands().busy()) << "all while the lamp test ran";
    time.advance(3s);
    const SettingsRecord after = sim.store().currentSettings();
    EXPECT_EQ(after.ScrollSpeed, 300);
    EXPECT_EQ(after.ScrollWait, 1200);
    EXPECT_EQ(sim.board().ChimeiCtl()->strip().properties().Speed, 300) << "the strip once the command ended";
}

TEST_F(PanelWiring, KeysForLateNightAndBacklight)
{
    QWidget *board = &sim.board(), *panel = &sim.panel();
    key(board, Qt::Key_N);
    EXPECT_EQ(sim.panel().state().LateNight, 1);
    key(panel, Qt::Key_N);
    EXPECT_EQ(sim.panel().state().LateNight, 0);
    const struct {
        Qt::Key key;
        int backlight;
    } lights[] = {{Qt::Key_2, 1}, {Qt::Key_3, 2}, {Qt::Key_1, 0}};
    for (const auto &l : lights) {
        key(l.backlight == 2 ? board : panel, l.key, Qt::ControlModifier);
        EXPECT_EQ(sim.panel().state().Backlight, l.backlight);
        EXPECT_TRUE(sim.panel().backlightButton(l.backlight)->isChecked());
    }
    EXPECT_TRUE(sim.panel().entry().sectionField()->text().isEmpty()) << "Ctrl with a digit types nothing";
}

// 深夜料金 redraws the fares of the stop shown at once, by the key, the
// button or any other input of the command; before a route is shown there
// is nothing to redraw, and the lamp test keeps its eights.
TEST_F(PanelWiring, LateNightRedrawsTheFaresShownAtOnce)
{
    const auto fares = [this](int cells) {
        std::vector<QString> shown;
        for (int n = 1; n <= cells; ++n)
            shown.push_back(sim.board().Degit(n)->Value().textForm().trimmed());
        return shown;
    };
    using Fares = std::vector<QString>;
    QWidget *board = &sim.board();
    key(board, Qt::Key_N);
    EXPECT_EQ(fares(3), (Fares{{}, {}, {}})) << "no route yet: the cells stay dark";
    key(board, Qt::Key_N);

    routeSet();
    sim.panel().cmdNext()->click(); // 中央一丁目: ticket 1 pays 170
    ASSERT_EQ(sim.route().CurRow, 1);
    ASSERT_EQ(fares(2), (Fares{QStringLiteral("170"), QStringLiteral("0")}));
    const std::uint64_t frames = sim.board().ChimeiCtl()->frameCount();
    const QString name = sim.board().ChimeiCtl()->strip().name();

    key(board, Qt::Key_N);
    EXPECT_EQ(sim.panel().state().LateNight, 1);
    EXPECT_EQ(fares(2), (Fares{QStringLiteral("340"), QStringLiteral("0")})) << "at once, not at the next step";
    EXPECT_EQ(sim.board().ChimeiCtl()->strip().name(), name) << "the stop name is not set again";
    EXPECT_EQ(sim.board().ChimeiCtl()->frameCount(), frames);
    sim.panel().cmdLateNight()->click();
    EXPECT_EQ(sim.panel().state().LateNight, 0);
    EXPECT_EQ(fares(2), (Fares{QStringLiteral("170"), QStringLiteral("0")}));

    for (int i = 0; i < 3; ++i)
        sim.panel().cmdNext()->click(); // 県立図書館入口
    ASSERT_EQ(fares(4),
              (Fares{QStringLiteral("190"), QStringLiteral("170"), QStringLiteral("170"), QStringLiteral("0")}));
    CommandArgs on;
    on.on = true;
    ASSERT_TRUE(sim.commandModel().trigger(CommandId::LateNight, on)); // the remote's way
    EXPECT_EQ(fares(4),
              (Fares{QStringLiteral("380"), QStringLiteral("340"), QStringLiteral("340"), QStringLiteral("0")}));

    // A step waiting for its sound: the row still shown is redrawn, not the
    // one coming.
    synchronousStepSound();
    sim.panel().cmdNext()->click(); // 中央病院前: 210 190 170 170
    sim.panel().cmdLateNight()->click();
    EXPECT_EQ(fares(4),
              (Fares{QStringLiteral("190"), QStringLiteral("170"), QStringLiteral("170"), QStringLiteral("0")}));
    stepSoundEnds();
    EXPECT_EQ(fares(4),
              (Fares{QStringLiteral("210"), QStringLiteral("190"), QStringLiteral("170"), QStringLiteral("170")}));
    sim.options().StepSnd.clear();
    sim.panel().cmdLateNight()->click();
    EXPECT_EQ(fares(4),
              (Fares{QStringLiteral("420"), QStringLiteral("380"), QStringLiteral("340"), QStringLiteral("340")}));

    // A route set: the lamp test keeps its eights, the first stop comes doubled.
    sim.panel().entry().resetButton(1)->click();
    sim.panel().cmdLateNight()->click();
    sim.panel().cmdLateNight()->click();
    EXPECT_EQ(fares(1), (Fares{QStringLiteral("8888")}));
    time.advance(3s);
    sim.panel().cmdNext()->click();
    EXPECT_EQ(fares(1), (Fares{QStringLiteral("340")}));
    EXPECT_TRUE(messages.shown.empty());
}

// While the board is blanked the panel's controls of the commands the blank
// refuses are disabled and look it: each control in them paints otherwise
// than before; shown again, each is enabled and looks as it did. With the
// digit lists in front and with the keypad.
TEST(PanelLook, TheBlankDisablesAndGreysEveryControlItRefuses)
{
    test::TalkingSpeaker voice;
    test::SimulatorHarness h;
    h.startOnSample(&voice); // the announcements' group is on
    frmCtl &panel = h.sim.panel();
    CommandArgs route;
    route.route = QStringLiteral("1");
    route.section = QStringLiteral("1");
    ASSERT_TRUE(h.give(CommandId::RouteSet, route));
    h.time.advance(3s);
    ASSERT_EQ(h.sim.route().CurRow, 0);

    // The controls one can see and use, and what holds them.
    const auto controls = [&panel](QWidget *holder) {
        QList<QWidget *> found{holder};
        for (QWidget *w : holder->findChildren<QWidget *>()) {
            const auto *text = qobject_cast<QLabel *>(w);
            const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractItemView *>(w) ||
                                 qobject_cast<QAbstractSlider *>(w) || (text && !text->text().isEmpty());
            if (control && w->isVisibleTo(&panel))
                found << w;
        }
        return found;
    };
    const auto name = [](QWidget *w) {
        const QVariant text = w->property("text");
        return std::string(w->metaObject()->className()) + " " + text.toString().toStdString();
    };
    for (const int front : {0, 1}) {
        SCOPED_TRACE(front == 0 ? "the digit lists" : "the keypad");
        CommandArgs behind;
        behind.value = 1 - front;
        ASSERT_TRUE(h.give(CommandId::EntryFrame, behind));
        ASSERT_EQ(panel.entry().front(), front);
        QList<QWidget *> all;
        for (QWidget *holder : {static_cast<QWidget *>(panel.cmdNext()), static_cast<QWidget *>(panel.cmdBack()),
                                static_cast<QWidget *>(panel.entryFrame(front)),
                                static_cast<QWidget *>(panel.grpK_Tape()), static_cast<QWidget *>(panel.scrollBox())})
            all << controls(holder);
        std::vector<QImage> enabled;
        for (QWidget *w : all) {
            ASSERT_TRUE(w->isEnabled()) << name(w);
            enabled.push_back(w->grab().toImage());
        }

        ASSERT_TRUE(h.give(CommandId::Blank));
        ASSERT_EQ(panel.state().Blank, 1);
        for (qsizetype i = 0; i < all.size(); ++i) {
            EXPECT_FALSE(all[i]->isEnabled()) << name(all[i]);
            EXPECT_NE(all[i]->grab().toImage(), enabled[static_cast<std::size_t>(i)])
                << name(all[i]) << " looks as when enabled";
        }
        EXPECT_TRUE(panel.cmdBlank()->isEnabled()) << "the switch itself stays";
        EXPECT_TRUE(panel.backlightButton(1)->isEnabled());

        ASSERT_TRUE(h.give(CommandId::Blank));
        for (qsizetype i = 0; i < all.size(); ++i) {
            EXPECT_TRUE(all[i]->isEnabled()) << name(all[i]);
            EXPECT_EQ(all[i]->grab().toImage(), enabled[static_cast<std::size_t>(i)]) << name(all[i]);
        }
    }
}

// The panel with a voice and the sample route's announcements.
class PanelWiringSpoken : public PanelWiring {
protected:
    void SetUp() override
    {
        sim.setSpeaker(&speaker);
        sim.options().TapeDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        PanelWiring::SetUp();
    }
    test::TalkingSpeaker speaker;
};

// The announcement keys give the group's commands, and nothing before a
// file is read.
TEST_F(PanelWiringSpoken, TheAnnouncementKeysSpeakStepAndStop)
{
    QWidget *board = &sim.board(), *panel = &sim.panel();
    key(board, Qt::Key_Space);
    key(board, Qt::Key_Backspace);
    EXPECT_TRUE(speaker.spoken.isEmpty()) << "no announcements yet";
    routeSet();
    const auto &lines = sim.announcements().lines();
    ASSERT_GT(lines.size(), 2u);
    sim.panel().cmdOptions()->setFocus(); // Space is the shortcut even on a focused button
    key(panel, Qt::Key_Space);
    EXPECT_EQ(speaker.spoken, QStringList{lines[0].Text});
    speaker.talking = false;
    key(board, Qt::Key_Space);
    EXPECT_EQ(speaker.spoken.last(), lines[1].Text);
    EXPECT_EQ(sim.route().CurRow, 1) << "the line steps the board";
    key(board, Qt::Key_Backspace);
    EXPECT_EQ(speaker.spoken.last(), lines[0].Text);
    EXPECT_TRUE(speaker.talking);
    key(panel, Qt::Key_Escape);
    EXPECT_FALSE(speaker.talking);
    EXPECT_EQ(sim.optionsDialog()->isVisible(), false);
}

// With the program's keys installed, Esc on the full-screen board leaves
// full screen instead of stopping the announcement; elsewhere it is "■".
TEST_F(PanelWiringSpoken, EscLeavesTheFullScreenBoardAndStopsSpeechOtherwise)
{
    QWidget *board = &sim.board();
    routeSet();
    key(board, Qt::Key_Space);
    ASSERT_TRUE(speaker.talking);
    key(board, Qt::Key_F11);
    ASSERT_TRUE(sim.board().fullScreenBoard());
    key(board, Qt::Key_Escape);
    EXPECT_FALSE(sim.board().fullScreenBoard());
    EXPECT_TRUE(speaker.talking);
    key(board, Qt::Key_Escape);
    EXPECT_FALSE(speaker.talking);
}

TEST_F(PanelWiring, KeypadRouteSetShowsTheFirstStopAfterTheLampTest)
{
    for (int k : {10, 1, 11, 1})
        press(k);
    EXPECT_EQ(sim.panel().entry().routeField()->text(), QStringLiteral("1"));
    EXPECT_EQ(sim.panel().entry().sectionField()->text(), QStringLiteral("1"));
    sim.panel().entry().resetButton(1)->click();
    EXPECT_EQ(sim.board().Degit(1)->Value(), DegitValue(QStringLiteral("8888")));
    EXPECT_FALSE(sim.panel().cmdNext()->isEnabled());
    key(&sim.board(), Qt::Key_Right);
    time.advance(3s);
    EXPECT_TRUE(sim.panel().cmdNext()->isEnabled());
    EXPECT_TRUE(sim.panel().cmdBlank()->isEnabled());
    EXPECT_EQ(sim.route().CurRow, 0) << "no step before the first route's first stop";
    EXPECT_EQ(sim.lastTapeRequest(), (QStringList{QString(), QStringLiteral("1")}));

    // Pressed during a later lamp test: runs after it.
    sim.panel().entry().resetButton(1)->click();
    EXPECT_EQ(sim.board().Degit(1)->Value(), DegitValue(QStringLiteral("8888")));
    ASSERT_TRUE(sim.panel().cmdNext()->isEnabled());
    sim.panel().cmdNext()->click();
    EXPECT_EQ(sim.route().CurRow, 0);
    time.advance(3s);
    EXPECT_EQ(sim.route().CurRow, 1) << "the queued step ran after the route set";
    EXPECT_EQ(sim.board().Degit(1)->Value(), DegitValue(170)) << "row 2: the fare from the first stop";
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PanelWiring, DigitListsFeedTheOtherReset)
{
    sim.panel().entry().routeList(4)->setCurrentRow(1);
    sim.panel().entry().sectionList(2)->setCurrentRow(3);
    sim.panel().entry().resetButton(0)->click();
    time.advance(3s);
    EXPECT_EQ(sim.route().RouteNo, QStringLiteral("00001")) << "the lists left alone send their 0";
    EXPECT_EQ(sim.route().StartSection, 3);
    EXPECT_EQ(sim.route().CurRow, 2);
}

TEST_F(PanelWiring, FrameDoubleClickScrollBarsAndBlank)
{
    sim.panel().sendFrameBehind(0);
    EXPECT_EQ(sim.panel().state().EntryMode, 0);
    sim.panel().entry().speedBar()->setValue(40);
    sim.panel().entry().pauseBar()->setValue(250);
    const ChimeiProperties &strip = sim.board().ChimeiCtl()->strip().properties();
    EXPECT_EQ(strip.Speed, 40);
    EXPECT_EQ(strip.ScrollStartWait, 250);
    EXPECT_EQ(sim.panel().state().ScrollSpeed, 40);

    for (int k : {10, 1, 11, 1})
        press(k);
    sim.panel().entry().resetButton(1)->click();
    time.advance(3s);
    sim.panel().cmdBlank()->click();
    EXPECT_FALSE(sim.panel().entryFrame(0)->isEnabled());
    EXPECT_FALSE(sim.panel().cmdNext()->isEnabled());
    EXPECT_FALSE(sim.panel().scrollBox()->isEnabled());
    EXPECT_TRUE(sim.panel().backlightButton(1)->isEnabled()) << "the backlight stays usable";
    EXPECT_TRUE(sim.board().ChimeiCtl()->strip().canvasEmpty());
    sim.panel().cmdBlank()->click();
    EXPECT_TRUE(sim.panel().entryFrame(0)->isEnabled());
    EXPECT_TRUE(sim.panel().cmdNext()->isEnabled());
    EXPECT_FALSE(sim.panel().grpK_Tape()->isEnabled()) << "no speech yet";
    EXPECT_FALSE(sim.board().ChimeiCtl()->strip().canvasEmpty());
}

TEST_F(PanelWiring, VersionBoxHoldsTheBoardAndLaterCommands)
{
    sim.panel().cmdVersion()->click();
    QDialog *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == u"VersionBox" && w->isVisible())
            box = qobject_cast<QDialog *>(w);
    ASSERT_NE(box, nullptr);
    const QString text = box->findChild<QLabel *>()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("機種：app_tests\nバージョン："))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  ServiceRelease 1")));
    EXPECT_FALSE(sim.board().isEnabled());
    sim.panel().sendFrameBehind(1);
    press(10);
    EXPECT_TRUE(sim.panel().entry().routeField()->text().isEmpty());
    EXPECT_TRUE(sim.commands().busy());
    box->accept();
    EXPECT_TRUE(sim.board().isEnabled());
    EXPECT_FALSE(sim.commands().busy());
}

TEST_F(PanelWiring, PreviewSwitchCaptionAndTooltip)
{
    sim.panel().cmdPreview()->click();
    EXPECT_EQ(sim.panel().cmdPreview()->text(), QStringLiteral("<<"));
    EXPECT_EQ(sim.panel().cmdPreview()->toolTip(), QStringLiteral("整理券プレビューを隠します"));
    EXPECT_EQ(sim.panel().outerWidth(), 600);
    sim.panel().cmdPreview()->click();
    EXPECT_EQ(sim.panel().cmdPreview()->toolTip(), QStringLiteral("整理券プレビューを開きます"));
}

} // namespace
} // namespace mirtos
