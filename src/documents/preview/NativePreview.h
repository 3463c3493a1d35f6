#pragma once
// A file shown by a preview program in a host widget of the preview pane; the program's
// calls run on a worker of their own (NativePreviewWorker.h), so that a slow or stuck
// program never holds the window.
//
// Per shown file: no ticket -> started (ticket, hidden host, worker trying programs, the
// 25 s abandon timer running) -> shown (host placed over the body, watched every 120 ms)
// -> stopped (ticket cancelled and handed the host, which is destroyed when the worker
// ends). The host is hidden while anything of the window lies over the body, and the
// preview stops when the body moves into another window.
//
// The host always has an owner: the body while the pane holds it; once let go of, a hidden
// parking widget of the process until its worker's last word, queued to the UI thread,
// destroys it. When the application ends first (the word is then never handled), the
// parking widget goes with every host still in it.
//
// The pane calls Stop whenever it leaves the file (another file, a note, unloading). Outcomes
// and notes name their file: the pane takes them only while it still shows that file; on a
// shown outcome it hides its own note, picture and text, since the host covers the body.

#include "documents/preview/NativePreviewWorker.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QTimer;
class QWidget;
class QWindow;

namespace pelidor {

// UI thread: destroys the hosts still waiting for their workers. The application's end calls
// it; a host whose worker ends later is already gone then.
void DestroyParkedHosts();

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

    // The outcome of a start, on the UI thread: shown, or not with the reason (a sentence that
    // follows "No preview: "); a failed start has already let go of the file.
    std::function<void(const QString& path, bool ok, const QString& why)> OnResult;
    // The preview ended without a program's reason (no answer in time, or the body moved
    // into another window): the pane shows the note in place of the file.
    std::function<void(const QString& path, const QString& note)> OnNote;

    // The worker's outcome (queued to the UI thread); ignored unless the ticket is current.
    void NativeResult(const TTicketRef& ticket, bool ok, const QString& why);
    // Whether a control of the window lies over the body at any of 20 sample points.
    bool IsBodyCovered() const;
    // The body's rectangle in the window, 1 inside its edge, in pixels.
    QRect BodyPixelRect() const;

    // For tests: the host widget (null when none) and the timers.
    QWidget* Host() const { return FHost; }
    QTimer* WatchTimer() const { return FWatch; }
    QTimer* AbandonTimer() const { return FAbandon; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Abandoned();
    void Watch();
    void PostToWorker(TWorkerMessage message);

    QWidget* FBody;
    bool FShown = false;
    TTicketRef FTicket;
    QTimer* FAbandon;
    QTimer* FWatch;
    QPointer<QWidget> FHost;
    QPointer<QWidget> FForm;        // the window that held the body at the start
    QPointer<QWindow> FParentWnd;   // and its window on the screen
    QRect FShownRect;               // the last rectangle given to the host, in pixels
    bool FWndShown = false;
};

}  // namespace pelidor
