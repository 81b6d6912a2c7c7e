#include "sound/Announcements.h"

#include "base/Cp932.h"
#include "base/Csv.h"
#include "base/MessageService.h"
#include "base/Paths.h"
#include "sound/SoundPlayer.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace mirtos {

namespace {

std::int16_t flagOf(const QList<QByteArray> &fields, int i)
{
    if (i >= fields.size())
        return 0;
    bool ok = false;
    const int v = fields[i].trimmed().toInt(&ok);
    return ok && v >= -32768 && v <= 32767 ? static_cast<std::int16_t>(v) : std::int16_t{0};
}

// Lines named in the warning; a file of many long lines gets a count.
constexpr std::size_t kListedLines = 10;

// One warning for the lines cut for their length and the fare fields that
// do not read; the reason for each fare field in the details.
void reportLineFaults(const QString &path, const std::vector<int> &cut, const std::vector<TapeFareError> &fares)
{
    const QString file = QDir::toNativeSeparators(path);
    QStringList text;
    if (!cut.empty())
        text << QStringLiteral("アナウンスファイル %1 の %2 行目は長すぎるため、先頭の %3 文字だけを読み上げます。")
                    .arg(file, listedLines(cut, kListedLines))
                    .arg(kMaxSpokenLength);
    QStringList details;
    if (!fares.empty()) {
        std::vector<int> lines;
        for (const TapeFareError &e : fares) {
            lines.push_back(e.line);
            if (details.size() < static_cast<qsizetype>(kListedLines))
                details << QStringLiteral("%1 行目: %2").arg(e.line).arg(e.reason);
        }
        text << QStringLiteral(
                    "アナウンスファイル %1 の %2 行目の運賃の指定（4 番目の欄）は読めないため、運賃を付けずに"
                    "読み上げます。")
                    .arg(file, listedLines(lines, kListedLines));
    }
    messages().show({MessageKind::Warning, {}, text.join(u'\n'), details.join(u'\n')});
}

void reportUnknownEncoding(const QString &path)
{
    messages().show({MessageKind::Warning,
                     {},
                     QStringLiteral("アナウンスファイル %1 は Shift-JIS でも UTF-8 でもないため、読み込めません。")
                         .arg(QDir::toNativeSeparators(path)),
                     {}});
}

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

QString kindNamesForAuthors()
{
    QStringList names;
    for (FareKind kind : kFareKinds)
        names << fareKindName(kind);
    return names.join(QStringLiteral("、"));
}

// A fare as riders hear it named: 大人 or 小児, with 現金 or IC when the
// line speaks of both.
QString spokenKindName(FareKind kind, bool cashAndIc)
{
    if (cashAndIc)
        return fareKindLabel(kind);
    return isChildKind(kind) ? QStringLiteral("小児") : QStringLiteral("大人");
}

bool endsInPunctuation(const QString &text)
{
    if (text.isEmpty())
        return true;
    const QChar last = text.back();
    return last.isSpace() || QStringView(u"、。，．,.！？!?").contains(last);
}

} // namespace

TapeFaresRead parseTapeFares(QStringView field)
{
    // Full-width letters, digits and signs read as their ASCII forms.
    const QString text = field.toString().normalized(QString::NormalizationForm_KC).trimmed();
    if (text.isEmpty())
        return {};
    const auto fail = [](const QString &reason) { return TapeFaresRead{std::nullopt, reason}; };
    const QLatin1StringView keyword("fare");
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0 || QStringView(text).left(equals).trimmed().compare(keyword, Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("「fare=」で始まっていません（例: fare=adult+child@3）。"));
    const QStringView rest = QStringView(text).sliced(equals + 1);
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at < 0)
        return fail(QStringLiteral("整理券番号がありません（「@」の後に書きます。例: fare=adult+child@3）。"));
    TapeFares fares;
    for (QStringView part : rest.left(at).split(u'+')) {
        part = part.trimmed();
        if (part.isEmpty())
            return fail(
                QStringLiteral("運賃の種類がありません（%1 を「+」でつなぎます）。").arg(kindNamesForAuthors()));
        const std::optional<FareKind> kind = fareKindFromName(part);
        if (!kind)
            return fail(QStringLiteral("運賃の種類「%1」はありません（%2 のどれかです）。")
                            .arg(part.toString(), kindNamesForAuthors()));
        if (std::find(fares.kinds.begin(), fares.kinds.end(), *kind) != fares.kinds.end())
            return fail(QStringLiteral("運賃の種類「%1」が 2 度あります。").arg(part.toString()));
        fares.kinds.push_back(*kind);
    }
    const QStringView ticket = rest.sliced(at + 1).trimmed();
    bool ok = false;
    fares.ticket = ticket.toInt(&ok);
    if (!ok || fares.ticket < 1 || fares.ticket > kFareCells)
        return fail(
            QStringLiteral("整理券番号「%1」は 1〜%2 の数ではありません。").arg(ticket.toString()).arg(kFareCells));
    return {std::move(fares), {}};
}

QString spokenTapeText(const TapeLine &line, const TapeFareOf &fareOf)
{
    if (!line.Fares || !fareOf)
        return line.Text;
    // 現金 and IC are named only when both are heard: a kind the route
    // lacks is left out and does not make the others say 現金.
    std::vector<std::pair<FareKind, int>> heard;
    for (FareKind kind : line.Fares->kinds)
        if (const std::optional<int> fare = fareOf(kind, line.Fares->ticket))
            heard.emplace_back(kind, *fare);
    const bool cash = std::any_of(heard.begin(), heard.end(), [](const auto &h) { return !isIcKind(h.first); });
    const bool ic = std::any_of(heard.begin(), heard.end(), [](const auto &h) { return isIcKind(h.first); });
    QStringList said;
    for (const auto &[kind, fare] : heard)
        said << QStringLiteral("%1 %2円").arg(spokenKindName(kind, cash && ic)).arg(fare);
    if (said.isEmpty())
        return line.Text;
    // Cut as the speaker cuts it, so the captions show what is heard.
    return cutToSpokenLength(line.Text + (endsInPunctuation(line.Text) ? QString() : QStringLiteral("、")) +
                             said.join(QStringLiteral("、")));
}

std::optional<QString> parseEnglishField(QStringView field)
{
    qsizetype equals = -1;
    for (qsizetype i = 0; i < field.size() && equals < 0; ++i)
        if (field[i] == u'=' || field[i] == u'\uFF1D')
            equals = i;
    if (equals < 0)
        return std::nullopt;
    // Full-width letters in the keyword read as their ASCII forms.
    const QString keyword = field.left(equals).toString().normalized(QString::NormalizationForm_KC).trimmed();
    if (keyword.compare(QLatin1StringView("en"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return field.sliced(equals + 1).trimmed().toString();
}

QString englishLineText(const TapeLine &line, bool steps, const EnglishStop &stop)
{
    if (line.English)
        return cutToSpokenLength(*line.English);
    const QString name = stop.name.trimmed();
    if (!steps || name.isEmpty())
        return {};
    return cutToSpokenLength(stop.last ? QStringLiteral("The next stop is %1, the last stop.").arg(name)
                                       : QStringLiteral("The next stop is %1.").arg(name));
}

std::optional<TapeEncoding> tapeFileEncoding(QByteArrayView data)
{
    if (data.startsWith(kUtf8Bom))
        return TapeEncoding::Utf8;
    const bool ascii = std::all_of(data.begin(), data.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii)
        return TapeEncoding::Cp932;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8(data);
    if (!utf8.hasError())
        return TapeEncoding::Utf8;
    bool cp932 = false;
    fromCp932(data, &cp932);
    if (cp932)
        return TapeEncoding::Cp932;
    return std::nullopt;
}

std::optional<std::vector<TapeLine>> parseTapeFile(QByteArrayView data, std::vector<int> *cutLines,
                                                   std::vector<TapeFareError> *fareErrors)
{
    const std::optional<TapeEncoding> encoding = tapeFileEncoding(data);
    if (!encoding)
        return std::nullopt;
    const bool utf8 = *encoding == TapeEncoding::Utf8;
    if (data.startsWith(kUtf8Bom))
        data = data.sliced(kUtf8Bom.size());
    const CsvResult csv = parseCsv(data);
    if (!csv.error.isEmpty())
        return std::nullopt;
    std::vector<TapeLine> lines;
    lines.reserve(csv.records.size());
    for (const CsvRecord &rec : csv.records) {
        TapeLine line;
        const QByteArray text = rec.fields.isEmpty() ? QByteArray() : rec.fields[0];
        line.Text = utf8 ? QString::fromUtf8(text) : fromCp932(text);
        if (line.Text.size() > kMaxSpokenLength) {
            line.Text = cutToSpokenLength(line.Text);
            if (cutLines)
                cutLines->push_back(rec.line);
        }
        line.StepFlag = flagOf(rec.fields, 1);
        line.SndFlag = flagOf(rec.fields, 2);
        if (rec.fields.size() > 3) {
            const QByteArray &field = rec.fields[3];
            TapeFaresRead read = parseTapeFares(utf8 ? QString::fromUtf8(field) : fromCp932(field));
            line.Fares = std::move(read.fares);
            if (!read.error.isEmpty() && fareErrors)
                fareErrors->push_back({rec.line, std::move(read.error)});
        }
        if (rec.fields.size() > 4) {
            const QByteArray &field = rec.fields[4];
            line.English = parseEnglishField(utf8 ? QString::fromUtf8(field) : fromCp932(field));
            if (line.English && line.English->size() > kMaxSpokenLength) {
                line.English = cutToSpokenLength(*line.English);
                if (cutLines && (cutLines->empty() || cutLines->back() != rec.line))
                    cutLines->push_back(rec.line);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void Announcements::InitSpeech()
{
    available_ = speaker_ && speaker_->available();
    groupOn_ = available_;
    if (setGroupCaption)
        setGroupCaption(available_ ? QStringLiteral("音合使用可") : QStringLiteral("音合使用不可"));
    if (setGroupEnabled)
        setGroupEnabled(available_);
}

void Announcements::showGroupAgain()
{
    groupOn_ = available_;
    if (setGroupEnabled)
        setGroupEnabled(groupOn_);
}

void Announcements::LoadTapeData(const QString &folder, const QString &route)
{
    const auto disable = [this] {
        groupOn_ = false;
        if (setGroupEnabled)
            setGroupEnabled(false);
    };
    // The route's own readings, read afresh with its announcements.
    if (speaker_)
        speaker_->useRouteFolder(folder);
    const FoundFile found = findFileNoCase(folder, route + QStringLiteral("tp.csv"));
    QFile file(found.path);
    if (found.path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return disable();
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return disable();
    if (!tapeFileEncoding(data)) {
        reportUnknownEncoding(found.path);
        return disable();
    }
    std::vector<int> cut;
    std::vector<TapeFareError> badFares;
    auto parsed = parseTapeFile(data, &cut, &badFares);
    if (!parsed)
        return disable();
    if (!cut.empty() || !badFares.empty())
        reportLineFaults(found.path, cut, badFares);
    // Only a whole file replaces the list.
    lines_ = std::move(*parsed);
    pos_ = 0;
    if (available_) {
        groupOn_ = buttonsOn_ = true;
        if (setGroupEnabled)
            setGroupEnabled(true);
        if (setButtonsEnabled)
            setButtonsEnabled(true);
    }
}

int Announcements::GetTapeStepFlag(int i) const
{
    return i >= 1 && i <= GetTapeCount() ? lines_[static_cast<std::size_t>(i - 1)].StepFlag : 0;
}

int Announcements::TapePosOfStep(int steps) const
{
    if (steps <= 0)
        return 0;
    for (int i = 1; i <= GetTapeCount(); ++i)
        if (GetTapeStepFlag(i) == 1 && --steps == 0)
            return i;
    return -1;
}

int Announcements::GetTapeSndFlag(int i) const
{
    return i >= 1 && i <= GetTapeCount() ? lines_[static_cast<std::size_t>(i - 1)].SndFlag : 0;
}

void Announcements::playThenSpeak(const QString &sound, const QString &channel, int rowsAhead,
                                  std::function<void()> done)
{
    const int position = pos_;
    // "■" while the sound still plays cancels the line that waits for it.
    const std::uint64_t line = ++lineSerial_;
    const auto speakNow = [this, position, rowsAhead, line, done = std::move(done)] {
        if (line == lineSerial_)
            SpeakTapeLine(position, rowsAhead);
        if (done)
            done();
    };
    if (sound.isEmpty())
        return speakNow();
    // Synchronous: the speech begins once the sound has ended.
    player_.PlaySnd(sound, channel, options_.PreTapeSndSync == 0 ? 1 : 0, 0, speakNow);
}

void Announcements::TapeNext(std::function<void()> done, LineStep step)
{
    ++pos_;
    if (pos_ > GetTapeCount()) {
        pos_ = GetTapeCount();
        if (done)
            done();
        return;
    }
    QString sound;
    if (options_.PreTapeSndByFlag == 0) {
        sound = options_.PreTapeSnd;
    } else {
        const int f = GetTapeSndFlag(pos_);
        if (f >= 1 && f <= 3)
            sound = options_.PreTapeSndByValue[static_cast<std::size_t>(f)];
    }
    const int rowsAhead = step == LineStep::ToCome && GetTapeStepFlag(pos_) == 1 ? 1 : 0;
    playThenSpeak(sound, QStringLiteral("S3"), rowsAhead, std::move(done));
}

void Announcements::TapeBack(std::function<void()> done, LineStep step)
{
    --pos_;
    if (pos_ < 1) {
        pos_ = 1;
        if (done)
            done();
        return;
    }
    // Going back always chooses the sound by the line's flag.
    QString sound;
    const int f = GetTapeSndFlag(pos_);
    if (f >= 1 && f <= 3)
        sound = options_.PreTapeSndByValue[static_cast<std::size_t>(f)];
    const int rowsAhead = step == LineStep::ToCome && GetTapeStepFlag(pos_) == 1 ? -1 : 0;
    playThenSpeak(sound, QStringLiteral("S2"), rowsAhead, std::move(done));
}

void Announcements::SpeakTapeLine(int position, int rowsAhead)
{
    if (!speaker_ || position < 1 || position > GetTapeCount())
        return;
    stopEnglish();
    speaker_->stop();
    // The one place the spoken texts are made: the speakers and the
    // captions (lineSpoken) get the same.
    const TapeLine &line = lines_[static_cast<std::size_t>(position - 1)];
    TapeFareOf fareOf;
    if (fareShown)
        fareOf = [this, rowsAhead](FareKind kind, int ticket) { return fareShown(kind, ticket, rowsAhead); };
    spokenText_ = spokenTapeText(line, fareOf);
    if (options_.EnglishAnnouncements != 0 && english_)
        englishToCome_ =
            englishLineText(line, line.StepFlag == 1, englishStop ? englishStop(rowsAhead) : EnglishStop{});
    speaker_->speak(spokenText_);
    if (speaker_->status() == -1) {
        speaker_->stop();
        // Nothing was heard: the English line need not wait for it.
        japaneseEnded();
    }
}

void Announcements::setSpeaker(Speaker *speaker)
{
    speaker_ = speaker;
    if (speaker_)
        speaker_->lineEnded = [this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock())
                japaneseEnded();
        };
}

void Announcements::japaneseEnded()
{
    if (englishToCome_.isEmpty() || englishPause_ || !english_)
        return;
    englishPause_ = clock().callAfter(kEnglishPause, [this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.lock())
            return;
        englishPause_ = 0;
        speakEnglish();
    });
}

void Announcements::speakEnglish()
{
    englishSpoken_ = std::exchange(englishToCome_, QString());
    if (!english_ || englishSpoken_.isEmpty())
        return;
    english_->speak(englishSpoken_);
    if (english_->status() == -1)
        english_->stop();
}

void Announcements::cancelEnglish()
{
    englishToCome_.clear();
    if (englishPause_)
        clock().cancel(englishPause_);
    englishPause_ = 0;
}

void Announcements::stopEnglish()
{
    cancelEnglish();
    if (english_)
        english_->stop();
}

bool Announcements::Speaking() const
{
    return (speaker_ && speaker_->speaking()) || englishPause_ != 0 || (english_ && english_->speaking());
}

bool Announcements::preparing() const
{
    return (speaker_ && speaker_->preparing()) || (english_ && english_->preparing());
}

QString Announcements::lineSpoken() const
{
    if (english_ && english_->speaking())
        return englishSpoken_;
    return speaker_ && speaker_->speaking() ? spokenText_ : QString();
}

void Announcements::StopSpeech()
{
    ++lineSerial_;
    stopEnglish();
    if (speaker_)
        speaker_->stop();
}

void Announcements::fadeOutSpeech(std::chrono::milliseconds length)
{
    ++lineSerial_;
    cancelEnglish();
    if (speaker_)
        speaker_->fadeOut(length);
    if (english_)
        english_->fadeOut(length);
}

void Announcements::ReleaseSpeech()
{
    StopSpeech();
    if (speaker_)
        speaker_->lineEnded = {};
    speaker_ = nullptr;
    english_ = nullptr;
    available_ = false;
}

} // namespace mirtos
