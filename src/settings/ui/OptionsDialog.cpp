// Object names (control(name) finds them). Editing controls carry the name
// of the field they edit, array fields with the index appended:
//   page 0: FareDir, TapeDir (edits); FareDirChoose, TapeDirChoose ("...");
//           FareDirOpen, TapeDirOpen (open in the file manager);
//           FareKindAdult, FareKindChild, FareKindIc, FareKindChildIc,
//           FareKindSeconds, which edit fareKindOptions()
//   page 1: AutoSeiriNum, SeiriNumColor0..2, SeiriNumStyle, SeiriNumZeroPad;
//           PanelIndividual0/1 (radios); PanelUserBuiltin0..2 and
//           PanelUserFile0..2 (radios of PanelUser[i]); PanelPath0..2,
//           PanelPathChoose0..2
//   page 2: DegitBackColor, DegitBaseColor, DegitLitColor; InfoEnable0..3,
//           InfoCell0..3, InfoDataCol, InfoCountFromZero; BoardColourSet (the
//           list of ready-made colour sets, which edits the colour fields of
//           pages 1 to 3 together)
//   page 3: ChimeiBackColor, ChimeiForeColor, ChimeiFontMode, ChimeiBold,
//           TsugiwaMode, TsugiwaColor, TsugiwaFontMode, TsugiwaBold;
//           LanguageJa (always on, disabled), LanguageEn, LanguageZhHans,
//           LanguageZhHant, LanguageKo, LanguageSeconds, which edit
//           languageOptions()
//   page 4: SndRouteSet, SndReset, StepSnd, StepSndByValue1..3, PreTapeSnd,
//           PreTapeSndByValue1..3 (edits), each with <name>Choose ("...");
//           StepSndSync0/1, StepSndByColumn0/1, StepSndColumn (with its
//           sentence's labels StepSndColumnText and StepSndColumnTail),
//           PreTapeSndSync0/1, PreTapeSndByFlag0/1 (radios and list);
//           StepSndSelector, PreTapeSndSelector (bring a box to the front);
//           EnglishAnnouncements
//   page 5: UseSeiriPrev, SeiriPlgPath, SeiriPlgChoose, SeiriPlgClear,
//           SeiriPlgProperties, SeiriPlgComment, SeiriDateMode0..2,
//           SeiriFixedDate (the date field), SeiriFixedDateChoose; the
//           remote control's RemoteEnabled, RemotePort (with its label
//           RemotePortText), RemoteLan, which edit remoteOptions(); its
//           API token RemoteToken (shown, with its label RemoteTokenText),
//           RemoteTokenCopy and RemoteTokenRenew
// Boxes whose state follows a field: SeiriNumBox, PanelStateBox0..2,
// StepSndBox, PreTapeSndBox, SeiriPlgBox, SeiriDateBox. Others: Page0..5,
// PageSelector0..5, OK, Cancel, DegitPreview.

#include "settings/ui/OptionsDialog.h"

#include "base/Fonts.h"
#include "base/MessageService.h"
#include "board/ui/K_Degit.h"
#include "settings/ColourSets.h"
#include "ticket/TicketCache.h"
#include "ticket/TicketDesign.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include <vector>

namespace mirtos {

namespace {

using i16 = std::int16_t;

constexpr int kClientWidth = 632;
// Tall enough for "OK" and "キャンセル", whose bottom edges are at 368; taller
// when a page laid out by its layout asks for more (fitHeight()).
constexpr int kClientHeight = 374;
constexpr int kStackHeight = 333;
// A height that still fits a 1366 x 768 screen with a title bar and a panel.
constexpr int kMaxClientHeight = 640;
constexpr int kEditHeight = 20;
constexpr int kListHeight = 21;

const QColor kGrey(192, 192, 192);

QString ideo(int n)
{
    return QString(n, QChar(0x3000));
}

QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

QStringList numbers(int last)
{
    QStringList entries;
    for (int i = 1; i <= last; ++i)
        entries << QString::number(i);
    return entries;
}

// Qt's buttons draw their text on one line; these texts must wrap, so a
// label inside the button draws it and lets the clicks through.
QLabel *wrapInside(QAbstractButton *button, const QString &text, int left, int margin, Qt::Alignment align)
{
    auto *label = new QLabel(text, button);
    label->setWordWrap(true);
    label->setAlignment(align);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setGeometry(button->rect().adjusted(left, margin, -margin, -margin));
    button->setAccessibleName(text);
    return label;
}

// A radio button whose wrapped text (drawn by a label) is clickable too.
class WrappingRadio : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

void paintFace(QPushButton *button, OleColor c)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px outset rgb(224,224,224); }"
                                         "QPushButton:pressed { border-style: inset; }")
                              .arg(toQColor(c).name()));
}

const QString kPictureTitle = QStringLiteral("パネル画像の選択");
const QString kPictureFilter = QStringLiteral("ビットマップ(*.bmp);;GIF画像(*.gif);;JPEG画像(*.jpg)");
const QString kSoundTitle = QStringLiteral("サウンドの選択");
const QString kSoundFilter = QStringLiteral("Waveサウンド(*.wav);;MP3サウンド(*.mp3);;MIDIシーケンス(*.mid)");
const QString kFolderTitle = QStringLiteral("フォルダーを選択してください");

} // namespace

struct OptionsDialog::Ui {
    explicit Ui(OptionsDialog &dialog) : d(dialog), o(dialog.options_) {}

    OptionsDialog &d;
    Options &o;
    // While showOptions() fills the controls, their change signals must not
    // write back: an out-of-range field would be "corrected" by the control.
    bool loading = false;
    // Each puts one field into its control.
    std::vector<std::function<void()>> loaders;
    // Each paints one colour button with its field.
    std::vector<std::function<void()>> faces;

    QButtonGroup *selectors = nullptr;
    std::array<QPushButton *, 6> selector{};
    QStackedWidget *pages = nullptr;
    std::array<QGroupBox *, 6> page{};
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    K_Degit *preview = nullptr;
    QComboBox *colourSet = nullptr;

    // The elements that follow a field.
    QGroupBox *seiriNumBox = nullptr;
    std::array<QGroupBox *, 3> panelStateBox{};
    std::array<QComboBox *, 4> infoCell{};
    QCheckBox *infoCountFromZero = nullptr;
    QComboBox *infoDataCol = nullptr;
    QGroupBox *seiriPlgBox = nullptr;
    QGroupBox *seiriDateBox = nullptr;
    QLineEdit *plgPath = nullptr;
    QPushButton *plgChoose = nullptr;
    QPushButton *plgClear = nullptr;
    QListWidget *plgProperties = nullptr;
    QPlainTextEdit *plgComment = nullptr;
    QLabel *fixedDate = nullptr;
    QCheckBox *remoteEnabled = nullptr;
    QSpinBox *remotePort = nullptr;
    QCheckBox *remoteLan = nullptr;
    QHBoxLayout *remoteRow = nullptr;
    QHBoxLayout *remoteSecondRow = nullptr;
    QLineEdit *remoteToken = nullptr;
    QPushButton *remoteTokenCopy = nullptr;
    // Each puts one of the remote control's options into its control.
    std::vector<std::function<void()>> remoteLoaders;
    // The same for the kinds of fare.
    std::vector<std::function<void()>> fareKindLoaders;
    // And for the strip's languages.
    std::vector<std::function<void()>> languageLoaders;

    QPointer<OptionsDialog> guard() { return QPointer<OptionsDialog>(&d); }

    void follow()
    {
        seiriNumBox->setEnabled(o.AutoSeiriNum != 0);
        for (QGroupBox *box : panelStateBox) {
            box->setEnabled(o.PanelIndividual == 1);
            box->setVisible(o.PanelIndividual == 1);
        }
        for (std::size_t i = 0; i < infoCell.size(); ++i)
            infoCell[i]->setEnabled(o.InfoEnable[i] != 0);
        infoCountFromZero->setEnabled(o.InfoEnable[0] != 0);
        infoDataCol->setEnabled(o.InfoEnable[3] != 0);
        for (QGroupBox *box : {seiriPlgBox, seiriDateBox}) {
            box->setEnabled(o.UseSeiriPrev != 0);
            box->setVisible(o.UseSeiriPrev != 0);
        }
        remoteLan->setEnabled(d.remote_.enabled);
        if (remoteTokenCopy)
            remoteTokenCopy->setEnabled(!d.remote_.token.isEmpty());
    }

    void showFareKinds()
    {
        const bool wasLoading = loading;
        loading = true;
        for (const auto &load : fareKindLoaders)
            load();
        loading = wasLoading;
    }

    void showLanguages()
    {
        const bool wasLoading = loading;
        loading = true;
        for (const auto &load : languageLoaders)
            load();
        loading = wasLoading;
    }

    void showRemote()
    {
        const bool wasLoading = loading;
        loading = true;
        for (const auto &load : remoteLoaders)
            load();
        loading = wasLoading;
        follow();
    }

    void takePreviewColours()
    {
        preview->setBackColor(o.DegitBackColor);
        preview->setBaseForeColor(o.DegitBaseColor);
        preview->setDegitForeColor(o.DegitLitColor);
    }

    // The set the colour fields hold, or no entry when they hold none.
    void showColourSet()
    {
        const std::optional<std::size_t> held = colourSetOf(o);
        const bool wasLoading = loading;
        loading = true;
        colourSet->setCurrentIndex(held ? static_cast<int>(*held) : -1);
        loading = wasLoading;
    }

    // A set's colours into the fields, and so onto every colour button and
    // the preview, as if the user had chosen each of them.
    void takeColourSet(std::size_t i)
    {
        setBoardColours(o, colourSets()[i].colours);
        for (const auto &paint : faces)
            paint();
        takePreviewColours();
        showColourSet();
    }

    // --- Plain elements ---

    QLabel *label(QWidget *parent, const QString &text, QPoint at)
    {
        auto *l = new QLabel(text, parent);
        l->move(at);
        l->adjustSize();
        return l;
    }

    QLabel *note(QWidget *parent, const QString &text, const QRect &geometry)
    {
        auto *l = new QLabel(text, parent);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Taller when the font needs more lines than the place was drawn for.
        l->setGeometry(geometry.x(), geometry.y(), geometry.width(),
                       qMax(geometry.height(), l->heightForWidth(geometry.width())));
        return l;
    }

    QGroupBox *box(QWidget *parent, const QString &title, const QRect &geometry, const QString &name = {})
    {
        auto *b = new QGroupBox(title, parent);
        b->setGeometry(geometry);
        b->setObjectName(name);
        return b;
    }

    QPushButton *button(QWidget *parent, const QString &text, const QRect &geometry, const QString &name)
    {
        auto *b = new QPushButton(text, parent);
        b->setGeometry(geometry);
        b->setObjectName(name);
        return b;
    }

    // --- Controls bound to a field ---

    QLineEdit *edit(QWidget *parent, const QRect &geometry, QString &field, const QString &name)
    {
        auto *e = new QLineEdit(parent);
        e->setGeometry(geometry);
        e->setObjectName(name);
        // textChanged, not textEdited: a path put in by a chooser counts too.
        QObject::connect(e, &QLineEdit::textChanged, &d, [this, &field](const QString &text) {
            if (!loading)
                field = text;
        });
        loaders.push_back([e, &field] { e->setText(field); });
        return e;
    }

    QCheckBox *check(QWidget *parent, const QString &text, const QRect &geometry, i16 &field, const QString &name)
    {
        auto *c = new QCheckBox(text, parent);
        if (geometry.size().isEmpty()) {
            c->move(geometry.topLeft());
            c->adjustSize();
        } else {
            c->setGeometry(geometry);
        }
        c->setObjectName(name);
        QObject::connect(c, &QCheckBox::toggled, &d, [this, &field](bool on) {
            if (loading)
                return;
            field = on ? 1 : 0;
            follow();
        });
        loaders.push_back([c, &field] { c->setChecked(field != 0); });
        return c;
    }

    // Entry i stands for the value first + i. A value with no entry shows
    // entry `none`, the one the board draws it as (-1: none at all).
    QComboBox *list(QWidget *parent, QPoint at, int width, const QStringList &entries, i16 &field, int first,
                    const QString &name, int none = -1)
    {
        auto *l = new QComboBox(parent);
        l->setGeometry(at.x(), at.y(), width, kListHeight);
        l->setEditable(false);
        l->addItems(entries);
        l->setObjectName(name);
        QObject::connect(l, &QComboBox::currentIndexChanged, &d, [this, &field, first](int index) {
            if (!loading && index >= 0)
                field = static_cast<i16>(first + index);
        });
        loaders.push_back([l, &field, first, none] {
            const int index = field - first;
            l->setCurrentIndex(index >= 0 && index < l->count() ? index : none);
        });
        return l;
    }

    // A width keeps a long text from running under the radio beside it, a
    // height the radio off the row below; 0 is as much as the text asks for.
    QRadioButton *radio(QWidget *parent, const QString &text, QPoint at, const QString &name, QSize size = {})
    {
        auto *r = new QRadioButton(text, parent);
        r->move(at);
        r->adjustSize();
        r->resize(size.width() > 0 ? size.width() : r->width(), size.height() > 0 ? size.height() : r->height());
        r->setObjectName(name);
        return r;
    }

    QRadioButton *wrappingRadio(QWidget *parent, const QString &text, const QRect &geometry, const QString &name)
    {
        auto *r = new WrappingRadio(parent);
        r->setGeometry(geometry);
        r->setObjectName(name);
        const int indicator = r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r) +
                              r->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, r);
        QLabel *label = wrapInside(r, text, indicator, 0, Qt::AlignLeft | Qt::AlignVCenter);
        // Taller when the font needs more lines than the place was drawn for.
        const int needed = label->heightForWidth(label->width());
        if (needed > r->height()) {
            r->resize(r->width(), needed);
            label->resize(label->width(), needed);
        }
        return r;
    }

    // Button i sets the field to i.
    void radioGroup(std::initializer_list<QRadioButton *> buttons, i16 &field)
    {
        auto *group = new QButtonGroup(&d);
        int id = 0;
        for (QRadioButton *b : buttons)
            group->addButton(b, id++);
        QObject::connect(group, &QButtonGroup::idToggled, &d, [this, &field](int which, bool on) {
            if (loading || !on)
                return;
            field = static_cast<i16>(which);
            follow();
        });
        loaders.push_back([group, &field] {
            if (QAbstractButton *b = group->button(field)) {
                b->setChecked(true);
                return;
            }
            // An exclusive group never lets its last checked button go.
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons())
                b->setChecked(false);
            group->setExclusive(true);
        });
    }

    QPushButton *colour(QWidget *parent, const QRect &geometry, OleColor &field, const QString &name,
                        std::function<void()> after = {})
    {
        QPushButton *b = button(parent, QString(), geometry, name);
        QObject::connect(b, &QPushButton::clicked, &d, [this, b, &field, after] {
            if (!d.choosers_.chooseColor)
                return;
            d.choosers_.chooseColor(&d, field, d.custColors_,
                                    [self = guard(), this, b, &field, after](std::optional<OleColor> chosen) {
                                        if (!self)
                                            return;
                                        if (chosen) {
                                            field = *chosen;
                                            paintFace(b, *chosen);
                                        }
                                        if (after)
                                            after();
                                        showColourSet();
                                    });
        });
        loaders.push_back([b, &field] { paintFace(b, field); });
        faces.push_back([b, &field] { paintFace(b, field); });
        return b;
    }

    // "..." beside `target`: a chosen file becomes its text (and so its field).
    void fileButton(QWidget *parent, const QRect &geometry, QLineEdit *target, const QString &title,
                    const QString &filter)
    {
        QPushButton *b =
            button(parent, QStringLiteral("..."), geometry, target->objectName() + QStringLiteral("Choose"));
        QObject::connect(b, &QPushButton::clicked, &d, [this, target, title, filter] {
            if (!d.choosers_.chooseFile)
                return;
            d.choosers_.chooseFile(&d, title, filter, [self = guard(), target](const QString &path) {
                if (self && !path.isEmpty())
                    target->setText(path);
            });
        });
    }

    void folderButton(QWidget *parent, const QRect &geometry, QLineEdit *target)
    {
        QPushButton *b =
            button(parent, QStringLiteral("..."), geometry, target->objectName() + QStringLiteral("Choose"));
        QObject::connect(b, &QPushButton::clicked, &d, [this, target] {
            if (!d.choosers_.chooseFolder)
                return;
            d.choosers_.chooseFolder(&d, kFolderTitle, [self = guard(), target](const QString &folder) {
                if (self && !folder.isEmpty())
                    target->setText(folder);
            });
        });
    }

    void openButton(QWidget *parent, const QString &text, const QRect &geometry, QLineEdit *source)
    {
        QPushButton *b = button(parent, text, geometry, source->objectName() + QStringLiteral("Open"));
        QObject::connect(b, &QPushButton::clicked, &d, [this, source] {
            // The box may hold anything; only an existing folder goes to the
            // file manager, never a file or a program to start.
            const QString folder = source->text();
            if (!folder.isEmpty() && QFileInfo(folder).isDir() && d.choosers_.openFolder)
                d.choosers_.openFolder(folder);
        });
    }

    // --- The window ---

    void build()
    {
        d.setWindowTitle(QStringLiteral("オプション"));
        d.setFixedSize(kClientWidth, kClientHeight);
        QPalette pal = d.palette();
        pal.setColor(QPalette::Window, kGrey);
        // The style's disabled text is about as light as this background.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
        d.setPalette(pal);
        d.setAutoFillBackground(true);

        const QString selectorText[6] = {
            QStringLiteral("運賃データと") + ideo(1) + QStringLiteral("放送用データ"),
            QStringLiteral("パネルと整理券番号表示"),
            QStringLiteral("デジタル部品と情報用数字"),
            QStringLiteral("停名の設定"),
            QStringLiteral("サウンド"),
            ideo(2) + QStringLiteral("整理券") + ideo(3) + QStringLiteral("プレビュー"),
        };
        const QString pageTitle[6] = {
            QStringLiteral("運賃データと放送用データ"),
            QStringLiteral("パネルと整理券番号表示"),
            QStringLiteral("デジタル部品と情報用数字"),
            QStringLiteral("停名の設定"),
            QStringLiteral("サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）"),
            QStringLiteral("整理券プレビュー"),
        };
        const int selectorY[6] = {3, 60, 116, 172, 228, 284};

        // The positions suit this proportional face at 9 points;
        // a fixed-width Japanese face runs the texts under their neighbours.
        ensureFontSubstitutions();
        d.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));

        pages = new QStackedWidget(&d);
        pages->setGeometry(97, 5, 533, kStackHeight);
        selectors = new QButtonGroup(&d);
        selectors->setExclusive(true);
        for (int i = 0; i < 6; ++i) {
            const auto n = static_cast<std::size_t>(i);
            selector[n] = button(&d, QString(), {6, selectorY[i], 83, 56}, QStringLiteral("PageSelector%1").arg(i));
            selector[n]->setCheckable(true);
            wrapInside(selector[n], selectorText[i], 2, 2, Qt::AlignCenter);
            selectors->addButton(selector[n], i);
            page[n] = new QGroupBox(pageTitle[i]);
            page[n]->setObjectName(QStringLiteral("Page%1").arg(i));
            pages->addWidget(page[n]);
        }
        QObject::connect(selectors, &QButtonGroup::idClicked, &d, [this](int i) { d.showPage(i); });

        buildPage0(page[0]);
        buildPage1(page[1]);
        buildPage2(page[2]);
        buildPage3(page[3]);
        buildPage4(page[4]);
        buildPage5(page[5]);

        ok = button(&d, QStringLiteral("OK"), {437, 343, 92, 25}, QStringLiteral("OK"));
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &d, [this] { d.accept(); });
        cancel = button(&d, QStringLiteral("キャンセル"), {533, 343, 92, 25}, QStringLiteral("Cancel"));
        QObject::connect(cancel, &QPushButton::clicked, &d, [this] { d.reject(); });
        loaders.push_back([this] { takePreviewColours(); });
        fitHeight();
    }

    // The dialog as tall as its tallest laid-out page asks, never less than
    // designed: the last page lays itself out from what its controls ask for.
    void fitHeight()
    {
        if (!pages || !ok || !cancel)
            return; // still being built
        placeRemoteLan();
        int need = kStackHeight;
        for (QGroupBox *p : page) {
            QLayout *l = p ? p->layout() : nullptr;
            if (!l)
                continue;
            for (QLayout *nested : p->findChildren<QLayout *>())
                nested->invalidate();
            l->invalidate();
            need = qMax(need,
                        l->hasHeightForWidth() ? l->totalHeightForWidth(pages->width()) : l->totalSizeHint().height());
        }
        const int height = qMin(kMaxClientHeight, kClientHeight + need - kStackHeight);
        d.setFixedSize(kClientWidth, height);
        pages->setGeometry(97, 5, 533, height - kClientHeight + kStackHeight);
        for (QPushButton *b : {ok, cancel})
            b->move(b->x(), height - kClientHeight + 343);
        // In place now, shown or not: the pages fill the stack, the laid-out
        // controls their page.
        pages->layout()->activate();
        for (QGroupBox *p : page) {
            if (!p || !p->layout())
                continue;
            p->layout()->activate();
            for (QWidget *w : p->findChildren<QWidget *>()) // parents first
                if (w->layout())
                    w->layout()->activate();
        }
    }

    void buildPage0(QGroupBox *p)
    {
        label(p, QStringLiteral("運賃データ(*.hy3)のあるフォルダー："), {18, 33});
        QLineEdit *fare = edit(p, {31, 53, 443, 21}, o.FareDir, QStringLiteral("FareDir"));
        folderButton(p, {476, 52, 49, 24}, fare);
        openButton(p, QStringLiteral("上記運賃データのフォルダを開く"), {33, 80, 295, 26}, fare);

        label(p, QStringLiteral("放送用データ(*****Tp.csv)のあるフォルダー："), {19, 125});
        QLineEdit *tape = edit(p, {32, 142, 443, 21}, o.TapeDir, QStringLiteral("TapeDir"));
        folderButton(p, {477, 141, 49, 24}, tape);
        openButton(p, QStringLiteral("上記放送用データのフォルダを開く"), {35, 169, 295, 26}, tape);
        buildFareKinds(p);
    }

    // The kinds of fare the board goes through (the companions of a route's
    // fare file) and how long each shows.
    void buildFareKinds(QGroupBox *p)
    {
        QGroupBox *kinds =
            box(p, QStringLiteral("運賃の種類（小児・IC の運賃データがある系統で、入れた種類を順に表示）"),
                {10, 215, 514, 80});
        FareKindOptions &f = d.fareKinds_;
        const QString names[4] = {QStringLiteral("FareKindAdult"), QStringLiteral("FareKindChild"),
                                  QStringLiteral("FareKindIc"), QStringLiteral("FareKindChildIc")};
        for (const FareKind kind : kFareKinds) {
            const int i = static_cast<int>(kind);
            auto *c = new QCheckBox(fareKindLabel(kind), kinds);
            c->setObjectName(names[i]);
            c->move(15 + 120 * i, 24);
            c->adjustSize();
            QObject::connect(c, &QCheckBox::toggled, &d, [this, &f, kind](bool on) {
                if (loading)
                    return;
                // Turned on in the list's order, whatever order they had.
                std::vector<FareKind> chosen;
                for (const FareKind k : kFareKinds)
                    if (k == kind ? on : std::find(f.kinds.begin(), f.kinds.end(), k) != f.kinds.end())
                        chosen.push_back(k);
                f.kinds = chosen;
            });
            fareKindLoaders.push_back(
                [c, &f, kind] { c->setChecked(std::find(f.kinds.begin(), f.kinds.end(), kind) != f.kinds.end()); });
        }
        label(kinds, QStringLiteral("1 種類を表示する秒数："), {15, 53});
        auto *seconds = new QSpinBox(kinds);
        seconds->setObjectName(QStringLiteral("FareKindSeconds"));
        seconds->setRange(FareKindOptions::kMinSeconds, FareKindOptions::kMaxSeconds);
        seconds->setSuffix(QStringLiteral(" 秒"));
        seconds->setGeometry(150, 49, 68, 21);
        QObject::connect(seconds, &QSpinBox::valueChanged, &d, [this, &f](int value) {
            if (!loading)
                f.seconds = value;
        });
        fareKindLoaders.push_back([seconds, &f] { seconds->setValue(f.seconds); });
    }

    void buildPage1(QGroupBox *p)
    {
        seiriNumBox = box(p, QString(), {9, 20, 233, 259}, QStringLiteral("SeiriNumBox"));
        // A sibling over the box's top edge, so disabling the box leaves the
        // check usable; it covers the frame line behind its text.
        QCheckBox *autoNum = check(p, QStringLiteral("整理券番号自動表示機能を使用"), {19, 21, 189, 14}, o.AutoSeiriNum,
                                   QStringLiteral("AutoSeiriNum"));
        autoNum->setAutoFillBackground(true);
        autoNum->raise();

        QGroupBox *s = seiriNumBox;
        note(s, QStringLiteral("※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。"),
             {7, 20, 217, 38});
        label(s, QStringLiteral("整理券番号のバックライトカラー(文字色)"), {10, 66});
        label(s, QStringLiteral("OFF："), {17, 84});
        // One row with "OFF：", clear of the colour buttons below.
        label(s, QStringLiteral("ON1："), {83, 84});
        label(s, QStringLiteral("ON2："), {154, 84});
        const int colourX[3] = {11, 81, 150};
        for (std::size_t i = 0; i < 3; ++i)
            colour(s, {colourX[i], 97, 64, 18}, o.SeiriNumColor[i], QStringLiteral("SeiriNumColor%1").arg(i));
        label(s, QStringLiteral("整理券番号表示設定"), {7, 123});
        list(s, {9, 142}, 218, styleEntries(), o.SeiriNumStyle, 0, QStringLiteral("SeiriNumStyle"));
        check(s, QStringLiteral("数字が1桁の番号は頭に0を付け足す"), {11, 178, 0, 0}, o.SeiriNumZeroPad,
              QStringLiteral("SeiriNumZeroPad"));

        QGroupBox *panel = box(p, QStringLiteral("本体パネル"), {248, 19, 279, 260});
        radioGroup({radio(panel, QStringLiteral("内蔵しているパネルを自動で割り当てる"), {14, 15},
                          QStringLiteral("PanelIndividual0")),
                    radio(panel, QStringLiteral("個別に設定する"), {14, 34}, QStringLiteral("PanelIndividual1"))},
                   o.PanelIndividual);
        const QString stateTitle[3] = {QStringLiteral("バックライトOFF時の画像："), QStringLiteral("ON1の画像："),
                                       QStringLiteral("ON2の画像：")};
        const QRect stateRect[3] = {{10, 56, 261, 59}, {10, 121, 261, 63}, {10, 192, 262, 60}};
        for (std::size_t i = 0; i < 3; ++i) {
            QGroupBox *b = box(panel, stateTitle[i], stateRect[i], QStringLiteral("PanelStateBox%1").arg(i));
            panelStateBox[i] = b;
            radioGroup({radio(b, QStringLiteral("内蔵"), {16, 16}, QStringLiteral("PanelUserBuiltin%1").arg(i),
                              {110 - 16, 16}),
                        radio(b, QStringLiteral("ユーザーパネル"), {110, 16}, QStringLiteral("PanelUserFile%1").arg(i),
                              {0, 16})},
                       o.PanelUser[i]);
            QLineEdit *path = edit(b, {7, 32, 216, 19}, o.PanelPath[i], QStringLiteral("PanelPath%1").arg(i));
            fileButton(b, {227, 32, 28, 20}, path, kPictureTitle, kPictureFilter);
        }

        auto *band = new QLabel(p);
        band->setObjectName(QStringLiteral("PanelNoteBand"));
        band->setGeometry(28, 287, 336, 13);
        QPalette yellow = band->palette();
        yellow.setColor(QPalette::Window, QColor(255, 255, 0));
        band->setPalette(yellow);
        band->setAutoFillBackground(true);
        QLabel *panelNote =
            note(p,
                 QStringLiteral(
                     "※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きいパネルの場合、はみ出た部分"
                     "（右・下）が切り取られます。逆に小さいパネルの場合は左上から表示され、余白部分はグレーになりま"
                     "すのでご注意ください。"),
                 {18, 288, 498, 35});
        panelNote->setObjectName(QStringLiteral("PanelNote"));
    }

    // The x, in the check's parent, that centres something `width` wide in
    // blank run `run` (counted from 0) of the check's text.
    static int inBlankRun(QCheckBox *check, int run, int width)
    {
        const QString text = check->text();
        int from = 0;
        int to = 0;
        for (int i = 0, seen = 0; i < text.size(); ++i) {
            if (!text[i].isSpace())
                continue;
            int end = i;
            while (end < text.size() && text[end].isSpace())
                ++end;
            if (seen++ == run) {
                from = i;
                to = end;
                break;
            }
            i = end;
        }
        QStyleOptionButton opt;
        opt.initFrom(check);
        opt.text = text;
        const int left = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check).left();
        const QFontMetrics fm = check->fontMetrics();
        const int start = fm.horizontalAdvance(text.left(from));
        const int blank = fm.horizontalAdvance(text.mid(from, to - from));
        return check->x() + left + start + (blank - width) / 2;
    }

    void buildPage2(QGroupBox *p)
    {
        QGroupBox *colours =
            box(p, QStringLiteral("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"),
                {10, 19, 514, 55});
        const auto previewFollows = [this] { takePreviewColours(); };
        label(colours, QStringLiteral("背景色："), {5, 30});
        colour(colours, {47, 26, 65, 19}, o.DegitBackColor, QStringLiteral("DegitBackColor"), previewFollows);
        label(colours, QStringLiteral("未発光時の文字色："), {116, 31});
        colour(colours, {218, 25, 65, 19}, o.DegitBaseColor, QStringLiteral("DegitBaseColor"), previewFollows);
        label(colours, QStringLiteral("発光時の文字色："), {289, 31});
        colour(colours, {380, 27, 65, 19}, o.DegitLitColor, QStringLiteral("DegitLitColor"), previewFollows);
        label(colours, QStringLiteral("プレビュー"), {452, 11});
        preview = new K_Degit(colours);
        preview->setObjectName(QStringLiteral("DegitPreview"));
        preview->move(453, 26);
        preview->setUserSet(false);
        preview->setDegitSize(0);
        preview->setValue(QStringLiteral("123"));
        takePreviewColours();

        QGroupBox *info = box(p, QStringLiteral("情報用数字の設定"), {10, 83, 517, 204});
        const QString tail = ideo(6) + QStringLiteral("コマ目に表示する。");
        const QString checkText[4] = {
            QStringLiteral("停留所の順番（区間・個数）を、") + ideo(6) + spaces(2) +
                QStringLiteral("コマ目に表示する。"),
            QStringLiteral("整理券番号を、") + spaces(2) + tail,
            QStringLiteral("系統番号を、") + spaces(2) + tail,
            QStringLiteral("データの") + ideo(3) + spaces(2) + ideo(5) + QStringLiteral("列目の値を、") + spaces(2) +
                tail,
        };
        const QRect checkRect[4] = {{19, 29, 350, 19}, {19, 61, 294, 19}, {19, 92, 294, 19}, {19, 126, 405, 19}};
        const int cellY[4] = {27, 60, 92, 124};
        std::array<QCheckBox *, 4> checks{};
        for (std::size_t i = 0; i < 4; ++i)
            checks[i] = check(info, checkText[i], checkRect[i], o.InfoEnable[i], QStringLiteral("InfoEnable%1").arg(i));
        infoCountFromZero = check(info, QStringLiteral("0から数える"), {373, 30, 0, 0}, o.InfoCountFromZero,
                                  QStringLiteral("InfoCountFromZero"));
        // The lists sit in the blank runs of the check texts, above them,
        // wherever the face puts the runs.
        const int lastRun[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < 4; ++i) {
            infoCell[i] = list(info, {inBlankRun(checks[i], lastRun[i], 55), cellY[i]}, 55, numbers(40), o.InfoCell[i],
                               1, QStringLiteral("InfoCell%1").arg(i));
            infoCell[i]->raise();
        }
        infoDataCol = list(info, {inBlankRun(checks[3], 0, 55), 125}, 55, numbers(150), o.InfoDataCol, 1,
                           QStringLiteral("InfoDataCol"));
        infoDataCol->raise();
        note(info,
             QStringLiteral(
                 "デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定してください。また、これ"
                 "ら情報用数字は運賃の表示よりも優先されます。"),
             {18, 167, 455, 26});

        // Below the boxes: the list follows its label, wherever the face
        // ends the label.
        QLabel *setLabel =
            label(p, QStringLiteral("配色セット（数字・停名・「次は」・整理券番号の色をまとめて変更）："), {18, 301});
        QStringList setNames;
        for (const ColourSet &set : colourSets())
            setNames << set.name;
        colourSet = new QComboBox(p);
        colourSet->setGeometry(setLabel->geometry().right() + 5, 297, 100, kListHeight);
        colourSet->setEditable(false);
        colourSet->addItems(setNames);
        colourSet->setObjectName(QStringLiteral("BoardColourSet"));
        QObject::connect(colourSet, &QComboBox::currentIndexChanged, &d, [this](int index) {
            if (!loading && index >= 0)
                takeColourSet(static_cast<std::size_t>(index));
        });
        loaders.push_back([this] { showColourSet(); });
    }

    // The strip draws a face or prefix mode with no entry (nothing chosen
    // yet, or a value from a file) as the first entry: Gothic, no prefix.
    static constexpr int kDrawnAsFirst = 0;

    void buildPage3(QGroupBox *p)
    {
        const QString bold = QStringLiteral("太字（表示の不具合はサポート対象外）");

        // Closer together than the boxes once were, to leave room for the
        // languages below them.
        QGroupBox *name = box(p, QStringLiteral("停名部分の設定"), {22, 16, 498, 112});
        label(name, QStringLiteral("背景色："), {33, 22});
        colour(name, {77, 18, 85, 20}, o.ChimeiBackColor, QStringLiteral("ChimeiBackColor"));
        label(name, QStringLiteral("文字色："), {174, 21});
        colour(name, {219, 17, 85, 20}, o.ChimeiForeColor, QStringLiteral("ChimeiForeColor"));
        label(name, QStringLiteral("フォントオプション："), {35, 62});
        list(name, {137, 59}, 251,
             {QStringLiteral("ゴシック体"), QStringLiteral("明朝体"), QStringLiteral("漢字はゴシック、それ以外は明朝"),
              QStringLiteral("漢字は明朝、それ以外はゴシック"), QStringLiteral("英数字はゴシック、それ以外は明朝")},
             o.ChimeiFontMode, 0, QStringLiteral("ChimeiFontMode"), kDrawnAsFirst);
        check(name, bold, {145, 88, 0, 0}, o.ChimeiBold, QStringLiteral("ChimeiBold"));

        QGroupBox *prefix =
            box(p, QStringLiteral("「次は」の表示設定(データの最初は「次は」は表示されません)"), {22, 134, 499, 128});
        label(prefix, QStringLiteral("「次は」表示オプション："), {22, 22});
        list(prefix, {144, 20}, 273,
             {QStringLiteral("「次は」表示なし"), QStringLiteral("「次は」を表示（「は」が小さい）"),
              QStringLiteral("「次は」を表示（同じ大きさ）")},
             o.TsugiwaMode, 0, QStringLiteral("TsugiwaMode"), kDrawnAsFirst);
        label(prefix, QStringLiteral("「次は」の文字色："), {144, 54});
        colour(prefix, {238, 50, 85, 20}, o.TsugiwaColor, QStringLiteral("TsugiwaColor"));
        label(prefix, QStringLiteral("フォントオプション："), {41, 81});
        list(prefix, {143, 78}, 251,
             {QStringLiteral("すべてゴシック体"), QStringLiteral("「は」だけ明朝体"), QStringLiteral("すべて明朝体"),
              QStringLiteral("「は」だけゴシック体")},
             o.TsugiwaFontMode, 0, QStringLiteral("TsugiwaFontMode"), kDrawnAsFirst);
        check(prefix, bold, {145, 107, 0, 0}, o.TsugiwaBold, QStringLiteral("TsugiwaBold"));
        buildLanguages(p);
    }

    // The languages the strip goes through, one after another, and how long
    // each shows. Japanese, the board's own, cannot be turned off.
    void buildLanguages(QGroupBox *p)
    {
        QGroupBox *group = box(p, QStringLiteral("停留所名の言語"), {22, 268, 499, 62});
        LanguageOptions &l = d.languages_;
        const QString names[kLanguageCount] = {QStringLiteral("LanguageJa"), QStringLiteral("LanguageEn"),
                                               QStringLiteral("LanguageZhHans"), QStringLiteral("LanguageZhHant"),
                                               QStringLiteral("LanguageKo")};
        int x = 15;
        for (const Language language : kLanguages) {
            auto *c = new QCheckBox(languageLabel(language), group);
            c->setObjectName(names[languageIndex(language)]);
            c->move(x, 17);
            c->adjustSize();
            x += c->width() + 12;
            if (language == Language::Ja) {
                c->setChecked(true);
                c->setEnabled(false);
                continue;
            }
            QObject::connect(c, &QCheckBox::toggled, &d, [this, &l, language](bool on) {
                if (loading)
                    return;
                // Turned on in the list's order, Japanese first.
                std::vector<Language> chosen;
                for (const Language k : kLanguages)
                    if (k == Language::Ja ||
                        (k == language ? on
                                       : std::find(l.languages.begin(), l.languages.end(), k) != l.languages.end()))
                        chosen.push_back(k);
                l.languages = chosen;
            });
            languageLoaders.push_back([c, &l, language] {
                c->setChecked(std::find(l.languages.begin(), l.languages.end(), language) != l.languages.end());
            });
        }
        label(group, QStringLiteral("1 言語を表示する秒数："), {15, 40});
        auto *seconds = new QSpinBox(group);
        seconds->setObjectName(QStringLiteral("LanguageSeconds"));
        seconds->setRange(LanguageOptions::kMinSeconds, LanguageOptions::kMaxSeconds);
        seconds->setSuffix(QStringLiteral(" 秒"));
        seconds->setGeometry(150, 36, 68, 21);
        QObject::connect(seconds, &QSpinBox::valueChanged, &d, [this, &l](int value) {
            if (!loading)
                l.seconds = value;
        });
        languageLoaders.push_back([seconds, &l] { seconds->setValue(l.seconds); });
    }

    // A sound box with its "..." at `choose`.
    void sound(QWidget *parent, const QRect &geometry, QPoint choose, QString &field, const QString &name)
    {
        QLineEdit *e = edit(parent, geometry, field, name);
        fileButton(parent, {choose, QSize(29, 22)}, e, kSoundTitle, kSoundFilter);
    }

    void buildPage4(QGroupBox *p)
    {
        label(p, QStringLiteral("系統設定時のサウンド："), {15, 21});
        sound(p, {138, 19, 359, kEditHeight}, {500, 18}, o.SndRouteSet, QStringLiteral("SndRouteSet"));
        label(p, QStringLiteral("リセット時のサウンド："), {17, 48});
        sound(p, {138, 45, 359, kEditHeight}, {500, 44}, o.SndReset, QStringLiteral("SndReset"));

        auto *boxes = new QStackedWidget(p);
        boxes->setGeometry(12, 102, 515, 195);
        auto *which = new QButtonGroup(&d);
        which->setExclusive(true);
        QPushButton *stepSelector = button(p, QStringLiteral("送り・戻し時のサウンド..."), {14, 72, 177, 25},
                                           QStringLiteral("StepSndSelector"));
        QPushButton *preSelector =
            button(p, QStringLiteral("放送前のサウンド..."), {191, 72, 177, 25}, QStringLiteral("PreTapeSndSelector"));
        for (QPushButton *b : {stepSelector, preSelector}) {
            b->setCheckable(true);
            which->addButton(b);
        }
        which->setId(stepSelector, 0);
        which->setId(preSelector, 1);
        stepSelector->setChecked(true);
        QObject::connect(which, &QButtonGroup::idClicked, boxes, &QStackedWidget::setCurrentIndex);
        check(p, QStringLiteral("英語の放送を続ける"), {376, 76, 0, 0}, o.EnglishAnnouncements,
              QStringLiteral("EnglishAnnouncements"));

        auto *step = new QGroupBox(QStringLiteral("送り・戻し時のサウンド"));
        step->setObjectName(QStringLiteral("StepSndBox"));
        boxes->addWidget(step);
        QGroupBox *stepSync = box(step, QStringLiteral("再生方法"), {11, 15, 492, 44});
        // Side by side the two texts are wider than the box: each wraps
        // onto a second line in its half.
        radioGroup({wrappingRadio(stepSync, QStringLiteral("同期再生(サウンドが完全に再生された後で運賃切り替え)"),
                                  {12, 14, 271 - 12, 26}, QStringLiteral("StepSndSync0")),
                    wrappingRadio(stepSync, QStringLiteral("非同期再生(サウンドを再生しながら運賃切り替え)"),
                                  {271, 14, 215, 26}, QStringLiteral("StepSndSync1"))},
                   o.StepSndSync);
        QRadioButton *always = radio(step, QStringLiteral("常に右記のサウンドを鳴らす"), {11, 68},
                                     QStringLiteral("StepSndByColumn0"), {175 - 11, 85 - 68});
        sound(step, {175, 63, 305, kEditHeight}, {482, 62}, o.StepSnd, QStringLiteral("StepSnd"));
        QRadioButton *byColumn = wrappingRadio(
            step,
            QStringLiteral(
                "運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす（指定した列のデ"
                "ータの内容が1～3以外の場合はサウンドは鳴りません）"),
            {11, 85, 489, 30}, QStringLiteral("StepSndByColumn1"));
        radioGroup({always, byColumn}, o.StepSndByColumn);
        // One sentence on the first value's row: 運賃データの [列] 列目のデータが、
        // 「1」の場合 [サウンド], the other two values below the first.
        const int stepY[4] = {0, 118, 143, 168};
        const int stepLabelY[4] = {0, 121, 146, 170};
        const int stepChooseY[4] = {0, 117, 143, 168};
        QLabel *columnText = label(step, QStringLiteral("運賃データの"), {11, stepLabelY[1]});
        columnText->setObjectName(QStringLiteral("StepSndColumnText"));
        QComboBox *column = list(step, {columnText->geometry().right() + 4, stepY[1]}, 56, numbers(150),
                                 o.StepSndColumn, 1, QStringLiteral("StepSndColumn"));
        QLabel *columnTail =
            label(step, QStringLiteral("列目のデータが、"), {column->geometry().right() + 4, stepLabelY[1]});
        columnTail->setObjectName(QStringLiteral("StepSndColumnTail"));
        const int valueX = columnTail->geometry().right() + 2;
        std::array<QLabel *, 4> valueText{};
        int editX = 0;
        for (std::size_t v = 1; v <= 3; ++v) {
            valueText[v] = label(step, QStringLiteral("「%1」の場合").arg(v), {valueX, stepLabelY[v]});
            editX = qMax(editX, valueText[v]->geometry().right() + 4);
        }
        for (std::size_t v = 1; v <= 3; ++v)
            sound(step, {editX, stepY[v], 476 - editX, kEditHeight}, {479, stepChooseY[v]}, o.StepSndByValue[v],
                  QStringLiteral("StepSndByValue%1").arg(v));

        auto *pre = new QGroupBox(
            QStringLiteral("放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。"));
        pre->setObjectName(QStringLiteral("PreTapeSndBox"));
        boxes->addWidget(pre);
        QGroupBox *preSync = box(pre, QStringLiteral("再生方法"), {17, 16, 486, 48});
        radioGroup({wrappingRadio(preSync, QStringLiteral("同期再生(サウンドが完全に再生された後で放送開始)"),
                                  {13, 15, 267 - 13, 26}, QStringLiteral("PreTapeSndSync0")),
                    wrappingRadio(preSync, QStringLiteral("非同期再生(サウンドを再生しながら放送開始)"),
                                  {267, 15, 213, 26}, QStringLiteral("PreTapeSndSync1"))},
                   o.PreTapeSndSync);
        QRadioButton *preAlways = radio(pre, QStringLiteral("常に右記のサウンドを鳴らす"), {8, 73},
                                        QStringLiteral("PreTapeSndByFlag0"), {172 - 8, 93 - 73});
        sound(pre, {172, 68, 305, kEditHeight}, {479, 67}, o.PreTapeSnd, QStringLiteral("PreTapeSnd"));
        QRadioButton *byFlag = wrappingRadio(
            pre,
            QStringLiteral(
                "放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす（フラグの内容が1～3"
                "以外の場合はサウンドは鳴りません）"),
            {8, 93, 494, 25}, QStringLiteral("PreTapeSndByFlag1"));
        radioGroup({preAlways, byFlag}, o.PreTapeSndByFlag);
        const int preY[4] = {0, 123, 145, 168};
        const int preLabelY[4] = {0, 127, 149, 171};
        const int preChooseY[4] = {0, 120, 143, 166};
        for (std::size_t v = 1; v <= 3; ++v) {
            label(pre, QStringLiteral("「%1」の場合").arg(v), {7, preLabelY[v]});
            sound(pre, {67, preY[v], 409, kEditHeight}, {479, preChooseY[v]}, o.PreTapeSndByValue[v],
                  QStringLiteral("PreTapeSndByValue%1").arg(v));
        }

        note(p,
             QStringLiteral(
                 "「放送前のサウンド」再生時は、停名のスクロールが停止することがありますので、あらかじめご了承"
                 "ください。"),
             {17, 300, 416, 30});
    }

    // Laid out by layouts from what each control asks for, so that nothing
    // is cut or hidden whatever the face and the style: the plug-in and date
    // boxes keep their place while hidden, the remote control's row stays at
    // the foot, and the dialog grows when the page needs more (fitHeight()).
    void buildPage5(QGroupBox *p)
    {
        auto *rows = new QVBoxLayout(p);
        rows->setContentsMargins(12, 2, 7, 5);
        rows->setSpacing(4);
        rows->addWidget(check(p, QStringLiteral("整理券プレビュー機能を使用する"), {}, o.UseSeiriPrev,
                              QStringLiteral("UseSeiriPrev")));

        seiriPlgBox = box(p, QStringLiteral("整理券プラグイン設定"), {}, QStringLiteral("SeiriPlgBox"));
        QGroupBox *plg = seiriPlgBox;
        auto *plgRows = new QGridLayout(plg);
        plgRows->setContentsMargins(6, 2, 6, 6);
        plgRows->setHorizontalSpacing(4);
        plgRows->setVerticalSpacing(2);
        auto *plgText = new QLabel(
            QStringLiteral("整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）："), plg);
        plgText->setWordWrap(true); // on two lines in a larger face
        plgRows->addWidget(plgText, 0, 0, 1, 2);
        auto *pathRow = new QHBoxLayout;
        pathRow->setSpacing(3);
        plgPath = edit(plg, {}, o.SeiriPlgPath, QStringLiteral("SeiriPlgPath"));
        plgChoose = button(plg, QStringLiteral("..."), {}, QStringLiteral("SeiriPlgChoose"));
        QObject::connect(plgChoose, &QPushButton::clicked, &d, [this] { d.choosePlugin(); });
        plgClear = button(plg, QStringLiteral("×"), {}, QStringLiteral("SeiriPlgClear"));
        QObject::connect(plgClear, &QPushButton::clicked, &d, [this] { d.clearPlugin(); });
        pathRow->addWidget(plgPath, 1);
        for (QPushButton *b : {plgChoose, plgClear}) {
            b->setFixedWidth(35);
            pathRow->addWidget(b);
        }
        plgRows->addLayout(pathRow, 1, 0, 1, 2);
        plgRows->addWidget(new QLabel(QStringLiteral("上記プラグインのプロパティ："), plg), 2, 0);
        plgRows->addWidget(new QLabel(QStringLiteral("上記プラグインの特記事項："), plg), 2, 1);
        auto *properties = plgProperties = new QListWidget(plg);
        properties->setObjectName(QStringLiteral("SeiriPlgProperties"));
        auto *comment = plgComment = new QPlainTextEdit(plg);
        comment->setObjectName(QStringLiteral("SeiriPlgComment"));
        comment->setReadOnly(true);
        comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QPalette grey = comment->palette();
        grey.setColor(QPalette::Base, kGrey);
        comment->setPalette(grey);
        for (QWidget *w : std::initializer_list<QWidget *>{properties, comment}) {
            w->setMinimumHeight(64);
            w->setMaximumHeight(72);
        }
        plgRows->addWidget(properties, 3, 0);
        plgRows->addWidget(comment, 3, 1);
        plgRows->setColumnStretch(0, 3);
        plgRows->setColumnStretch(1, 2);
        rows->addWidget(plg);

        seiriDateBox = box(p, QStringLiteral("日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）"),
                           {}, QStringLiteral("SeiriDateBox"));
        QGroupBox *date = seiriDateBox;
        auto *dateRows = new QVBoxLayout(date);
        dateRows->setContentsMargins(10, 2, 6, 5);
        dateRows->setSpacing(1);
        QRadioButton *system =
            radio(date, QStringLiteral("システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"), {},
                  QStringLiteral("SeiriDateMode0"));
        QRadioButton *kept = radio(date, QStringLiteral("システムの日付を使用（系統設定した時点の日付を保持）"), {},
                                   QStringLiteral("SeiriDateMode1"));
        QRadioButton *fixed = radio(date, QStringLiteral("右記の日付に固定"), {}, QStringLiteral("SeiriDateMode2"));
        radioGroup({system, kept, fixed}, o.SeiriDateMode);
        auto *keptNote = new QLabel(
            QStringLiteral(
                "系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の日付変更を行"
                "いません。"),
            date);
        keptNote->setWordWrap(true);
        // Under the text of the radio it explains.
        const int indent = kept->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, kept) +
                           kept->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, kept);
        auto *noteRow = new QHBoxLayout;
        noteRow->addSpacing(indent);
        noteRow->addWidget(keptNote, 1);
        dateRows->addWidget(system);
        dateRows->addWidget(kept);
        dateRows->addLayout(noteRow);
        auto *fixedRow = new QHBoxLayout;
        fixedRow->setSpacing(4);
        fixedDate = new QLabel(date);
        fixedDate->setObjectName(QStringLiteral("SeiriFixedDate"));
        fixedDate->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        fixedDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fixedDate->setIndent(3);
        fixedDate->setMinimumWidth(89);
        loaders.push_back([this] { fixedDate->setText(o.SeiriFixedDate); });
        QPushButton *choose = button(date, QStringLiteral("日付選択..."), {}, QStringLiteral("SeiriFixedDateChoose"));
        QObject::connect(choose, &QPushButton::clicked, &d, [this] {
            if (!d.choosers_.chooseDate)
                return;
            d.choosers_.chooseDate(&d, [self = guard(), this](const QDate &chosen) {
                if (!self || !chosen.isValid())
                    return;
                o.SeiriFixedDate = dateField(chosen);
                fixedDate->setText(o.SeiriFixedDate);
            });
        });
        fixedRow->addWidget(fixed);
        fixedRow->addWidget(fixedDate);
        fixedRow->addWidget(choose);
        fixedRow->addStretch(1);
        dateRows->addLayout(fixedRow);
        rows->addWidget(date);

        // Hidden while the preview is off, the boxes keep their room: the
        // page looks the same either way.
        for (QGroupBox *b : {plg, date}) {
            QSizePolicy policy = b->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            b->setSizePolicy(policy);
        }
        rows->addStretch(1);
        rows->addLayout(buildRemoteRow(p));
    }

    // The remote control's options on one row, each control after the one
    // before it, as wide as its text asks.
    QVBoxLayout *buildRemoteRow(QGroupBox *p)
    {
        RemoteOptions &r = d.remote_;
        const auto remoteCheck = [this, p](const QString &text, bool &field, const QString &name) {
            auto *c = new QCheckBox(text, p);
            c->setObjectName(name);
            QObject::connect(c, &QCheckBox::toggled, &d, [this, &field](bool on) {
                if (loading)
                    return;
                field = on;
                follow();
            });
            remoteLoaders.push_back([c, &field] { c->setChecked(field); });
            return c;
        };
        auto *rows = new QVBoxLayout;
        rows->setSpacing(2);
        auto *row = new QHBoxLayout;
        row->setSpacing(5);
        remoteEnabled = remoteCheck(QStringLiteral("リモート操作を使う"), r.enabled, QStringLiteral("RemoteEnabled"));
        auto *portText = new QLabel(QStringLiteral("ポート"), p);
        portText->setObjectName(QStringLiteral("RemotePortText"));
        remotePort = new QSpinBox(p);
        remotePort->setObjectName(QStringLiteral("RemotePort"));
        remotePort->setRange(RemoteOptions::kMinPort, RemoteOptions::kMaxPort);
        remotePort->setMinimumWidth(68);
        QObject::connect(remotePort, &QSpinBox::valueChanged, &d, [this, &r](int port) {
            if (!loading)
                r.port = port;
        });
        remoteLoaders.push_back([this, &r] { remotePort->setValue(r.port); });
        remoteLan = remoteCheck(QStringLiteral("同じネットワークの機器から使う"), r.lan, QStringLiteral("RemoteLan"));
        row->addSpacing(10);
        row->addWidget(remoteEnabled);
        row->addSpacing(12);
        row->addWidget(portText);
        row->addWidget(remotePort);
        row->addSpacing(12);
        row->addWidget(remoteLan);
        row->addStretch(1);
        rows->addLayout(row);
        remoteRow = row;
        remoteSecondRow = new QHBoxLayout;
        remoteSecondRow->addSpacing(10 + 2 * row->spacing() + 12);
        rows->addLayout(remoteSecondRow);
        rows->addLayout(buildTokenRow(p));
        return rows;
    }

    // The API token for tools that cannot pair: shown to be copied into
    // them, and made anew (the program does it, and the old one stops
    // working at once) when it may have leaked.
    QHBoxLayout *buildTokenRow(QGroupBox *p)
    {
        auto *row = new QHBoxLayout;
        row->setSpacing(5);
        auto *text = new QLabel(QStringLiteral("API トークン"), p);
        text->setObjectName(QStringLiteral("RemoteTokenText"));
        remoteToken = new QLineEdit(p);
        remoteToken->setObjectName(QStringLiteral("RemoteToken"));
        remoteToken->setReadOnly(true);
        remoteToken->setPlaceholderText(QStringLiteral("LAN で使い始めるときに作ります"));
        text->setBuddy(remoteToken);
        remoteLoaders.push_back([this] { remoteToken->setText(d.remote_.token); });
        remoteTokenCopy = button(p, QStringLiteral("コピー"), {}, QStringLiteral("RemoteTokenCopy"));
        QObject::connect(remoteTokenCopy, &QPushButton::clicked, &d, [this] {
            if (!d.remote_.token.isEmpty())
                QGuiApplication::clipboard()->setText(d.remote_.token);
        });
        QPushButton *renew = button(p, QStringLiteral("トークンを作り直す"), {}, QStringLiteral("RemoteTokenRenew"));
        QObject::connect(renew, &QPushButton::clicked, &d, [this] { Q_EMIT d.remoteTokenRenewRequested(); });
        row->addSpacing(10);
        row->addWidget(text);
        row->addWidget(remoteToken, 1);
        row->addWidget(remoteTokenCopy);
        row->addWidget(renew);
        return row;
    }

    // 「同じネットワークの機器から使う」 after the port while the row fits the
    // page, on a line of its own below when it does not.
    void placeRemoteLan()
    {
        const QMargins margins = page[5]->contentsMargins() + page[5]->layout()->contentsMargins();
        const int room = pages->width() - margins.left() - margins.right();
        QLayout *from = remoteRow->indexOf(remoteLan) >= 0 ? static_cast<QLayout *>(remoteRow) : remoteSecondRow;
        from->removeWidget(remoteLan);
        remoteRow->invalidate();
        const bool fits = remoteRow->sizeHint().width() + remoteRow->spacing() + remoteLan->sizeHint().width() <= room;
        QBoxLayout *to = fits ? remoteRow : remoteSecondRow;
        to->insertWidget(fits ? remoteRow->count() - 1 : 1, remoteLan); // before the stretch, after the indent
        if (!fits && remoteSecondRow->count() == 2)
            remoteSecondRow->addStretch(1);
    }

    // The plug-in page's lists for the record's plug-in, told to no one: the
    // program puts its own lists back itself.
    void showPluginPage()
    {
        plgProperties->clear();
        plgComment->clear();
        const QSignalBlocker quiet(&d);
        d.SetPlgin(o.SeiriPlgPath);
    }
};

OptionChoosers OptionChoosers::standard()
{
    OptionChoosers c;
    c.chooseColor = [](QWidget *owner, OleColor current, std::array<OleColor, 17> &custom,
                       std::function<void(std::optional<OleColor>)> done) {
        auto *dialog = new QColorDialog(toQColor(current), owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        // Qt keeps one custom table for the process; it is filled from and
        // read back into the table kept for this run, whose 17th colour Qt
        // has no place for.
        const int shared = qMin(QColorDialog::customCount(), static_cast<int>(custom.size()));
        for (int i = 0; i < shared; ++i)
            QColorDialog::setCustomColor(i, toQColor(custom[static_cast<std::size_t>(i)]));
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [dialog, &custom, shared, done = std::move(done)](int result) {
                             for (int i = 0; i < shared; ++i)
                                 custom[static_cast<std::size_t>(i)] = fromQColor(QColorDialog::customColor(i));
                             if (done)
                                 done(result == QDialog::Accepted ? std::optional(fromQColor(dialog->selectedColor()))
                                                                  : std::nullopt);
                         });
        dialog->open();
    };
    c.chooseFile = [](QWidget *owner, const QString &title, const QString &filter,
                      std::function<void(const QString &)> done) {
        auto *dialog = new QFileDialog(owner, title, QString(), filter);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        // Qt's own dialog, so its texts come from the program's translation.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::ExistingFile);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
            if (done)
                done(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
        });
        dialog->open();
    };
    c.chooseFolder = [](QWidget *owner, const QString &title, std::function<void(const QString &)> done) {
        auto *dialog = new QFileDialog(owner, title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
            if (done)
                done(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
        });
        dialog->open();
    };
    c.chooseDate = [](QWidget *owner, std::function<void(const QDate &)> done) {
        auto *dialog = new QDialog(owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setWindowTitle(QStringLiteral("日付の選択"));
        auto *calendar = new QCalendarWidget(dialog);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
        auto *layout = new QVBoxLayout(dialog);
        layout->addWidget(calendar);
        layout->addWidget(buttons);
        QObject::connect(dialog, &QDialog::finished, dialog, [calendar, done = std::move(done)](int result) {
            if (done)
                done(result == QDialog::Accepted ? calendar->selectedDate() : QDate());
        });
        dialog->open();
    };
    c.openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    return c;
}

OptionsDialog::OptionsDialog(Options &options, std::array<OleColor, 17> &custColors, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      options_(options), custColors_(custColors), choosers_(OptionChoosers::standard()),
      ui_(std::make_unique<Ui>(*this))
{
    ui_->build();
    showPage(0);
    showOptions();
    ui_->showRemote();
    ui_->showFareKinds();
    ui_->showLanguages();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::accept()
{
    if (SetProp)
        SetProp();
    QDialog::accept();
}

void OptionsDialog::reject()
{
    // Esc and the window's close box come here too.
    if (opening_ && isVisible()) {
        const bool changed = options_ != opening_->options;
        const bool pluginChanged = options_.SeiriPlgPath != opening_->options.SeiriPlgPath;
        options_ = opening_->options;
        remote_ = opening_->remote;
        fareKinds_ = opening_->fareKinds;
        languages_ = opening_->languages;
        custColors_ = opening_->custColors;
        showOptions();
        ui_->showRemote();
        ui_->showFareKinds();
        ui_->showLanguages();
        if (pluginChanged)
            ui_->showPluginPage();
        // Whatever reached the board while the dialog was open goes too.
        if (changed && SetProp)
            SetProp();
    }
    cancelling_ = true;
    QDialog::reject();
    cancelling_ = false;
}

void OptionsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown by the program, not restored by the window system: what
    // "キャンセル" goes back to.
    if (!event->spontaneous())
        opening_ = Opening{options_, remote_, fareKinds_, languages_, custColors_};
}

void OptionsDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Hidden by the program or the user, not by the window system. The hide
    // of QDialog's destructor never reaches here: a dialog that goes with
    // the program is neither.
    if (!isHidden())
        return;
    if (cancelling_)
        Q_EMIT cancelled();
    else
        Q_EMIT closedWithOk();
}

int OptionsDialog::SetPlgin(const QString &path)
{
    if (path.isEmpty())
        return 0;
    PlgInfo info;
    if (!QV4_GetPlgInfo(path, info))
        return 0;
    ui_->plgComment->setPlainText(QV4_SetPlgComment(path));
    ui_->plgProperties->clear();
    ui_->plgProperties->addItems(plgPropertyLines(info));
    Q_EMIT pluginLoaded(QSize(info.width(), info.height()),
                        info.companies() > 0 ? QV4_SetCorpAddList(path) : QStringList());
    return 2;
}

void OptionsDialog::choosePlugin()
{
    if (!choosers_.chooseFile)
        return;
    choosers_.chooseFile(
        this, QStringLiteral("プラグインの選択"), QStringLiteral("整理券プラグイン(*.4SP)"),
        [self = QPointer<OptionsDialog>(this)](const QString &path) {
            if (!self || path.isEmpty())
                return; // cancelled
            Q_EMIT self->companiesReset();
            if (self->SetPlgin(path)) {
                self->ui_->plgPath->setText(path);
                self->options_.SeiriPlgPath = path;
                return;
            }
            QString reason;
            (void)readTicketDesign(path, &reason);
            messages().show(Message{MessageKind::Error, QStringLiteral("プラグインロードエラー"),
                                    QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"), reason});
        });
}

void OptionsDialog::clearPlugin()
{
    ui_->plgPath->clear();
    options_.SeiriPlgPath.clear();
    ui_->plgProperties->clear();
    ui_->plgComment->clear();
}

void OptionsDialog::changeEvent(QEvent *event)
{
    // Minimised, the dialog would leave the board and the panel disabled
    // with nothing on the screen to end that.
    // A new face or style: the laid-out page may need another height.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        ui_->fitHeight();
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (isVisible()) {
            show();
            raise();
            activateWindow();
        }
    }
    QDialog::changeEvent(event);
}

void OptionsDialog::showOptions()
{
    ui_->loading = true;
    for (const auto &load : ui_->loaders)
        load();
    ui_->loading = false;
    ui_->follow();
}

void OptionsDialog::setRemoteOptions(const RemoteOptions &remote)
{
    remote_ = remote;
    ui_->showRemote();
}

void OptionsDialog::setRemoteToken(const QString &token)
{
    remote_.token = token;
    if (opening_)
        opening_->remote.token = token;
    ui_->showRemote();
}

void OptionsDialog::setFareKindOptions(const FareKindOptions &fareKinds)
{
    fareKinds_ = fareKinds;
    ui_->showFareKinds();
}

void OptionsDialog::setLanguageOptions(const LanguageOptions &languages)
{
    languages_ = languages;
    languages_.languages = withJapaneseFirst(languages.languages);
    ui_->showLanguages();
}

QSpinBox *OptionsDialog::remotePortBox() const
{
    return ui_->remotePort;
}

void OptionsDialog::showPage(int i)
{
    if (i < 0 || i >= static_cast<int>(ui_->page.size()))
        return;
    ui_->pages->setCurrentIndex(i);
    ui_->selector[static_cast<std::size_t>(i)]->setChecked(true);
}

int OptionsDialog::currentPage() const
{
    return ui_->pages->currentIndex();
}

QPushButton *OptionsDialog::pageSelector(int i) const
{
    return i >= 0 && i < static_cast<int>(ui_->selector.size()) ? ui_->selector[static_cast<std::size_t>(i)] : nullptr;
}

QPushButton *OptionsDialog::okButton() const
{
    return ui_->ok;
}

QPushButton *OptionsDialog::cancelButton() const
{
    return ui_->cancel;
}

QWidget *OptionsDialog::page(int i) const
{
    return i >= 0 && i < static_cast<int>(ui_->page.size()) ? ui_->page[static_cast<std::size_t>(i)] : nullptr;
}

QWidget *OptionsDialog::control(const QString &name) const
{
    return findChild<QWidget *>(name);
}

K_Degit *OptionsDialog::previewCell() const
{
    return ui_->preview;
}

QLineEdit *OptionsDialog::pluginPathBox() const
{
    return ui_->plgPath;
}

QPushButton *OptionsDialog::pluginChooseButton() const
{
    return ui_->plgChoose;
}

QPushButton *OptionsDialog::pluginClearButton() const
{
    return ui_->plgClear;
}

QListWidget *OptionsDialog::pluginProperties() const
{
    return ui_->plgProperties;
}

QPlainTextEdit *OptionsDialog::pluginRemarks() const
{
    return ui_->plgComment;
}

QString OptionsDialog::dateField(const QDate &date)
{
    return Options::dateText(date);
}

QStringList OptionsDialog::styleEntries()
{
    return {
        QStringLiteral("1,2,3... 40 （既定の表示）"), QStringLiteral("0,1,2... 39"),
        QStringLiteral("「なし」、1,2... 39"),        QStringLiteral("「なし」、2,3... 40"),
        QStringLiteral("「無券」、1,2... 39"),        QStringLiteral("「無券」、2,3... 40"),
        QStringLiteral("「券なし」、1,2... 39"),      QStringLiteral("「券なし」、2,3... 40"),
        QStringLiteral("「券無し」、1,2... 39"),      QStringLiteral("「券無し」、2,3... 40"),
        QStringLiteral("(無地)、1,2... 39"),          QStringLiteral("(無地)、2,3... 40"),
    };
}

} // namespace mirtos

#include "moc_OptionsDialog.cpp"
