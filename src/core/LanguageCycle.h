#pragma once
// Which language the strip shows the next stop in: the languages the user
// turned on, one after another for a set time each, as city buses show
// their next stop in Japanese, English, Chinese and Korean. Japanese, the
// board's own language, is always on and always first; each stop shown
// starts again from it, and a language the stop has no name in is left out
// for that stop. With Japanese alone nothing runs.

#include "base/Clock.h"
#include "base/Language.h"
#include "core/BoardSurface.h"
#include "core/CommandId.h"
#include "core/FareTable.h"
#include "core/StopDisplay.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace mirtos {

class LanguageCycle {
public:
    static constexpr std::chrono::seconds kDefaultPerLanguage{5};

    LanguageCycle(const RouteState &route, StopDisplay &display, const BoardSurface &board)
        : route_(route), display_(display), board_(board)
    {}
    ~LanguageCycle() { stop(); }
    LanguageCycle(const LanguageCycle &) = delete;
    LanguageCycle &operator=(const LanguageCycle &) = delete;

    // The languages turned on, in the order they show (Japanese is put first
    // when missing, repeats are dropped), and how long each shows at least:
    // a scrolling name keeps its turn until it has scrolled through once.
    // The stop shown starts again from Japanese.
    void choose(const std::vector<Language> &languages, Clock::Duration perLanguage);
    const std::vector<Language> &chosen() const { return chosen_; }
    Clock::Duration perLanguage() const { return perLanguage_; }
    // One language for every stop, without a cycle (a stop without a name in
    // it shows Japanese); nothing: the cycle of the languages chosen.
    void fix(std::optional<Language> language);
    std::optional<Language> fixed() const { return fixed_; }

    // The languages the stop shown goes through: those turned on that it has
    // a name in; Japanese alone before a stop shows.
    std::vector<Language> shownLanguages() const;
    Language current() const { return current_; }
    bool alternates() const { return !fixed_ && shownLanguages().size() > 1; }

    // What the key's next press turns on: Japanese and English, then every
    // language, then Japanese alone.
    std::vector<Language> nextChoice() const;
    // The languages a languages command turns on, in the order they are
    // listed everywhere: its list, the chosen ones with its toggle turned
    // over, or the key's next choice when it gives neither.
    std::vector<Language> choiceFor(const CommandArgs &args) const;

    // A route is being loaded: the strip goes back to Japanese for the
    // program's own texts, and waits for the first stop.
    void routeLoaded();
    // The stop display has put a row on the board, its name in Japanese.
    void rowShown();

    // Whether the strip shows the stop's name now (not during a lamp test or
    // while blanked): the cycle turns only then.
    std::function<bool()> stripShown;
    // Told after the language shown or the languages chosen have changed.
    std::function<void()> changed;

private:
    void show(Language language);
    void arm();
    void stop();
    void tick();
    void tell();

    const RouteState &route_;
    StopDisplay &display_;
    const BoardSurface &board_;
    std::vector<Language> chosen_{Language::Ja};
    Clock::Duration perLanguage_ = kDefaultPerLanguage;
    std::optional<Language> fixed_;
    Language current_ = Language::Ja;
    Clock::TimerId timer_ = 0;
};

} // namespace mirtos
