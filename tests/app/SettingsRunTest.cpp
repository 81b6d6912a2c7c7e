#include "app/Simulator.h"

#include "../TestSupport.h"
#include "settings/SettingsFile.h"
#include "supportlib/Clock.h"

#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

// The settings file across two runs of the program.
class SettingsRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::unique_ptr<Simulator> startProgram()
    {
        auto sim = std::make_unique<Simulator>();
        sim->setSettingsFolders(dir.path(), dir.filePath(QStringLiteral("config")));
        sim->start();
        return sim;
    }
    QString file() const { return dir.filePath(QStringLiteral("app_tests.in4")); }

    QTemporaryDir dir;
    ManualClock time;
    ScopedClock useTime{time};
    test::RecordingMessages messages;
};

TEST_F(SettingsRun, EverythingComesBackAfterARestart)
{
    {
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
        first->CustColors()[3] = RGB(9, 8, 7);
        first->board().Degit(7)->setShift(2);
        first->board().Degit(7)->setZeroMode(3);
        first->board().move(30, 40);
        first->entry().speedBar()->setValue(300);
        first->entry().pauseBar()->setValue(1200);
        first->panel().cmdPreview()->click();
        first->panel().cmdLateNight()->click();
        first->sendFrameBehind(1);
        first->panel().Option4(2)->click();
        ASSERT_TRUE(first->saveSettingsFile());
    }
    EXPECT_TRUE(QFile::exists(file()));
    auto second = startProgram();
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
    EXPECT_EQ(second->entry().speedBar()->value(), 300);
    EXPECT_EQ(second->board().ChimeiCtl()->strip().properties().ScrollStartWait, 1200);
    EXPECT_EQ(second->panel().outerWidth(), 600) << "the preview pane opens as it was";
    EXPECT_EQ(second->panel().cmdPreview()->text(), QStringLiteral("<<"));
    EXPECT_EQ(second->panel().state().LateNight, 1);
    EXPECT_EQ(second->panel().state().EntryMode, 1);
    EXPECT_TRUE(second->panel().Option4(0)->isChecked()) << "the backlight always starts at OFF";
    EXPECT_EQ(second->board().lblSeiriNum(1)->text(), QStringLiteral("無 券")) << "applied to the board";
}

TEST_F(SettingsRun, NoFileIsSilentAndARefusedValueStopsThere)
{
    auto fresh = startProgram();
    EXPECT_TRUE(messages.shown.empty());

    SettingsRecord r = fresh->currentSettings();
    r.FareDir = QStringLiteral("/kept");
    r.InfoCell[1] = 45; // beyond the 40 cells
    r.TsugiwaMode = 1;  // after the refusal: not restored
    r.PanelIndividual = {-1, -1};
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encodeSettings(r));
    f.close();

    auto second = startProgram();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("エラー Code:380\r\n内容:")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(second->options().FareDir, QStringLiteral("/kept"));
    EXPECT_EQ(second->options().PanelIndividual, 1) << "(-1, -1): the later flag decides";
    EXPECT_EQ(second->options().TsugiwaMode, -1);
}

TEST_F(SettingsRun, ATruncatedFileAppliesWhatItHoldsAndSaysSoOnce)
{
    auto first = startProgram();
    first->options().TapeDir = QStringLiteral("/tape");
    first->board().Degit(1)->setFillZero(3);
    ASSERT_TRUE(first->saveSettingsFile());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(f.size() - 100); // cuts into the cell rules
    f.close();
    first.reset();

    auto second = startProgram();
    EXPECT_EQ(second->options().TapeDir, QStringLiteral("/tape"));
    EXPECT_EQ(second->board().Degit(1)->FillZero(), 3);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("途中で終わって")));
}

TEST_F(SettingsRun, AFailedWriteKeepsTheOldFile)
{
    auto first = startProgram();
    first->options().FareDir = QStringLiteral("/old");
    ASSERT_TRUE(first->saveSettingsFile());
    const QByteArray old = [&] {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // A directory where the temporary file would go makes the write fail.
    first->setSettingsFolders(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("app_tests.in4/x")));
    first->options().FareDir = QStringLiteral("/new");
    EXPECT_FALSE(first->saveSettingsFile());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("エラー Code:")));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
}

TEST_F(SettingsRun, ReadOnlyFolderUsesTheUserConfiguration)
{
    auto sim = std::make_unique<Simulator>();
    const QString config = dir.filePath(QStringLiteral("config"));
    sim->setSettingsFolders(dir.filePath(QStringLiteral("missing-install-dir")), config);
    EXPECT_EQ(sim->settingsWritePath(), config + QStringLiteral("/app_tests.in4"));
    sim->start();
    sim->options().FareDir = QStringLiteral("/from-config");
    ASSERT_TRUE(sim->saveSettingsFile());
    auto again = std::make_unique<Simulator>();
    again->setSettingsFolders(dir.filePath(QStringLiteral("missing-install-dir")), config);
    again->start();
    EXPECT_EQ(again->options().FareDir, QStringLiteral("/from-config"));
}

} // namespace
} // namespace mirtos
