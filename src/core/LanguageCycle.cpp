#include "core/LanguageCycle.h"

#include <algorithm>

namespace mirtos {

std::vector<Language> LanguageCycle::shownLanguages() const
{
    const int row = display_.shownRow();
    if (fixed_)
        return {*fixed_ != Language::Ja && !route_.stopNames().name(row, *fixed_).isEmpty() ? *fixed_ : Language::Ja};
    std::vector<Language> out{Language::Ja};
    for (const Language language : chosen_)
        if (language != Language::Ja && !route_.stopNames().name(row, language).isEmpty())
            out.push_back(language);
    return out;
}

std::vector<Language> LanguageCycle::choiceFor(const CommandArgs &args) const
{
    std::vector<Language> languages = !args.languages.empty() ? args.languages
                                      : args.languageToggle   ? chosen_
                                                              : nextChoice();
    if (args.languageToggle) {
        const auto at = std::find(languages.begin(), languages.end(), *args.languageToggle);
        if (at == languages.end())
            languages.push_back(*args.languageToggle);
        else
            languages.erase(at);
    }
    std::vector<Language> ordered;
    for (const Language language : kLanguages)
        if (std::find(languages.begin(), languages.end(), language) != languages.end())
            ordered.push_back(language);
    return ordered;
}

std::vector<Language> LanguageCycle::nextChoice() const
{
    if (chosen_.size() == 1)
        return {Language::Ja, Language::En};
    if (chosen_ == std::vector<Language>{Language::Ja, Language::En})
        return {kLanguages.begin(), kLanguages.end()};
    return {Language::Ja};
}

void LanguageCycle::choose(const std::vector<Language> &languages, Clock::Duration perLanguage)
{
    chosen_ = {Language::Ja};
    for (const Language language : languages)
        if (std::find(chosen_.begin(), chosen_.end(), language) == chosen_.end())
            chosen_.push_back(language);
    perLanguage_ = std::max(perLanguage, Clock::Duration(std::chrono::seconds(1)));
    rowShown();
}

void LanguageCycle::fix(std::optional<Language> language)
{
    fixed_ = language;
    rowShown();
}

void LanguageCycle::routeLoaded()
{
    stop();
    current_ = Language::Ja;
    display_.setStripLanguage(Language::Ja);
    tell();
}

void LanguageCycle::rowShown()
{
    stop();
    const bool shown = display_.shownRow() > 0 && (!stripShown || stripShown());
    const Language first = shownLanguages().front();
    // The stop display has just put the Japanese name up; the strip is
    // written again only when it is in another language.
    if (shown && first != display_.stripLanguage())
        show(first);
    current_ = first;
    if (shown)
        arm();
    tell();
}

void LanguageCycle::show(Language language)
{
    current_ = language;
    display_.showStopName(display_.shownRow(), language);
}

void LanguageCycle::stop()
{
    if (timer_)
        clock().cancel(timer_);
    timer_ = 0;
}

void LanguageCycle::arm()
{
    stop();
    if (!alternates())
        return;
    timer_ = clock().callAfter(std::max(perLanguage_, board_.stripScrollTime()), [this] {
        timer_ = 0;
        tick();
    });
}

void LanguageCycle::tick()
{
    if (stripShown && !stripShown())
        return; // the next stop shown starts the cycle again
    const std::vector<Language> shown = shownLanguages();
    const auto at = std::find(shown.begin(), shown.end(), current_);
    show(at == shown.end() || at + 1 == shown.end() ? shown.front() : *(at + 1));
    arm();
    tell();
}

void LanguageCycle::tell()
{
    if (changed)
        changed();
}

} // namespace mirtos
