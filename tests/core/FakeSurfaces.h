#pragma once
// Board and panel that record what the core writes, into one shared log.

#include "core/BoardSurface.h"
#include "core/PanelSurface.h"

#include <QStringList>

#include <array>

namespace mirtos::test {

class FakeBoard final : public BoardSurface {
public:
    explicit FakeBoard(QStringList &log) : log_(log) {}
    void setCellValue(int n, const DegitValue &value) override
    {
        cells[static_cast<std::size_t>(n)] = value;
        log_ << QStringLiteral("cell %1=%2").arg(n).arg(value.textForm());
    }
    void resetCell(int n, bool lampTest) override
    {
        cells[static_cast<std::size_t>(n)] = lampTest ? DegitValue(QStringLiteral("8888")) : DegitValue(QString());
        log_ << QStringLiteral("reset %1 %2").arg(n).arg(lampTest ? u"lit" : u"blank");
    }
    std::int16_t tsugiwaMode() const override { return mode; }
    void setTsugiwaMode(std::int16_t m) override
    {
        mode = m;
        log_ << QStringLiteral("mode %1").arg(m);
    }
    void setChimei(const QString &text) override
    {
        chimei = text;
        log_ << QStringLiteral("chimei %1 (mode %2)").arg(text).arg(mode);
    }
    void setStripLanguage(Language l) override
    {
        language = l;
        log_ << QStringLiteral("language %1").arg(languageCode(l));
    }
    Clock::Duration stripScrollTime() const override { return scrollTime; }
    void stopClock() override { log_ << QStringLiteral("clock stop"); }
    void startClockIfShown() override { log_ << QStringLiteral("clock start"); }

    std::array<DegitValue, 41> cells{};
    Language language = Language::Ja;
    Clock::Duration scrollTime{}; // what stripScrollTime() answers
    std::int16_t mode = 0;
    QString chimei;

private:
    QStringList &log_;
};

class FakePanel final : public PanelSurface {
public:
    explicit FakePanel(QStringList &log) : preview(220, 93, QImage::Format_RGB32), log_(log) { preview.fill(Qt::red); }
    QImage &previewImage() override { return preview; }
    void refreshPreview() override { log_ << QStringLiteral("preview"); }

    QImage preview;

private:
    QStringList &log_;
};

} // namespace mirtos::test
