#include "app/shell/UnaskedWindows.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "app/shell/WindowReports.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTabWidget>

namespace pelidor {

namespace {

// Qt's own windows of the plain kind: the tray icon where the desktop has no tray service.
const char* const kQtWindows[] = {"QSystemTrayIconSys"};

// "PageBody in PageToday in Pages in Body in ZoomRoot in TMainForm": the widget and the
// parts around it up to its window, each by its object name or else its class.
QString PartPath(const QWidget* widget)
{
    QStringList parts;
    for (const QWidget* at = widget; at && parts.size() < 10; at = at->isWindow() ? nullptr : at->parentWidget())
        parts << (at->objectName().isEmpty() ? WidgetClassName(at) : at->objectName());
    return parts.join(QStringLiteral(" in "));
}

// A main window (not a pop-out) shown while another one is there: the program has one.
bool IsSecondMainWindow(const TMainForm& form)
{
    if (form.IsPopOut())
        return false;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* other = dynamic_cast<TMainForm*>(window); other && other != &form && !other->IsPopOut())
            return true;
    return false;
}

QString SecondMainWindowLine(const TMainForm& form)
{
    const QRect place = form.geometry();
    const int page = form.Tabs() ? form.Tabs()->currentIndex() : -1;
    return QStringLiteral("A second main window was shown: %1 at %2,%3 size %4x%5, showing the %6 page.")
        .arg(WidgetClassName(&form))
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height())
        .arg(PageTitle(page));
}

class TUnaskedWindowWatch final : public QObject {
public:
    explicit TUnaskedWindowWatch(QObject* owner) : QObject(owner)
    {
        setObjectName(QStringLiteral("UnaskedWindowWatch"));
        qApp->installEventFilter(this);
    }
    ~TUnaskedWindowWatch() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ParentAboutToChange:
            if (watched->isWidgetType())
                FMoving.insert(watched, static_cast<QWidget*>(watched)->parentWidget());
            break;
        case QEvent::ParentChange:
            if (watched->isWidgetType())
                ParentChanged(static_cast<QWidget*>(watched));
            break;
        case QEvent::Show:
            // Most widgets shown are no windows: only windows are looked at further.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                auto* widget = static_cast<QWidget*>(watched);
                if (!IsAskedForWindow(*widget))
                    AppendMainLog(UnaskedWindowLine(*widget, FTakenFrom.value(widget)));
                else if (auto* form = dynamic_cast<TMainForm*>(widget); form && IsSecondMainWindow(*form))
                    AppendMainLog(SecondMainWindowLine(*form));
            }
            break;
        default: break;
        }
        return false;
    }

private:
    // A widget that loses its parent keeps where it was, until it gets a parent again.
    void ParentChanged(QWidget* widget)
    {
        const QWidget* old = FMoving.take(widget);
        if (widget->parentWidget()) {
            FTakenFrom.remove(widget);
            return;
        }
        if (!old)
            return;
        if (!FTakenFrom.contains(widget))
            connect(widget, &QObject::destroyed, this, [this, widget] { FTakenFrom.remove(widget); });
        FTakenFrom.insert(widget, PartPath(old));
    }

    // The widgets inside a change of parent and their old parents (alive: the change is one
    // call, and one change may cause another).
    QHash<const QObject*, const QWidget*> FMoving;
    QHash<const QObject*, QString> FTakenFrom;
};

QPointer<TUnaskedWindowWatch>& RunningWatch()
{
    static QPointer<TUnaskedWindowWatch> watch;
    return watch;
}

}  // namespace

bool IsAskedForWindow(const QWidget& widget)
{
    if (!widget.isWindow())
        return true;
    // Dialogs, menus and other popups, tool tips, tool and splash windows ask to be windows
    // by their kind; a widget without a parent gets the plain kind.
    if (widget.windowType() != Qt::Window)
        return true;
    if (qobject_cast<const QDialog*>(&widget) || dynamic_cast<const TPageWindow*>(&widget))
        return true;
    const QString kind = WidgetClassName(&widget);
    if (IsOwnWindowKind(kind))
        return true;
    for (const char* qtKind : kQtWindows)
        if (kind == QLatin1String(qtKind))
            return true;
    return false;
}

QString UnaskedWindowLine(const QWidget& window, const QString& from)
{
    const QRect place = window.geometry();
    QString line = QStringLiteral("A widget was shown as a window of its own, which nothing asked for: %1 \"%2\" at "
                                  "%3,%4 size %5x%6")
                       .arg(WidgetClassName(&window), window.objectName())
                       .arg(place.x())
                       .arg(place.y())
                       .arg(place.width())
                       .arg(place.height());
    if (!from.isEmpty())
        line += QStringLiteral(", taken out of ") + from;
    return line + QLatin1Char('.');
}

void WatchForUnaskedWindows(TMainForm& form)
{
    if (!RunningWatch() && qApp)
        RunningWatch() = new TUnaskedWindowWatch(&form);
}

}  // namespace pelidor
