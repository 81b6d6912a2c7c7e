#include "app/SideFiles.h"

#include "base/MessageService.h"
#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace mirtos {

namespace {

constexpr char kBoardView[] = ".board.ini";
constexpr char kRemoteOptions[] = ".remote.ini";
constexpr char kRecordOptions[] = ".record.ini";
constexpr char kFareKindOptions[] = ".fares.ini";
constexpr char kLanguageOptions[] = ".languages.ini";
constexpr char kAnnouncementOptions[] = ".announce.ini";
constexpr const char *kSideFiles[] = {kBoardView,       kRemoteOptions,   kRecordOptions,
                                      kFareKindOptions, kLanguageOptions, kAnnouncementOptions};

// The options in `path`; their defaults where the file is missing or
// holds nothing readable.
template <typename T> T loaded(const QString &path)
{
    T options;
    options.load(path);
    return options;
}

// One write of a series: given what to call once it has been written or told.
using SaveStep = std::function<void(std::function<void(bool)> next)>;

// `steps` one after another; `done` with whether every one was written.
void saveInTurn(std::vector<SaveStep> steps, std::size_t at, bool allSaved, std::function<void(bool)> done)
{
    if (at == steps.size())
        return done(allSaved);
    SaveStep step = steps[at];
    step([steps = std::move(steps), at, allSaved, done = std::move(done)](bool saved) mutable {
        saveInTurn(std::move(steps), at + 1, allSaved && saved, std::move(done));
    });
}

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
    for (const char *suffix : kSideFiles)
        mirtos::removeStaleTemporaries(writePath(suffix));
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
    return loaded<RemoteOptions>(readPath(kRemoteOptions));
}

LiveRecordOptions SideFiles::loadRecordOptions() const
{
    return loaded<LiveRecordOptions>(readPath(kRecordOptions));
}

AnnouncementOptions SideFiles::loadAnnouncementOptions() const
{
    return loaded<AnnouncementOptions>(readPath(kAnnouncementOptions));
}

FareKindOptions SideFiles::loadFareKindOptions() const
{
    return loaded<FareKindOptions>(readPath(kFareKindOptions));
}

LanguageOptions SideFiles::loadLanguageOptions() const
{
    return loaded<LanguageOptions>(readPath(kLanguageOptions));
}

void SideFiles::saveAnnouncementOptions(const AnnouncementOptions &options) const
{
    saveThen(options, writePath(kAnnouncementOptions), QStringLiteral("放送の設定"), [](bool) {});
}

void SideFiles::saveRecordOptions(const LiveRecordOptions &options, std::function<void(bool saved)> done) const
{
    saveThen(options, writePath(kRecordOptions), QStringLiteral("録画の設定"), std::move(done));
}

void SideFiles::saveLanguageOptions(const LanguageOptions &options) const
{
    saveThen(options, writePath(kLanguageOptions), QStringLiteral("停留所名の言語の設定"), [](bool) {});
}

void SideFiles::save(const BoardView &view, const std::optional<RemoteOptions> &remote,
                     const std::optional<FareKindOptions> &fareKinds, std::function<void(bool saved)> done) const
{
    // Each file in turn; `done` once the last has been written or told.
    std::vector<SaveStep> steps{[this, view](auto next) {
        saveThen(view, writePath(kBoardView), QStringLiteral("盤面の表示設定"), std::move(next));
    }};
    if (remote)
        steps.push_back([this, remote = *remote](auto next) {
            saveThen(remote, writePath(kRemoteOptions), QStringLiteral("リモート操作の設定"), std::move(next));
        });
    if (fareKinds)
        steps.push_back([this, fareKinds = *fareKinds](auto next) {
            saveThen(fareKinds, writePath(kFareKindOptions), QStringLiteral("運賃の種類の設定"), std::move(next));
        });
    saveInTurn(std::move(steps), 0, true, std::move(done));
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
