/*
 * Lets a test lay out windows, monitors, pointer and focus by hand and pass them to code that
 * works on an IWindowView. The queries scan one shared list or return plain fields, and the
 * setters change the record found by handle, so a later query sees what an earlier repair did.
 * Nothing links the foreground, capture and focus handles to that list; the test sets them itself.
 */
#pragma once
// A window system made of plain records: windows listed topmost first, the window at a
// point is the first visible one holding it, and the repairs change the records.

#include "app/shell/WindowReports.h"

#include <QMap>

namespace pelidor::test {

class FakeWindowView final : public IWindowView {
public:
    QList<TWinFacts> Windows;  // topmost first
    quint64 ForegroundWindow = 0, CaptureWindow = 0, FocusWindow = 0;
    std::optional<QPoint> PointerAt = QPoint(0, 0);
    QList<TMonitorFacts> MonitorList{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 96, true}};
    QList<QPoint> Moves;

    // Appends, so windows must be added from the top down. Root is the window's own handle, which
    // is what makes TopLevels() list it; a test turns it into a child by changing Root. The
    // returned reference holds only until the next Add, which may move the list's storage.
    TWinFacts& Add(quint64 handle, const QString& className, const QRect& rect)
    {
        TWinFacts f;
        f.Handle = handle;
        f.ClassName = className;
        f.Pid = 4242;
        f.Rect = rect;
        f.Client = rect;
        f.Visible = true;
        f.Framework = true;
        f.Root = handle;
        f.LastPopup = handle;
        f.Dpi = 96;
        Windows.append(f);
        return Windows.last();
    }
    TWinFacts* Find(quint64 handle)
    {
        for (TWinFacts& f : Windows)
            if (f.Handle == handle)
                return &f;
        return nullptr;
    }

    std::optional<TWinFacts> Facts(quint64 handle) const override
    {
        for (const TWinFacts& f : Windows)
            if (f.Handle == handle)
                return f;
        return std::nullopt;
    }
    QList<quint64> TopLevels() const override
    {
        QList<quint64> list;
        for (const TWinFacts& f : Windows)
            if (f.Root == f.Handle)
                list << f.Handle;
        return list;
    }
    // Where two windows overlap, the one added first wins, unless it is hidden or click-through. 0
    // means no window.
    quint64 WindowAt(const QPoint& screen) const override
    {
        for (const TWinFacts& f : Windows)
            if (f.Visible && !f.ClickThrough && f.Rect.contains(screen))
                return f.Handle;
        return 0;
    }
    quint64 Foreground() const override { return ForegroundWindow; }
    quint64 Capture() const override { return CaptureWindow; }
    quint64 KeyboardFocus() const override { return FocusWindow; }
    std::optional<QPoint> Pointer() const override { return PointerAt; }
    QList<TMonitorFacts> Monitors() const override { return MonitorList; }
    QString ExeName(qint64 pid) const override { return pid == 77 ? QStringLiteral("other.bin") : QStringLiteral("unknown program"); }
    void SetVisible(quint64 handle, bool visible) override
    {
        if (TWinFacts* f = Find(handle))
            f->Visible = visible;
    }
    void SetEnabled(quint64 handle, bool enabled) override
    {
        if (TWinFacts* f = Find(handle))
            f->Enabled = enabled;
    }
    void Repaint(quint64) override {}
    void MoveTo(quint64 handle, const QPoint& topLeft) override
    {
        // Logged before the lookup, so a move of an unknown handle is recorded too.
        Moves << topLeft;
        if (TWinFacts* f = Find(handle))
            f->Rect.moveTopLeft(topLeft);
    }
};

}  // namespace pelidor::test
