#include "remote/BoardSize.h"

#include "board/BoardScene.h"

#include <QUrlQuery>

#include <cstdlib>

namespace mirtos {

namespace {

// The whole number `name` gives within [low, high].
bool sizeValue(const QUrlQuery &query, const QString &name, int low, int high, int *value)
{
    bool ok = false;
    *value = query.queryItemValue(name).toInt(&ok);
    return ok && *value >= low && *value <= high;
}

AskedBoardSize refusedSize(const QString &error)
{
    return {QSize(), error};
}

// Whether `height` is within one pixel of the board's height at `width`.
bool boardAspect(int width, int height)
{
    const QSize design = BoardScene::logicalSize();
    return std::abs(static_cast<qint64>(height) * design.width() - static_cast<qint64>(width) * design.height()) <
           design.width();
}

} // namespace

QSize smallestBoardSize()
{
    return BoardScene::logicalSize() * kSmallestBoardScale;
}

QSize largestBoardSize()
{
    return BoardScene::logicalSize() * kLargestBoardScale;
}

bool boardSizeTaken(QSize size)
{
    const QSize low = smallestBoardSize(), high = largestBoardSize();
    return size.width() >= low.width() && size.width() <= high.width() && size.height() >= low.height() &&
           size.height() <= high.height() && boardAspect(size.width(), size.height());
}

AskedBoardSize askedBoardSize(const QUrlQuery &query)
{
    const QSize design = BoardScene::logicalSize();
    const QSize low = smallestBoardSize(), high = largestBoardSize();
    const bool scale = query.hasQueryItem(QStringLiteral("scale"));
    const bool width = query.hasQueryItem(QStringLiteral("width"));
    const bool height = query.hasQueryItem(QStringLiteral("height"));
    if (scale && (width || height))
        return refusedSize(QStringLiteral("「scale」と「width」「height」は一緒に使えません"));
    if (scale) {
        int n = 0;
        if (!sizeValue(query, QStringLiteral("scale"), kSmallestBoardScale, kLargestBoardScale, &n))
            return refusedSize(QStringLiteral("「scale」は %1〜%2 の整数にしてください")
                                   .arg(kSmallestBoardScale)
                                   .arg(kLargestBoardScale));
        return {design * n, {}};
    }
    int w = 0, h = 0;
    if (width && !sizeValue(query, QStringLiteral("width"), low.width(), high.width(), &w))
        return refusedSize(
            QStringLiteral("「width」は %1〜%2 の整数にしてください").arg(low.width()).arg(high.width()));
    if (height && !sizeValue(query, QStringLiteral("height"), low.height(), high.height(), &h))
        return refusedSize(
            QStringLiteral("「height」は %1〜%2 の整数にしてください").arg(low.height()).arg(high.height()));
    if (!width && !height)
        return {design, {}};
    if (!height)
        h = qRound(static_cast<double>(w) * design.height() / design.width());
    else if (!width)
        w = qRound(static_cast<double>(h) * design.width() / design.height());
    else if (!boardAspect(w, h))
        return refusedSize(QStringLiteral("「width」と「height」は表示器の縦横比 %1:%2 に合わせてください")
                               .arg(design.width())
                               .arg(design.height()));
    return {QSize(w, h), {}};
}

} // namespace mirtos
