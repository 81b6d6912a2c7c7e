#pragma once
// The settings file: where it is read and written, the record it holds,
// and the load and save that move the record between the file and the
// board, the panel and the options. The panel's part of the record is
// read from the panel's state, never from its controls.

#include "base/OleColor.h"
#include "board/ui/Form1.h"
#include "core/ui/frmCtl.h"
#include "settings/Options.h"
#include "settings/SettingsFile.h"

#include <QString>

#include <array>
#include <functional>

namespace mirtos {

class SettingsStore {
public:
    // `fileName` is the settings file's name in either folder: the
    // executable's and the user's configuration folder.
    SettingsStore(Options &options, std::array<OleColor, 17> &custColors, Form1 &board, frmCtl &panel,
                  const QString &fileName);

    // The settings file: beside the executable, or in the user's
    // configuration folder when the executable's folder cannot be written.
    // Tests point both elsewhere.
    void setSettingsFolders(const QString &besideExecutable, const QString &userConfig);
    // Whether the program may write into a folder (tests replace it).
    std::function<bool(const QString &folder)> folderWritable;
    // The file the last save went to: the user's file when the executable's
    // folder cannot be written and the user's file exists.
    QString settingsReadPath() const;
    QString settingsWritePath() const;
    // A save killed half way leaves its temporary beside the settings file:
    // removes those in both folders.
    void removeStaleTemporaries() const;

    // Reads the settings file and applies it; silent when there is none.
    void loadSettingsFile();
    // Writes the settings file through a temporary file; the old one stays
    // when anything fails. Returns whether it was written; `done` gets the
    // same after the write, or after the user has closed its message.
    bool saveSettingsFile(std::function<void(bool saved)> done = {});
    // The record as it stands now (what saving would write).
    SettingsRecord currentSettings() const;
    // The panel's stored fields from and onto the panel. A scroll value its
    // bar refuses is skipped and told in `refusal`; the rest is applied.
    void GetCtrlDataInfo(SettingsRecord &record) const;
    bool SetCtrlDataInfo(const SettingsRecord &record, QString *refusal);

    // The steps of a load that belong to other parts, in the order they
    // run; each may be empty. While the options are restored: the options
    // dialog shows the record, then the backlight is switched again.
    std::function<void()> showOptions;
    std::function<void()> restoreBacklight;
    // Once the options are restored, before the panel's fields.
    std::function<void()> optionsRestored;
    // The entry frame that goes behind (0 or 1).
    std::function<void(int)> sendFrameBehind;
    // Last: the options onto the board.
    std::function<void()> applyOptions;

private:
    Options &options_;
    std::array<OleColor, 17> &custColors_;
    Form1 &board_;
    frmCtl &panel_;
    QString fileName_;
    QString settingsFolder_;
    QString configFolder_;
};

} // namespace mirtos
