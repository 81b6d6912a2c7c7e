#include "core/PanelCommands.h"

namespace mirtos {

void PanelCommands::setBlank(bool on)
{
    panel_.Blank = static_cast<std::int16_t>(on ? 1 : 0);
    if (on) {
        board_.setChimei(QString());
        for (int n = 1; n <= kFareCells; ++n)
            board_.resetCell(n, false);
        board_.stopClock();
        panelSurface_.setEntryEnabled(false);
        panelSurface_.setStepButtonsEnabled(false);
        panelSurface_.setTapeGroupEnabled(false);
        panelSurface_.setScrollBoxEnabled(false);
        return;
    }
    panelSurface_.setEntryEnabled(true);
    panelSurface_.setStepButtonsEnabled(true);
    panelSurface_.setScrollBoxEnabled(true);
    board_.startClockIfShown();
    panelSurface_.setTapeGroupEnabled(speechAvailable && speechAvailable());
    display_.DispData(route_.CurRow + 1);
}

QString versionText(const QString &baseName, int major, int minor, int revision, int year)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("機種：") + baseName + crlf +
           QStringLiteral("バージョン：%1.%2.%3  ServiceRelease 1").arg(major).arg(minor).arg(revision) + crlf + crlf +
           QStringLiteral("配布：mirtos プロジェクト") + crlf +
           QStringLiteral("開発：mirtos 開発チーム (C) %1").arg(year) + crlf;
}

} // namespace mirtos
