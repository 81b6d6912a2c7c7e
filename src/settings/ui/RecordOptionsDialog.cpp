#include "settings/ui/RecordOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mirtos {

namespace {

using Format = LiveRecordOptions::Format;

struct FormatEntry {
    Format format;
    const char16_t *text;
};
constexpr FormatEntry kFormatEntries[] = {
    {Format::Mp4, u"MP4（H.264 と AAC）"},
    {Format::Mov, u"MOV（透明にすると ProRes 4444）"},
    {Format::Mkv, u"MKV（Matroska）"},
    {Format::Webm, u"WebM（VP9 と Opus）"},
    {Format::Folder, u"PNG の連番と WAV（フォルダ）"},
};

} // namespace

RecordOptionsDialog::RecordOptionsDialog(const LiveRecordOptions &options, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("録画の設定"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;

    format_ = new QComboBox(this);
    for (const FormatEntry &e : kFormatEntries)
        format_->addItem(QString::fromUtf16(e.text), static_cast<int>(e.format));
    format_->setCurrentIndex(format_->findData(static_cast<int>(options.format)));
    form->addRow(QStringLiteral("形式"), format_);

    auto *size = new QVBoxLayout;
    windowSize_ = new QRadioButton(QStringLiteral("表示器のウィンドウと同じ"), this);
    canvasSize_ = new QRadioButton(QStringLiteral("指定する"), this);
    width_ = new QSpinBox(this);
    height_ = new QSpinBox(this);
    for (QSpinBox *box : {width_, height_}) {
        box->setRange(LiveRecordOptions::kMinSide, LiveRecordOptions::kMaxSide);
        box->setSingleStep(2);
    }
    width_->setValue(options.canvas ? options.canvas->width() : 1920);
    height_->setValue(options.canvas ? options.canvas->height() : 1080);
    (options.canvas ? canvasSize_ : windowSize_)->setChecked(true);
    auto *given = new QHBoxLayout;
    given->addWidget(canvasSize_);
    given->addWidget(width_);
    given->addWidget(new QLabel(QStringLiteral("×"), this));
    given->addWidget(height_);
    given->addWidget(new QLabel(QStringLiteral("画素"), this));
    given->addStretch();
    size->addWidget(windowSize_);
    size->addLayout(given);
    form->addRow(QStringLiteral("大きさ"), size);
    layout->addLayout(form);

    subtitles_ = new QCheckBox(QStringLiteral("字幕を付ける（停留所名と放送の文。動画の横に .srt と .vtt も）"), this);
    subtitles_->setChecked(options.subtitles);
    layout->addWidget(subtitles_);
    transparent_ = new QCheckBox(QStringLiteral("背景を透明にする（MOV・WebM・PNG のみ）"), this);
    transparent_->setChecked(options.transparent);
    layout->addWidget(transparent_);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(format_, &QComboBox::currentIndexChanged, this, &RecordOptionsDialog::follow);
    connect(canvasSize_, &QRadioButton::toggled, this, &RecordOptionsDialog::follow);
    follow();
}

LiveRecordOptions RecordOptionsDialog::options() const
{
    LiveRecordOptions o;
    o.format = static_cast<Format>(format_->currentData().toInt());
    o.subtitles = subtitles_->isChecked();
    if (canvasSize_->isChecked())
        o.canvas = QSize(width_->value(), height_->value());
    o.transparent = transparent_->isChecked();
    // As it will be written: a video's sides even, the area within bounds.
    o.canvas = o.canvasWritten();
    return o;
}

void RecordOptionsDialog::follow()
{
    const LiveRecordOptions o = options();
    // The choice stays, so that going back to a format that has it keeps it.
    subtitles_->setEnabled(o.hasSubtitles());
    transparent_->setEnabled(o.keepsAlpha());
    width_->setEnabled(canvasSize_->isChecked());
    height_->setEnabled(canvasSize_->isChecked());
}

void RecordOptionsDialog::accept()
{
    const LiveRecordOptions o = options();
    QDialog::accept();
    if (chosen)
        chosen(o);
}

} // namespace mirtos

#include "moc_RecordOptionsDialog.cpp"
