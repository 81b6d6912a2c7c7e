#include "settings/ui/OptionsDialog.h"

#include "base/Fonts.h"
#include "board/ui/K_Degit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>

#include "../QtPrinters.h"
#include "../TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace mirtos {
namespace {

using OleColorField = OleColor &(*)(Options &);
using TextField = QString &(*)(Options &);

QString name(const char *n)
{
    return QString::fromLatin1(n);
}

class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest() { dialog.setChoosers(fakes()); }

    OptionChoosers fakes()
    {
        OptionChoosers c;
        c.chooseColor = [this](QWidget *owner, OleColor current, std::array<OleColor, 17> &table, auto done) {
            colourAsked.push_back({owner, current, &table});
            done(colourAnswer);
        };
        c.chooseFile = [this](QWidget *owner, const QString &title, const QString &filter, auto done) {
            fileAsked.push_back({owner, title, filter});
            done(fileAnswer);
        };
        c.chooseFolder = [this](QWidget *owner, const QString &title, auto done) {
            fileAsked.push_back({owner, title, QStringLiteral("(folder)")});
            done(fileAnswer);
        };
        c.chooseDate = [this](QWidget *, auto done) { done(dateAnswer); };
        c.openFolder = [this](const QString &folder) { opened << folder; };
        return c;
    }

    template <typename T = QWidget> T *get(const QString &objectName)
    {
        if (auto *w = qobject_cast<T *>(dialog.control(objectName)))
            return w;
        throw std::runtime_error("no control " + objectName.toStdString());
    }
    template <typename T = QWidget> T *get(const char *objectName) { return get<T>(name(objectName)); }

    // Sets a check, or picks a radio, the way the user would: by a click.
    void setSwitch(const char *objectName, bool on)
    {
        auto *b = get<QAbstractButton>(objectName);
        if (qobject_cast<QRadioButton *>(b) || b->isChecked() != on)
            b->click();
    }

    void load(const Options &o)
    {
        options = o;
        dialog.showOptions();
    }

    static QColor face(QWidget *button)
    {
        const QImage shot = button->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }

    struct ColourAsk {
        QWidget *owner;
        OleColor current;
        std::array<OleColor, 17> *table;
    };
    struct FileAsk {
        QWidget *owner;
        QString title;
        QString filter;
    };

    Options options = Options::atCreation(QDate(2026, 12, 20));
    std::array<OleColor, 17> custom{};
    OptionsDialog dialog{options, custom};

    std::optional<OleColor> colourAnswer;
    QString fileAnswer;
    QDate dateAnswer;
    std::vector<ColourAsk> colourAsked;
    std::vector<FileAsk> fileAsked;
    QStringList opened;
};

struct Dependency {
    const char *on;  // the check, or the radio that turns the field on
    const char *off; // the same check, or the radio that turns it off
    std::vector<const char *> elements;
    bool hides; // hidden as well as disabled while off
};

const std::vector<Dependency> kDependencies = {
    {"AutoSeiriNum", "AutoSeiriNum", {"SeiriNumBox"}, false},
    {"PanelIndividual1", "PanelIndividual0", {"PanelStateBox0", "PanelStateBox1", "PanelStateBox2"}, true},
    {"InfoEnable0", "InfoEnable0", {"InfoCell0", "InfoCountFromZero"}, false},
    {"InfoEnable1", "InfoEnable1", {"InfoCell1"}, false},
    {"InfoEnable2", "InfoEnable2", {"InfoCell2"}, false},
    {"InfoEnable3", "InfoEnable3", {"InfoDataCol", "InfoCell3"}, false},
    {"UseSeiriPrev", "UseSeiriPrev", {"SeiriPlgBox", "SeiriDateBox"}, true},
    {"RemoteEnabled", "RemoteEnabled", {"RemoteLan"}, false},
};

TEST_F(OptionsDialogTest, EachSwitchEnablesAndShowsExactlyItsElements)
{
    struct State {
        bool enabled;
        bool hidden;
        bool operator==(const State &) const = default;
    };
    const auto states = [this] {
        std::map<std::string, State> all;
        for (const Dependency &d : kDependencies)
            for (const char *e : d.elements)
                all[e] = {get(e)->isEnabled(), get(e)->isHidden()};
        return all;
    };
    for (const Dependency &d : kDependencies) {
        SCOPED_TRACE(d.on);
        setSwitch(d.off, false);
        auto before = states();
        for (const char *e : d.elements) {
            EXPECT_FALSE(get(e)->isEnabled()) << e;
            EXPECT_EQ(get(e)->isHidden(), d.hides) << e;
        }
        // The switch stays usable while its elements are off.
        EXPECT_TRUE(get(d.off)->isEnabled());

        setSwitch(d.on, true);
        auto after = states();
        for (const char *e : d.elements) {
            EXPECT_TRUE(get(e)->isEnabled()) << e;
            EXPECT_FALSE(get(e)->isHidden()) << e;
            before.erase(e);
            after.erase(e);
        }
        EXPECT_TRUE(before == after) << "another switch's elements changed";
    }
}

TEST_F(OptionsDialogTest, ShowOptionsMakesTheElementsFollowWithoutTouchingTheRecord)
{
    Options loaded = options;
    loaded.InfoEnable[3] = 1;
    loaded.PanelIndividual = 1;
    loaded.UseSeiriPrev = 1;
    loaded.AutoSeiriNum = 0;
    load(loaded);
    EXPECT_EQ(options, loaded);
    for (const char *e : {"InfoDataCol", "InfoCell3", "PanelStateBox0", "PanelStateBox1", "PanelStateBox2",
                          "SeiriPlgBox", "SeiriDateBox"}) {
        EXPECT_TRUE(get(e)->isEnabled()) << e;
        EXPECT_FALSE(get(e)->isHidden()) << e;
    }
    EXPECT_FALSE(get("InfoCell0")->isEnabled());
    EXPECT_FALSE(get("SeiriNumBox")->isEnabled());

    load(Options::atCreation(QDate(2026, 12, 20)));
    for (const char *e : {"PanelStateBox1", "SeiriDateBox"})
        EXPECT_TRUE(get(e)->isHidden()) << e;
    EXPECT_FALSE(get("InfoDataCol")->isEnabled());
    EXPECT_TRUE(get("SeiriNumBox")->isEnabled());
}

TEST_F(OptionsDialogTest, ShowOptionsShowsOddValuesWithoutCorrectingThem)
{
    Options loaded = options;
    loaded.InfoEnable[1] = 5;  // any value but 0 is on
    loaded.StepSndSync = 7;    // no radio
    loaded.SeiriDateMode = -1; // no radio
    loaded.InfoCell[2] = 41;   // no entry
    loaded.TsugiwaMode = 3;    // no entry: the strip draws it as the first
    loaded.FareDir = QStringLiteral("D:/運賃");
    loaded.PanelPath[1] = QStringLiteral("on1.bmp");
    loaded.SeiriFixedDate = QStringLiteral("2030/02/03");
    load(loaded);

    EXPECT_EQ(options, loaded);
    EXPECT_TRUE(get<QCheckBox>("InfoEnable1")->isChecked());
    EXPECT_TRUE(get("InfoCell1")->isEnabled());
    for (const char *r : {"StepSndSync0", "StepSndSync1", "SeiriDateMode0", "SeiriDateMode1", "SeiriDateMode2"})
        EXPECT_FALSE(get<QRadioButton>(r)->isChecked()) << r;
    EXPECT_EQ(get<QComboBox>("InfoCell2")->currentIndex(), -1);
    EXPECT_EQ(get<QComboBox>("TsugiwaMode")->currentIndex(), 0);
    EXPECT_EQ(get<QLineEdit>("FareDir")->text(), loaded.FareDir);
    EXPECT_EQ(get<QLineEdit>("PanelPath1")->text(), loaded.PanelPath[1]);
    EXPECT_EQ(get<QLabel>("SeiriFixedDate")->text(), loaded.SeiriFixedDate);

    // A radio picked after "none" still reaches the record.
    setSwitch("StepSndSync0", true);
    EXPECT_EQ(options.StepSndSync, 0);
}

TEST_F(OptionsDialogTest, UserEditsReachTheRecordAtOnceAndOnlyTheirField)
{
    struct Edit {
        const char *control;
        std::function<void(QWidget *)> act;
        std::function<void(Options &)> expect;
    };
    const auto click = [](QWidget *w) { static_cast<QAbstractButton *>(w)->click(); };
    const std::vector<Edit> edits = {
        {"FareDir", [](QWidget *w) { QTest::keyClicks(w, QStringLiteral("C:/fare")); },
         [](Options &o) { o.FareDir = QStringLiteral("C:/fare"); }},
        {"PreTapeSndByValue3", [](QWidget *w) { QTest::keyClicks(w, QStringLiteral("chime.wav")); },
         [](Options &o) { o.PreTapeSndByValue[3] = QStringLiteral("chime.wav"); }},
        {"SeiriNumStyle", [](QWidget *w) { static_cast<QComboBox *>(w)->setCurrentIndex(4); },
         [](Options &o) { o.SeiriNumStyle = 4; }},
        {"ChimeiFontMode", [](QWidget *w) { static_cast<QComboBox *>(w)->setCurrentIndex(2); },
         [](Options &o) { o.ChimeiFontMode = 2; }},
        {"ChimeiBold", click, [](Options &o) { o.ChimeiBold = 1; }},
        {"SeiriNumZeroPad", click, [](Options &o) { o.SeiriNumZeroPad = 1; }},
        {"AutoSeiriNum", click, [](Options &o) { o.AutoSeiriNum = 0; }},
        {"StepSndSync0", click, [](Options &o) { o.StepSndSync = 0; }},
        {"PanelIndividual1", click, [](Options &o) { o.PanelIndividual = 1; }},
        {"PanelUserFile1", click, [](Options &o) { o.PanelUser[1] = 1; }},
        {"PanelUserBuiltin1", click, [](Options &o) { o.PanelUser[1] = 0; }},
        {"UseSeiriPrev", click, [](Options &o) { o.UseSeiriPrev = 1; }},
        {"EnglishAnnouncements", click, [](Options &o) { o.EnglishAnnouncements = 1; }},
        {"SeiriDateMode2", click, [](Options &o) { o.SeiriDateMode = 2; }},
        // The wrapped text is part of the radio: a click on it picks it.
        {"StepSndByColumn1", [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(300, 15)); },
         [](Options &o) { o.StepSndByColumn = 1; }},
        {"PreTapeSndByFlag1", [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(250, 12)); },
         [](Options &o) { o.PreTapeSndByFlag = 1; }},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.control);
        Options expected = options;
        e.expect(expected);
        e.act(get(e.control));
        EXPECT_EQ(options, expected);
    }
}

// The remote control's options sit on the last page but outside the
// record: the dialog keeps them and its controls edit them in place.
TEST_F(OptionsDialogTest, TheRemoteOptionsAreShownAndEditedBesideTheRecord)
{
    EXPECT_EQ(dialog.remoteOptions(), RemoteOptions{});
    EXPECT_FALSE(get<QCheckBox>("RemoteEnabled")->isChecked());
    EXPECT_EQ(get<QSpinBox>("RemotePort")->value(), 8080);
    EXPECT_FALSE(get<QCheckBox>("RemoteLan")->isChecked());
    EXPECT_EQ(get<QLabel>("RemotePortText")->text(), QStringLiteral("ポート"));
    EXPECT_EQ(get<QCheckBox>("RemoteEnabled")->text(), QStringLiteral("リモート操作を使う"));
    EXPECT_EQ(get<QCheckBox>("RemoteLan")->text(), QStringLiteral("同じネットワークの機器から使う"));
    for (const char *c : {"RemoteEnabled", "RemotePort", "RemoteLan"})
        EXPECT_TRUE(dialog.page(5)->isAncestorOf(get(c))) << c;

    const Options record = options;
    dialog.setRemoteOptions({true, 50123, true});
    EXPECT_TRUE(get<QCheckBox>("RemoteEnabled")->isChecked());
    EXPECT_EQ(get<QSpinBox>("RemotePort")->value(), 50123);
    EXPECT_TRUE(get<QCheckBox>("RemoteLan")->isChecked());
    EXPECT_TRUE(get("RemoteLan")->isEnabled());
    EXPECT_EQ(dialog.remoteOptions(), (RemoteOptions{true, 50123, true})) << "showing them changes nothing";

    get<QSpinBox>("RemotePort")->setValue(9000);
    EXPECT_EQ(dialog.remoteOptions().port, 9000);
    get<QSpinBox>("RemotePort")->setValue(80);
    EXPECT_EQ(dialog.remoteOptions().port, 1024) << "the spin box keeps to 1024..65535";
    get<QSpinBox>("RemotePort")->setValue(70000);
    EXPECT_EQ(dialog.remoteOptions().port, 65535);
    setSwitch("RemoteLan", false);
    EXPECT_FALSE(dialog.remoteOptions().lan);
    setSwitch("RemoteEnabled", false);
    EXPECT_EQ(dialog.remoteOptions(), (RemoteOptions{false, 65535, false}));
    EXPECT_FALSE(get("RemoteLan")->isEnabled());
    EXPECT_TRUE(get("RemotePort")->isEnabled());
    EXPECT_EQ(options, record) << "the record is not touched";

    // The record shown again leaves them as they are.
    dialog.showOptions();
    EXPECT_EQ(dialog.remoteOptions(), (RemoteOptions{false, 65535, false}));
    EXPECT_EQ(get<QSpinBox>("RemotePort")->value(), 65535);
}

// The strip's languages: Japanese shown on and out of reach, the others
// and the seconds edited beside the record, in the list's order.
TEST_F(OptionsDialogTest, TheLanguagesAreShownAndEditedBesideTheRecord)
{
    using L = Language;
    const struct {
        const char *name;
        const char *text;
    } checks[] = {
        {"LanguageJa", "日本語"},
        {"LanguageEn", "英語"},
        {"LanguageZhHans", "中国語（簡体字）"},
        {"LanguageZhHant", "中国語（繁体字）"},
        {"LanguageKo", "韓国語"},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get<QCheckBox>(c.name)->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(dialog.page(3)->isAncestorOf(get(c.name)));
        EXPECT_EQ(get<QCheckBox>(c.name)->isChecked(), std::string_view(c.name) == "LanguageJa") << "Japanese alone";
    }
    EXPECT_FALSE(get("LanguageJa")->isEnabled()) << "always on";
    EXPECT_EQ(get<QSpinBox>("LanguageSeconds")->value(), 5);
    EXPECT_EQ(dialog.languageOptions(), LanguageOptions{});

    const Options record = options;
    dialog.setLanguageOptions({{L::Ko, L::En}, 12});
    EXPECT_EQ(dialog.languageOptions(), (LanguageOptions{{L::Ja, L::Ko, L::En}, 12})) << "Japanese put first";
    EXPECT_TRUE(get<QCheckBox>("LanguageJa")->isChecked());
    EXPECT_TRUE(get<QCheckBox>("LanguageEn")->isChecked());
    EXPECT_FALSE(get<QCheckBox>("LanguageZhHans")->isChecked());
    EXPECT_TRUE(get<QCheckBox>("LanguageKo")->isChecked());
    EXPECT_EQ(get<QSpinBox>("LanguageSeconds")->value(), 12);

    const struct {
        const char *check;
        bool on;
        std::vector<L> expected;
    } edits[] = {
        {"LanguageZhHant", true, {L::Ja, L::En, L::ZhHant, L::Ko}},
        {"LanguageEn", false, {L::Ja, L::ZhHant, L::Ko}},
        {"LanguageKo", false, {L::Ja, L::ZhHant}},
        {"LanguageZhHant", false, {L::Ja}},
        {"LanguageZhHans", true, {L::Ja, L::ZhHans}},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.check);
        setSwitch(e.check, e.on);
        EXPECT_EQ(dialog.languageOptions().languages, e.expected);
    }
    get<QSpinBox>("LanguageSeconds")->setValue(0);
    EXPECT_EQ(dialog.languageOptions().seconds, 1) << "the spin box keeps to 1..60";
    get<QSpinBox>("LanguageSeconds")->setValue(61);
    EXPECT_EQ(dialog.languageOptions().seconds, 60);
    EXPECT_EQ(options, record) << "the record is not touched";
}

// The API token: shown read-only to be copied; the dialog only asks for a
// new one, and a token set while it is open outlives 「キャンセル」.
TEST_F(OptionsDialogTest, TheApiTokenIsShownCopiedAndRenewedOnRequest)
{
    auto *field = get<QLineEdit>("RemoteToken");
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("LAN で使い始めるときに作ります"));
    EXPECT_EQ(get<QLabel>("RemoteTokenText")->text(), QStringLiteral("API トークン"));
    EXPECT_FALSE(get("RemoteTokenCopy")->isEnabled()) << "nothing to copy";
    for (const char *c : {"RemoteToken", "RemoteTokenCopy", "RemoteTokenRenew"})
        EXPECT_TRUE(dialog.page(5)->isAncestorOf(get(c))) << c;

    const QString first = QStringLiteral("Ab-_0123456789xyzXYZ-_Q");
    const QString second = QStringLiteral("Zz-_0123456789xyzXYZ-_Q");
    RemoteOptions held{true, 9000, true, first};
    dialog.setRemoteOptions(held);
    EXPECT_EQ(field->text(), first);
    EXPECT_TRUE(get("RemoteTokenCopy")->isEnabled());

    QSignalSpy asked(&dialog, &OptionsDialog::remoteTokenRenewRequested);
    dialog.show();
    get<QPushButton>("RemoteTokenRenew")->click();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(dialog.remoteOptions().token, first) << "the program makes the new one";
    dialog.setRemoteToken(second);
    EXPECT_EQ(field->text(), second);
    setSwitch("RemoteLan", false);
    dialog.cancelButton()->click();
    held.token = second;
    EXPECT_EQ(dialog.remoteOptions(), held) << "the switch goes back, the token stays";
    EXPECT_EQ(field->text(), second);
}

TEST_F(OptionsDialogTest, ListEntriesStandForTheirValues)
{
    struct ValueList {
        const char *control;
        int count;
        std::int16_t &(*field)(Options &);
    };
    const ValueList lists[] = {
        {"InfoCell0", 40, [](Options &o) -> std::int16_t & { return o.InfoCell[0]; }},
        {"InfoCell1", 40, [](Options &o) -> std::int16_t & { return o.InfoCell[1]; }},
        {"InfoCell2", 40, [](Options &o) -> std::int16_t & { return o.InfoCell[2]; }},
        {"InfoCell3", 40, [](Options &o) -> std::int16_t & { return o.InfoCell[3]; }},
        {"InfoDataCol", 150, [](Options &o) -> std::int16_t & { return o.InfoDataCol; }},
        {"StepSndColumn", 150, [](Options &o) -> std::int16_t & { return o.StepSndColumn; }},
    };
    for (const ValueList &l : lists) {
        SCOPED_TRACE(l.control);
        auto *box = get<QComboBox>(l.control);
        ASSERT_EQ(box->count(), l.count);
        EXPECT_EQ(box->itemText(0), QStringLiteral("1"));
        EXPECT_EQ(box->itemText(l.count - 1), QString::number(l.count));
        box->setCurrentIndex(l.count - 1);
        EXPECT_EQ(l.field(options), l.count);
        box->setCurrentIndex(0);
        EXPECT_EQ(l.field(options), 1);

        Options loaded = options;
        l.field(loaded) = 17;
        load(loaded);
        EXPECT_EQ(box->currentIndex(), 16);
    }
}

// Nothing chosen yet (-1), the strip draws Gothic faces and no prefix: the
// lists show those entries rather than an empty box, and leave the record.
TEST_F(OptionsDialogTest, FaceListsWithNoValueYetShowWhatTheStripDraws)
{
    const struct {
        const char *list;
        const char16_t *shown;
        int count;
    } lists[] = {
        {"ChimeiFontMode", u"ゴシック体", 5},
        {"TsugiwaMode", u"「次は」表示なし", 3},
        {"TsugiwaFontMode", u"すべてゴシック体", 4},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.list);
        auto *box = get<QComboBox>(l.list);
        EXPECT_EQ(box->count(), l.count);
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ(box->currentText(), QString::fromUtf16(l.shown));
    }
    EXPECT_EQ(options.ChimeiFontMode, -1);
    EXPECT_EQ(options.TsugiwaMode, -1);
    EXPECT_EQ(options.TsugiwaFontMode, -1);

    // Another entry chosen reaches the record; a file's value shows its own.
    get<QComboBox>("TsugiwaFontMode")->setCurrentIndex(2);
    EXPECT_EQ(options.TsugiwaFontMode, 2);
    Options loaded = options;
    loaded.ChimeiFontMode = 4;
    load(loaded);
    EXPECT_EQ(get<QComboBox>("ChimeiFontMode")->currentIndex(), 4);
}

TEST_F(OptionsDialogTest, StyleListOffersTheTwelveStylesWithTheDefaultFirst)
{
    const QStringList styles = OptionsDialog::styleEntries();
    ASSERT_EQ(styles.size(), 12);
    EXPECT_EQ(styles.front(), QStringLiteral("1,2,3... 40 （既定の表示）"));
    EXPECT_EQ(styles[5], QStringLiteral("「無券」、2,3... 40"));
    EXPECT_EQ(styles.back(), QStringLiteral("(無地)、2,3... 40"));
    auto *list = get<QComboBox>("SeiriNumStyle");
    ASSERT_EQ(list->count(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(list->itemText(i), styles[i]);
    EXPECT_FALSE(list->isEditable());
}

const std::vector<std::pair<const char *, OleColorField>> kColours = {
    {"SeiriNumColor0", [](Options &o) -> OleColor & { return o.SeiriNumColor[0]; }},
    {"SeiriNumColor1", [](Options &o) -> OleColor & { return o.SeiriNumColor[1]; }},
    {"SeiriNumColor2", [](Options &o) -> OleColor & { return o.SeiriNumColor[2]; }},
    {"DegitBackColor", [](Options &o) -> OleColor & { return o.DegitBackColor; }},
    {"DegitBaseColor", [](Options &o) -> OleColor & { return o.DegitBaseColor; }},
    {"DegitLitColor", [](Options &o) -> OleColor & { return o.DegitLitColor; }},
    {"ChimeiBackColor", [](Options &o) -> OleColor & { return o.ChimeiBackColor; }},
    {"ChimeiForeColor", [](Options &o) -> OleColor & { return o.ChimeiForeColor; }},
    {"TsugiwaColor", [](Options &o) -> OleColor & { return o.TsugiwaColor; }},
};

TEST_F(OptionsDialogTest, ColourButtonsShowTheirColourAndTakeAChosenOne)
{
    int n = 0;
    for (const auto &[control, field] : kColours) {
        SCOPED_TRACE(control);
        auto *button = get<QPushButton>(control);
        const OleColor old = field(options);
        EXPECT_EQ(face(button), toQColor(old));

        colourAnswer.reset();
        button->click();
        ASSERT_EQ(colourAsked.size(), static_cast<std::size_t>(2 * n + 1));
        EXPECT_EQ(colourAsked.back().owner, &dialog);
        EXPECT_EQ(colourAsked.back().current, old);
        EXPECT_EQ(colourAsked.back().table, &custom);
        EXPECT_EQ(field(options), old);
        EXPECT_EQ(face(button), toQColor(old));

        const OleColor chosen = RGB(10 + n, 200 - n, 30 + 5 * n);
        colourAnswer = chosen;
        button->click();
        EXPECT_EQ(field(options), chosen);
        EXPECT_EQ(face(button), toQColor(chosen));
        ++n;
    }
}

// The ready-made sets, every colour field of each, in the order of kColours:
// captions OFF, ON1, ON2; cell background, unlit, lit; strip background, dots;
// the "次は" prefix.
struct ColourSetCase {
    const char *entry;
    std::array<OleColor, 9> colours;
};
const std::vector<ColourSetCase> kColourSets = {
    {"既定",
     {RGB(0, 128, 0), RGB(0, 192, 0), RGB(0, 192, 0), RGB(128, 128, 128), RGB(150, 150, 150), RGB(248, 210, 114),
      RGB(128, 128, 128), RGB(255, 255, 0), RGB(255, 255, 0)}},
    {"LED (橙)",
     {RGB(175, 96, 0), RGB(255, 140, 0), RGB(255, 180, 60), RGB(10, 10, 10), RGB(40, 25, 0), RGB(255, 140, 0),
      RGB(10, 10, 10), RGB(255, 140, 0), RGB(255, 180, 60)}},
    {"LED (赤)",
     {RGB(220, 55, 35), RGB(255, 75, 55), RGB(255, 130, 110), RGB(10, 10, 10), RGB(45, 8, 5), RGB(255, 40, 20),
      RGB(10, 10, 10), RGB(255, 40, 20), RGB(255, 110, 80)}},
    {"液晶 (緑)",
     {RGB(110, 128, 96), RGB(176, 196, 150), RGB(206, 224, 180), RGB(156, 170, 132), RGB(142, 156, 120),
      RGB(28, 40, 26), RGB(156, 170, 132), RGB(28, 40, 26), RGB(50, 72, 44)}},
};

TEST_F(OptionsDialogTest, ColourSetListOffersTheFourSetsInOrder)
{
    auto *list = get<QComboBox>("BoardColourSet");
    EXPECT_FALSE(list->isEditable());
    ASSERT_EQ(list->count(), static_cast<int>(kColourSets.size()));
    for (std::size_t i = 0; i < kColourSets.size(); ++i)
        EXPECT_EQ(list->itemText(static_cast<int>(i)), QString::fromUtf8(kColourSets[i].entry));
    EXPECT_EQ(list->parentWidget(), dialog.page(2));
}

// Each set, chosen after another one, writes exactly its colours into the
// fields, onto their buttons and into the preview; nothing else changes.
TEST_F(OptionsDialogTest, ChoosingAColourSetSetsEveryColourFieldAndItsButton)
{
    auto *list = get<QComboBox>("BoardColourSet");
    const std::size_t order[] = {1, 2, 3, 0, 3, 1, 0};
    for (std::size_t i : order) {
        const ColourSetCase &set = kColourSets[i];
        SCOPED_TRACE(set.entry);
        Options expected = options;
        for (std::size_t f = 0; f < kColours.size(); ++f)
            kColours[f].second(expected) = set.colours[f];
        ASSERT_NE(expected, options) << "each set differs from the one before";

        list->setCurrentIndex(static_cast<int>(i));
        EXPECT_EQ(options, expected);
        for (std::size_t f = 0; f < kColours.size(); ++f)
            EXPECT_EQ(face(get(kColours[f].first)), toQColor(set.colours[f])) << kColours[f].first;
        EXPECT_EQ(dialog.previewCell()->BackColor(), set.colours[3]);
        EXPECT_EQ(dialog.previewCell()->BaseForeColor(), set.colours[4]);
        EXPECT_EQ(dialog.previewCell()->DegitForeColor(), set.colours[5]);
        EXPECT_EQ(list->currentIndex(), static_cast<int>(i));
    }
    EXPECT_TRUE(colourAsked.empty()) << "a set asks for no colour";
}

// The list names the set the fields hold, all nine of them, and no entry
// once a colour of the user's own breaks the set.
TEST_F(OptionsDialogTest, ColourSetListShowsTheSetTheFieldsHold)
{
    auto *list = get<QComboBox>("BoardColourSet");
    const auto holding = [this](const ColourSetCase &set) {
        Options o = options;
        for (std::size_t f = 0; f < kColours.size(); ++f)
            kColours[f].second(o) = set.colours[f];
        return o;
    };
    // The dialog's own creation value of ON2 is no set's.
    EXPECT_EQ(list->currentIndex(), -1);

    for (std::size_t i = 0; i < kColourSets.size(); ++i) {
        SCOPED_TRACE(kColourSets[i].entry);
        load(holding(kColourSets[i]));
        EXPECT_EQ(list->currentIndex(), static_cast<int>(i));
        EXPECT_EQ(list->currentText(), QString::fromUtf8(kColourSets[i].entry));
    }

    // One field off, whichever: no set, and the fields stay as they are.
    for (const auto &[control, field] : kColours) {
        SCOPED_TRACE(control);
        Options off = holding(kColourSets[0]);
        field(off) ^= RGB(0, 0, 1);
        load(off);
        EXPECT_EQ(list->currentIndex(), -1);
        EXPECT_EQ(options, off);
    }

    // A colour chosen by hand takes the set away; choosing the set again
    // brings it back.
    load(holding(kColourSets[2]));
    colourAnswer = RGB(1, 2, 3);
    get<QPushButton>("ChimeiForeColor")->click();
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_TRUE(list->currentText().isEmpty());
    list->setCurrentIndex(2);
    EXPECT_EQ(options.ChimeiForeColor, RGB(255, 40, 20));
    EXPECT_EQ(face(get("ChimeiForeColor")), QColor(255, 40, 20));

    // A cancelled choice keeps the set.
    colourAnswer.reset();
    get<QPushButton>("SeiriNumColor1")->click();
    EXPECT_EQ(list->currentIndex(), 2);
}

TEST_F(OptionsDialogTest, PreviewCellShowsTheDigitColoursAndFollowsEveryChoice)
{
    K_Degit *cell = dialog.previewCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Value().textForm(), QStringLiteral("123"));
    EXPECT_FALSE(cell->UserSet());
    EXPECT_EQ(cell->DegitSize(), 0);
    EXPECT_EQ(cell->BackColor(), options.DegitBackColor);
    EXPECT_EQ(cell->BaseForeColor(), options.DegitBaseColor);
    EXPECT_EQ(cell->DegitForeColor(), options.DegitLitColor);

    colourAnswer = RGB(1, 2, 3);
    get<QPushButton>("DegitBackColor")->click();
    EXPECT_EQ(cell->BackColor(), RGB(1, 2, 3));
    colourAnswer = RGB(4, 5, 6);
    get<QPushButton>("DegitBaseColor")->click();
    EXPECT_EQ(cell->BaseForeColor(), RGB(4, 5, 6));
    colourAnswer = RGB(7, 8, 9);
    get<QPushButton>("DegitLitColor")->click();
    EXPECT_EQ(cell->DegitForeColor(), RGB(7, 8, 9));

    // Even a cancelled choice takes the three options as they now stand.
    options.DegitLitColor = RGB(250, 0, 0);
    colourAnswer.reset();
    get<QPushButton>("DegitBackColor")->click();
    EXPECT_EQ(cell->DegitForeColor(), RGB(250, 0, 0));
}

TEST_F(OptionsDialogTest, FileAndFolderChoicesFillTheBoxAndTheField)
{
    const QString folder = QStringLiteral("(folder)");
    const QString picture = QStringLiteral("ビットマップ(*.bmp);;GIF画像(*.gif);;JPEG画像(*.jpg)");
    const QString sound = QStringLiteral("Waveサウンド(*.wav);;MP3サウンド(*.mp3);;MIDIシーケンス(*.mid)");
    const QString folderTitle = QStringLiteral("フォルダーを選択してください");
    const QString pictureTitle = QStringLiteral("パネル画像の選択");
    const QString soundTitle = QStringLiteral("サウンドの選択");
    struct Choice {
        const char *box;
        TextField field;
        QString title;
        QString filter;
    };
    const std::vector<Choice> choices = {
        {"FareDir", [](Options &o) -> QString & { return o.FareDir; }, folderTitle, folder},
        {"TapeDir", [](Options &o) -> QString & { return o.TapeDir; }, folderTitle, folder},
        {"PanelPath0", [](Options &o) -> QString & { return o.PanelPath[0]; }, pictureTitle, picture},
        {"PanelPath1", [](Options &o) -> QString & { return o.PanelPath[1]; }, pictureTitle, picture},
        {"PanelPath2", [](Options &o) -> QString & { return o.PanelPath[2]; }, pictureTitle, picture},
        {"SndRouteSet", [](Options &o) -> QString & { return o.SndRouteSet; }, soundTitle, sound},
        {"SndReset", [](Options &o) -> QString & { return o.SndReset; }, soundTitle, sound},
        {"StepSnd", [](Options &o) -> QString & { return o.StepSnd; }, soundTitle, sound},
        {"StepSndByValue1", [](Options &o) -> QString & { return o.StepSndByValue[1]; }, soundTitle, sound},
        {"StepSndByValue2", [](Options &o) -> QString & { return o.StepSndByValue[2]; }, soundTitle, sound},
        {"StepSndByValue3", [](Options &o) -> QString & { return o.StepSndByValue[3]; }, soundTitle, sound},
        {"PreTapeSnd", [](Options &o) -> QString & { return o.PreTapeSnd; }, soundTitle, sound},
        {"PreTapeSndByValue1", [](Options &o) -> QString & { return o.PreTapeSndByValue[1]; }, soundTitle, sound},
        {"PreTapeSndByValue2", [](Options &o) -> QString & { return o.PreTapeSndByValue[2]; }, soundTitle, sound},
        {"PreTapeSndByValue3", [](Options &o) -> QString & { return o.PreTapeSndByValue[3]; }, soundTitle, sound},
    };
    Options loaded = options;
    loaded.PanelIndividual = 1; // the picture boxes are usable only then
    for (const Choice &c : choices)
        c.field(loaded) = QStringLiteral("old");
    load(loaded);

    for (const Choice &c : choices) {
        SCOPED_TRACE(c.box);
        auto *chooser = get<QPushButton>(name(c.box) + QStringLiteral("Choose"));
        fileAnswer.clear();
        chooser->click();
        ASSERT_FALSE(fileAsked.empty());
        EXPECT_EQ(fileAsked.back().owner, &dialog);
        EXPECT_EQ(fileAsked.back().title, c.title);
        EXPECT_EQ(fileAsked.back().filter, c.filter);
        EXPECT_EQ(c.field(options), QStringLiteral("old"));
        EXPECT_EQ(get<QLineEdit>(c.box)->text(), QStringLiteral("old"));

        fileAnswer = QStringLiteral("/data/") + name(c.box);
        chooser->click();
        EXPECT_EQ(c.field(options), fileAnswer);
        EXPECT_EQ(get<QLineEdit>(c.box)->text(), fileAnswer);
    }
}

TEST_F(OptionsDialogTest, DateChoiceFixesTheDateAndCancelKeepsIt)
{
    load([&] {
        Options o = options;
        o.UseSeiriPrev = 1;
        return o;
    }());
    auto *choose = get<QPushButton>("SeiriFixedDateChoose");
    dateAnswer = QDate();
    choose->click();
    EXPECT_EQ(options.SeiriFixedDate, QStringLiteral("2026/12/20"));
    EXPECT_EQ(get<QLabel>("SeiriFixedDate")->text(), QStringLiteral("2026/12/20"));

    dateAnswer = QDate(2027, 1, 5);
    choose->click();
    EXPECT_EQ(options.SeiriFixedDate, QStringLiteral("2027/01/05"));
    EXPECT_EQ(get<QLabel>("SeiriFixedDate")->text(), QStringLiteral("2027/01/05"));
    EXPECT_EQ(OptionsDialog::dateField(QDate(2031, 11, 9)), QStringLiteral("2031/11/09"));
}

TEST_F(OptionsDialogTest, OpenFolderOpensOnlyAnExistingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("run.sh"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        QString text;
        bool opens;
    };
    const std::vector<Case> cases = {
        {dir.path(), true},
        {file, false},
        {dir.filePath(QStringLiteral("missing")), false},
        {QString(), false},
    };
    for (const char *box : {"FareDir", "TapeDir"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(box) + " " + c.text.toStdString());
            opened.clear();
            get<QLineEdit>(box)->setText(c.text);
            get<QPushButton>(name(box) + QStringLiteral("Open"))->click();
            EXPECT_EQ(opened, c.opens ? QStringList{c.text} : QStringList{});
        }
    }
}

TEST_F(OptionsDialogTest, OkAppliesTheOptionsThenHides)
{
    int applied = 0;
    bool visibleWhileApplying = false;
    dialog.SetProp = [&] {
        ++applied;
        visibleWhileApplying = dialog.isVisible();
    };
    dialog.show();
    dialog.okButton()->click();
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(visibleWhileApplying);
    EXPECT_FALSE(dialog.isVisible());

    dialog.SetProp = nullptr;
    dialog.show();
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
}

// Every way the dialog goes away reports once: "OK" (after applying) and a
// hide by the program as "OK", the cancelling ways as a cancel. Showing it
// again and a hidden dialog's hide report nothing.
TEST_F(OptionsDialogTest, EveryCloseReportsOnceAsOkOrAsCancel)
{
    const struct {
        const char *how;
        void (*close)(OptionsDialog &);
        bool ok;
        int applies;
    } ways[] = {
        {"OK", [](OptionsDialog &d) { d.okButton()->click(); }, true, 1},
        {"hide", [](OptionsDialog &d) { d.hide(); }, true, 0},
        {"キャンセル", [](OptionsDialog &d) { d.cancelButton()->click(); }, false, 0},
        {"Esc", [](OptionsDialog &d) { QTest::keyClick(d.control(QStringLiteral("FareDir")), Qt::Key_Escape); }, false,
         0},
        {"close button", [](OptionsDialog &d) { d.close(); }, false, 0},
        {"reject", [](OptionsDialog &d) { d.reject(); }, false, 0},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        int applied = 0;
        int appliedAtReport = -1;
        dialog.SetProp = [&] { ++applied; };
        QSignalSpy oks(&dialog, &OptionsDialog::closedWithOk);
        QSignalSpy cancels(&dialog, &OptionsDialog::cancelled);
        for (auto signal : {&OptionsDialog::closedWithOk, &OptionsDialog::cancelled})
            QObject::connect(&dialog, signal, &dialog, [&] { appliedAtReport = applied; });
        dialog.show();
        EXPECT_EQ(oks.count() + cancels.count(), 0);
        way.close(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(oks.count(), way.ok ? 1 : 0);
        EXPECT_EQ(cancels.count(), way.ok ? 0 : 1);
        EXPECT_EQ(applied, way.applies) << "nothing changed: a cancel applies nothing";
        EXPECT_EQ(appliedAtReport, applied) << "applied before the report";
        dialog.hide();
        EXPECT_EQ(oks.count() + cancels.count(), 1) << "hidden already";
        QObject::disconnect(&dialog, nullptr, &dialog, nullptr);
    }
}

// 「キャンセル」, Esc and the window's close button put back everything the
// dialog changed since it was shown, on every page: the record, the remote
// options, the custom colours, the controls showing them, the plug-in page;
// what was applied to the board while it was open is applied again.
TEST_F(OptionsDialogTest, CancelEscAndCloseRestoreWhatTheDialogOpenedWith)
{
    const QString barcode = QStringLiteral(MIRTOS_SOURCE_DIR "/samples/barcode.4SP");
    Options atShow = options;
    atShow.UseSeiriPrev = 1;
    atShow.SeiriPlgPath = barcode;
    load(atShow);
    ASSERT_EQ(dialog.SetPlgin(barcode), 2);
    const QStringList properties = [this] {
        QStringList lines;
        for (int i = 0; i < dialog.pluginProperties()->count(); ++i)
            lines << dialog.pluginProperties()->item(i)->text();
        return lines;
    }();
    const std::array<OleColor, 17> openedCustom = custom;
    dialog.setRemoteOptions({true, 8123, false});
    dialog.setLanguageOptions({{Language::Ja, Language::Ko}, 9});

    const struct {
        const char *how;
        void (*close)(OptionsDialog &);
    } ways[] = {
        {"キャンセル", [](OptionsDialog &d) { d.cancelButton()->click(); }},
        {"Esc", [](OptionsDialog &d) { QTest::keyClick(d.control(QStringLiteral("SndReset")), Qt::Key_Escape); }},
        {"close button", [](OptionsDialog &d) { d.close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        std::vector<Options> appliedRecords;
        dialog.SetProp = [&] { appliedRecords.push_back(options); };
        dialog.show();
        // An edit on every page, a colour set, a plug-in cleared, the remote
        // control's options and the colour chooser's custom table.
        QTest::keyClicks(get("FareDir"), QStringLiteral("/elsewhere"));
        setSwitch("AutoSeiriNum", false);
        get<QComboBox>("BoardColourSet")->setCurrentIndex(2);
        get<QComboBox>("ChimeiFontMode")->setCurrentIndex(3);
        QTest::keyClicks(get("SndReset"), QStringLiteral("bell.wav"));
        dialog.pluginClearButton()->click();
        setSwitch("SeiriDateMode2", true);
        get<QSpinBox>("RemotePort")->setValue(9001);
        setSwitch("RemoteEnabled", false);
        setSwitch("LanguageEn", true);
        setSwitch("LanguageKo", false);
        get<QSpinBox>("LanguageSeconds")->setValue(30);
        colourAnswer = RGB(1, 2, 3);
        custom[5] = RGB(9, 9, 9); // as the colour chooser keeps a custom colour
        get<QPushButton>("DegitLitColor")->click();
        // Applied while open.
        dialog.SetProp();
        ASSERT_NE(options, atShow);

        way.close(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(options, atShow);
        EXPECT_EQ(dialog.remoteOptions(), (RemoteOptions{true, 8123, false}));
        EXPECT_EQ(dialog.languageOptions(), (LanguageOptions{{Language::Ja, Language::Ko}, 9}));
        EXPECT_EQ(custom, openedCustom);
        ASSERT_EQ(appliedRecords.size(), 2u) << "applied again after the record went back";
        EXPECT_EQ(appliedRecords.back(), atShow);
        // The controls show the record again.
        EXPECT_EQ(get<QLineEdit>("FareDir")->text(), atShow.FareDir);
        EXPECT_TRUE(get<QCheckBox>("AutoSeiriNum")->isChecked());
        EXPECT_EQ(get<QComboBox>("BoardColourSet")->currentIndex(), -1);
        EXPECT_EQ(get<QComboBox>("ChimeiFontMode")->currentIndex(), 0);
        EXPECT_EQ(face(get("DegitLitColor")), toQColor(atShow.DegitLitColor));
        EXPECT_EQ(dialog.previewCell()->DegitForeColor(), atShow.DegitLitColor);
        EXPECT_TRUE(get<QRadioButton>("SeiriDateMode0")->isChecked());
        EXPECT_EQ(get<QSpinBox>("RemotePort")->value(), 8123);
        EXPECT_TRUE(get<QCheckBox>("RemoteEnabled")->isChecked());
        EXPECT_FALSE(get<QCheckBox>("LanguageEn")->isChecked());
        EXPECT_TRUE(get<QCheckBox>("LanguageKo")->isChecked());
        EXPECT_EQ(get<QSpinBox>("LanguageSeconds")->value(), 9);
        EXPECT_EQ(dialog.pluginPathBox()->text(), barcode);
        QStringList shown;
        for (int i = 0; i < dialog.pluginProperties()->count(); ++i)
            shown << dialog.pluginProperties()->item(i)->text();
        EXPECT_EQ(shown, properties);
        EXPECT_FALSE(dialog.pluginRemarks()->toPlainText().isEmpty());
    }

    // Shown again, the dialog goes back to what it holds then: "OK" keeps an
    // edit, a later cancel keeps it too.
    dialog.SetProp = nullptr;
    dialog.show();
    QTest::keyClicks(get("TapeDir"), QStringLiteral("/tape"));
    dialog.okButton()->click();
    dialog.show();
    QTest::keyClicks(get("TapeDir"), QStringLiteral("/more"));
    dialog.cancelButton()->click();
    EXPECT_EQ(options.TapeDir, QStringLiteral("/tape"));
}

TEST_F(OptionsDialogTest, PageSelectorsBringTheirPageAndTheDialogKeepsIt)
{
    EXPECT_EQ(dialog.currentPage(), 0);
    EXPECT_TRUE(dialog.pageSelector(0)->isChecked());
    for (int i : {3, 1, 5, 2, 4, 0, 3}) {
        SCOPED_TRACE(i);
        QTest::mouseClick(dialog.pageSelector(i), Qt::LeftButton, {}, QPoint(41, 28));
        EXPECT_EQ(dialog.currentPage(), i);
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(dialog.pageSelector(s)->isChecked(), s == i) << "selector " << s;
    }
    dialog.show();
    EXPECT_TRUE(dialog.page(3)->isVisible());
    dialog.okButton()->click();
    dialog.show();
    EXPECT_EQ(dialog.currentPage(), 3);

    dialog.showPage(5);
    EXPECT_TRUE(dialog.pageSelector(5)->isChecked());
    EXPECT_FALSE(dialog.pageSelector(3)->isChecked());
    EXPECT_TRUE(dialog.page(5)->isVisible());
    EXPECT_FALSE(dialog.page(3)->isVisible());
}

TEST_F(OptionsDialogTest, SoundSelectorsBringTheStepOrThePreAnnouncementBox)
{
    EXPECT_FALSE(get("StepSndBox")->isHidden());
    EXPECT_TRUE(get("PreTapeSndBox")->isHidden());
    get<QPushButton>("PreTapeSndSelector")->click();
    EXPECT_TRUE(get("StepSndBox")->isHidden());
    EXPECT_FALSE(get("PreTapeSndBox")->isHidden());
    EXPECT_FALSE(get<QPushButton>("StepSndSelector")->isChecked());
    get<QPushButton>("StepSndSelector")->click();
    EXPECT_FALSE(get("StepSndBox")->isHidden());
    EXPECT_TRUE(get<QPushButton>("StepSndSelector")->isChecked());
}

TEST_F(OptionsDialogTest, ControlsOverOtherControlsTakeTheClicks)
{
    // The lists sit in the blank runs of the check texts, the automatic
    // numbering check over the edge of the box it switches.
    for (const char *over :
         {"InfoCell0", "InfoCell1", "InfoCell2", "InfoCell3", "InfoDataCol", "StepSndColumn", "AutoSeiriNum"}) {
        QWidget *w = get(over);
        QWidget *top = w->parentWidget()->childAt(w->geometry().center());
        EXPECT_TRUE(top == w || w->isAncestorOf(top)) << over;
    }
    EXPECT_FALSE(get("SeiriNumBox")->isAncestorOf(get("AutoSeiriNum")));
}

TEST_F(OptionsDialogTest, WindowIsAFixedDialogWithCloseBoxOkAndCancel)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("オプション"));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    for (Qt::WindowType no : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        EXPECT_FALSE(flags.testFlag(no));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_TRUE(dialog.isHidden());
    // "OK", the default, then 「キャンセル」 at the bottom right, inside the window.
    QPushButton *ok = dialog.okButton();
    QPushButton *cancel = dialog.cancelButton();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(dialog.rect().contains(ok->geometry()));
    EXPECT_TRUE(dialog.rect().contains(cancel->geometry()));
    EXPECT_LT(ok->geometry().right(), cancel->geometry().left());
    EXPECT_EQ(ok->y(), cancel->y());
    // Well within a 1366 x 768 screen.
    EXPECT_LE(dialog.width(), 1366);
    EXPECT_LE(dialog.height(), 640);
}

// A text that does not fit the box it is drawn in, as "where: text (needs
// W×H, has W×H)"; measured with the widget's own font and style.
QString cut(const QWidget *w, const QString &text, QSize needs, QSize has)
{
    if (needs.width() <= has.width() && needs.height() <= has.height())
        return {};
    const QString where =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return QStringLiteral("%1 「%2」 needs %3×%4, has %5×%6")
        .arg(where, QString(text).replace(QLatin1Char('\n'), QLatin1Char('/')))
        .arg(needs.width())
        .arg(needs.height())
        .arg(has.width())
        .arg(has.height());
}

QString cutText(const QWidget *w)
{
    const QFontMetrics fm = w->fontMetrics();
    const QStyle *style = w->style();
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->text().isEmpty())
            return {};
        const int m = l->margin();
        const int indent =
            l->indent() >= 0 ? l->indent() : (l->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0);
        const QRect has = l->contentsRect().adjusted(m, m, -m, -m);
        if (l->wordWrap()) {
            // Every wrapped line within the width, all of them within the height.
            const QRect wrapped =
                fm.boundingRect(QRect(0, 0, has.width(), 10000), Qt::TextWordWrap | l->alignment(), l->text());
            return cut(w, l->text(), {wrapped.width(), l->heightForWidth(l->width())}, {has.width(), l->height()});
        }
        return cut(w, l->text(), fm.size(0, l->text()) + QSize(indent, 0), has.size());
    }
    if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
        if (b->text().isEmpty())
            return {};
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox *>(b))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton *>(b))
            contents = QStyle::SE_RadioButtonContents;
        else if (const auto *push = qobject_cast<const QPushButton *>(b); push && push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect has = style->subElementRect(contents, &opt, b);
        return cut(w, b->text(), fm.size(Qt::TextShowMnemonic, b->text()), has.size());
    }
    if (const auto *g = qobject_cast<const QGroupBox *>(w)) {
        if (g->title().isEmpty())
            return {};
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        return cut(w, g->title(), {label.right() + 1, label.height()}, g->size());
    }
    if (const auto *c = qobject_cast<const QComboBox *>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        const QRect has = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        for (int i = 0; i < c->count(); ++i)
            if (QString why = cut(w, c->itemText(i), fm.size(0, c->itemText(i)), has.size()); !why.isEmpty())
                return why;
    }
    return {};
}

// Every control of the six pages, the selectors and "OK", including those
// that only show while a switch is on.
QList<QWidget *> allControls(OptionsDialog &dialog)
{
    QList<QWidget *> all;
    for (QWidget *w : dialog.findChildren<QWidget *>())
        if (w->window() == &dialog)
            all << w;
    return all;
}

TEST_F(OptionsDialogTest, EveryTextFitsItsBox)
{
    ensureFontSubstitutions();
    OptionsDialog fresh(options, custom);
    QStringList cuts;
    for (QWidget *w : allControls(fresh))
        if (QString why = cutText(w); !why.isEmpty())
            cuts << why;
    EXPECT_TRUE(cuts.isEmpty()) << cuts.size() << " texts cut:\n" << cuts.join(QLatin1Char('\n')).toStdString();
}

QString describe(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString text;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (const auto *g = qobject_cast<const QGroupBox *>(w))
        text = g->title();
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral("「%1」").arg(text.simplified());
}

TEST_F(OptionsDialogTest, NoControlOverlapsASiblingOrLeavesItsBox)
{
    // Stacked on purpose: the lists in the blank runs of the texts they
    // complete, the automatic numbering check over the edge of the box it
    // switches, and the note over its yellow band.
    const std::set<std::pair<std::string, std::string>> stacked = {
        {"InfoEnable0", "InfoCell0"},    {"InfoEnable1", "InfoCell1"},   {"InfoEnable2", "InfoCell2"},
        {"InfoEnable3", "InfoCell3"},    {"InfoEnable3", "InfoDataCol"}, {"StepSndColumnText", "StepSndColumn"},
        {"SeiriNumBox", "AutoSeiriNum"}, {"PanelNoteBand", "PanelNote"},
    };
    ensureFontSubstitutions();
    Options all = options;
    all.PanelIndividual = 1;
    all.UseSeiriPrev = 1;
    OptionsDialog fresh(all, custom);
    // Shown, so the pages take their places in the stack.
    fresh.show();
    QStringList faults;
    QList<QWidget *> parents{&fresh};
    for (QWidget *w : allControls(fresh))
        if (qobject_cast<QGroupBox *>(w) || qobject_cast<QStackedWidget *>(w))
            parents << w;
    for (QWidget *parent : parents) {
        QList<QWidget *> shown;
        for (QWidget *c : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!c->isHidden() && !c->isWindow())
                shown << c;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // A stack places its pages itself, the hidden ones once shown.
            if (!qobject_cast<QStackedWidget *>(parent) && !parent->rect().contains(shown[i]->geometry()))
                faults << describe(shown[i]) + QStringLiteral(" leaves ") + describe(parent);
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                if (!shown[i]->geometry().intersects(shown[j]->geometry()))
                    continue;
                const QString a = describe(shown[i]);
                const QString b = describe(shown[j]);
                if (!stacked.count({a.toStdString(), b.toStdString()}) &&
                    !stacked.count({b.toStdString(), a.toStdString()}))
                    faults << a + QStringLiteral(" overlaps ") + b;
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The last page, shown with its plug-in boxes and without, in the dialog's
// face and in a larger one: every control shows whole, as tall as it asks,
// inside the dialog at its size and under no other, and the dialog still fits
// a 1366 x 768 screen (the page lays itself out; the dialog grows with it).
TEST_F(OptionsDialogTest, TheLastPageShowsWholeInsideTheDialog)
{
    ensureFontSubstitutions();
    for (const int points : {9, 11}) {
        for (const std::int16_t preview : {1, 0}) {
            SCOPED_TRACE(std::to_string(points) + " pt, preview " + std::to_string(preview));
            Options o = options;
            o.UseSeiriPrev = preview;
            OptionsDialog fresh(o, custom);
            if (points != 9)
                fresh.setFont(QFont(fresh.font().family(), points));
            ASSERT_EQ(QFontInfo(fresh.page(5)->font()).family(), QStringLiteral("IPAPGothic"));
            fresh.showPage(5);
            fresh.show();
            QWidget *page = fresh.page(5);
            QList<QWidget *> parents{page};
            for (QGroupBox *box : page->findChildren<QGroupBox *>())
                parents << box;
            QStringList faults;
            for (QWidget *parent : parents) {
                QList<QWidget *> shown;
                for (QWidget *c : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    if (c->isVisibleTo(&fresh))
                        shown << c;
                for (qsizetype i = 0; i < shown.size(); ++i) {
                    QWidget *w = shown[i];
                    const QRect inDialog(w->mapTo(&fresh, QPoint(0, 0)), w->size());
                    if (!fresh.rect().contains(inDialog) || !parent->rect().contains(w->geometry()))
                        faults << describe(w) + QStringLiteral(" is not whole inside ") + describe(parent);
                    const int asks =
                        w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
                    if (w->height() < asks)
                        faults << describe(w) + QStringLiteral(" is %1 high, asks %2").arg(w->height()).arg(asks);
                    if (QString why = cutText(w); !why.isEmpty())
                        faults << why;
                    for (qsizetype j = i + 1; j < shown.size(); ++j)
                        if (w->geometry().intersects(shown[j]->geometry()))
                            faults << describe(w) + QStringLiteral(" overlaps ") + describe(shown[j]);
                }
            }
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            for (const char *c : {"RemoteEnabled", "RemotePort", "RemoteLan"})
                EXPECT_TRUE(fresh.control(name(c))->isVisibleTo(&fresh)) << c;
            EXPECT_LE(fresh.height(), 640);
        }
    }
}

TEST_F(OptionsDialogTest, ListsSitInTheBlankRunsOfTheirTextsCoveringNoWord)
{
    struct Case {
        const char *check;
        const char *list;
        int run; // the blank runs of the text, counted from 0
    };
    const Case cases[] = {
        {"InfoEnable0", "InfoCell0", 0},   {"InfoEnable1", "InfoCell1", 0}, {"InfoEnable2", "InfoCell2", 0},
        {"InfoEnable3", "InfoDataCol", 0}, {"InfoEnable3", "InfoCell3", 1},
    };
    ensureFontSubstitutions();
    OptionsDialog fresh(options, custom);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        auto *check = qobject_cast<QCheckBox *>(fresh.control(name(c.check)));
        QWidget *list = fresh.control(name(c.list));
        ASSERT_TRUE(check && list);
        const QString text = check->text();
        // The run's first and one-past-last character.
        QList<std::pair<int, int>> runs;
        for (int i = 0; i < text.size(); ++i) {
            if (!text[i].isSpace())
                continue;
            int end = i;
            while (end < text.size() && text[end].isSpace())
                ++end;
            runs.push_back({i, end});
            i = end;
        }
        ASSERT_GT(runs.size(), c.run);
        QStyleOptionButton opt;
        opt.initFrom(check);
        opt.text = text;
        const int left = check->x() + check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check).left();
        const QFontMetrics fm = check->fontMetrics();
        const int from = left + fm.horizontalAdvance(text.left(runs[c.run].first));
        const int to = left + fm.horizontalAdvance(text.left(runs[c.run].second));
        EXPECT_GE(list->x(), from);
        EXPECT_LE(list->x() + list->width(), to);
    }
}

// The standard choosers open without waiting and answer through the callback.
TEST(OptionChoosersStandard, ColourDialogUsesAndKeepsTheCustomTable)
{
    QWidget owner;
    owner.show();
    std::array<OleColor, 17> table{};
    table[3] = RGB(10, 20, 30);
    table[16] = RGB(1, 1, 1);
    std::optional<std::optional<OleColor>> answer;
    OptionChoosers::standard().chooseColor(&owner, RGB(5, 6, 7), table, [&](std::optional<OleColor> c) { answer = c; });
    EXPECT_FALSE(answer.has_value());
    auto *dialog = owner.findChild<QColorDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->currentColor(), toQColor(RGB(5, 6, 7)));
    EXPECT_EQ(QColorDialog::customColor(3), toQColor(table[3]));

    QColorDialog::setCustomColor(2, QColor(255, 0, 0));
    dialog->setCurrentColor(QColor(9, 8, 7));
    dialog->accept();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::optional(RGB(9, 8, 7)));
    EXPECT_EQ(table[2], RGB(255, 0, 0));
    EXPECT_EQ(table[16], RGB(1, 1, 1));
}

TEST(OptionChoosersStandard, FileAndFolderDialogsAreQtsOwnAndCancelWithNothing)
{
    QWidget owner;
    owner.show();
    const OptionChoosers choosers = OptionChoosers::standard();
    std::vector<QString> answers;
    choosers.chooseFile(&owner, QStringLiteral("サウンドの選択"),
                        QStringLiteral("Waveサウンド(*.wav);;MP3サウンド(*.mp3)"),
                        [&](const QString &p) { answers.push_back(p); });
    auto *file = owner.findChild<QFileDialog *>();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isVisible());
    EXPECT_EQ(file->windowTitle(), QStringLiteral("サウンドの選択"));
    EXPECT_EQ(file->nameFilters(),
              (QStringList{QStringLiteral("Waveサウンド(*.wav)"), QStringLiteral("MP3サウンド(*.mp3)")}));
    EXPECT_TRUE(file->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(file->windowModality(), Qt::WindowModal);
    file->reject();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].isEmpty());
    delete file;

    QTemporaryDir dir;
    choosers.chooseFolder(&owner, QStringLiteral("フォルダーを選択してください"),
                          [&](const QString &p) { answers.push_back(p); });
    auto *folder = owner.findChild<QFileDialog *>();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(folder->testOption(QFileDialog::ShowDirsOnly));
    folder->setDirectory(dir.path());
    folder->selectFile(dir.path());
    static_cast<QDialog *>(folder)->accept(); // protected in QFileDialog
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(QDir(answers[1]), QDir(dir.path()));
}

TEST(OptionChoosersStandard, DateDialogAnswersTheSelectedDateOrNothing)
{
    QWidget owner;
    owner.show();
    const OptionChoosers choosers = OptionChoosers::standard();
    std::vector<QDate> answers;
    for (bool confirm : {true, false}) {
        choosers.chooseDate(&owner, [&](const QDate &d) { answers.push_back(d); });
        auto *calendar = owner.findChild<QCalendarWidget *>();
        ASSERT_NE(calendar, nullptr);
        auto *dialog = qobject_cast<QDialog *>(calendar->window());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("日付の選択"));
        calendar->setSelectedDate(QDate(2027, 1, 5));
        confirm ? dialog->accept() : dialog->reject();
        delete dialog;
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], QDate(2027, 1, 5));
    EXPECT_FALSE(answers[1].isValid());
}

// Page 5 fills its own property lines and remarks from the design and tells
// the program, by signals, the picture size and companies for the panel.
class PluginPage : public OptionsDialogTest {
protected:
    static QString sample(const char *name)
    {
        return QStringLiteral(MIRTOS_SOURCE_DIR "/samples/") + QString::fromLatin1(name);
    }
    QStringList properties() const
    {
        QStringList lines;
        for (int i = 0; i < dialog.pluginProperties()->count(); ++i)
            lines << dialog.pluginProperties()->item(i)->text();
        return lines;
    }

    test::RecordingMessages messages;
    QSignalSpy loaded{&dialog, &OptionsDialog::pluginLoaded};
    QSignalSpy reset{&dialog, &OptionsDialog::companiesReset};
};

TEST_F(PluginPage, ADesignFillsThePageAndReportsItsSizeAndCompanies)
{
    const struct {
        const char *file;
        QSize size;
        QStringList companies;
    } cases[] = {
        {"barcode.4SP", {220, 120}, {QStringLiteral("ミルトス交通"), QStringLiteral("ミルトス観光バス")}},
        {"plain.4SP", {220, 93}, {}},
    };
    for (const auto &c : cases) {
        loaded.clear();
        ASSERT_EQ(dialog.SetPlgin(sample(c.file)), 2) << c.file;
        ASSERT_EQ(loaded.count(), 1) << c.file;
        EXPECT_EQ(loaded[0][0].toSize(), c.size) << c.file;
        EXPECT_EQ(loaded[0][1].toStringList(), c.companies) << c.file;
        EXPECT_GE(properties().size(), 6) << c.file;
        EXPECT_TRUE(properties().value(0).startsWith(QStringLiteral("日付の印字 "))) << c.file;
        EXPECT_FALSE(dialog.pluginRemarks()->toPlainText().isEmpty()) << c.file;
    }
    EXPECT_EQ(reset.count(), 0) << "only a choice drops the companies";
    EXPECT_TRUE(options.SeiriPlgPath.isEmpty()) << "loading is no choice";
}

TEST_F(PluginPage, NoDesignLeavesThePageAndReportsNothing)
{
    ASSERT_EQ(dialog.SetPlgin(sample("barcode.4SP")), 2);
    const QStringList before = properties();
    const QString remarks = dialog.pluginRemarks()->toPlainText();
    loaded.clear();
    EXPECT_EQ(dialog.SetPlgin(QString()), 0);
    EXPECT_EQ(dialog.SetPlgin(sample("missing.4SP")), 0);
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(properties(), before);
    EXPECT_EQ(dialog.pluginRemarks()->toPlainText(), remarks);
    EXPECT_TRUE(messages.shown.empty()) << "loading a saved path is silent";
}

TEST_F(PluginPage, ChoosingDropsTheCompaniesThenLoadsOrRefuses)
{
    options.UseSeiriPrev = 1;
    dialog.showOptions();
    fileAnswer = sample("barcode.4SP");
    dialog.pluginChooseButton()->click();
    ASSERT_EQ(fileAsked.size(), 1u);
    EXPECT_EQ(fileAsked[0].owner, &dialog);
    EXPECT_EQ(fileAsked[0].title, QStringLiteral("プラグインの選択"));
    EXPECT_EQ(fileAsked[0].filter, QStringLiteral("整理券プラグイン(*.4SP)"));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(options.SeiriPlgPath, fileAnswer);
    EXPECT_EQ(dialog.pluginPathBox()->text(), fileAnswer);
    EXPECT_TRUE(messages.shown.empty());

    fileAnswer.clear(); // cancelled
    dialog.pluginChooseButton()->click();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(options.SeiriPlgPath, sample("barcode.4SP"));

    fileAnswer = sample("missing.4SP");
    dialog.pluginChooseButton()->click();
    EXPECT_EQ(reset.count(), 2) << "the companies go even when the file does not load";
    EXPECT_EQ(loaded.count(), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("プラグインロードエラー"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
    EXPECT_FALSE(messages.shown[0].details.isEmpty());
    EXPECT_EQ(options.SeiriPlgPath, sample("barcode.4SP"));
    EXPECT_EQ(dialog.pluginPathBox()->text(), sample("barcode.4SP"));

    dialog.pluginClearButton()->click();
    EXPECT_TRUE(options.SeiriPlgPath.isEmpty());
    EXPECT_TRUE(dialog.pluginPathBox()->text().isEmpty());
    EXPECT_TRUE(properties().isEmpty());
    EXPECT_TRUE(dialog.pluginRemarks()->toPlainText().isEmpty());
    EXPECT_EQ(reset.count(), 2) << "clearing leaves the panel's list";
    EXPECT_EQ(loaded.count(), 1);
}

} // namespace
} // namespace mirtos
