#pragma once
// The small files kept beside the settings file: the board's view
// (<base>.board.ini), the remote control's options (<base>.remote.ini), the
// 「録画」 toggle's (<base>.record.ini), the kinds of fare shown
// (<base>.fares.ini) and the announcements' options (<base>.announce.ini).
// Each is read from the folder the settings are read from and written to
// the one they are written to, through a temporary file.

#include "app/SettingsStore.h"
#include "board/BoardView.h"
#include "settings/AnnouncementOptions.h"
#include "settings/FareKindOptions.h"
#include "settings/LanguageOptions.h"
#include "settings/LiveRecordOptions.h"
#include "settings/RemoteOptions.h"

#include <QString>

#include <functional>
#include <optional>

namespace mirtos {

class SideFiles {
public:
    SideFiles(const SettingsStore &store, QString baseName) : store_(store), baseName_(std::move(baseName)) {}

    // What a save killed half way left beside them.
    void removeStaleTemporaries() const;
    // The board's view as saved; none when there is no file.
    std::optional<BoardView> loadBoardView() const;
    RemoteOptions loadRemoteOptions() const;
    LiveRecordOptions loadRecordOptions() const;
    FareKindOptions loadFareKindOptions() const;
    // The strip's languages, kept as they are chosen.
    LanguageOptions loadLanguageOptions() const;
    void saveLanguageOptions(const LanguageOptions &options) const;
    AnnouncementOptions loadAnnouncementOptions() const;
    // Saves the view, then the remote and fare-kind options when given (they
    // are written only once changed), then calls `done` with whether every
    // file was written; a failure is told first and `done` waits for its box.
    void save(const BoardView &view, const std::optional<RemoteOptions> &remote,
              std::function<void(bool saved)> done) const
    {
        save(view, remote, std::nullopt, std::move(done));
    }
    void save(const BoardView &view, const std::optional<RemoteOptions> &remote,
              const std::optional<FareKindOptions> &fareKinds, std::function<void(bool saved)> done) const;
    // Saves the remote options alone, now; a failure is told.
    void saveRemoteOptions(const RemoteOptions &remote, std::function<void(bool saved)> done = {}) const;
    // Saves the announcements' options alone, now; a failure is told.
    void saveAnnouncementOptions(const AnnouncementOptions &options) const;
    // Saves the recording's options, then calls `done` as save() does.
    void saveRecordOptions(const LiveRecordOptions &options, std::function<void(bool saved)> done) const;

private:
    QString readPath(const char *suffix) const;
    QString writePath(const char *suffix) const;

    const SettingsStore &store_;
    QString baseName_;
};

} // namespace mirtos
