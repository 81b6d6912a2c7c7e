#include "app/Simulator.h"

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
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

class TicketPreview : public ::testing::Test {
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
    QListWidget *properties()
    {
        return qobject_cast<QListWidget *>(sim.optionsDialog()->control(QStringLiteral("SeiriPlgProperties")));
    }
    static QString sample(const char *name)
    {
        return QStringLiteral(MIRTOS_SOURCE_DIR "/samples/") + QString::fromLatin1(name);
    }

    QTemporaryDir dir;
    ManualClock time;
    ScopedClock useTime{time};
    test::RecordingMessages messages;
    test::FakeSoundBackend sound;
    SoundPlayer player{sound};
    Simulator sim{player};
    QString answer;
    QStringList titles;
};

TEST_F(TicketPreview, ChoosingAPluginFillsPageFiveThePictureAndTheCompanies)
{
    answer = sample("barcode.4SP");
    sim.choosePlugin();
    EXPECT_EQ(titles, QStringList{QStringLiteral("プラグインの選択")});
    EXPECT_EQ(sim.options().SeiriPlgPath, answer);
    EXPECT_EQ(qobject_cast<QLineEdit *>(sim.optionsDialog()->control(QStringLiteral("SeiriPlgPath")))->text(), answer);
    ASSERT_NE(properties(), nullptr);
    EXPECT_GE(properties()->count(), 6);
    EXPECT_TRUE(properties()->item(0)->text().startsWith(QStringLiteral("日付の印字 ")));
    EXPECT_FALSE(qobject_cast<QPlainTextEdit *>(sim.optionsDialog()->control(QStringLiteral("SeiriPlgComment")))
                     ->toPlainText()
                     .isEmpty());
    const int companies = sim.panel().cboCorp()->count();
    EXPECT_EQ(companies, 2);
    sim.panel().cboCorp()->setCurrentIndex(1);
    // The same plug-in again: the list is emptied first, then filled again.
    sim.choosePlugin();
    EXPECT_EQ(sim.panel().cboCorp()->count(), companies);
    EXPECT_EQ(sim.panel().state().CorpIndex, -1);
}

TEST_F(TicketPreview, AMalformedFileIsRefusedAndThePathStays)
{
    answer = sample("plain.4SP");
    sim.choosePlugin();
    const QString bad = dir.filePath(QStringLiteral("bad.4SP"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[info]\nwidth=nonsense\n");
    f.close();
    answer = bad;
    sim.choosePlugin();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("プラグインロードエラー"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
    EXPECT_FALSE(messages.shown[0].details.isEmpty()) << "the reason goes into the details";
    EXPECT_EQ(sim.options().SeiriPlgPath, sample("plain.4SP"));
    answer.clear();
    sim.choosePlugin(); // cancelled: nothing changes
    EXPECT_EQ(sim.options().SeiriPlgPath, sample("plain.4SP"));
    sim.clearPlugin();
    EXPECT_TRUE(sim.options().SeiriPlgPath.isEmpty());
    EXPECT_EQ(properties()->count(), 0);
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
    ASSERT_EQ(sim.SetPlgin(sim.options().SeiriPlgPath), 2);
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
