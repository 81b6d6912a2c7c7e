/*
 * Tests that start the simulator on a temporary settings folder, change or damage what lies there,
 * and check what the next start, load or save makes of it. Most of them follow one path: a program
 * starts and reads its settings, its state is changed through options, board and panel, the store
 * writes the file, and another program started on the same folders has to show the same state. The
 * programs share the fixture's sound player and its recorder of message boxes, so a test that
 * starts several must clear the recorder before it counts boxes again. Folders have to be set
 * before a start, because starting is what reads the file.
 */
#include "app/Simulator.h"

#include "app/SamplePreset.h"

#include "../TestFiles.h"
#include "../TestSupport.h"
#include "../sound/FakeSoundBackend.h"
#include "base/Clock.h"
#include "settings/SettingsFile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace mirtos {
namespace {

using test::HeldMessages;

// The settings file across two runs of the program.
class SettingsRun : public ::testing::Test {
protected:
    // QTemporaryDir reports a failed creation only through isValid(). A fatal failure in SetUp
    // keeps the test body from running, so no test goes on to write to paths built on a folder
    // that was never made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Starts one run of the program on the fixture's folder. The folders are set between
    // construction and start(), since start() already loads the settings, and a box it shows lands
    // in `messages`. The caller owns the program; letting go of the pointer stands for the end of
    // that run. The `config` folder is only named here, not created.
    std::unique_ptr<Simulator> startProgram()
    {
        auto sim = std::make_unique<Simulator>(player);
        sim->store().setSettingsFolders(dir.path(), dir.filePath(QStringLiteral("config")));
        sim->start();
        return sim;
    }
    // Where a save goes while the first of the two folders can be written. It is built from `dir`
    // alone, so it still names the same file after a test has pointed a store elsewhere.
    QString file() const { return dir.filePath(QStringLiteral("app_tests.in4")); }

    QTemporaryDir dir;
    ManualClock time;
    // The order of these members counts. `useTime` is built from `time` and `player` from `sound`,
    // so each must be declared after what it uses; destruction then runs the other way round and
    // takes the user away first.
    ScopedClock useTime{time};
    // Answers a box at once with `answer` and keeps it in `shown`. Nothing empties `shown` between
    // two programs of one test, so the counts below include boxes of earlier runs unless the test
    // clears it.
    test::RecordingMessages messages;
    test::FakeSoundBackend sound;
    SoundPlayer player{sound};
};

// One value of many different kinds is changed in the first run: plain options, a colour, digit
// controls, the window position, scroll bars and panel buttons. The second run is a separate
// Simulator, so what it shows can have come only through the files on disk.
TEST_F(SettingsRun, EverythingComesBackAfterARestart)
{
    {
        // The inner block ends the first program before the second one starts, so the two never
        // hold the folder at the same time.
        auto first = startProgram();
        Options &o = first->options();
        o.FareDir = QStringLiteral("/運賃/データ");
        o.SeiriNumStyle = 4;
        o.PanelIndividual = 1;
        o.InfoEnable[3] = 1;
        o.InfoDataCol = 41;
        o.StepSndSync = 0;
        o.TsugiwaMode = 2;
        o.SeiriFixedDate = QStringLiteral("2027/01/05");
        // Three different parts, so that two channels swapped on the way through the file would
        // show.
        first->CustColors()[3] = RGB(9, 8, 7);
        first->board().Degit(7)->setShift(2);
        first->board().Degit(7)->setZeroMode(3);
        first->board().move(30, 40);
        first->panel().entry().speedBar()->setValue(300);
        first->panel().entry().pauseBar()->setValue(1200);
        first->panel().cmdPreview()->click();
        first->panel().cmdLateNight()->click();
        // EntryMode holds the number of the frame behind, not of the one in front. Sending frame 1
        // behind must therefore come back as EntryMode 1, with the digit lists, frame 0, in front.
        first->panel().sendFrameBehind(1);
        first->panel().backlightButton(2)->click();
        ASSERT_TRUE(first->store().saveSettingsFile());
    }
    EXPECT_TRUE(QFile::exists(file()));
    auto second = startProgram();
    // front() on an empty list is no danger here: the text after << is evaluated only when the
    // expectation fails, and it fails only when there is a box.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text.toStdString();
    const Options &o = second->options();
    EXPECT_EQ(o.FareDir, QStringLiteral("/運賃/データ"));
    EXPECT_EQ(o.SeiriNumStyle, 4);
    EXPECT_EQ(o.PanelIndividual, 1);
    EXPECT_EQ(o.InfoDataCol, 41);
    EXPECT_EQ(o.StepSndSync, 0);
    EXPECT_EQ(o.TsugiwaMode, 2);
    EXPECT_EQ(o.SeiriFixedDate, QStringLiteral("2027/01/05"));
    EXPECT_EQ(second->CustColors()[3], RGB(9, 8, 7));
    EXPECT_EQ(second->board().Degit(7)->Shift(), 2);
    EXPECT_EQ(second->board().Degit(7)->ZeroMode(), 3);
    EXPECT_EQ(second->board().Degit(7)->Value(), DegitValue(QStringLiteral(" "))) << "blank until a route is set";
    EXPECT_EQ(second->board().pos(), QPoint(30, 40));
    EXPECT_EQ(second->panel().entry().speedBar()->value(), 300);
    // Set on the pause bar in the first run but read from the strip in the second. The loaded
    // value has to reach the control it drives, not just the bar.
    EXPECT_EQ(second->board().ChimeiCtl()->strip().properties().ScrollStartWait, 1200);
    EXPECT_EQ(second->panel().outerWidth(), 600) << "the preview pane opens as it was";
    EXPECT_EQ(second->panel().cmdPreview()->text(), QStringLiteral("<<"));
    EXPECT_EQ(second->panel().state().LateNight, 1);
    EXPECT_EQ(second->panel().state().EntryMode, 1);
    EXPECT_TRUE(second->panel().backlightButton(0)->isChecked()) << "the backlight always starts at OFF";
    EXPECT_EQ(second->board().lblSeiriNum(1)->text(), QStringLiteral("無 券")) << "applied to the board";
}

// The entry the user sees comes back as it was: closed with 「はい」, which
// saves, and started again, which loads. The first start shows the digit
// lists (README's first instruction).
TEST_F(SettingsRun, TheEntryInFrontComesBackAfterAClose)
{
    struct Case {
        const char *name;
        // Double-clicking a frame sends it behind the other. {0} puts the keypad, frame 1, in
        // front; {0, 1} then sends the keypad behind too, which brings the digit lists, frame 0,
        // back.
        std::vector<int> doubleClicks; // the frames whose background was double-clicked
        int front;                     // 0 digit lists, 1 keypad
    };
    const Case cases[] = {
        {"the first start, untouched", {}, 0},
        {"the keypad chosen", {0}, 1},
        {"the lists chosen again", {0, 1}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case has saved its own entry here. Without the removal the next case would
        // not begin as a first start, and the check for front 0 below would fail after the keypad
        // case.
        QFile::remove(file());
        // Declared outside the block because it must outlive the first program; the second one is
        // compared with it.
        int shownFirst = -1;
        {
            auto first = startProgram();
            ASSERT_EQ(first->panel().entry().front(), 0) << "no settings file: the digit lists";
            for (const int frame : c.doubleClicks) {
                CommandArgs args; // what the frame's double-click gives
                args.value = frame;
                ASSERT_TRUE(first->commandModel().trigger(CommandId::EntryFrame, args));
            }
            shownFirst = first->panel().entry().front();
            ASSERT_EQ(shownFirst, c.front);
            // Has to be set before requestClose(), because the recorder answers the question while
            // that call is still running. It goes back to Ok afterwards, so that a later box does
            // not get Yes.
            messages.answer = MessageAnswer::Yes; // 「ミルトスを終了しますか？」
            bool ended = false;
            QObject::connect(first.get(), &Simulator::ended, [&ended] { ended = true; });
            first->requestClose();
            ASSERT_TRUE(ended);
            messages.answer = MessageAnswer::Ok;
        }
        ASSERT_TRUE(QFile::exists(file()));
        auto second = startProgram();
        EXPECT_EQ(second->panel().entry().front(), shownFirst);
        // isVisibleTo() asks whether the frame would show if the panel did, so the result rests on
        // the frame's own state and not on whether the panel is on screen.
        EXPECT_TRUE(second->panel().entryFrame(shownFirst)->isVisibleTo(&second->panel()));
        EXPECT_FALSE(second->panel().entryFrame(1 - shownFirst)->isVisibleTo(&second->panel()));
        EXPECT_EQ(second->panel().state().EntryMode, 1 - shownFirst) << "the frame behind";
    }
}

// One refused value must cost that value only. A fresh program supplies the defaults and a
// complete valid record; each case then changes a few known fields, spoils one or two others, and
// writes the record straight to the file. Known values lie before and after the spoiled ones, so a
// reader that stopped at the first refusal would miss the later ones.
TEST_F(SettingsRun, NoFileIsSilentAndARefusedValueKeepsOnlyItsOwnDefault)
{
    auto fresh = startProgram();
    EXPECT_TRUE(messages.shown.empty());
    const Options defaults = fresh->options();
    const int defaultSpeed = fresh->panel().entry().speedBar()->value();
    const SettingsRecord base = fresh->store().currentSettings();
    // `defaults`, `defaultSpeed` and `base` are copies, so the program that gave them can end
    // before the cases start.
    fresh.reset();

    struct Case {
        const char *name;
        // Runs last on the record, after the known values are in place, so it may overwrite one of
        // them, as the two scroll speed cases do.
        std::function<void(SettingsRecord &)> spoil;
        QString text; // after "内容:"
    };
    const Case cases[] = {
        {"a cell beyond the 40", [](SettingsRecord &r) { r.InfoCell[1] = 40; },
         QStringLiteral("設定 InfoCell1: 一覧の位置 40 は 0 から 39 の範囲外です。")},
        {"an on/off value of 3", [](SettingsRecord &r) { r.ChimeiBold = 3; },
         QStringLiteral("設定 ChimeiBold: オン・オフの値 3 は 0 から 2 の範囲外です。")},
        {"a scroll speed beyond its bar", [](SettingsRecord &r) { r.ScrollSpeed = 5000; },
         QStringLiteral("設定 ScrollSpeed: スクロールの値 5000 は 1 から 2000 の範囲外です。")},
        {"two at once",
         [](SettingsRecord &r) {
             // Two refusals in one file are joined by a line break inside a single box, in the
             // order SeiriNumStyle, ScrollSpeed. 12 is one past the last list position 11, and 0
             // is one below the lowest speed 1.
             r.SeiriNumStyle = 12;
             r.ScrollSpeed = 0;
         },
         QStringLiteral("設定 SeiriNumStyle: 一覧の位置 12 は 0 から 11 の範囲外です。\r\n"
                        "設定 ScrollSpeed: スクロールの値 0 は 1 から 2000 の範囲外です。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        SettingsRecord r = base;
        r.FareDir = QStringLiteral("/kept");
        // The record counts cells from 0 and the options from 1: 5 is read back as 6 and 7 as 8.
        // That is why 40 in InfoCell[1] is the first value out of range, the last valid one being
        // 39.
        r.InfoCell[0] = 5;
        r.InfoCell[2] = 7; // after InfoCell1
        r.TsugiwaMode = 1;
        // This setting is two flags in the record but one option in the program. With both set the
        // later one wins, which gives 1.
        r.PanelIndividual = {-1, -1};
        r.SeiriFixedDate = QStringLiteral("2030/12/31"); // the last option
        r.ScrollSpeed = 300;
        r.ScrollWait = 2500;
        // The record holds the position in units of which 15 make one pixel: 40 * 15 = 600 comes
        // back as x = 40, and 50 * 15 = 750 as y = 50.
        r.FormLeft = 40 * 15;
        r.FormTop = 50 * 15;
        c.spoil(r);
        // Written with encodeSettings() and not through a store, so the file can hold values that
        // no running program has.
        ASSERT_TRUE(test::writeFile(file(), encodeSettings(r)));

        auto second = startProgram();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Plain);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("エラー Code:380\r\n内容:") + c.text +
                                              QStringLiteral("\r\n使えない値の設定は既定値のままです。\r\nファイル: ") +
                                              QDir::toNativeSeparators(file()));
        const Options &o = second->options();
        EXPECT_EQ(o.FareDir, QStringLiteral("/kept"));
        EXPECT_EQ(o.PanelIndividual, 1) << "(-1, -1): the later flag decides";
        EXPECT_EQ(o.InfoCell[0], 6);
        // The expectation follows the record: a spoiled field must show the default, an unspoiled
        // one its saved value, here moved by one because options count from 1. The same lines thus
        // serve all four cases.
        EXPECT_EQ(o.InfoCell[1], r.InfoCell[1] == 40 ? defaults.InfoCell[1] : r.InfoCell[1] + 1);
        EXPECT_EQ(o.InfoCell[2], 8);
        EXPECT_EQ(o.ChimeiBold, r.ChimeiBold == 3 ? defaults.ChimeiBold : r.ChimeiBold);
        EXPECT_EQ(o.SeiriNumStyle, r.SeiriNumStyle == 12 ? defaults.SeiriNumStyle : r.SeiriNumStyle);
        EXPECT_EQ(o.TsugiwaMode, 1);
        EXPECT_EQ(o.SeiriFixedDate, QStringLiteral("2030/12/31"));
        // 300 is read back in the first two cases. In the other two the speed is 5000 or 0, so the
        // bar must stay where a program without a file has it.
        EXPECT_EQ(second->panel().entry().speedBar()->value(), r.ScrollSpeed == 300 ? 300 : defaultSpeed);
        EXPECT_EQ(second->panel().entry().pauseBar()->value(), 2500);
        EXPECT_EQ(second->board().pos(), QPoint(40, 50)) << "the window keeps its saved place";

        // What is saved next is what was read, the refused setting aside.
        const SettingsRecord saved = second->store().currentSettings();
        EXPECT_EQ(saved.TsugiwaMode, 1);
        EXPECT_EQ(saved.SeiriFixedDate, QStringLiteral("2030/12/31"));
        EXPECT_EQ(saved.FormLeft, 40 * 15);
    }
}

// A file that ends too early is still used as far as it goes. TapeDir and the digit's FillZero lie
// before the cut and must be applied, and the loss is told in one Warning, whereas a refused value
// gives a Plain box.
TEST_F(SettingsRun, ATruncatedFileAppliesWhatItHoldsAndSaysSoOnce)
{
    auto first = startProgram();
    first->options().TapeDir = QStringLiteral("/tape");
    first->board().Degit(1)->setFillZero(3);
    ASSERT_TRUE(first->store().saveSettingsFile());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(f.size() - 100); // cuts into the cell rules
    f.close();
    // The test relies on a program going away without saving. If destroying it wrote the file
    // again, the cut would be gone before the second start could read it.
    first.reset();

    auto second = startProgram();
    EXPECT_EQ(second->options().TapeDir, QStringLiteral("/tape"));
    EXPECT_EQ(second->board().Degit(1)->FillZero(), 3);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("途中で終わって")));
}

// Neither of the two new folders can take a file: the first does not exist, and the second lies
// beneath app_tests.in4, which is a regular file and so cannot contain a folder. The save has to
// return false with one box, and the bytes saved before must be unchanged.
TEST_F(SettingsRun, AFailedWriteKeepsTheOldFile)
{
    auto first = startProgram();
    first->options().FareDir = QStringLiteral("/old");
    ASSERT_TRUE(first->store().saveSettingsFile());
    const QByteArray old = test::readFile(file());
    // A directory where the temporary file would go makes the write fail.
    first->store().setSettingsFolders(dir.filePath(QStringLiteral("nowhere")),
                                      dir.filePath(QStringLiteral("app_tests.in4/x")));
    first->options().FareDir = QStringLiteral("/new");
    EXPECT_FALSE(first->store().saveSettingsFile());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("エラー Code:")));
    EXPECT_EQ(test::readFile(file()), old);
}

// A disk that fills up at any step of the save: the old file stays whole and
// the box names the file and the reason.
TEST_F(SettingsRun, AFullDiskKeepsTheOldFileAndSaysSo)
{
    auto first = startProgram();
    first->options().FareDir = QStringLiteral("/old");
    ASSERT_TRUE(first->store().saveSettingsFile());
    const QByteArray old = test::readFile(file());
    first->options().FareDir = QStringLiteral("/new");
    // The same program tries again at each step, so a failed save must also leave the store able
    // to attempt the next one. "/new" is never written, and the old bytes are compared after each
    // round.
    for (const auto step : {test::FailingFileWrites::Write, test::FailingFileWrites::Flush,
                            test::FailingFileWrites::Sync, test::FailingFileWrites::Commit}) {
        SCOPED_TRACE(step);
        messages.shown.clear();
        // The failure lasts as long as this object, which ends with the round. Its text is the
        // reason expected in brackets in the box.
        test::FailingFileWrites full(step, QStringLiteral("No space left on device"), 100);
        EXPECT_FALSE(first->store().saveSettingsFile());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Plain);
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("エラー Code:75\r\n内容:設定ファイルを保存できません (No space left on device)。\r\n"
                                 "ファイル: ") +
                      QDir::toNativeSeparators(file()));
        EXPECT_EQ(test::readFile(file()), old);
        // The pattern ends in a star, so it would also list a temporary file named after the
        // settings file. Finding just the one name shows that the failed save cleaned up after
        // itself.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("app_tests.in4*")}, QDir::Files),
                  QStringList{QStringLiteral("app_tests.in4")});
    }
}

TEST_F(SettingsRun, TheStartRemovesTemporariesLeftByAKilledSave)
{
    // The program is a temporary and is gone at the end of this statement, before the leftover
    // files are laid out for the next start to find.
    startProgram()->store().saveSettingsFile();
    const QByteArray saved = test::readFile(file());
    const QStringList left{QStringLiteral("app_tests.in4.XkQpTz"), QStringLiteral("app_tests.in4.7RTB2Q")};
    // These must survive. "backup" has six letters just like the leftovers above, so the length of
    // the ending alone cannot decide, and the third name has a leftover's ending but belongs to
    // another file.
    const QStringList foreign{QStringLiteral("app_tests.in4.backup"), QStringLiteral("app_tests.in4.old"),
                              QStringLiteral("other.in4.XkQpTz")};
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    // The user's configuration folder is swept as well, even though the saves in this test go to
    // the first folder.
    const QString inConfig = dir.filePath(QStringLiteral("config/app_tests.in4.AbCdEf"));
    QStringList made{inConfig};
    for (const QString &name : left + foreign)
        made << dir.filePath(name);
    for (const QString &path : made)
        ASSERT_TRUE(test::writeFile(path, {}));
    auto sim = startProgram();
    EXPECT_TRUE(messages.shown.empty());
    for (const QString &name : left)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inConfig));
    for (const QString &name : foreign)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_EQ(test::readFile(file()), saved);
}

// A file that exists but cannot be opened is named in the message.
TEST_F(SettingsRun, AFileThatCannotBeOpenedIsNamed)
{
    auto sim = startProgram();
    ASSERT_TRUE(sim->store().saveSettingsFile());
    messages.shown.clear();
    // The load runs inside the callback because the helper keeps the file unreadable only around
    // that call. This is also why the test calls loadSettingsFile() itself instead of starting a
    // second program.
    test::withUnreadableFile(dir.path(), file(), [&] { sim->store().loadSettingsFile(); });

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("エラー Code:75\r\n内容:設定ファイルを開けません (Permission denied)。\r\nファイル: ") +
                  QDir::toNativeSeparators(file()));
}

// A panel picture that cannot be loaded is reported once each time it is
// tried: on the options' OK and on the next start.
TEST_F(SettingsRun, ABadPanelPictureIsReportedOncePerAttempt)
{
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(test::writeFile(broken, "this is not a picture"));
    const QString text =
        QStringLiteral("エラーです。\r\n\r\nエラーコード：481　指定した画像の内容が不正です。この部分では扱えません。");
    {
        auto first = startProgram();
        Options &o = first->options();
        // Set after the start, so the picture has not been tried yet and the click on OK is the
        // first attempt. That makes the one box below the dialog's own.
        o.PanelIndividual = 1;
        o.PanelUser[0] = 1;
        o.PanelPath[0] = broken;
        first->optionsDialog()->showOptions();
        auto *ok = first->optionsDialog()->findChild<QPushButton *>(QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        ok->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, text);
        // The path is saved although its picture was refused; otherwise the second start would
        // have nothing to try.
        ASSERT_TRUE(first->store().saveSettingsFile());
    }
    messages.shown.clear();
    auto second = startProgram();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].text, text);
    // Pressing a backlight button is an attempt of its own.
    second->setBacklight(0);
    // Still counts the box from the start: one for the start and one for the backlight make two.
    EXPECT_EQ(messages.shown.size(), 2u);
}

// When saving fails at the end, the user must get to read why before the program goes. Each case
// makes the settings file impossible to write in its own way, then steps through the boxes one at
// a time and checks that `ended` comes only after the last one is closed.
TEST_F(SettingsRun, AFailedSaveAtShutdownEndsOnlyOnceItsMessageIsClosed)
{
    // A plain file used as if it were a folder: nothing can be created beneath it, so blocker +
    // "/config" cannot be made.
    const QString blocker = dir.filePath(QStringLiteral("a-file"));
    QFile plain(blocker);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        const char *name;
        QString folder, config;
        // A folder already there at the start would be refused by the load with a box of its own,
        // before the end has begun.
        QString blockingFolder; // made after the start, where the file goes
        bool viewFails;         // the board's view file beside it fails first
    };
    const Case cases[] = {
        {"the file's name is a folder", dir.filePath(QStringLiteral("writable")), dir.filePath(QStringLiteral("c1")),
         dir.filePath(QStringLiteral("writable/app_tests.in4")), false},
        {"no folder can be written",
         dir.filePath(QStringLiteral("missing")),
         blocker + QStringLiteral("/config"),
         {},
         true},
    };
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("writable"))));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Simulator sim{player};
        sim.store().setSettingsFolders(c.folder, c.config);
        sim.start();
        if (!c.blockingFolder.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(c.blockingFolder));
        }
        bool ended = false;
        QObject::connect(&sim, &Simulator::ended, [&ended] { ended = true; });
        // Takes over the boxes from the fixture's recorder and leaves each open until close() is
        // called. Only so can the test look at the program while it is waiting.
        HeldMessages held;
        sim.requestClose();
        ASSERT_EQ(held.shown.size(), 1u);
        held.close(MessageAnswer::Yes);
        if (c.viewFails) {
            ASSERT_EQ(held.shown.size(), 2u);
            EXPECT_EQ(held.shown[1].kind, MessageKind::Warning);
            EXPECT_TRUE(held.shown[1].text.startsWith(QStringLiteral("盤面の表示設定を保存できません")))
                << held.shown[1].text.toStdString();
            EXPECT_FALSE(ended) << "the program waits for the box";
            held.close(MessageAnswer::Ok);
        }
        // The question is box 1. If the view file fails, its warning is box 2 and the settings
        // failure box 3; if not, the settings failure is box 2.
        const std::size_t last = c.viewFails ? 3u : 2u;

        ASSERT_EQ(held.shown.size(), last);
        EXPECT_EQ(held.shown[last - 1].kind, MessageKind::Plain);
        EXPECT_TRUE(held.shown[last - 1].text.startsWith(QStringLiteral("エラー Code:75\r\n内容:")))
            << held.shown[last - 1].text.toStdString();
        EXPECT_FALSE(ended) << "the program waits for the box";
        EXPECT_TRUE(sim.panel().isVisible());
        EXPECT_TRUE(sim.closing()) << "a second close request asks nothing";
        // The end is already under way, so this must neither ask the question again nor try
        // another save: the number of boxes stays at `last`.
        sim.requestClose();
        EXPECT_EQ(held.shown.size(), last);

        held.close(MessageAnswer::Ok);
        EXPECT_TRUE(ended);
        EXPECT_FALSE(sim.panel().isVisible());
        EXPECT_FALSE(sim.board().isVisible());
        EXPECT_EQ(sim.exitCode(), ShutdownSequence::kSaveFailed);
    }
}

// An end without asking (a signal: nobody may be there) waits for no box:
// each failure is said on the end's line out and the exit code tells it. A
// signal while the user's end waits for its box ends it too, and so does
// one while the question is open; the boxes left open answer nobody.
TEST_F(SettingsRun, AnEndWithoutAskingWaitsForNoBox)
{
    const QString blocker = dir.filePath(QStringLiteral("a-file"));
    ASSERT_TRUE(test::writeFile(blocker, {}));
    // How far the user's own end has come when the program is told to end: not begun, waiting for
    // the answer to the question, or waiting for the first failure box to be closed.
    enum class Before { Nothing, Question, FailureBox };
    for (const Before before : {Before::Nothing, Before::Question, Before::FailureBox}) {
        SCOPED_TRACE(static_cast<int>(before));
        Simulator sim{player};
        // Both folders lie beneath a plain file, so the view file and the settings file both fail
        // to save in each round.
        sim.store().setSettingsFolders(blocker + QStringLiteral("/s"), blocker + QStringLiteral("/s"));
        sim.start();
        QStringList told;
        // Must be in place before the end starts, as the lines are handed over while
        // endWithoutAsking() runs.
        sim.shutdown().tell = [&told](const QString &line) { told << line; };
        // A count and not a flag, so that a second `ended` from a late answer would be noticed.
        int ended = 0;
        QObject::connect(&sim, &Simulator::ended, [&ended] { ++ended; });
        HeldMessages held;
        std::size_t boxes = 0;
        if (before != Before::Nothing) {
            sim.requestClose();
            boxes = 1;
        }
        if (before == Before::FailureBox) {
            held.close(MessageAnswer::Yes);
            ASSERT_EQ(held.shown.size(), 2u);
            EXPECT_TRUE(held.shown[1].text.startsWith(QStringLiteral("盤面の表示設定を保存できません")));
            ASSERT_EQ(ended, 0) << "the user's end waits for the box";
            boxes = 2;
        }

        sim.endWithoutAsking();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(sim.exitCode(), ShutdownSequence::kSaveFailed);
        EXPECT_EQ(held.shown.size(), boxes) << "no box more";
        // Three lines each time: the view file, the settings file, the exit code. This holds for
        // FailureBox too, where the user already has a box about the view file on screen.
        ASSERT_EQ(told.size(), 3) << told.join(u'|').toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("盤面の表示設定を保存できません ("))) << told[0].toStdString();
        EXPECT_TRUE(told[0].endsWith(QStringLiteral("。 ファイル: ") +
                                     QDir::toNativeSeparators(blocker + QStringLiteral("/s/app_tests.board.ini"))))
            << told[0].toStdString();
        // A box breaks its text after the code; the same text told as a line has a space there, so
        // each message stays on one line.
        EXPECT_TRUE(told[1].startsWith(QStringLiteral("エラー Code:75 内容:設定ファイルを保存できません (")))
            << told[1].toStdString();
        EXPECT_EQ(told[2], QStringLiteral("保存できなかった設定があるため、終了コード 4 で終了します。"));
        EXPECT_FALSE(sim.panel().isVisible());

        // Answers the boxes that were left open, none for Nothing, one for Question and two for
        // FailureBox. Yes is what would set off an end if the question still had a listener.
        while (!held.open.empty())
            held.close(MessageAnswer::Yes);
        EXPECT_EQ(ended, 1) << "a late answer ends nothing again";
        // The service is qualified because the fixture's member `messages` hides the function of
        // that name. The held boxes must be the current service again once the end is over.
        EXPECT_EQ(&mirtos::messages(), static_cast<MessageService *>(&held)) << "the end's own service is gone";
    }
}

// What lies at the settings path is judged before it is read. Opening a pipe with no writer would
// wait for one, and /dev/zero never comes to an end, so reading either as a file could hang the
// start.
TEST_F(SettingsRun, OnlyARegularFileOfAPlausibleSizeIsRead)
{
    SettingsRecord valid = startProgram()->store().currentSettings();
    valid.FareDir = QStringLiteral("/read");
    const QByteArray image = encodeSettings(valid);
    const QString regular = dir.filePath(QStringLiteral("regular.in4"));
    ASSERT_TRUE(test::writeFile(regular, image));
    const QString notRegular = QStringLiteral("設定ファイルが通常のファイルではないため、読み込めません。");

    struct Case {
        const char *name;
        std::function<bool()> make; // puts something at file()
        QString reason;             // empty: read as settings
    };
    // The oversized file is a valid image followed by 4 * 1024 * 1024 = 4194304 zero bytes, so it
    // passes the limit by the length of the image, and its size is the one thing against it. A
    // link is judged by its target: the one to /dev/zero is refused, the one to a regular file is
    // read.
    const Case cases[] = {
        {"a named pipe", [&] { return ::mkfifo(QFile::encodeName(file()).constData(), 0600) == 0; }, notRegular},
        {"a link to an endless device", [&] { return QFile::link(QStringLiteral("/dev/zero"), file()); }, notRegular},
        {"a folder", [&] { return QDir().mkdir(file()); }, notRegular},
        {"a file over 4 MB", [&] { return test::writeFile(file(), image + QByteArray(4 * 1024 * 1024, '\0')); },
         QStringLiteral("設定ファイルが大きすぎるため (4194304 バイトを超えています)、読み込めません。")},
        {"a link to a regular file", [&] { return QFile::link(regular, file()); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two calls, as a case may leave a folder: remove() takes files, pipes and links, rmdir()
        // an empty folder. Removing a link leaves its target alone.
        QFile::remove(file());
        QDir().rmdir(file());
        ASSERT_TRUE(c.make());
        messages.shown.clear();
        auto sim = startProgram();
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(sim->options().FareDir, QStringLiteral("/read"));
            continue;
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Plain);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("エラー Code:75\r\n内容:") + c.reason +
                                              QStringLiteral("\r\nファイル: ") + QDir::toNativeSeparators(file()));
        EXPECT_TRUE(sim->options().FareDir.isEmpty()) << "nothing is applied";
    }
}

// A first folder that does not exist counts as one that cannot be written, so both the save and
// the next load use the second. The test does not create `config` either; the save has to do that.
TEST_F(SettingsRun, ReadOnlyFolderUsesTheUserConfiguration)
{
    auto sim = std::make_unique<Simulator>(player);
    const QString config = dir.filePath(QStringLiteral("config"));
    sim->store().setSettingsFolders(dir.filePath(QStringLiteral("missing-install-dir")), config);
    EXPECT_EQ(sim->store().settingsWritePath(), config + QStringLiteral("/app_tests.in4"));
    sim->start();
    sim->options().FareDir = QStringLiteral("/from-config");
    ASSERT_TRUE(sim->store().saveSettingsFile());
    auto again = std::make_unique<Simulator>(player);
    again->store().setSettingsFolders(dir.filePath(QStringLiteral("missing-install-dir")), config);
    again->start();
    EXPECT_EQ(again->options().FareDir, QStringLiteral("/from-config"));
}

// Each round has a shipped file in the program's folder and an older one in the user's. A writable
// copy must read "/shipped" and an installed one "/older"; after that "/mine" must be both saved
// and found again at the same path. The rounds use different folders, so the second does not see
// files of the first.
TEST_F(SettingsRun, TheNextStartReadsWhereTheLastSaveWent)
{
    // Whether the executable's folder can be written decides where saves go.
    for (const bool installWritable : {false, true}) {
        SCOPED_TRACE(installWritable ? "a writable copy" : "an installed copy");
        const QString install = dir.filePath(installWritable ? QStringLiteral("copy") : QStringLiteral("install"));
        const QString config = install + QStringLiteral("-config");
        ASSERT_TRUE(QDir().mkpath(install));
        ASSERT_TRUE(QDir().mkpath(config));
        const auto run = [&] {
            auto sim = std::make_unique<Simulator>(player);
            // Answers for `install` from the case instead of the disk, so the result does not
            // depend on the rights of the user who runs the tests. It is set before the folders
            // and the start, which may already ask.
            sim->store().folderWritable = [install, installWritable](const QString &folder) {
                return folder == install ? installWritable : QFileInfo(folder).isWritable();
            };
            sim->store().setSettingsFolders(install, config);
            sim->start();
            return sim;
        };
        {
            // The shipped file beside the executable, and an older one of the user.
            auto shipped = run();
            shipped->options().FareDir = QStringLiteral("/shipped");
            // Both files are written directly, because a save by the store goes to one place only
            // and could not lay out the pair.
            ASSERT_TRUE(test::writeFile(QDir(install).filePath(QStringLiteral("app_tests.in4")),
                                        encodeSettings(shipped->store().currentSettings())));
            shipped->options().FareDir = QStringLiteral("/older");
            ASSERT_TRUE(test::writeFile(QDir(config).filePath(QStringLiteral("app_tests.in4")),
                                        encodeSettings(shipped->store().currentSettings())));
        }
        {
            auto first = run();
            EXPECT_EQ(first->options().FareDir,
                      installWritable ? QStringLiteral("/shipped") : QStringLiteral("/older"));
            first->options().FareDir = QStringLiteral("/mine");
            ASSERT_TRUE(first->store().saveSettingsFile());
            EXPECT_EQ(first->store().settingsWritePath(), first->store().settingsReadPath());
        }
        auto second = run();
        EXPECT_EQ(second->options().FareDir, QStringLiteral("/mine")) << "the change survives the restart";
    }
}

TEST_F(SettingsRun, TheSamplePresetFillsOnlyWhatTheSettingsLeaveEmpty)
{
    const QString base = QStringLiteral(MIRTOS_SOURCE_DIR);
    const QString samples = base + QStringLiteral("/samples");
    const QString plugin = samples + QStringLiteral("/barcode.4SP");
    const QString routeSet = base + QStringLiteral("/assets/sounds/routeset.wav");
    struct Case {
        const char *name;
        // Null and a function that does nothing are different cases: the second still leaves a
        // settings file behind. That file is what turns the expected UseSeiriPrev from 1 to 0.
        std::function<void(Options &)> saved; // null: no settings file
        QString fareDir, tapeDir, sndRouteSet, sndReset, plugin;
        int stepByColumn, useSeiriPrev;
    };
    // In the second case SndReset is the only sound saved, yet SndRouteSet is expected to stay
    // empty and the step sound by column to stay off. With no sound saved they are all filled in,
    // so the preset does not judge each sound by itself.
    const Case cases[] = {
        {"no settings file", nullptr, samples, samples, routeSet, base + QStringLiteral("/assets/sounds/key.wav"),
         plugin, 1, 1},
        {"everything chosen",
         [&](Options &o) {
             o.FareDir = QStringLiteral("/my/fares");
             o.TapeDir = QStringLiteral("/my/tape");
             o.SndReset = QStringLiteral("/my/reset.wav");
             o.SeiriPlgPath = plugin; // the sample's own: its companies once
         },
         QStringLiteral("/my/fares"), QStringLiteral("/my/tape"), QString(), QStringLiteral("/my/reset.wav"), plugin, 0,
         0},
        {"nothing chosen", [](Options &) {}, samples, samples, routeSet,
         base + QStringLiteral("/assets/sounds/key.wav"), plugin, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file());
        if (c.saved) {
            auto first = startProgram();
            c.saved(first->options());
            ASSERT_TRUE(first->store().saveSettingsFile());
        }
        auto sim = startProgram();
        // Comes after the start, when the saved options are loaded; only then can the preset tell
        // which ones are empty.
        presetSample(*sim, base);
        const Options &o = sim->options();
        EXPECT_EQ(o.FareDir, c.fareDir);
        EXPECT_EQ(o.TapeDir, c.tapeDir);
        EXPECT_EQ(o.SndRouteSet, c.sndRouteSet);
        EXPECT_EQ(o.SndReset, c.sndReset);
        EXPECT_EQ(o.StepSndByColumn, c.stepByColumn);
        EXPECT_EQ(o.StepSndColumn, c.stepByColumn ? 41 : 1);
        EXPECT_EQ(o.SeiriPlgPath, c.plugin);
        EXPECT_EQ(o.UseSeiriPrev, c.useSeiriPrev) << "the preview switch is the user's once saved";
        // In the second case the plug-in's path is already among the saved settings, so this also
        // checks that the preset does not list its companies twice.
        EXPECT_EQ(sim->panel().cboCorp()->count(), 2) << "the sample plug-in's two companies, once";
        EXPECT_TRUE(messages.shown.empty());
    }
}

// A text has room for 0xFFFF = 65535 bytes. "/f" repeated 65500 times is 131000 characters, cut to
// 65535, so it ends in "/". The other text takes two bytes a character: 32767 of them fill 65534
// bytes, and the byte left over is not filled with half a character. The save still counts as a
// success, and one box names both settings.
TEST_F(SettingsRun, ATooLongTextIsSavedCutWithOneWarningNamingIt)
{
    auto first = startProgram();
    first->options().FareDir = QStringLiteral("/f").repeated(65500);
    first->options().PreTapeSnd = QStringLiteral("音").repeated(40000);
    first->options().TapeDir = QStringLiteral("/tape");
    ASSERT_TRUE(first->store().saveSettingsFile());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("次の設定は長すぎるため、保存できる長さで切りました: "
                                                     "運賃データのフォルダー、放送前のサウンド"));
    first.reset();
    auto second = startProgram();
    EXPECT_EQ(second->options().FareDir, QStringLiteral("/f").repeated(65500).left(0xFFFF));
    EXPECT_EQ(second->options().PreTapeSnd, QStringLiteral("音").repeated(0x7FFF));
    EXPECT_EQ(second->options().TapeDir, QStringLiteral("/tape"));
    EXPECT_EQ(messages.shown.size(), 1u) << "reading the cut file says nothing more";
}

} // namespace
} // namespace mirtos
