// Starts the simulator: the board and the control panel, with the bundled
// sample route as the fare data until options say otherwise.

#include "app/Simulator.h"
#include "sound/SdlSoundBackend.h"
#include "sound/SoundPlayer.h"
#include "supportlib/Fonts.h"
#include "supportlib/ui/QtMessageService.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// On Wayland a program cannot place its own windows or start a drag of a
// frameless one everywhere; XWayland can, so prefer it when it is there.
void preferXcbOnWayland()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

int main(int argc, char **argv)
{
    using namespace mirtos;
    preferXcbOnWayland();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // only the shutdown ends the program

    // Standard buttons and dialogs in Japanese: はい, いいえ, キャンセル.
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

    Simulator simulator;
    QObject::connect(&simulator, &Simulator::ended, &app, &QCoreApplication::quit);
    simulator.start();
    const int rc = app.exec();

    setSoundPlayer(nullptr);
    setMessageService(nullptr);
    return rc;
}
