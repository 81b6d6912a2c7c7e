#pragma once
// What the fare operation core writes to on the control panel: the ticket
// preview. Which controls take input is the command model's
// (CommandModel.h), not the panel's.

#include <QImage>

namespace mirtos {

class PanelSurface {
public:
    virtual ~PanelSurface() = default;
    // The ticket preview's persistent picture.
    virtual QImage &previewImage() = 0;
    virtual void refreshPreview() = 0;
};

} // namespace mirtos
