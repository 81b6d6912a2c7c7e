#pragma once
// The options dialog "オプション": six pages that edit the one Options record
// in place, "OK", which applies the options to the board and hides the
// dialog, and "キャンセル" (Esc and the window's close button too), which
// puts everything back as it was when the dialog opened and hides it. Page 5
// reads the ticket plug-in itself and tells the program what the panel takes
// from it through signals; it also holds the remote control's options, which
// are no part of the record.

#include "base/OleColor.h"
#include "settings/FareKindOptions.h"
#include "settings/LanguageOptions.h"
#include "settings/Options.h"
#include "settings/RemoteOptions.h"

#include <QDialog>
#include <QSize>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;

namespace mirtos {

class K_Degit;

// The choosers the dialog uses, replaceable so tests need no real dialogs.
// Each answers through its callback; an empty or missing answer is a cancel.
struct OptionChoosers {
    // The colour, or nothing when cancelled. `custom` is the 17-colour
    // custom table kept for the run; the chooser may change it.
    std::function<void(QWidget *owner, OleColor current, std::array<OleColor, 17> &custom,
                       std::function<void(std::optional<OleColor>)> done)>
        chooseColor;
    // A file: `filter` as Qt name filters ("Waveサウンド(*.wav);;…"), `title`.
    std::function<void(QWidget *owner, const QString &title, const QString &filter,
                       std::function<void(const QString &)> done)>
        chooseFile;
    std::function<void(QWidget *owner, const QString &title, std::function<void(const QString &)> done)> chooseFolder;
    // A date, or an invalid date when cancelled.
    std::function<void(QWidget *owner, std::function<void(const QDate &)> done)> chooseDate;
    // Opens a folder in the desktop's file manager.
    std::function<void(const QString &folder)> openFolder;

    // Qt's colour dialog, file and folder dialogs, a calendar, and the
    // desktop's file manager.
    static OptionChoosers standard();
};

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(Options &options, std::array<OleColor, 17> &custColors, QWidget *parent = nullptr);
    ~OptionsDialog() override;

    Options &options() { return options_; }

    // Runs on "OK" before the dialog hides: applying the options to the
    // board. "キャンセル" runs it too, after putting the record back, when the
    // record had changed: whatever was applied while the dialog was open goes.
    std::function<void()> SetProp;

    void setChoosers(OptionChoosers choosers) { choosers_ = std::move(choosers); }
    const OptionChoosers &choosers() const { return choosers_; }

    // Puts every field of the record into the controls (and so their
    // dependent elements follow); used after the record was replaced.
    void showOptions();

    // The remote control's options, which the last page edits: they live
    // outside the record, so the dialog keeps them, edited in place as the
    // record is. Set, they go onto the controls.
    const RemoteOptions &remoteOptions() const { return remote_; }
    void setRemoteOptions(const RemoteOptions &remote);
    QSpinBox *remotePortBox() const;
    // A token made anew while the dialog is open: shown, and kept by
    // "キャンセル" too (a token given up is never put back).
    void setRemoteToken(const QString &token);
    // The kinds of fare turned on and the seconds each shows, which the
    // first page edits: kept outside the record as the remote's are.
    const FareKindOptions &fareKindOptions() const { return fareKinds_; }
    void setFareKindOptions(const FareKindOptions &fareKinds);
    // The strip's languages and the seconds each shows, which the stop-name
    // page edits, kept the same way; Japanese stays on whatever is set.
    const LanguageOptions &languageOptions() const { return languages_; }
    void setLanguageOptions(const LanguageOptions &languages);

    // Page i in front, its selector pressed.
    void showPage(int i);
    int currentPage() const;

    // Page 5's ticket plug-in: the design's property lines and remarks onto
    // the page, then pluginLoaded(). 0 (the page untouched) when `path` is
    // empty or holds no valid design, else 2.
    int SetPlgin(const QString &path);
    // Page 5's "...": a design file chosen, loaded and put into the path; a
    // file that does not load is refused with a message and the path stays.
    void choosePlugin();
    // Page 5's "×": no plug-in, the path, properties and remarks emptied.
    void clearPlugin();

    // The widgets, for tests.
    QPushButton *pageSelector(int i) const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;
    QWidget *page(int i) const;
    // Finds a widget on the dialog by its object name (every editing control
    // is named after the field it edits, e.g. "FareDir", "SeiriNumColor1",
    // "InfoCell3", "StepSndByValue2", "SeiriPlgPath"): the tables of tests
    // that walk every control.
    QWidget *control(const QString &name) const;
    K_Degit *previewCell() const;
    QLineEdit *pluginPathBox() const;
    QPushButton *pluginChooseButton() const;
    QPushButton *pluginClearButton() const;
    QListWidget *pluginProperties() const;
    QPlainTextEdit *pluginRemarks() const;

    // "OK": the options applied, the dialog hidden, closedWithOk().
    void closeAsOk() { accept(); }
    void accept() override;
    // "キャンセル", Esc and the window's close button: the record, the remote,
    // fare-kind and language options and the custom colours as they were when the dialog was shown,
    // the board given them again when the record had changed, the plug-in
    // page as that record's plug-in fills it; then hidden, cancelled().
    void reject() override;

    // "yyyy/mm/dd" of a date.
    static QString dateField(const QDate &date);
    // The style list's twelve entries, in order.
    static QStringList styleEntries();

Q_SIGNALS:
    // A design was loaded: the size of the ticket preview's picture and the
    // company names it offers (empty when it offers none).
    void pluginLoaded(QSize pictureSize, const QStringList &companies);
    // The user chose a design file: the panel's company list and its chosen
    // company no longer hold, whether or not the file loads.
    void companiesReset();
    // The dialog was hidden by "OK", or by the program: what the record holds
    // now stands.
    void closedWithOk();
    // The dialog was hidden by "キャンセル": everything is as it was when it
    // was shown, but for a token made anew. The program puts back what it
    // changed on the signals above.
    void cancelled();
    // 「トークンを作り直す」: the program makes a new API token, in force at
    // once, and shows it with setRemoteToken().
    void remoteTokenRenewRequested();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Ui;
    // What "キャンセル" goes back to: taken when the dialog is shown.
    struct Opening {
        Options options;
        RemoteOptions remote;
        FareKindOptions fareKinds;
        LanguageOptions languages;
        std::array<OleColor, 17> custColors{};
    };
    Options &options_;
    std::array<OleColor, 17> &custColors_;
    RemoteOptions remote_;
    FareKindOptions fareKinds_;
    LanguageOptions languages_;
    OptionChoosers choosers_;
    std::optional<Opening> opening_;
    bool cancelling_ = false;
    std::unique_ptr<Ui> ui_;
};

} // namespace mirtos
