/*
 * Shows a file in the preview pane by letting a worker thread's preview program supply pictures to
 * a host widget laid over the pane's body. Start makes a hidden host and a ticket shared with the
 * worker, then hands over the job; the answer comes back through NativeResult, which shows the
 * host and starts the watch timer. From then on Place keeps host and body aligned, and sizes and
 * page turns go to the worker through the ticket's queue. Stop parks the host and cancels the
 * ticket without waiting for the worker. The preview's own state is used on the UI thread.
 */
#include "documents/preview/NativePreview.h"

#include "core/Basics.h"
#include "documents/preview/PreviewHandlers.h"
#include "look/Palette.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace pelidor {

namespace {

// The lower-case extension with its dot; empty when the name has none.
QString ExtensionOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// The widget a preview program draws into: its latest picture centred on the panel colour,
// the page caption in a chip at the foot; the wheel and the page keys turn pages.
class THostView : public QWidget {
public:
    explicit THostView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("PreviewHost"));
        setFocusPolicy(Qt::ClickFocus);
        // With this set Qt does not clear the background first, so paintEvent has to fill the
        // whole rectangle, even before the first picture arrives.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void SetPicture(const QImage& picture, const QString& caption)
    {
        FPicture = picture;
        FCaption = caption;
        update();
    }

    std::function<void(int pages)> OnScroll;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ToQColor(ThemePanelColor()));
        if (FPicture.isNull())
            return;
        QImage picture = FPicture;
        // Set on a copy, so that one picture pixel meets one screen pixel: at ratio 1.5 a picture
        // 1200 pixels wide covers 800 units and starts at x = 50 in a host 900 wide.
        picture.setDevicePixelRatio(devicePixelRatioF());
        const QSizeF size = picture.deviceIndependentSize();
        const QPointF at((width() - size.width()) / 2, (height() - size.height()) / 2);
        painter.drawImage(at, picture);
        if (FCaption.isEmpty())
            return;
        const QFontMetrics metrics(font());
        const int pad = metrics.height() / 3;
        QRect chip(0, 0, metrics.horizontalAdvance(FCaption) + 2 * pad, metrics.height() + pad);
        chip.moveBottomRight(rect().bottomRight() - QPoint(2 * pad, 2 * pad));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawRoundedRect(chip, pad, pad);
        painter.setPen(Qt::white);
        painter.drawText(chip, Qt::AlignCenter, FCaption);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        FWheel += event->angleDelta().y();
        // Small wheel steps add up, and the part short of a full 120 stays in FWheel. A delta of
        // -180 turns one page forward and keeps -60; another -60 then turns the next page.
        const int pages = -FWheel / 120;
        if (pages != 0 && OnScroll) {
            FWheel += pages * 120;
            OnScroll(pages);
        }
        event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        int pages = 0;
        switch (event->key()) {
        case Qt::Key_PageDown: case Qt::Key_Down: case Qt::Key_Space: pages = 1; break;
        case Qt::Key_PageUp: case Qt::Key_Up: pages = -1; break;
        // The widget knows no page count, so Home and End ask for a jump of a million pages and
        // leave the stop at either end to the handler.
        case Qt::Key_Home: pages = -1000000; break;
        case Qt::Key_End: pages = 1000000; break;
        default: QWidget::keyPressEvent(event); return;
        }
        if (OnScroll)
            OnScroll(pages);
    }

private:
    QImage FPicture;
    QString FCaption;
    int FWheel = 0;
};

// Where the hosts that panes let go of wait, hidden, for their workers to end: a widget that is
// never shown, made with the first host let go of. Whatever still waits when the application
// ends goes with it, since a worker's last word may then never be handled.
QPointer<QWidget> gParking;

QWidget* Parking()
{
    if (!gParking) {
        gParking = new QWidget;
        gParking->setObjectName(QStringLiteral("PreviewHostParking"));
        // Widgets must be destroyed while the application object still exists; Qt runs this
        // routine from that object's destructor.
        qAddPostRoutine(DestroyParkedHosts);
    }
    return gParking;
}

}  // namespace

void DestroyParkedHosts()
{
    // Taken off the list because Parking registers it again if a host is parked after an early
    // call. Deleting the parking widget also deletes the hosts in it, which clears the tickets'
    // QPointers to them.
    qRemovePostRoutine(DestroyParkedHosts);
    delete gParking.data();
}

TNativePreview::TNativePreview(QWidget* body)
    : QObject(body), FBody(body), FAbandon(new QTimer(this)), FWatch(new QTimer(this))
{
    FAbandon->setSingleShot(true);
    connect(FAbandon, &QTimer::timeout, this, [this] { Abandoned(); });
    FWatch->setInterval(NativeWatchMs);
    connect(FWatch, &QTimer::timeout, this, [this] { Watch(); });
    FBody->installEventFilter(this);
}

TNativePreview::~TNativePreview()
{
    // Stop also clears the ticket's Owner, so a result still queued finds no preview to call.
    Stop();
}

QRect TNativePreview::BodyPixelRect() const
{
    const QWidget* form = FBody->window();
    double scale = form->devicePixelRatioF();
    if (scale <= 0)
        scale = 1;
    const QPoint at = FBody->mapTo(form, QPoint(0, 0));
    const QRectF inner = QRectF(at, FBody->size()).adjusted(1, 1, -1, -1);
    // Edges are rounded, not the size. At scale 1.25 a 400 x 300 body at (10, 20) has inner edges
    // 11, 21, 409 and 319, which become 14, 26, 511 and 399: 497 x 373 pixels.
    const int left = int(std::lround(inner.left() * scale)), top = int(std::lround(inner.top() * scale));
    const int right = int(std::lround(inner.right() * scale)), bottom = int(std::lround(inner.bottom() * scale));
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

bool TNativePreview::IsBodyCovered() const
{
    const QWidget* form = FBody->window();
    const QRect body(FBody->mapTo(form, QPoint(0, 0)), FBody->size());
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 3; ++j) {
            // Five columns by four rows, starting 2 inside the edge: a body 404 wide is sampled at
            // x = 2, 102, 202, 302 and 402.
            const QPoint point(body.left() + 2 + (body.width() - 4) * i / 4,
                               body.top() + 2 + (body.height() - 4) * j / 3);
            // The host is a child of the body and so does not count as cover; neither does a point
            // where Qt finds no widget.
            const QWidget* top = QApplication::widgetAt(form->mapToGlobal(point));
            if (top && top != FBody && !FBody->isAncestorOf(top))
                return true;
        }
    return false;
}

bool TNativePreview::Start(const QString& path, QString& why)
{
    const QString ext = ExtensionOf(path);
    const QStringList handlers = PreviewHandlersFor(path);
    // The refusals from here on return before Stop is called, so a false result leaves an earlier
    // preview as it was and calls neither OnResult nor OnNote.
    if (handlers.isEmpty()) {
        why = ext.isEmpty() ? QStringLiteral("previews of files without an extension are not available on this system.")
                            : QStringLiteral("previews of %1 files are not available on this system.").arg(ext);
        WriteLog(QStringLiteral("Preview: no preview handler registered for ") + ext + QLatin1Char('.'));
        return false;
    }
    QWidget* form = FBody->window();
    if (form == FBody) {
        why = QStringLiteral("the preview is not in a window yet.");
        WriteLog(QStringLiteral("Preview: no window for the preview."));
        return false;
    }
    const QRect rect = BodyPixelRect();
    if (rect.width() <= 4 || rect.height() <= 4) {
        why = QStringLiteral("there is no room for it. Make the preview bigger with the bar above it.");
        WriteLog(QStringLiteral("Preview: the preview area is too small (%1 x %2 pixels).")
                     .arg(rect.width())
                     .arg(rect.height()));
        return false;
    }
    if (!form->windowHandle()) {
        why = QStringLiteral("the window is not on the screen yet.");
        WriteLog(QStringLiteral("Preview: no window handle."));
        return false;
    }
    // Must come before FHost and FTicket are replaced, since Stop parks and cancels whatever they
    // hold.
    Stop();
    FForm = form;
    FParentWnd = form->windowHandle();

    auto* host = new THostView(FBody);
    host->hide();
    host->setGeometry(QRect(1, 1, FBody->width() - 2, FBody->height() - 2));
    FHost = host;
    auto link = std::make_shared<THostLink>();
    // The worker's side may keep the link longer than the host lives; the QPointer then turns late
    // pictures into nothing.
    link->OnShow = [host = QPointer<THostView>(host)](const QImage& picture, const QString& caption) {
        if (host)
            host->SetPicture(picture, caption);
    };
    host->OnScroll = [this](int pages) { PostToWorker({TWorkerMessage::wmPage, pages}); };

    FTicket = std::make_shared<TPreviewTicket>(path);
    FTicket->Owner = this;
    FShown = false;
    // This is the size the job carries, so the first Place posts no resize unless the body has
    // changed since. FWndShown being false still makes that Place position the host.
    FShownRect = rect;
    FWndShown = false;

    TWorkerJob job;
    job.Ticket = FTicket;
    job.Clsids = handlers;
    job.Host = std::move(link);
    job.Size = rect.size();
    job.Back = ThemePanelColor();
    job.Text = ThemeTextColor();
    job.Factory = CurrentHandlerFactory();
    StartPreviewWorker(std::move(job));
    // One wait covers the whole list of programs, so several that each use up their own start
    // limit can run past it.
    FAbandon->start(ScaledNativeMs(NativeAbandonMs));
    return true;
}

void TNativePreview::NativeResult(const TTicketRef& ticket, bool ok, const QString& why)
{
    if (!ticket || ticket != FTicket)
        return;
    FAbandon->stop();
    // Copied because the callbacks run after Stop, and Stop resets FTicket.
    const QString path = ticket->Path;
    if (!ok) {
        Stop();
        if (OnResult)
            OnResult(path, false, why);
        return;
    }
    FShown = true;
    FHost->show();
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == FHost || FHost->isAncestorOf(focus)))
        FBody->window()->setFocus();
    // Started before Place, because Place may call Stop, which has to find the timer running to
    // end it.
    FWatch->start();
    Place();
    if (OnResult)
        OnResult(path, true, QString());
}

void TNativePreview::Place()
{
    if (!FHost || !FShown)
        return;
    QWidget* form = FBody->window();
    const QRect rect = BodyPixelRect();
    const bool canShow = FBody->isVisible() && form->isVisible() && rect.width() > 4 && rect.height() > 4 &&
                         !IsBodyCovered();
    // Checked only when the preview could be shown, so a body moved while hidden or covered is
    // noticed once it is visible again.
    if (canShow && (form != FForm || form->windowHandle() != FParentWnd)) {
        const QString path = FTicket ? FTicket->Path : QString();
        Stop();
        if (OnNote)
            OnNote(path, QStringLiteral("Pick the file again to see the preview."));
        return;
    }
    if (!canShow) {
        if (FWndShown || FHost->isVisible())
            FHost->hide();
        // FShown stays true, so the watch keeps calling Place and the host returns when the cover
        // goes.
        FWndShown = false;
        return;
    }
    // The watch comes through here every 120 ms; this keeps an unchanged preview from being raised
    // and laid out again.
    if (rect == FShownRect && FWndShown && FHost->isVisible())
        return;
    FHost->setGeometry(QRect(1, 1, FBody->width() - 2, FBody->height() - 2));
    FHost->raise();
    FHost->show();
    // Compared in pixels, so a scale change alone counts: an inner width of 398 units goes from
    // 398 to 597 pixels between scales 1 and 1.5. A mere move posts nothing.
    if (rect.size() != FShownRect.size())
        PostToWorker({TWorkerMessage::wmResize, rect.width(), rect.height()});
    FShownRect = rect;
    FWndShown = true;
}

void TNativePreview::Watch()
{
    if (FShown) {
        Place();
        return;
    }
    FWatch->stop();
    if (FHost)
        FHost->hide();
    FWndShown = false;
}

void TNativePreview::Abandoned()
{
    FAbandon->stop();
    if (!FTicket || FShown)
        return;
    const QString path = FTicket->Path;
    WriteLog(QStringLiteral("Preview: the preview program for ") + ExtensionOf(path) +
             QStringLiteral(" did not answer in 25 s; Pelidorion stopped waiting for it."));
    Stop();
    if (OnNote)
        OnNote(path, QStringLiteral("The preview program did not answer, so Pelidorion stopped waiting for it. "
                                    "Open the file to see it."));
}

void TNativePreview::PostToWorker(TWorkerMessage message)
{
    if (FTicket)
        FTicket->Post(message);
}

void TNativePreview::Stop()
{
    FAbandon->stop();
    FWatch->stop();
    if (!FTicket)
        return;
    if (QWidget* host = FHost.data()) {
        host->hide();
        // The callback holds a plain pointer to this object, which the parked host may outlive.
        // The cast holds because Start puts nothing but a THostView in FHost.
        static_cast<THostView*>(host)->OnScroll = nullptr;
        host->setParent(Parking());
        FTicket->Host = host;
    }
    FTicket->Owner = nullptr;
    // The worker may end at once, but its deletion of the host is queued to this thread and cannot
    // run before Stop returns. Post also wakes a worker asleep in Next.
    FTicket->Cancelled.store(true);
    FTicket->Post({TWorkerMessage::wmQuit});
    FHost = nullptr;
    FWndShown = false;
    FShown = false;
    FTicket.reset();
}

bool TNativePreview::eventFilter(QObject* watched, QEvent* event)
{
    // Handles a resize at once; moves and covers are left to the watch. The event still goes on to
    // the body.
    if (watched == FBody && event->type() == QEvent::Resize && FShown)
        Place();
    return QObject::eventFilter(watched, event);
}

}  // namespace pelidor
