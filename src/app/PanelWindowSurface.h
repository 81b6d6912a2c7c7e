#pragma once
// The control panel's ticket preview as the core writes to it.

#include "core/PanelSurface.h"
#include "core/ui/frmCtl.h"

namespace mirtos {

class PanelWindowSurface final : public PanelSurface {
public:
    explicit PanelWindowSurface(frmCtl &panel) : panel_(panel) {}
    QImage &previewImage() override { return panel_.picPreview()->image(); }
    void refreshPreview() override { panel_.picPreview()->update(); }

private:
    frmCtl &panel_;
};

} // namespace mirtos
