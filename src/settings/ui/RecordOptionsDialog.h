#pragma once
// 「録画の設定」: what the 「録画」 toggle records as. The kind of file,
// 「字幕を付ける」 (videos only), the picture's size (the board window's, or
// one given) and 「背景を透明にする」 (only where the format keeps alpha).
// "OK" hands the options over; "キャンセル" leaves them as they were.

#include "settings/LiveRecordOptions.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

namespace mirtos {

class RecordOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecordOptionsDialog(const LiveRecordOptions &options, QWidget *parent = nullptr);

    // The options as the controls show them.
    LiveRecordOptions options() const;
    // Runs on "OK" with the options chosen.
    std::function<void(const LiveRecordOptions &)> chosen;

    // The controls, for tests.
    QComboBox *formatBox() const { return format_; }
    QCheckBox *subtitlesBox() const { return subtitles_; }
    QRadioButton *windowSizeButton() const { return windowSize_; }
    QRadioButton *canvasButton() const { return canvasSize_; }
    QSpinBox *widthBox() const { return width_; }
    QSpinBox *heightBox() const { return height_; }
    QCheckBox *transparentBox() const { return transparent_; }

    void accept() override;

private:
    // What the format allows, enabled; the size boxes with their choice.
    void follow();

    QComboBox *format_ = nullptr;
    QCheckBox *subtitles_ = nullptr;
    QRadioButton *windowSize_ = nullptr;
    QRadioButton *canvasSize_ = nullptr;
    QSpinBox *width_ = nullptr;
    QSpinBox *height_ = nullptr;
    QCheckBox *transparent_ = nullptr;
};

} // namespace mirtos
