#pragma once
// The handle a folded side column of the Documents page leaves beside the list: a narrow
// strip with an arrow and the column's name written downwards. A click on it brings the
// column back. Sizes are in units; the zoom keeper scales its width and font.

#include <QFrame>
#include <functional>

namespace pelidor {

class TFoldHandle final : public QFrame {
public:
    TFoldHandle(QWidget* parent, const QString& name, const QString& arrow, const QString& label, const QString& hint);
    QString Label() const { return FLabel; }
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString FArrow;
    QString FLabel;
};

}  // namespace pelidor
