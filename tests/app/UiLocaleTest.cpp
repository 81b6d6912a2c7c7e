/*
 * Checks that the interface is Japanese whatever locale the user has, first through the function
 * that picks the locale, then through dates and a calendar after it is applied, and last through
 * the translators. The default locale and the installed translators belong to the whole process,
 * so each test that changes them has to put them back.
 */
#include "app/UiLocale.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

// Puts the default locale back for the tests that follow.
class UiLocale : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(saved); }
    // A default-built QLocale copies the current default, and the fixture is built before the test
    // body runs, so this is the locale to restore.
    QLocale saved;
};

TEST_F(UiLocale, JapaneseUnlessTheUserIsJapaneseAlready)
{
    // The last case names no territory, and the result must still be ja_JP.
    const struct {
        QLocale user;
        const char *name;
    } cases[] = {
        {QLocale::c(), "ja_JP"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "ja_JP"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "ja_JP"},
        {QLocale(QLocale::German, QLocale::Germany), "ja_JP"},
        {QLocale(QLocale::Chinese, QLocale::China), "ja_JP"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "ja_JP"},
        {QLocale(QStringLiteral("ja")), "ja_JP"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(userInterfaceLocale(c.user).name().toStdString(), c.name) << c.user.name().toStdString();
}

TEST_F(UiLocale, DatesAndTheCalendarAreJapaneseAfterStartUp)
{
    for (const QLocale &user : {QLocale::system(), QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        applyUserInterfaceLocale(user);
        const std::string who = user.name().toStdString();
        EXPECT_EQ(QLocale().toString(QDate(2024, 12, 24), QStringLiteral("MMMM")), QStringLiteral("12月")) << who;
        EXPECT_EQ(QLocale().toString(QDate(2024, 12, 24), QLocale::LongFormat), QStringLiteral("2024年12月24日火曜日"))
            << who;
        // Built after the locale is applied, because a widget without a parent takes the default
        // locale when it is created.
        QCalendarWidget calendar;
        calendar.setSelectedDate(QDate(2024, 12, 24));
        // This is the name Qt gives the button inside its calendar; findChild returns null if
        // there is none.
        const auto *month = calendar.findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->text(), QStringLiteral("12月")) << who;
    }
}

TEST_F(UiLocale, TheFileChooserNamesFoldersInJapanese)
{
    QTranslator qt;
    ASSERT_TRUE(qt.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    FileTypeTranslator fileTypes(qt);
    QApplication::installTranslator(&qt);
    // Qt asks the translator installed last first, so this one has to follow qt to take
    // precedence.
    QApplication::installTranslator(&fileTypes);
    QTemporaryDir dir;
    EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("フォルダ"));
    // Everything else comes from Qt's own catalogue, untouched.
    EXPECT_EQ(fileTypes.translate("QFileDialog", "Folder", nullptr, -1), QString());
    EXPECT_EQ(QApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    // Later tests in the same process must not find these translators installed.
    QApplication::removeTranslator(&fileTypes);
    QApplication::removeTranslator(&qt);
}

} // namespace
} // namespace mirtos
