#pragma once
// The main window as its pages see it: the services a page, a panel or a computer window
// may ask of the window that holds it, and nothing of how the window builds itself. A page
// meets the window one way: it is made by its page factory (EmbeddedPages.h) with a
// TPageHost whose Window is this, and it hears of the window's events through Events().
// TMainForm (MainForm.h) is the one implementation; the pages, panels and hooks of the
// layers above app (workbench, documents, apps, checklists) hold a TPageWindow and never
// the window's own class.
//
// It is a QWidget (the window itself), so that a page can parent, map points and find
// children through it, and guard it with a QPointer.

#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "core/Settings.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QTabWidget;

namespace pelidor {

// Page indexes: a page's tab index everywhere (StartPage, LastPage, pop-outs, access).
enum TPageIndex { piToday = 0, piComputers, piAlerts, piApps, piDocuments, piSettings, piCustomers, piPageCount };

// What a page makes of a new list off the UI thread while the window prepares the list, so
// that showing the list only swaps the results in. A page's maker (TMainFormParts::ListParts)
// runs on the UI thread when the window asks for a list and puts the page's state of the
// moment into the work; the work runs on the preparing thread with the prepared records and
// their sort keys, and must only read them. The page takes the result with
// TMainForm::ListPart while the list is shown, checks that it was made for its state of now,
// and reads the list itself otherwise.
class TListPart {
public:
    virtual ~TListPart() = default;
};
// What changed in the shown list, in place, since its parts were made: computers that
// changed alone, and every computer's branch tags read again (TComputerStore::BranchesChanged).
struct TListPartChanges {
    QSet<int> Ids;
    bool BranchTags = false;
    bool IsEmpty() const { return Ids.isEmpty() && !BranchTags; }
};
using TListPartWork =
    std::function<std::shared_ptr<const TListPart>(const JsonValue* computers, const TListSortKeys& keys)>;
using TListPartWorks = std::vector<std::pair<QString, TListPartWork>>;

// The events of a window that several pages listen to. Each listener connects with its
// own widget as the context, so the connection ends with it; none wraps another.
class TWindowEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    // A page came to the front (also the start page and a pop-out's page).
    void PageShown(int page);
    // The computer store changed: 0 for a whole new list, else the computer's id.
    void StoreChanged(int what);
    // The window became active with this page in front.
    void WindowActivated(int page);
    // The main window is closing: the pages put their state into the settings.
    void Closing();
    // The profile (the Documents and Apps settings) changed, on the server or by a change
    // of mode: the pages that show it read it again.
    void ProfileChanged();
    // The settings that the computer detail panels show were changed (the Settings page's
    // boxes taken over, the Syncro token removed): the panels take them.
    void DetailSettingsChanged();
    // The health colours were switched on or off (already in the settings and saved), or the
    // health limits changed: the computer table and its details are drawn again.
    void HealthColorsChanged(bool on);
};

// The settings object of the main window, for the parts of the program that read it;
// null while no main window exists.
TAppSettings* ProcessSettings();

class TPageWindow : public QWidget {
public:
    using QWidget::QWidget;

    // A pop-out window (one page, its main window behind it), not the main window.
    virtual bool IsPopOut() const = 0;
    // The window's settings (settings.ini).
    virtual TAppSettings& Settings() = 0;
    // Alive while the window lives, for work that ends after it.
    virtual const IAlivePtr& Alive() const = 0;
    // The events the pages of this window listen to.
    virtual TWindowEvents* Events() const = 0;
    // A line in the log.
    virtual void LogLine(const QString& text) = 0;
    // A failure of what, in the log and the status line.
    virtual void ReportError(const QString& what, const std::exception& e) = 0;
    // Logs what when it took longer than the slow limit.
    virtual void LogIfSlow(const QString& what, qint64 milliseconds) = 0;
    // The window's popup menu of captions and actions at a point of the window (IWindowParts::ShowTextMenu).
    virtual void TextMenu(const QStringList& items, const QList<std::function<void()>>& actions, const QPoint& at) = 0;
    // The status line's text, red when isError.
    virtual void ShowStatus(const QString& text, bool isError) = 0;
    // A call to the server off the UI thread; done runs on the UI thread while the window lives.
    virtual void RunApi(TApiWork work, TApiDone done) = 0;
    // The zoom root (holds everything: overlays and ask cards go there) and the pages' tabs.
    virtual QWidget* ZoomRoot() const = 0;
    virtual QTabWidget* Tabs() const = 0;
    // A tab with the page's header; the area below a tab's header for the page's content;
    // the header of the tab added last.
    virtual QWidget* AddPage(const QString& title) = 0;
    virtual QWidget* AddPageBody(QWidget* tab) = 0;
    virtual QLabel* PageHeader() const = 0;
    // Brings the page at a TPageIndex to the front.
    virtual void ShowPage(int index) = 0;
    // A modal dialog of a page opens (true) or closes (false).
    virtual void SetModalDialog(bool modal) = 0;
    // Saves settings.ini (see TMainForm::SaveSettings); raises when it cannot be written.
    virtual bool SaveSettings(bool userChanged) = 0;
    // The computer list read again; the same unless a reading is under way.
    virtual void RefreshComputers() = 0;
    virtual void RefreshComputersUnlessReading() = 0;
    // The Computers page's "Reload" (the button is disabled while it runs).
    virtual void ReloadComputersClick(QWidget* button) = 0;
    // The Settings page's text boxes into the settings (IWindowParts::ApplySettingsPage).
    virtual void ApplySettingsPage() = 0;
    // The Today page's "Sync from Syncro", and the Today page shown again.
    virtual void SyncNowClick() = 0;
    virtual void RefreshToday() = 0;
    // The part that TMainFormParts::ListParts[name] made with the list the store shows; nullptr
    // when none was made with it or when the store changed since the list was shown.
    std::shared_ptr<const TListPart> ShownListPart(const QString& name) const
    {
        TListPartChanges changes;
        std::shared_ptr<const TListPart> part = ShownListPartSince(name, changes);
        return changes.IsEmpty() ? part : nullptr;
    }
    // The same part while the shown list stays, also after it changed in place; changes tells
    // what changed since, for a page that follows such changes itself.
    virtual std::shared_ptr<const TListPart> ShownListPartSince(const QString& name,
                                                                TListPartChanges& changes) const = 0;
    template <class TPart>
    std::shared_ptr<const TPart> ListPart(const QString& name) const
    {
        return std::dynamic_pointer_cast<const TPart>(ShownListPart(name));
    }
    // The same for a page that reads no branch tags: the part holds also after the list's
    // branch tags were read again, not after a computer changed alone.
    template <class TPart>
    std::shared_ptr<const TPart> ListPartOfAnyBranchTags(const QString& name) const
    {
        TListPartChanges changes;
        std::shared_ptr<const TListPart> part = ShownListPartSince(name, changes);
        return changes.Ids.isEmpty() ? std::dynamic_pointer_cast<const TPart>(part) : nullptr;
    }
};

}  // namespace pelidor
