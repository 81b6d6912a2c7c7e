#include "app/SettingsStore.h"

#include "base/MessageService.h"
#include "base/SafeFile.h"
#include "base/WindowPlacement.h"
#include "core/ui/EntryWidgets.h"
#include "settings/OptionRestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>

#include <cmath>

namespace mirtos {

SettingsStore::SettingsStore(Options &options, std::array<OleColor, 17> &custColors, Form1 &board, frmCtl &panel,
                             const QString &fileName)
    : options_(options), custColors_(custColors), board_(board), panel_(panel), fileName_(fileName),
      settingsFolder_(QCoreApplication::applicationDirPath()),
      configFolder_(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
{
    folderWritable = [](const QString &folder) {
        const QFileInfo info(folder);
        return info.isDir() && info.isWritable();
    };
}

void SettingsStore::setSettingsFolders(const QString &besideExecutable, const QString &userConfig)
{
    settingsFolder_ = besideExecutable;
    configFolder_ = userConfig;
}

QString SettingsStore::settingsReadPath() const
{
    const QString beside = QDir(settingsFolder_).filePath(fileName_);
    if (configFolder_.isEmpty())
        return beside;
    const QString config = QDir(configFolder_).filePath(fileName_);
    if (!QFileInfo::exists(config))
        return beside;
    // Saves go to the user's file while the executable's folder is read-only.
    if (!folderWritable(settingsFolder_) || !QFileInfo::exists(beside))
        return config;
    return beside;
}

QString SettingsStore::settingsWritePath() const
{
    if (folderWritable(settingsFolder_))
        return QDir(settingsFolder_).filePath(fileName_);
    // An installed program: the user's own configuration folder.
    QDir().mkpath(configFolder_);
    return QDir(configFolder_).filePath(fileName_);
}

void SettingsStore::removeStaleTemporaries() const
{
    mirtos::removeStaleTemporaries(QDir(settingsFolder_).filePath(fileName_));
    if (!configFolder_.isEmpty())
        mirtos::removeStaleTemporaries(QDir(configFolder_).filePath(fileName_));
}

namespace {

QString failureText(int code, const QString &description)
{
    return QStringLiteral("エラー Code:") + QString::number(code) + QStringLiteral("\r\n内容:") + description;
}

// One refused setting: its name and why.
QString refusalLine(const QString &setting, const QString &why)
{
    return QStringLiteral("設定 ") + setting + QStringLiteral(": ") + why;
}

constexpr int kInvalidValue = 380; // a value its control refuses
constexpr int kFileError = 75;     // the file could not be read or written
// Well above the largest file the layout allows: its seventeen texts at
// 65535 bytes each make about 1.1 MB.
constexpr qint64 kSettingsSizeLimit = 4 * 1024 * 1024;

} // namespace

void SettingsStore::GetCtrlDataInfo(SettingsRecord &r) const
{
    const double t = board_.twipsPerPixel();
    const QPoint corner = panel_.frameTopLeft();
    r.PanelLeft = static_cast<std::int32_t>(std::lround(corner.x() * t));
    r.PanelTop = static_cast<std::int32_t>(std::lround(corner.y() * t));
    const PanelState &s = panel_.state();
    r.ScrollSpeed = s.ScrollSpeed;
    r.ScrollWait = s.ScrollWait;
    r.EntryMode = s.EntryMode;
    r.PreviewOpen = s.PreviewOpen;
    r.LateNight = s.LateNight;
}

bool SettingsStore::SetCtrlDataInfo(const SettingsRecord &r, QString *refusal)
{
    const double t = board_.twipsPerPixel();
    // The frame's corner as saved, unless that is off every screen.
    const QPoint saved(static_cast<int>(std::lround(r.PanelLeft / t)), static_cast<int>(std::lround(r.PanelTop / t)));
    panel_.setFramePlacement(
        [saved](const QSize &frame) { return placeOnScreens(QRect(saved, frame), availableScreenAreas()).topLeft(); });
    // The bars refuse what they cannot show, and a refused bar keeps its
    // value; setting a bar to its own value changes nothing.
    QStringList refused;
    for (QScrollBar *bar : {panel_.entry().speedBar(), panel_.entry().pauseBar()}) {
        const bool speed = bar == panel_.entry().speedBar();
        const int v = speed ? r.ScrollSpeed : r.ScrollWait;
        if (v < bar->minimum() || v > bar->maximum()) {
            refused << refusalLine(speed ? QStringLiteral("ScrollSpeed") : QStringLiteral("ScrollWait"),
                                   QStringLiteral("スクロールの値 %1 は %2 から %3 の範囲外です。")
                                       .arg(v)
                                       .arg(bar->minimum())
                                       .arg(bar->maximum()));
            continue;
        }
        bar->setValue(v);
    }
    panel_.setPreviewOpen(r.PreviewOpen != 0);
    panel_.state().LateNight = static_cast<std::int16_t>(r.LateNight != 0 ? 1 : 0);
    if (sendFrameBehind)
        sendFrameBehind(r.EntryMode == 1 ? 1 : 0);
    if (refusal)
        *refusal = refused.join(QStringLiteral("\r\n"));
    return refused.isEmpty();
}

SettingsRecord SettingsStore::currentSettings() const
{
    SettingsRecord r;
    for (int n = 1; n <= 40; ++n) {
        const K_Degit *cell = board_.Degit(n);
        r.Cells[static_cast<std::size_t>(n - 1)] = {cell->Shift(), cell->ZeroMode(), cell->FillZero()};
    }
    GetOptionInfo(options_, r);
    GetCtrlDataInfo(r);
    const QPoint form = board_.GetFormInfo();
    r.FormLeft = form.x();
    r.FormTop = form.y();
    for (std::size_t i = 0; i < custColors_.size(); ++i)
        r.CustColors[i] = static_cast<std::int32_t>(custColors_[i]);
    r.CellCount = 40;
    return r;
}

bool SettingsStore::saveSettingsFile(std::function<void(bool saved)> done)
{
    const QString path = settingsWritePath();
    QStringList cut;
    const WriteResult written = writeFileSafely(path, encodeSettings(currentSettings(), &cut));
    const auto then = [done = std::move(done), saved = bool(written)] {
        if (done)
            done(saved);
    };
    if (!written) {
        const QString text =
            failureText(kFileError, QStringLiteral("設定ファイルを保存できません (%1)。").arg(written.error)) +
            QStringLiteral("\r\nファイル: ") + QDir::toNativeSeparators(path);
        showMessageThen(Message{MessageKind::Plain, {}, text, {}}, then);
        return false;
    }
    if (!cut.isEmpty()) {
        // Told before the program may end: `done` waits for the box.
        showMessageThen(
            Message{MessageKind::Warning,
                    {},
                    QStringLiteral("次の設定は長すぎるため、保存できる長さで切りました: ") + cut.join(u'、'),
                    {}},
            then);
        return true;
    }
    then();
    return true;
}

void SettingsStore::loadSettingsFile()
{
    const QString path = settingsReadPath();
    const QFileInfo info(path); // through links
    if (!info.exists())
        return; // the first start: the defaults stay
    const auto failed = [&path](const QString &why) {
        showMessage(failureText(kFileError, why) + QStringLiteral("\r\nファイル: ") + QDir::toNativeSeparators(path));
    };
    // A pipe would wait for ever and a device might never end: only a
    // regular file of a plausible size is read.
    if (!info.isFile())
        return failed(QStringLiteral("設定ファイルが通常のファイルではないため、読み込めません。"));
    const QString tooLarge = QStringLiteral("設定ファイルが大きすぎるため (%1 バイトを超えています)、読み込めません。")
                                 .arg(kSettingsSizeLimit);
    if (info.size() > kSettingsSizeLimit)
        return failed(tooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("設定ファイルを開けません (%1)。").arg(file.errorString()));
    const QByteArray data = file.read(kSettingsSizeLimit + 1);
    file.close();
    if (data.size() > kSettingsSizeLimit)
        return failed(tooLarge); // it grew since

    // Fields the file does not hold in full keep their present values.
    SettingsRecord r = currentSettings();
    bool complete = true;
    decodeSettings(data, r, &complete);

    for (int n = 1; n <= 40; ++n) {
        K_Degit *cell = board_.Degit(n);
        const SettingsRecord::Cell &c = r.Cells[static_cast<std::size_t>(n - 1)];
        cell->setZeroMode(c.ZeroMode);
        cell->setShift(c.Shift);
        cell->setFillZero(c.FillZero);
        cell->setBackColor(static_cast<OleColor>(r.DegitBackColor));
        cell->setBaseForeColor(static_cast<OleColor>(r.DegitBaseColor));
        cell->setDegitForeColor(static_cast<OleColor>(r.DegitLitColor));
        cell->setValue(QStringLiteral(" ")); // blank until the first route set
    }
    for (int i = 0; i < 2; ++i) {
        K_Degit *cell = board_.TimeDegit(i);
        cell->setBackColor(static_cast<OleColor>(r.DegitBackColor));
        cell->setBaseForeColor(static_cast<OleColor>(r.DegitBaseColor));
        cell->setDegitForeColor(static_cast<OleColor>(r.DegitLitColor));
    }
    ChimeiCtl_C2 *strip = board_.ChimeiCtl();
    strip->setBackColor(static_cast<OleColor>(r.ChimeiBackColor));
    strip->strip().setForeColor(static_cast<OleColor>(r.ChimeiForeColor));
    strip->strip().setTsugiwaMode(r.TsugiwaMode);
    strip->strip().setTsugiwaColor(static_cast<OleColor>(r.TsugiwaColor));
    strip->strip().setTsugiwaBold(r.TsugiwaBold != 0);
    strip->strip().setTsugiwaFontMode(r.TsugiwaFontMode);
    for (std::size_t i = 0; i < custColors_.size(); ++i)
        custColors_[i] = static_cast<OleColor>(r.CustColors[i]);

    board_.beginPictureBatch();
    const RestoreResult restored = SetOptionInfo(r, options_, [this] {
        if (showOptions)
            showOptions();
        if (restoreBacklight)
            restoreBacklight();
    });
    if (optionsRestored)
        optionsRestored();
    // A refused value costs only its own setting: the rest is applied.
    QStringList refused;
    for (const Refusal &f : restored.refused)
        refused << refusalLine(f.field, f.reason);
    QString why;
    if (!SetCtrlDataInfo(r, &why))
        refused << why;
    board_.SetFormInfo(r.FormLeft, r.FormTop);
    if (applyOptions)
        applyOptions();
    board_.endPictureBatch();
    if (!refused.isEmpty())
        showMessage(failureText(kInvalidValue, refused.join(QStringLiteral("\r\n"))) +
                    QStringLiteral("\r\n使えない値の設定は既定値のままです。\r\nファイル: ") +
                    QDir::toNativeSeparators(path));
    if (!complete)
        showMessage(
            QStringLiteral("設定ファイルが途中で終わっていました。読み込めた設定だけを使います。\r\nファイル: ") +
                QDir::toNativeSeparators(path),
            MessageKind::Warning);
}

} // namespace mirtos
