#pragma once
// A user's panel picture: loaded from a BMP, GIF or JPEG file and placed at
// the board's top-left, never scaled. A larger picture is cut at the right
// and bottom; a smaller one leaves the rest grey.

#include <QImage>
#include <QString>

namespace mirtos {

struct PanelPictureResult {
    QImage picture; // 614 x 304, when loaded
    int error = 0;  // 0, or the error number the backlight message names
};

// Error numbers by kind of failure.
inline constexpr int kPictureInternalError = 7;
inline constexpr int kPictureFileError = 53;
inline constexpr int kPictureDeviceError = 57;
inline constexpr int kPictureInvalid = 481;

PanelPictureResult loadPanelPicture(const QString &path);

// The backlight's error message for an error number.
QString backlightErrorText(int error);

} // namespace mirtos
