#include "sound/OpenJTalkSynth.h"

#include "base/ByteReader.h"
#include "base/RiffReader.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <utility>

namespace mirtos {

std::optional<MonoPcm> readMonoWav(QByteArrayView data)
{
    RiffReader riff(data, "WAVE");
    if (!riff.valid())
        return std::nullopt;
    int sampleRate = 0; // known once the format chunk was read
    while (const auto chunk = riff.next()) {
        if (chunk->size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
        if (chunk->id == "data") {
            if (sampleRate <= 0)
                return std::nullopt;
            MonoPcm pcm;
            pcm.sampleRate = sampleRate;
            ByteReader s(chunk->body);
            const qsizetype count = chunk->body.size() / 2;
            pcm.samples.reserve(static_cast<std::size_t>(count));
            for (qsizetype i = 0; i < count; ++i)
                pcm.samples.push_back(*s.readI16());
            return pcm;
        }
        if (chunk->cut())
            return std::nullopt;
        if (chunk->id == "fmt ") {
            ByteReader f(chunk->body);
            const auto format = f.readU16();
            const auto channels = f.readU16();
            const auto rate = f.readI32();
            f.readBytes(6); // byte rate, block align
            const auto bits = f.readU16();
            if (!bits || *format != 1 || *channels != 1 || *bits != 16 || *rate <= 0)
                return std::nullopt;
            sampleRate = *rate;
        }
    }
    return std::nullopt;
}

QString OpenJTalkSynth::findProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("open_jtalk"));
}

OpenJTalkSynth::OpenJTalkSynth(QString program, QString voice, QString dictionary)
    : program_(std::move(program)), voice_(std::move(voice)), dictionary_(std::move(dictionary))
{}

OpenJTalkSynth::~OpenJTalkSynth()
{
    cancel();
}

QStringList OpenJTalkSynth::arguments(const QString &out) const
{
    // The settings are on eSpeak's scales; Open JTalk takes a speed factor,
    // a pitch shift in half-tones and a gain in dB.
    const double speed = settings_.rate / 160.0;
    const double halfTones = (settings_.pitch - 50) / 5.0;
    const double gain = settings_.volume > 0 ? 20.0 * std::log10(settings_.volume / 100.0) : -40.0;
    return {QStringLiteral("-m"),  voice_,
            QStringLiteral("-x"),  dictionary_,
            QStringLiteral("-ow"), out,
            QStringLiteral("-r"),  QString::number(speed, 'f', 2),
            QStringLiteral("-fm"), QString::number(halfTones, 'f', 1),
            QStringLiteral("-g"),  QString::number(qMax(gain, -40.0), 'f', 1)};
}

void OpenJTalkSynth::speakAsync(const QString &text, std::function<void(MonoPcm)> done)
{
    cancel();
    if (!dir_.isValid()) {
        done({});
        return;
    }
    // A file per line: a killed run may still be writing the one before.
    const QString out = dir_.filePath(QStringLiteral("line%1.wav").arg(++lines_));
    auto *process = new QProcess;
    running_ = process;
    const auto finish = [this, process, out, done] {
        running_ = nullptr;
        process->deleteLater();
        MonoPcm pcm;
        QFile file(out);
        if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 &&
            file.open(QIODevice::ReadOnly)) {
            if (auto wav = readMonoWav(file.readAll()))
                pcm = std::move(*wav);
        }
        file.remove();
        done(std::move(pcm));
    };
    QObject::connect(process, &QProcess::finished, process, finish);
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // The one error after which no finished() follows.
        if (error == QProcess::FailedToStart)
            finish();
    });
    // An argument list and the text on standard input: nothing a shell
    // would interpret.
    process->start(program_, arguments(out));
    process->write(text.toUtf8());
    process->closeWriteChannel();
}

void OpenJTalkSynth::cancel()
{
    QProcess *process = std::exchange(running_, nullptr);
    if (!process)
        return;
    QObject::disconnect(process, &QProcess::finished, nullptr, nullptr);
    QObject::disconnect(process, &QProcess::errorOccurred, nullptr, nullptr);
    // Gone once it has died; nothing here waits for it.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

} // namespace mirtos
