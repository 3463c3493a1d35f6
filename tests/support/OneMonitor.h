#pragma once
// A window system of one 1920 x 1080 monitor (its work area 40 shorter) that lets windows be
// placed, for tests of where windows open and what places they keep.

#include "app/shell/WindowPlacement.h"

namespace pelidor::test {

class OneMonitor final : public IWindowSystem {
public:
    TMonitorList Monitors() const override { return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}}; }
    std::optional<QPoint> Pointer() const override { return QPoint(960, 500); }
    bool CanPlaceWindows() const override { return true; }
};

}  // namespace pelidor::test
