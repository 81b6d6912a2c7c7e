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

void reportCutLines(const QString &path, const std::vector<int> &cut)
{
    const QString where = listedLines(cut, kListedLines);
    messages().show(
        {MessageKind::Warning,
         {},
         QStringLiteral("アナウンスファイル %1 の %2 行目は長すぎるため、先頭の %3 文字だけを読み上げます。")
             .arg(QDir::toNativeSeparators(path), where)
             .arg(kMaxSpokenLength),
         {}});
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

} // namespace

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

std::optional<std::vector<TapeLine>> parseTapeFile(QByteArrayView data, std::vector<int> *cutLines)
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
    auto parsed = parseTapeFile(data, &cut);
    if (!parsed)
        return disable();
    if (!cut.empty())
        reportCutLines(found.path, cut);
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

void Announcements::playThenSpeak(const QString &sound, const QString &channel, std::function<void()> done)
{
    const int position = pos_;
    // "■" while the sound still plays cancels the line that waits for it.
    const std::uint64_t line = ++lineSerial_;
    const auto speakNow = [this, position, line, done = std::move(done)] {
        if (line == lineSerial_)
            SpeakTapeLine(position);
        if (done)
            done();
    };
    if (sound.isEmpty())
        return speakNow();
    // Synchronous: the speech begins once the sound has ended.
    player_.PlaySnd(sound, channel, options_.PreTapeSndSync == 0 ? 1 : 0, 0, speakNow);
}

void Announcements::TapeNext(std::function<void()> done)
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
    playThenSpeak(sound, QStringLiteral("S3"), std::move(done));
}

void Announcements::TapeBack(std::function<void()> done)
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
    playThenSpeak(sound, QStringLiteral("S2"), std::move(done));
}

void Announcements::SpeakTapeLine(int position)
{
    if (!speaker_ || position < 1 || position > GetTapeCount())
        return;
    speaker_->stop();
    spokenText_ = lines_[static_cast<std::size_t>(position - 1)].Text;
    speaker_->speak(spokenText_);
    if (speaker_->status() == -1)
        speaker_->stop();
}

void Announcements::StopSpeech()
{
    ++lineSerial_;
    if (speaker_)
        speaker_->stop();
}

void Announcements::fadeOutSpeech(std::chrono::milliseconds length)
{
    ++lineSerial_;
    if (speaker_)
        speaker_->fadeOut(length);
}

void Announcements::ReleaseSpeech()
{
    StopSpeech();
    speaker_ = nullptr;
    available_ = false;
}

} // namespace mirtos
