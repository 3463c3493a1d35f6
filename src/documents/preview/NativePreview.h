#pragma once
// A file shown by a preview program in a host widget of the preview pane; the program's
// calls run on a worker of their own, so that a slow or stuck program never holds the window.

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace pelidor {

class TNativePreview : public QObject {
public:
    // The host goes into body, the pane's area under its head.
    explicit TNativePreview(QWidget* body);
    ~TNativePreview() override;

    // Starts showing the file; false, with the reason, when it cannot start.
    bool Start(const QString& path, QString& why);
    // Lets go of the file shown or starting.
    void Stop();
    // Puts the host over the body again (its size or cover changed).
    void Place();
    // A preview program shows the file now.
    bool Shown() const { return FShown; }

    // The outcome of a start, on the UI thread: shown, or not with the reason.
    std::function<void(const QString& path, bool ok, const QString& why)> OnResult;

private:
    QWidget* FBody;
    bool FShown = false;
};

}  // namespace pelidor
