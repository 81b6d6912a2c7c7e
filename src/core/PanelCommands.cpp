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
        return;
    }
    board_.startClockIfShown();
    if (shownAgain)
        shownAgain();
    display_.DispData(route_.CurRow + 1);
}

QStringList keyboardHelp()
{
    return {
        QStringLiteral("キー操作（表示器・集中操作盤）"),
        QStringLiteral("→ / PageDown / ↓：データ送り　← / PageUp / ↑：データ戻し"),
        QStringLiteral("（↓ ↑ は数字リストを選んでいるときはその数字を変えます）"),
        QStringLiteral("0〜9：数字　R：系統　S：区間　Enter：リセット"),
        QStringLiteral("Space：放送 送り　Backspace：放送 戻し　Esc：■"),
        QStringLiteral("B：表示消去　N：深夜料金　Ctrl+1 / 2 / 3：バックライト OFF / ON1 / ON2"),
        QStringLiteral("K：運賃の種類（順に切り替え → 大人 → 小児 … → 順に切り替え）"),
        QStringLiteral("L：停留所名の言語（日本語 → 日本語と英語 → 全言語 → 日本語）"),
        QStringLiteral("F5：運行（運行の窓では Space：運行開始 / 一時停止）"),
        QStringLiteral("F11（表示器）：全画面表示の切り替え　Esc（全画面表示中）：全画面表示を戻す"),
    };
}

QString versionText(const QString &baseName, int major, int minor, int revision, int year)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("機種：") + baseName + crlf +
                   QStringLiteral("バージョン：%1.%2.%3  ServiceRelease 1").arg(major).arg(minor).arg(revision) + crlf +
                   crlf + QStringLiteral("配布：mirtos プロジェクト") + crlf +
                   QStringLiteral("開発：mirtos 開発チーム (C) %1").arg(year) + crlf + crlf;
    for (const QString &line : keyboardHelp())
        text += line + crlf;
    return text;
}

} // namespace mirtos
