/*
 * Loads an image file onto a canvas of the board's size, or reports the failure as a number. On
 * failure loadPanelPicture() returns early with a null picture and a nonzero error; on success
 * error stays 0. backlightErrorText() turns such a number into message text, and also accepts
 * numbers the loader never sets.
 */
#include "board/PanelPictureFile.h"

#include "board/BoardGeometry.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace mirtos {

PanelPictureResult loadPanelPicture(const QString &path)
{
    PanelPictureResult out;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        out.error = kPictureFileError;
        return out;
    }
    QImageReader reader(path);
    // Judges by the bytes, so a BMP named .jpg still loads.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        switch (reader.error()) {
        case QImageReader::FileNotFoundError: out.error = kPictureFileError; break;
        case QImageReader::DeviceError: out.error = kPictureDeviceError; break;
        case QImageReader::UnsupportedFormatError:
        case QImageReader::InvalidDataError: out.error = kPictureInvalid; break;
        default: out.error = kPictureInternalError; break;
        }
        return out;
    }
    // Pixels are pixels: a picture made for the board is never rescaled.
    image.setDevicePixelRatio(1.0);
    // An 800 x 200 picture loses its right 186 columns and leaves the bottom 104 rows grey.
    QImage board(board::kBoardSize, QImage::Format_RGB32);
    board.fill(QColor(192, 192, 192));
    QPainter p(&board);
    p.drawImage(QPoint(0, 0), image);
    p.end();
    out.picture = board;
    return out;
}

QString backlightErrorText(int error)
{
    // An unlisted number, such as 99, gets only this opening with the number.
    QString text = QStringLiteral("エラーです。\r\n\r\nエラーコード：") + QString::number(error);
    switch (error) {
    case 7:
    case 28:
    case 51:
        text += QStringLiteral("　内部的なエラーです。ルコットへ報告してください。エラー場所：frmCtl.Option4_Click()");
        break;
    case 53:
    case 75:
    case 76: text += QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。"); break;
    case 57:
    case 68: text += QStringLiteral("　デバイスエラーもしくは準備が出来ていません。"); break;
    case 481: text += QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。"); break;
    default: break;
    }
    return text;
}

} // namespace mirtos
