// Starts the simulator with the bundled sample route: the stop-name strip and
// forty fare cells that show the fares of the current stop. Left and right
// arrow keys step through the stops.

#include "board/ui/ChimeiCtl_C2.h"
#include "board/ui/K_Degit.h"
#include "core/FareTable.h"
#include "sound/SdlSoundBackend.h"
#include "sound/SoundPlayer.h"
#include "supportlib/Fonts.h"
#include "supportlib/ui/QtMessageService.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <array>

namespace {

using namespace mirtos;

class BoardPreview : public QWidget {
public:
    explicit BoardPreview(RouteState &route) : route_(route)
    {
        setWindowTitle(QFileInfo(QCoreApplication::applicationFilePath()).baseName());
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(40, 40, 40));
        pal.setColor(QPalette::WindowText, QColor(235, 235, 235));
        setPalette(pal);
        setAutoFillBackground(true);

        auto *grid = new QGridLayout(this);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(2);
        stop_ = new ChimeiCtl_C2(this);
        stop_->strip().setForeColor(RGB(255, 192, 128));
        stop_->strip().setTsugiwaMode(1);
        grid->addWidget(stop_, 0, 0, 1, 10, Qt::AlignCenter);
        const QString fullWidthDigits = QStringLiteral("０１２３４５６７８９");
        for (int i = 0; i < 40; ++i) {
            const int number = i + 1;
            QString caption;
            for (const QChar c : QString::number(number))
                caption += fullWidthDigits[c.digitValue()];
            auto *label = new QLabel(caption, this);
            label->setAlignment(Qt::AlignCenter);
            grid->addWidget(label, 1 + (i / 10) * 2, i % 10);
            cells_[static_cast<std::size_t>(i)] = new K_Degit(this);
            grid->addWidget(cells_[static_cast<std::size_t>(i)], 2 + (i / 10) * 2, i % 10, Qt::AlignCenter);
        }
        showRow(route_.CurRow);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Right && route_.CurRow + 1 < route_.RowCount)
            showRow(route_.CurRow + 1);
        else if (event->key() == Qt::Key_Left && route_.CurRow > 0)
            showRow(route_.CurRow - 1);
        else
            QWidget::keyPressEvent(event);
    }

private:
    void showRow(int row)
    {
        if (row != route_.CurRow)
            PlaySnd(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/sounds/step.wav")),
                    QStringLiteral("S2"), 0, 0);
        route_.CurRow = static_cast<std::int16_t>(row);
        const FareRow *current = route_.currentRow();
        stop_->SetChimei(current ? current->StopName : QString());
        for (int k = 1; k <= 40; ++k)
            cells_[static_cast<std::size_t>(k - 1)]->setValue(current ? DegitValue(current->col(k))
                                                                      : DegitValue(QString()));
    }

    RouteState &route_;
    ChimeiCtl_C2 *stop_;
    std::array<K_Degit *, 40> cells_{};
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    ensureFontSubstitutions();
    QtMessageService messageBoxes;
    setMessageService(&messageBoxes);

    SdlSoundBackend audio;
    SoundPlayer player(audio);
    setSoundPlayer(&player);

    RouteState route;
    const QString sampleFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("samples/"));
    route.LoadFareFile(sampleFolder, RouteKey(QStringLiteral("1")), 1);

    BoardPreview board(route);
    board.show();
    const int rc = app.exec();
    CloseAllSnd();
    setSoundPlayer(nullptr);
    setMessageService(nullptr);
    return rc;
}
