#include "ticket/TicketCache.h"

#include "base/MessageService.h"
#include "base/Paths.h"
#include "ticket/TicketDrawing.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace mirtos {

namespace {

// Designs read through the calls, keyed by the file's path, modification
// time and size: the board asks for the ticket on every step.
class DesignCache {
public:
    std::shared_ptr<const TicketDesign> get(const QString &path)
    {
        if (path.isEmpty())
            return nullptr;
        const QString file = resolveFileNoCase(path);
        if (file.isEmpty())
            return nullptr;
        const QFileInfo info(file);
        const QDateTime modified = info.lastModified();
        const qint64 size = info.size();
        {
            std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->file != file)
                    continue;
                if (it->modified == modified && it->size == size) {
                    std::rotate(entries_.begin(), it, it + 1);
                    return entries_.front().design;
                }
                entries_.erase(it);
                break;
            }
        }
        auto parsed = readTicketDesign(file);
        std::shared_ptr<const TicketDesign> design =
            parsed ? std::make_shared<const TicketDesign>(std::move(*parsed)) : nullptr;
        std::lock_guard lock(mutex_);
        // Failures are kept too, so a broken file is not re-read every step.
        entries_.insert(entries_.begin(), Entry{file, modified, size, design});
        if (entries_.size() > kCapacity)
            entries_.pop_back();
        return design;
    }

    // True the first time it is asked for a design read from the cache, so
    // that a cut ticket is reported once per version of the file.
    bool firstCut(const std::shared_ptr<const TicketDesign> &design)
    {
        std::lock_guard lock(mutex_);
        for (Entry &e : entries_)
            if (e.design == design)
                return !std::exchange(e.cutReported, true);
        return false;
    }

private:
    static constexpr std::size_t kCapacity = 8;
    struct Entry {
        QString file;
        QDateTime modified;
        qint64 size = 0;
        std::shared_ptr<const TicketDesign> design;
        bool cutReported = false;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

DesignCache &cache()
{
    static DesignCache c;
    return c;
}

} // namespace

int QV4_GetPlgInfo(const QString &path, PlgInfo &record)
{
    const auto design = cache().get(path);
    record = design ? design->info : PlgInfo{};
    return design ? 1 : 0;
}

QString QV4_SetPlgComment(const QString &path)
{
    const auto design = cache().get(path);
    return design ? design->remarks : QString();
}

QStringList QV4_SetCorpAddList(const QString &path)
{
    const auto design = cache().get(path);
    return design ? design->companies : QStringList();
}

void QV4_DrawSeiriken(const QString &path, QImage &picture, const QString &stopName, const QString &date,
                      const QString &time, std::int32_t route, std::int16_t ticket, std::int16_t row,
                      std::int16_t company)
{
    if (picture.isNull())
        return;
    const auto design = cache().get(path);
    if (!design)
        return;
    TicketValues values;
    values.stop = stopName;
    values.date = date;
    values.time = time;
    values.route = route;
    values.ticket = ticket;
    values.row = row;
    if (company >= 0 && company < design->companies.size())
        values.company = design->companies[company];
    // Inverted bands need a format the raster engine composes on; others go
    // through a 32-bit copy.
    const QImage::Format format = picture.format();
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                        format == QImage::Format_ARGB32_Premultiplied;
    if (!direct)
        picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    bool cut = false;
    {
        QPainter painter(&picture);
        cut = drawTicket(painter, *design, values);
    }
    if (!direct)
        picture.convertTo(format);
    if (cut && cache().firstCut(design))
        messages().show({MessageKind::Warning,
                         {},
                         QStringLiteral("整理券の図柄は描く量が多すぎるため、一部を省いて表示しています: %1")
                             .arg(QFileInfo(path).fileName()),
                         {}});
}

} // namespace mirtos
