#include "base/WindowPlacement.h"

#include "../QtPrinters.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

const QRect kLeft(0, 0, 1920, 1040);     // the primary screen, less a 40 px task bar
const QRect kRight(1920, 0, 1280, 1024); // a second monitor to its right

TEST(WindowPlacement, KeepsWhatIsOnAScreenAndBringsTheRestOntoTheNearest)
{
    const struct {
        const char *what;
        QRect frame;
        QList<QRect> screens;
        QRect placed;
    } cases[] = {
        {"fully on the screen", {100, 200, 614, 304}, {kLeft}, {100, 200, 614, 304}},
        {"partly off the left edge, enough on it", {-500, 10, 614, 304}, {kLeft}, {-500, 10, 614, 304}},
        {"partly above the top, enough on it", {100, -20, 614, 304}, {kLeft}, {100, -20, 614, 304}},
        {"on the second monitor", {2500, 300, 359, 195}, {kLeft, kRight}, {2500, 300, 359, 195}},
        {"the second monitor unplugged", {2500, 300, 359, 195}, {kLeft}, {1561, 300, 359, 195}},
        {"a damaged left edge: 72000 twips", {4800, 10, 614, 304}, {kLeft}, {1306, 10, 614, 304}},
        {"a damaged left edge: -100000 twips", {-6667, 845, 359, 195}, {kLeft}, {0, 845, 359, 195}},
        {"below and right of everything", {5000, 5000, 359, 195}, {kLeft, kRight}, {2841, 829, 359, 195}},
        {"nearer the second monitor", {3300, 100, 359, 195}, {kLeft, kRight}, {2841, 100, 359, 195}},
        {"only a sliver on the screen", {1900, 100, 359, 195}, {kLeft}, {1561, 100, 359, 195}},
        {"just enough on the screen", {1872, 100, 359, 195}, {kLeft}, {1872, 100, 359, 195}},
        {"a sliver over the task bar's height", {100, 1000, 614, 304}, {kLeft}, {100, 736, 614, 304}},
        {"larger than the screen", {-3000, -3000, 2000, 1100}, {kLeft}, {0, 0, 2000, 1100}},
        {"no screens at all", {4800, 10, 614, 304}, {}, {4800, 10, 614, 304}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(placeOnScreens(c.frame, c.screens), c.placed) << c.what;
}

// The panel's frame corner is what is saved and what is restored: with any
// window manager margins the client goes where the frame's corner says, and
// a restart without changes saves the same corner again.
TEST(WindowPlacement, FrameCornerRoundTripsWhateverTheMargins)
{
    const QSize client(353, 173);
    for (const QMargins &m : {QMargins(), QMargins(1, 22, 1, 1), QMargins(3, 3, 3, 3), QMargins(5, 30, 7, 9)}) {
        const QSize frame = client.grownBy(m);
        // First start: the frame's right and bottom edges on the area's.
        const QPoint first = frameAtBottomRight(kLeft, frame);
        const QRect placed = clientForFrame(first, client, m);
        const QRect outer = placed.marginsAdded(m);
        EXPECT_EQ(outer.right(), kLeft.right()) << m.left() << "," << m.top();
        EXPECT_EQ(outer.bottom(), kLeft.bottom()) << m.left() << "," << m.top();
        // Saved as the frame's corner, restored there: the same place.
        const QPoint saved = outer.topLeft();
        const QRect again = clientForFrame(placeOnScreens(QRect(saved, frame), {kLeft}).topLeft(), client, m);
        EXPECT_EQ(again, placed) << m.left() << "," << m.top();
    }
}

} // namespace
} // namespace mirtos
