#include "app/SideFiles.h"

#include "base/MessageService.h"
#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>

namespace mirtos {

namespace {

constexpr char kBoardView[] = ".board.ini";
constexpr char kRemoteOptions[] = ".remote.ini";
constexpr char kRecordOptions[] = ".record.ini";
constexpr char kFareKindOptions[] = ".fares.ini";
constexpr char kLanguageOptions[] = ".languages.ini";
constexpr char kAnnouncementOptions[] = ".announce.ini";

// Writes `value` to `path`, then calls `done` with whether it was written; a
// failure is told first with `what` naming the file's content.
template <typename T>
void saveThen(const T &value, const QString &path, const QString &what, std::function<void(bool)> done)
{
    const WriteResult written = value.save(path);
    if (written)
        return done(true);
    const QString text = QStringLiteral("%1を保存できません (%2)。\r\nファイル: %3")
                             .arg(what, written.error, QDir::toNativeSeparators(path));
    showMessageThen(Message{MessageKind::Warning, {}, text, {}}, [done = std::move(done)] { done(false); });
}

} // namespace

QString SideFiles::readPath(const char *suffix) const
{
    return QFileInfo(store_.settingsReadPath()).absoluteDir().filePath(baseName_ + QLatin1String(suffix));
}

QString SideFiles::writePath(const char *suffix) const
{
    return QFileInfo(store_.settingsWritePath()).absoluteDir().filePath(baseName_ + QLatin1String(suffix));
}

void SideFiles::removeStaleTemporaries() const
{
    mirtos::removeStaleTemporaries(writePath(kBoardView));
    mirtos::removeStaleTemporaries(writePath(kRemoteOptions));
    mirtos::removeStaleTemporaries(writePath(kRecordOptions));
    mirtos::removeStaleTemporaries(writePath(kFareKindOptions));
    mirtos::removeStaleTemporaries(writePath(kLanguageOptions));
    mirtos::removeStaleTemporaries(writePath(kAnnouncementOptions));
}

std::optional<BoardView> SideFiles::loadBoardView() const
{
    BoardView view;
    if (!view.load(readPath(kBoardView)))
        return std::nullopt;
    return view;
}

RemoteOptions SideFiles::loadRemoteOptions() const
{
    RemoteOptions options;
    options.load(readPath(kRemoteOptions));
    return options;
}

LiveRecordOptions SideFiles::loadRecordOptions() const
{
    LiveRecordOptions options;
    options.load(readPath(kRecordOptions));
    return options;
}

AnnouncementOptions SideFiles::loadAnnouncementOptions() const
{
    AnnouncementOptions options;
    options.load(readPath(kAnnouncementOptions));
    return options;
}

void SideFiles::saveAnnouncementOptions(const AnnouncementOptions &options) const
{
    saveThen(options, writePath(kAnnouncementOptions), QStringLiteral("放送の設定"), [](bool) {});
}

void SideFiles::saveRecordOptions(const LiveRecordOptions &options, std::function<void(bool saved)> done) const
{
    saveThen(options, writePath(kRecordOptions), QStringLiteral("録画の設定"), std::move(done));
}

FareKindOptions SideFiles::loadFareKindOptions() const
{
    FareKindOptions options;
    options.load(readPath(kFareKindOptions));
    return options;
}

LanguageOptions SideFiles::loadLanguageOptions() const
{
    LanguageOptions options;
    options.load(readPath(kLanguageOptions));
    return options;
}

void SideFiles::saveLanguageOptions(const LanguageOptions &options) const
{
    saveThen(options, writePath(kLanguageOptions), QStringLiteral("停留所名の言語の設定"), [](bool) {});
}

void SideFiles::save(const BoardView &view, const std::optional<RemoteOptions> &remote,
                     const std::optional<FareKindOptions> &fareKinds, std::function<void(bool saved)> done) const
{
    // Each file in turn; `done` once the last has been written or told.
    auto fares = [this, fareKinds, done = std::move(done)](bool before) mutable {
        if (!fareKinds)
            return done(before);
        saveThen(*fareKinds, writePath(kFareKindOptions), QStringLiteral("運賃の種類の設定"),
                 [before, done = std::move(done)](bool saved) { done(before && saved); });
    };
    saveThen(view, writePath(kBoardView), QStringLiteral("盤面の表示設定"),
             [this, remote, fares = std::move(fares)](bool viewSaved) mutable {
                 if (!remote)
                     return fares(viewSaved);
                 saveThen(*remote, writePath(kRemoteOptions), QStringLiteral("リモート操作の設定"),
                          [viewSaved, fares = std::move(fares)](bool remoteSaved) mutable {
                              fares(viewSaved && remoteSaved);
                          });
             });
}

void SideFiles::saveRemoteOptions(const RemoteOptions &remote, std::function<void(bool saved)> done) const
{
    saveThen(remote, writePath(kRemoteOptions), QStringLiteral("リモート操作の設定"),
             [done = std::move(done)](bool saved) {
                 if (done)
                     done(saved);
             });
}

} // namespace mirtos
