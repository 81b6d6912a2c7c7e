#include "app/Simulator.h"

#include "../TestFiles.h"
#include "SimulatorHarness.h"

#include "../TestSupport.h"
#include "../sound/FakeSoundBackend.h"
#include "base/Clock.h"
#include "board/BoardGeometry.h"
#include "board/PanelPicture.h"
#include "settings/ColourSets.h"
#include "settings/SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

class OptionsApply : public ::testing::Test, protected test::SimulatorHarness {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sim.start();
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QColor captionColour(int n) { return sim.board().lblSeiriNum(n)->palette().color(QPalette::WindowText); }

    QTemporaryDir dir;
};

TEST_F(OptionsApply, DefaultBacklightShowsTheBuiltInPictureAndItsColour)
{
    const QImage builtIn = builtInPanelPicture();
    const std::array<OleColor, 3> &first = firstStartColourSet().colours.captions;
    const struct {
        int state;
        QColor colour;
    } cases[] = {{1, toQColor(first[1])}, {2, toQColor(first[2])}, {0, toQColor(first[0])}};
    for (const auto &c : cases) {
        sim.setBacklight(c.state);
        EXPECT_EQ(sim.board().picture(), builtIn) << c.state;
        EXPECT_EQ(captionColour(1), c.colour) << c.state;
        EXPECT_EQ(captionColour(40), c.colour) << c.state;
        EXPECT_EQ(sim.panel().state().Backlight, c.state);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OptionsApply, UserPicturesMissingDamagedCutAndUnused)
{
    QImage big(800, 600, QImage::Format_RGB32);
    big.fill(Qt::blue);
    big.setPixel(613, 303, qRgb(255, 0, 0));
    ASSERT_TRUE(big.save(file("big.bmp"), "BMP"));
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::green);
    ASSERT_TRUE(small.save(file("small.gif")) || small.save(file("small.gif"), "PNG"));
    ASSERT_TRUE(test::writeFile(file("broken.jpg"), "this is not a picture"));
    Options &o = sim.options();
    o.PanelUser = {1, 1, 1};
    o.PanelPath = {file("big.bmp"), file("broken.jpg"), file("missing.bmp")};

    // Not individual: the built-in pictures, whatever the user chose.
    sim.setBacklight(0);
    EXPECT_EQ(sim.board().picture(), builtInPanelPicture());

    o.PanelIndividual = 1;
    sim.setBacklight(0);
    const QImage cut = sim.board().picture();
    ASSERT_EQ(cut.size(), QSize(614, 304));
    EXPECT_EQ(cut.pixel(613, 303), qRgb(255, 0, 0)) << "the top-left 614 x 304, never scaled";
    EXPECT_EQ(cut.pixel(0, 0), QColor(Qt::blue).rgb());

    sim.setBacklight(2); // missing: the picture stays, no message
    EXPECT_EQ(sim.board().picture(), cut);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(captionColour(1), toQColor(o.SeiriNumColor[2]));

    sim.setBacklight(1); // damaged: reported, the picture stays, the colour changes
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral(
                  "エラーです。\r\n\r\nエラーコード：481　指定した画像の内容が不正です。この部分では扱えません。"));
    EXPECT_EQ(sim.board().picture(), cut);

    o.PanelPath[0] = file("small.gif");
    sim.setBacklight(0);
    EXPECT_EQ(sim.board().picture().pixel(10, 10), QColor(Qt::green).rgb());
    EXPECT_EQ(sim.board().picture().pixel(300, 200), qRgb(192, 192, 192)) << "grey beyond a small picture";
}

TEST_F(OptionsApply, SetPropAppliesEverythingInItsRules)
{
    Options &o = sim.options();
    o.AutoSeiriNum = 0;
    o.SeiriNumStyle = 3;
    o.SeiriNumColor[0] = RGB(10, 20, 30);
    o.DegitBackColor = RGB(1, 2, 3);
    o.DegitLitColor = RGB(200, 0, 0);
    o.ChimeiBackColor = RGB(5, 5, 5);
    o.ChimeiBold = 2; // a stored check value of 2: not bold
    o.TsugiwaBold = 1;
    sim.SetProp();
    for (int n : {1, 20, 40})
        EXPECT_TRUE(sim.board().lblSeiriNum(n)->isHidden()) << n;
    EXPECT_EQ(sim.board().lblSeiriNum(1)->text(), QStringLiteral("な し")) << "texts are set while hidden";
    EXPECT_EQ(sim.board().lblSeiriNum(1)->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(captionColour(2), QColor(10, 20, 30));
    for (K_Degit *cell : {sim.board().Degit(1), sim.board().Degit(40), sim.board().TimeDegit(1)}) {
        EXPECT_EQ(cell->BackColor(), RGB(1, 2, 3));
        EXPECT_EQ(cell->DegitForeColor(), RGB(200, 0, 0));
    }
    const ChimeiProperties &strip = sim.board().ChimeiCtl()->strip().properties();
    EXPECT_EQ(strip.BackColor, RGB(5, 5, 5));
    EXPECT_EQ(strip.ForeColor, o.ChimeiForeColor);
    EXPECT_EQ(strip.FontMode, -1) << "no entry chosen reaches the strip as -1";
    EXPECT_EQ(strip.TsugiwaFontMode, -1);
    EXPECT_EQ(strip.TsugiwaMode, 0) << "the strip stores an unknown prefix mode as 0";
    EXPECT_FALSE(strip.FontBold);
    EXPECT_TRUE(strip.TsugiwaBold);

    o.AutoSeiriNum = 2; // any non-zero value shows the captions
    o.SeiriNumStyle = 0;
    sim.SetProp();
    EXPECT_FALSE(sim.board().lblSeiriNum(1)->isHidden());
    EXPECT_EQ(sim.board().lblSeiriNum(1)->text(), QStringLiteral("１"));
    EXPECT_EQ(sim.board().lblSeiriNum(1)->font().family(), QStringLiteral("ソルベ数字平体"));
}

// The WCAG contrast ratio of two colours, 1 (none) to 21.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A set picked in the dialog reaches the cells, the strip and the captions on
// "OK"; the first start's set afterwards brings back the colours of the start.
TEST_F(OptionsApply, AColourSetChosenInTheDialogReachesTheBoardOnOk)
{
    const Options start = sim.options();
    const QImage picture = sim.board().picture();
    const auto choose = [this](const QString &entry) {
        sim.panel().cmdOptions()->click();
        OptionsDialog *dialog = sim.optionsDialog();
        auto *list = qobject_cast<QComboBox *>(dialog->control(QStringLiteral("BoardColourSet")));
        ASSERT_NE(list, nullptr);
        const int index = list->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        list->setCurrentIndex(index);
        dialog->okButton()->click();
        ASSERT_FALSE(dialog->isVisible());
    };
    const auto expectOnBoard = [this, &picture](const BoardColours &c) {
        for (K_Degit *cell : {sim.board().Degit(1), sim.board().Degit(40), sim.board().TimeDegit(0)}) {
            EXPECT_EQ(cell->BackColor(), c.cellBack);
            EXPECT_EQ(cell->BaseForeColor(), c.cellUnlit);
            EXPECT_EQ(cell->DegitForeColor(), c.cellLit);
        }
        const ChimeiProperties &strip = sim.board().ChimeiCtl()->strip().properties();
        EXPECT_EQ(strip.BackColor, c.stripBack);
        EXPECT_EQ(strip.ForeColor, c.stripDot);
        EXPECT_EQ(strip.TsugiwaColor, c.prefix);
        for (int state : {1, 2, 0}) {
            sim.setBacklight(state);
            const QColor caption = toQColor(c.captions[static_cast<std::size_t>(state)]);
            for (int n : {1, 40}) {
                EXPECT_EQ(captionColour(n), caption) << "backlight " << state;
                // Readable on the picture's field behind the caption.
                const QColor field = picture.pixelColor(sim.board().lblSeiriNum(n)->geometry().center());
                EXPECT_GE(contrast(caption, field), state == 0 ? 3.0 : 4.5) << "backlight " << state;
            }
        }
    };
    for (const ColourSet &set : colourSets()) {
        SCOPED_TRACE(set.name.toStdString());
        choose(set.name);
        EXPECT_EQ(boardColoursOf(sim.options()), set.colours);
        expectOnBoard(set.colours);
    }
    choose(QStringLiteral("LED (赤)"));
    choose(firstStartColourSet().name);
    EXPECT_EQ(sim.options(), start) << "the start colours, and nothing else changed";
    expectOnBoard(boardColoursOf(start));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OptionsApply, StyleOutOfRangeIsReportedAndLeavesTheCaptions)
{
    sim.options().SeiriNumStyle = 12;
    sim.SetProp();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("エラー！"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("エラーです！\r\n\r\nコード：")));
    EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("\r\n\r\nモジュール：IniIO-SeirikenNumSet( )")));
    EXPECT_EQ(sim.board().lblSeiriNum(40)->text(), QStringLiteral("４０"));
}

TEST_F(OptionsApply, OptionsButtonDisablesBothWindowsThenRedrawsTheStopName)
{
    sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
    sim.keypad().RouteField = QStringLiteral("1");
    sim.keypad().SectionField = QStringLiteral("2");
    sim.postSetRoute(1);
    time.advance(3s);
    ASSERT_EQ(sim.route().CurRow, 1);

    sim.panel().cmdOptions()->click();
    ASSERT_NE(sim.optionsDialog(), nullptr);
    EXPECT_TRUE(sim.optionsDialog()->isVisible());
    EXPECT_FALSE(sim.board().isEnabled());
    EXPECT_FALSE(sim.panel().isEnabled());
    sim.options().TsugiwaMode = 2;
    sim.board().ChimeiCtl()->SetChimei(QString());
    sim.optionsDialog()->SetProp();
    sim.optionsDialog()->hide();
    EXPECT_TRUE(sim.board().isEnabled());
    EXPECT_TRUE(sim.panel().isEnabled());
    EXPECT_FALSE(sim.board().ChimeiCtl()->strip().canvasEmpty()) << "the stop name is drawn again";
    EXPECT_EQ(sim.board().ChimeiCtl()->strip().properties().TsugiwaMode, 2);
    EXPECT_FALSE(sim.commands().busy());
}

// 「キャンセル」, Esc and the window's close box put everything back as it
// was when 「設定...」 opened the dialog: the record, the board (the colours
// applied while it was open as well), the panel's company list, chosen
// company and ticket preview, and the remote control's options; both windows
// take input again and the stop name is drawn again.
TEST_F(OptionsApply, CancelEscAndCloseRestoreTheBoardAndThePanel)
{
    sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
    sim.options().UseSeiriPrev = 1;
    sim.optionsDialog()->showOptions();
    sim.keypad().RouteField = QStringLiteral("1");
    sim.keypad().SectionField = QStringLiteral("2");
    sim.postSetRoute(1);
    time.advance(3s);
    ASSERT_EQ(sim.route().CurRow, 1);
    // A plug-in with its companies on the panel, one of them chosen.
    ASSERT_EQ(sim.optionsDialog()->SetPlgin(QStringLiteral(MIRTOS_SOURCE_DIR "/samples/barcode.4SP")), 2);
    sim.panel().cboCorp()->setCurrentIndex(1);
    const QStringList companies = {QStringLiteral("ミルトス交通"), QStringLiteral("ミルトス観光バス")};
    const auto panelCompanies = [this] {
        QStringList shown;
        for (int i = 0; i < sim.panel().cboCorp()->count(); ++i)
            shown << sim.panel().cboCorp()->itemText(i);
        return shown;
    };
    ASSERT_EQ(panelCompanies(), companies);
    const QSize preview = sim.panel().picPreview()->image().size();
    int remoteTold = 0;
    sim.remoteOptionsChanged = [&remoteTold](const RemoteOptions &) { ++remoteTold; };
    OptionChoosers fake;
    fake.chooseFile = [](QWidget *, const QString &, const QString &, std::function<void(const QString &)> done) {
        done(QStringLiteral(MIRTOS_SOURCE_DIR "/samples/plain.4SP"));
    };
    sim.optionsDialog()->setChoosers(fake);
    const Options before = sim.options();

    const struct {
        const char *how;
        void (*close)(OptionsDialog &);
    } ways[] = {
        {"キャンセル", [](OptionsDialog &d) { d.cancelButton()->click(); }},
        {"Esc", [](OptionsDialog &d) { QTest::keyClick(d.control(QStringLiteral("FareDir")), Qt::Key_Escape); }},
        {"close box", [](OptionsDialog &d) { d.close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        sim.panel().cmdOptions()->click();
        OptionsDialog &d = *sim.optionsDialog();
        ASSERT_TRUE(d.isVisible());
        EXPECT_FALSE(sim.board().isEnabled());
        // Another colour set, shown on the board while the dialog is open;
        // another plug-in, which empties and refills the panel's list; the
        // remote control turned on.
        auto *sets = qobject_cast<QComboBox *>(d.control(QStringLiteral("BoardColourSet")));
        sets->setCurrentIndex(sets->findText(QStringLiteral("液晶 (緑)")));
        d.SetProp();
        ASSERT_EQ(sim.board().Degit(1)->BackColor(), RGB(156, 170, 132));
        d.pluginChooseButton()->click();
        ASSERT_EQ(sim.options().SeiriPlgPath, QStringLiteral(MIRTOS_SOURCE_DIR "/samples/plain.4SP"));
        ASSERT_TRUE(panelCompanies().isEmpty());
        ASSERT_NE(sim.panel().picPreview()->image().size(), preview);
        qobject_cast<QCheckBox *>(d.control(QStringLiteral("RemoteEnabled")))->click();
        sim.board().ChimeiCtl()->SetChimei(QString());

        way.close(d);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(sim.options(), before);
        EXPECT_EQ(boardColoursOf(sim.options()), firstStartColourSet().colours);
        EXPECT_EQ(sim.board().Degit(1)->BackColor(), before.DegitBackColor) << "the board as it was";
        EXPECT_EQ(sim.board().ChimeiCtl()->strip().properties().ForeColor, before.ChimeiForeColor);
        EXPECT_EQ(captionColour(1), toQColor(before.SeiriNumColor[0]));
        EXPECT_EQ(panelCompanies(), companies);
        EXPECT_EQ(sim.panel().cboCorp()->currentIndex(), 1);
        EXPECT_EQ(sim.panel().state().CorpIndex, 1);
        EXPECT_EQ(sim.panel().picPreview()->image().size(), preview);
        EXPECT_EQ(sim.remoteOptions(), RemoteOptions{});
        EXPECT_EQ(remoteTold, 0);
        EXPECT_TRUE(sim.board().isEnabled());
        EXPECT_TRUE(sim.panel().isEnabled());
        EXPECT_FALSE(sim.board().ChimeiCtl()->strip().canvasEmpty()) << "the stop name is drawn again";
        EXPECT_FALSE(sim.commands().busy());
        EXPECT_TRUE(messages.shown.empty());
    }

    // 「OK」 keeps what was edited, and puts it on the board.
    sim.panel().cmdOptions()->click();
    auto *sets = qobject_cast<QComboBox *>(sim.optionsDialog()->control(QStringLiteral("BoardColourSet")));
    sets->setCurrentIndex(sets->findText(QStringLiteral("LED (赤)")));
    sim.optionsDialog()->okButton()->click();
    EXPECT_EQ(sim.board().Degit(1)->DegitForeColor(), RGB(255, 40, 20));
    EXPECT_EQ(boardColoursOf(sim.options()), colourSets()[2].colours);
}

// A first start (no settings file) opens with the most real-looking set,
// 「LED (橙)」, on the board and in the dialog, and every swatch shows the
// colour the board draws; a settings file keeps the colours it holds, the
// design's 「既定」 among them, exactly.
class FirstStart : public ::testing::Test, protected test::SimulatorHarness {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::unique_ptr<Simulator> startIn()
    {
        auto s = std::make_unique<Simulator>(player);
        s->store().setSettingsFolders(dir.path(), dir.filePath(QStringLiteral("config")));
        s->start();
        return s;
    }
    static void expectOnBoardAndInTheDialog(Simulator &s, const ColourSet &set)
    {
        EXPECT_EQ(boardColoursOf(s.options()), set.colours);
        Form1 &board = s.board();
        EXPECT_EQ(board.Degit(1)->BackColor(), set.colours.cellBack);
        EXPECT_EQ(board.Degit(40)->BaseForeColor(), set.colours.cellUnlit);
        EXPECT_EQ(board.Degit(40)->DegitForeColor(), set.colours.cellLit);
        const ChimeiProperties &strip = board.ChimeiCtl()->strip().properties();
        EXPECT_EQ(strip.BackColor, set.colours.stripBack);
        EXPECT_EQ(strip.ForeColor, set.colours.stripDot);
        EXPECT_EQ(strip.TsugiwaColor, set.colours.prefix);
        EXPECT_EQ(board.lblSeiriNum(1)->palette().color(QPalette::WindowText), toQColor(set.colours.captions[0]));
        OptionsDialog &d = *s.optionsDialog();
        auto *list = qobject_cast<QComboBox *>(d.control(QStringLiteral("BoardColourSet")));
        EXPECT_EQ(list->currentText(), set.name);
        // The swatches show the colours the board draws with.
        const auto face = [&d](const char *name) {
            const QImage shot = d.control(QString::fromLatin1(name))->grab().toImage();
            return shot.pixelColor(shot.width() / 2, shot.height() / 2);
        };
        EXPECT_EQ(face("ChimeiForeColor"), toQColor(strip.ForeColor));
        EXPECT_EQ(face("ChimeiBackColor"), toQColor(strip.BackColor));
        EXPECT_EQ(face("DegitLitColor"), toQColor(board.Degit(1)->DegitForeColor()));
        EXPECT_EQ(face("SeiriNumColor0"), board.lblSeiriNum(1)->palette().color(QPalette::WindowText));
    }

    QTemporaryDir dir;
};

TEST_F(FirstStart, OpensWithTheLedSetAndAFileKeepsItsOwnColours)
{
    ASSERT_EQ(firstStartColourSet().name, QStringLiteral("LED (橙)"));
    SettingsRecord design;
    {
        auto first = startIn();
        expectOnBoardAndInTheDialog(*first, firstStartColourSet());
        // Painted so, too: the strip's dots of a stop name in the set's colour.
        first->board().ChimeiCtl()->SetChimei(QStringLiteral("森"));
        QImage image(BoardScene::logicalSize(), QImage::Format_RGB32);
        QPainter p(&image);
        first->board().scene().paint(p, QRectF(image.rect()));
        p.end();
        int dots = 0;
        for (int y = board::kStripRect.top(); y <= board::kStripRect.bottom(); ++y)
            for (int x = board::kStripRect.left(); x <= board::kStripRect.right(); ++x)
                dots += image.pixelColor(x, y) == toQColor(firstStartColourSet().colours.stripDot);
        EXPECT_GT(dots, 50);

        // The file of a user who kept the design's colours.
        setBoardColours(first->options(), colourSets()[0].colours);
        design = first->store().currentSettings();
        ASSERT_TRUE(first->store().saveSettingsFile());
    }
    {
        auto second = startIn();
        EXPECT_TRUE(messages.shown.empty());
        expectOnBoardAndInTheDialog(*second, colourSets()[0]);
        EXPECT_EQ(second->store().currentSettings().DegitBackColor, design.DegitBackColor);
    }
    // Colours of the user's own come back as they were, in no set.
    {
        auto third = startIn();
        third->options().ChimeiForeColor = RGB(1, 2, 3);
        ASSERT_TRUE(third->store().saveSettingsFile());
    }
    auto fourth = startIn();
    EXPECT_EQ(fourth->options().ChimeiForeColor, RGB(1, 2, 3));
    EXPECT_EQ(fourth->options().DegitBackColor, colourSets()[0].colours.cellBack);
    EXPECT_EQ(fourth->board().ChimeiCtl()->strip().properties().ForeColor, RGB(1, 2, 3));
    EXPECT_EQ(
        qobject_cast<QComboBox *>(fourth->optionsDialog()->control(QStringLiteral("BoardColourSet")))->currentIndex(),
        -1);
}

// The board's 「深夜」 lamp is lit exactly while late-night fares are in
// effect, whichever input turns the switch, and a settings file that left it
// on lights it at the start.
TEST_F(OptionsApply, TheLateNightLampFollowsTheLateNightSwitch)
{
    const auto lampLit = [this] {
        QImage image(BoardScene::logicalSize(), QImage::Format_RGB32);
        QPainter p(&image);
        sim.board().scene().paint(p, QRectF(image.rect()));
        p.end();
        int lit = 0;
        const QColor text = toQColor(sim.options().DegitLitColor);
        for (int y = board::kLateNightRect.top(); y <= board::kLateNightRect.bottom(); ++y)
            for (int x = board::kLateNightRect.left(); x <= board::kLateNightRect.right(); ++x)
                lit += image.pixelColor(x, y) == text;
        return lit;
    };
    EXPECT_FALSE(sim.board().lateNightLamp());
    EXPECT_EQ(lampLit(), 0);
    sim.panel().cmdLateNight()->click();
    EXPECT_EQ(sim.panel().state().LateNight, 1);
    EXPECT_TRUE(sim.board().lateNightLamp());
    EXPECT_GT(lampLit(), 20);
    QTest::keyClick(&sim.panel(), Qt::Key_N);
    EXPECT_EQ(sim.panel().state().LateNight, 0);
    EXPECT_FALSE(sim.board().lateNightLamp());
    EXPECT_EQ(lampLit(), 0);
    CommandArgs on;
    on.on = true;
    EXPECT_TRUE(give(CommandId::LateNight, on)); // as the remote control and the command line give it
    EXPECT_TRUE(sim.board().lateNightLamp());
    // In the cells' colours, whatever the set.
    sim.options().DegitLitColor = RGB(0, 255, 0);
    sim.SetProp();
    EXPECT_GT(lampLit(), 20);
}

// The dialog goes with the program: that hide is no "OK", and nothing runs
// on the windows being torn down.
TEST(OptionsApplyAtTheEnd, ADialogStillOpenWhenTheProgramGoesIsNoOk)
{
    ManualClock time;
    ScopedClock useTime{time};
    test::RecordingMessages messages;
    test::FakeSoundBackend sound;
    SoundPlayer player{sound};
    bool closed = false;
    {
        Simulator sim{player};
        sim.start();
        sim.showOptionsDialog([&closed] { closed = true; });
        ASSERT_TRUE(sim.optionsDialog()->isVisible());
    }
    EXPECT_FALSE(closed);
}

TEST_F(OptionsApply, TheDialogCannotBeMinimised)
{
    sim.panel().cmdOptions()->click();
    OptionsDialog &d = *sim.optionsDialog();
    d.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(sim.board().isEnabled()) << "still open";
}

} // namespace
} // namespace mirtos
