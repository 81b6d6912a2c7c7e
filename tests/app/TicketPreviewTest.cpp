#include "app/Simulator.h"

#include "SimulatorHarness.h"

#include "../TestFiles.h"
#include "../TestSupport.h"
#include "../sound/FakeSoundBackend.h"
#include "base/Clock.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

class TicketPreview : public ::testing::Test, protected test::SimulatorHarness {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sim.start();
        OptionChoosers fake;
        fake.chooseFile = [this](QWidget *, const QString &title, const QString &,
                                 std::function<void(const QString &)> done) {
            titles << title;
            done(answer);
        };
        sim.optionsDialog()->setChoosers(fake);
    }
    OptionsDialog &dialog() { return *sim.optionsDialog(); }
    QListWidget *properties() { return dialog().pluginProperties(); }
    static QString sample(const char *name)
    {
        return QStringLiteral(MIRTOS_SOURCE_DIR "/samples/") + QString::fromLatin1(name);
    }

    QTemporaryDir dir;
    QString answer;
    QStringList titles;
};

TEST_F(TicketPreview, ChoosingAPluginFillsPageFiveThePictureAndTheCompanies)
{
    answer = sample("barcode.4SP");
    dialog().choosePlugin();
    EXPECT_EQ(titles, QStringList{QStringLiteral("プラグインの選択")});
    EXPECT_EQ(sim.options().SeiriPlgPath, answer);
    EXPECT_EQ(dialog().pluginPathBox()->text(), answer);
    ASSERT_NE(properties(), nullptr);
    EXPECT_GE(properties()->count(), 6);
    EXPECT_TRUE(properties()->item(0)->text().startsWith(QStringLiteral("日付の印字 ")));
    EXPECT_FALSE(dialog().pluginRemarks()->toPlainText().isEmpty());
    const int companies = sim.panel().cboCorp()->count();
    EXPECT_EQ(companies, 2);
    sim.panel().cboCorp()->setCurrentIndex(1);
    // The same plug-in again: the list is emptied first, then filled again.
    dialog().choosePlugin();
    EXPECT_EQ(sim.panel().cboCorp()->count(), companies);
    EXPECT_EQ(sim.panel().state().CorpIndex, -1);
}

TEST_F(TicketPreview, AMalformedFileIsRefusedAndThePathStays)
{
    answer = sample("plain.4SP");
    dialog().choosePlugin();
    const QString bad = dir.filePath(QStringLiteral("bad.4SP"));
    ASSERT_TRUE(test::writeFile(bad, "[info]\nwidth=nonsense\n"));
    answer = bad;
    dialog().choosePlugin();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("プラグインロードエラー"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
    EXPECT_FALSE(messages.shown[0].details.isEmpty()) << "the reason goes into the details";
    EXPECT_EQ(sim.options().SeiriPlgPath, sample("plain.4SP"));
    answer.clear();
    dialog().choosePlugin(); // cancelled: nothing changes
    EXPECT_EQ(sim.options().SeiriPlgPath, sample("plain.4SP"));
    dialog().clearPlugin();
    EXPECT_TRUE(sim.options().SeiriPlgPath.isEmpty());
    EXPECT_EQ(properties()->count(), 0);
}

// Page 5's buttons, pressed in the open dialog, reach the panel: a design
// fills the company list and sizes the preview picture; a file that does not
// load still empties the list; OK gives both windows back.
TEST_F(TicketPreview, PageFiveButtonsInTheOpenDialogReachThePanel)
{
    sim.options().UseSeiriPrev = 1;
    dialog().showOptions();
    sim.panel().cmdOptions()->click();
    ASSERT_TRUE(dialog().isVisible());
    ASSERT_TRUE(dialog().pluginChooseButton()->isEnabled());

    answer = sample("barcode.4SP");
    dialog().pluginChooseButton()->click();
    QStringList companies;
    for (int i = 0; i < sim.panel().cboCorp()->count(); ++i)
        companies << sim.panel().cboCorp()->itemText(i);
    EXPECT_EQ(companies, (QStringList{QStringLiteral("ミルトス交通"), QStringLiteral("ミルトス観光バス")}));
    EXPECT_EQ(sim.panel().cboCorp()->currentIndex(), -1) << "filling the list chooses no company";
    EXPECT_EQ(sim.panel().picPreview()->image().size(), QSize(220, 120));
    EXPECT_EQ(sim.options().SeiriPlgPath, answer);

    sim.panel().cboCorp()->setCurrentIndex(1);
    answer = dir.filePath(QStringLiteral("missing.4SP"));
    dialog().pluginChooseButton()->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("プラグインロードエラー"));
    EXPECT_EQ(sim.panel().cboCorp()->count(), 0) << "a chosen file drops the companies, loaded or not";
    EXPECT_EQ(sim.panel().state().CorpIndex, -1);
    EXPECT_EQ(sim.options().SeiriPlgPath, sample("barcode.4SP"));

    dialog().pluginClearButton()->click();
    EXPECT_TRUE(sim.options().SeiriPlgPath.isEmpty());
    EXPECT_TRUE(dialog().pluginPathBox()->text().isEmpty());
    EXPECT_EQ(properties()->count(), 0);
    EXPECT_TRUE(dialog().pluginRemarks()->toPlainText().isEmpty());

    dialog().okButton()->click();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(sim.board().isEnabled());
    EXPECT_TRUE(sim.panel().isEnabled());
}

TEST_F(TicketPreview, EachStepDrawsTheTicketAndCopyTakesIt)
{
    sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
    const auto whiteOnly = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    };
    // Preview off: copy gives a white picture of the picture's size.
    sim.panel().previewMenu()->actions().front()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), sim.panel().picPreview()->image().size());
    EXPECT_TRUE(whiteOnly(QGuiApplication::clipboard()->image()));

    sim.options().UseSeiriPrev = 1;
    sim.options().SeiriPlgPath = sample("dated.4SP");
    ASSERT_EQ(dialog().SetPlgin(sim.options().SeiriPlgPath), 2);
    sim.keypad().RouteField = QStringLiteral("1");
    sim.keypad().SectionField = QStringLiteral("1");
    sim.postSetRoute(1);
    time.advance(3s);
    const QImage first = sim.panel().picPreview()->image();
    EXPECT_FALSE(whiteOnly(first));
    sim.display().StepData(1);
    EXPECT_NE(sim.panel().picPreview()->image(), first) << "the next stop's ticket";
    sim.panel().previewMenu()->actions().front()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              sim.panel().picPreview()->image().convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace mirtos
