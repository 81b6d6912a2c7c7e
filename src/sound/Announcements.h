#pragma once
// The route's announcements: <route>tp.csv read into a list, and the panel's
// "送り" / "戻し" / "■" / "調整" acting on it through a speech engine.

#include "base/Clock.h"
#include "farefile/FareKind.h"
#include "settings/Options.h"
#include "sound/SoundPlayer.h"
#include "sound/Speaker.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirtos {

// The fares a line asks to have spoken after its text: the kinds in the
// order written, for one ticket (the board's fare cell, 1 to 40).
struct TapeFares {
    std::vector<FareKind> kinds;
    int ticket = 0;
    friend bool operator==(const TapeFares &, const TapeFares &) = default;
};

struct TapeLine {
    QString Text;
    std::int16_t StepFlag = 0;      // 1: the stop display steps along
    std::int16_t SndFlag = 0;       // 1 to 3: which pre-announcement sound
    std::optional<TapeFares> Fares; // the fourth field; none: the text alone
    // The fifth field's English line (parseEnglishField); none: the one made
    // from the stop's English name, empty: no English line.
    std::optional<QString> English;
    friend bool operator==(const TapeLine &, const TapeLine &) = default;
};

// A line's English field, "en=The next stop is Kawasaki Station West Exit.":
// "en=" (without regard to case, spaces around it and full-width forms
// allowed), then what is spoken in English after the line, in place of the
// sentence made from the stop's English name; "en=" alone gives the line no
// English. Any other field reads as none, so older files read as before.
std::optional<QString> parseEnglishField(QStringView field);

// The stop a line that steps the board brings it to, as its English line
// names it: the English name (empty when the route has none) and whether it
// is the route's last stop.
struct EnglishStop {
    QString name;
    bool last = false;
};

// What is spoken in English after `line`: its own English field when it has
// one; for a line that steps the board (`steps`), "The next stop is
// <name>." (at the last stop "The next stop is <name>, the last stop.");
// otherwise, and without a name, nothing. Cut at kMaxSpokenLength.
QString englishLineText(const TapeLine &line, bool steps, const EnglishStop &stop);

// A line's fare field, "fare=adult+child@3": "fare=", then kind names
// (fareKindName, without regard to case) joined by "+", then "@" and the
// ticket number. Spaces around the parts and full-width forms are allowed.
// An empty field (or spaces) asks for nothing; any other field that does
// not read gives the reason in Japanese and no fares.
struct TapeFaresRead {
    std::optional<TapeFares> fares;
    QString error;
};
TapeFaresRead parseTapeFares(QStringView field);

// A fare field that does not read: the file line its record starts on, and
// why.
struct TapeFareError {
    int line = 0;
    QString reason;
    friend bool operator==(const TapeFareError &, const TapeFareError &) = default;
};

// The fare of a kind for a ticket as riders see it on the board; nothing
// when the route has none.
using TapeFareOf = std::function<std::optional<int>(FareKind kind, int ticket)>;

// What is spoken for `line`: its text, then each fare it asks for that
// `fareOf` gives, "大人 220円、小児 110円". A kind is named 大人 or 小児, and
// 現金 or IC as well when the line asks for both cash and IC kinds. A "、"
// parts the fares from a text that does not end in punctuation; the whole
// is cut at kMaxSpokenLength.
QString spokenTapeText(const TapeLine &line, const TapeFareOf &fareOf);

enum class TapeEncoding { Cp932, Utf8 };

// The encoding of an announcement file's bytes: UTF-8 after a byte-order
// mark; otherwise code page 932 unless the bytes are valid UTF-8 with at
// least one multi-byte character. Shift-JIS text hardly ever forms valid
// UTF-8, while short UTF-8 Japanese often pairs up into valid code page 932,
// so valid UTF-8 wins when both decode. Nothing when the bytes are valid as
// neither.
std::optional<TapeEncoding> tapeFileEncoding(QByteArrayView data);

// Reads an announcement file in the encoding tapeFileEncoding finds, CR LF
// or LF line ends, three CSV fields a line, an optional fourth, the fare
// field (parseTapeFares), and an optional fifth, the English field
// (parseEnglishField); fields after it are not read. A missing or
// non-numeric flag reads as 0. A text or English line longer than
// kMaxSpokenLength is cut there; `cutLines`, when given, receives the file
// lines those records start on. A fare field that does not read leaves the line without fares and is
// put in `fareErrors`, when given. Nothing on a CSV error or an unknown
// encoding.
std::optional<std::vector<TapeLine>> parseTapeFile(QByteArrayView data, std::vector<int> *cutLines = nullptr,
                                                   std::vector<TapeFareError> *fareErrors = nullptr);

class Announcements {
public:
    Announcements(const Options &options, Speaker *speaker, SoundPlayer &player) : options_(options), player_(player)
    {
        setSpeaker(speaker);
    }

    // The group on the panel: told as its state below changes.
    std::function<void(bool)> setGroupEnabled;
    std::function<void(bool)> setButtonsEnabled;
    std::function<void(const QString &)> setGroupCaption;

    // The group is on once a file was read with speech and off when the
    // next one could not be; its buttons are on once any file was read
    // with speech. A blanked board disables the group on its own.
    bool groupEnabled() const { return groupOn_; }
    bool buttonsEnabled() const { return buttonsOn_; }
    // The board shown again: the group is on exactly when speech is.
    void showGroupAgain();

    // The fare of `kind` for `ticket` as the board shows it (late night
    // included) in the row `rowsAhead` (-1, 0 or 1) rows past the one it
    // shows now: the step of the line being spoken, when still to come.
    // Nothing when the route has no such fare. Unset, no fares are spoken.
    std::function<std::optional<int>(FareKind kind, int ticket, int rowsAhead)> fareShown;

    // Whether the board's step for a line with step flag 1 is still to come
    // when the line begins (the panel's 送り and 戻し step after it) or has
    // been made already (a drive steps at the departure, then speaks).
    enum class LineStep { ToCome, Made };

    // The engine, before InitSpeech.
    void setSpeaker(Speaker *speaker);
    // The English voice (null: none). With Options::EnglishAnnouncements on,
    // a line is followed, kEnglishPause after it has ended by itself, by its
    // English line (englishLineText); a line stopped, faded out or cut off
    // by the next one takes its English line with it.
    void setEnglishSpeaker(Speaker *speaker) { english_ = speaker; }
    static constexpr std::chrono::milliseconds kEnglishPause{300};
    // The stop the board shows `rowsAhead` rows (-1, 0 or 1) past the one it
    // shows now, as an English line names it. Unset, no stop has a name.
    std::function<EnglishStop(int rowsAhead)> englishStop;

    // At start-up: the group as the engine allows.
    void InitSpeech();
    // Gives the speaker the folder for its reading dictionary, then
    // reads <folder><route>tp.csv (the name matched without regard to case)
    // into a new list that replaces the old one only when the whole file was
    // read; a missing or unreadable file disables the group. Texts cut for
    // their length and fare fields that do not read are reported in one
    // warning.
    void LoadTapeData(const QString &folder, const QString &route);

    // One line forward or back, with its pre-announcement sound; `done`
    // runs when the line has begun (after a synchronous sound). The line's
    // fares are those of the row the board shows once `step` is made.
    void TapeNext(std::function<void()> done = {}, LineStep step = LineStep::ToCome);
    void TapeBack(std::function<void()> done = {}, LineStep step = LineStep::ToCome);
    // Ends the speech, and cancels a line still waiting for its
    // synchronous sound (the sound plays on; `done` still runs).
    void StopSpeech();
    // Ends the speech by fading it out over `length` (Speaker::fadeOut), and
    // cancels a line still waiting for its synchronous sound.
    void fadeOutSpeech(std::chrono::milliseconds length);
    void ReleaseSpeech();

    int GetTapeStepFlag(int i) const;
    int GetTapeSndFlag(int i) const;
    int GetTapePos() const { return pos_; }
    // Moves the position (0 before the first line) without speaking.
    void SetTapePos(int pos) { pos_ = std::clamp(pos, 0, GetTapeCount()); }
    // The position of the `steps`-th line that steps the board (0 for none
    // yet); -1 when the list has fewer such lines.
    int TapePosOfStep(int steps) const;
    // Whether a line is being spoken, its English line with the pause
    // before it included.
    bool Speaking() const;
    // Whether a voice is making a line's samples, not yet on the mixer.
    bool preparing() const;
    // The text of the line being spoken, its fares included, or of its
    // English line; empty when none is (in the pause too).
    QString lineSpoken() const;
    int GetTapeCount() const { return static_cast<int>(lines_.size()); }
    bool SpeechAvailable() const { return available_; }
    const std::vector<TapeLine> &lines() const { return lines_; }

private:
    // `rowsAhead`: the step the board is still to make with this line.
    void SpeakTapeLine(int position, int rowsAhead);
    void playThenSpeak(const QString &sound, const QString &channel, int rowsAhead, std::function<void()> done);
    // The Japanese line is over by itself: its English line follows.
    void japaneseEnded();
    void speakEnglish();
    // Drops the English line to come and ends the one spoken.
    void stopEnglish();
    void cancelEnglish();

    const Options &options_;
    Speaker *speaker_ = nullptr;
    Speaker *english_ = nullptr;
    SoundPlayer &player_;
    std::vector<TapeLine> lines_;
    int pos_ = 0;
    QString spokenText_;    // the line last given to the speaker
    QString englishToCome_; // the English line of the Japanese one spoken
    QString englishSpoken_; // the line last given to the English voice
    Clock::TimerId englishPause_ = 0;
    // The speaker's end and the pause's timer do nothing once this is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::uint64_t lineSerial_ = 0; // the line a waiting sound will speak
    bool available_ = false;
    bool groupOn_ = false;
    bool buttonsOn_ = false;
};

} // namespace mirtos
