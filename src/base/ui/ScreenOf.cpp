#include "base/ui/ScreenOf.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace mirtos {

namespace {
const QScreen *screenOf(const QWidget &window)
{
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}
constexpr QRect kNoScreen(0, 0, 1024, 768);
} // namespace

QRect screenAreaOf(const QWidget &window)
{
    const QScreen *screen = screenOf(window);
    return screen ? screen->geometry() : kNoScreen;
}

QRect availableAreaOf(const QWidget &window)
{
    const QScreen *screen = screenOf(window);
    return screen ? screen->availableGeometry() : kNoScreen;
}

} // namespace mirtos
