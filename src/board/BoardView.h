#pragma once
// How the board window shows the board: its size, full screen and on which
// screen, and what shows outside the rounded outline. Kept in a small file
// of its own beside the settings file, so the settings file's layout stays
// as it is.

#include "base/SafeFile.h"
#include "board/BoardScene.h"

#include <QColor>
#include <QString>

namespace mirtos {

struct BoardView {
    // The window's size as a multiple of the board's design size.
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 8.0;

    double zoom = 1.0;
    bool fullScreen = false;
    // The screen full screen uses, by name; empty or gone: the board's own.
    QString screen;
    BoardScene::Background background = BoardScene::Background::Face;
    QColor chroma = QColor(0, 255, 0);

    bool operator==(const BoardView &) const = default;

    // Every value inside its range: a zoom within kMinZoom to kMaxZoom
    // (not a number: 1), an opaque chroma colour.
    BoardView clamped() const;
    // Reads `path`; false, keeping the values, when there is no such file.
    // A value that cannot be read keeps its default.
    bool load(const QString &path);
    WriteResult save(const QString &path) const;
};

} // namespace mirtos
