// The Disk needed card: a shade over the whole window holding a card that names the disk
// and the file, looks for the drive every 2 seconds on a worker (one look at a time) and
// opens the file as soon as it is there, wherever the disk was plugged in.

#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "documents/page/opening/DocsOpenWidgets.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/opening/DocsPlugCard.h"
#include "documents/page/DocsPageWidgets.h"
#include "look/Zoom.h"
#include "documents/page/reading/DocsReading.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pelidor {

using namespace docs;

namespace {

// The shade: the look's text colour at alpha 0x59 over everything below it, which it keeps
// from the pointer; it follows the size of the widget it lies on and keeps its card in
// the middle, 500 by 230 units, or smaller where the window is smaller (a high zoom).
class TPlugShade final : public QWidget {
public:
    // The first Follow runs before a card is set, so Place sizes the shade and stops there;
    // SetCard places the card later.
    explicit TPlugShade(QWidget* parent) : QWidget(parent)
    {
        Follow(parent);
        // The card's size comes from ToPixels, so a zoom change needs a new placing even when the
        // host keeps its size and sends no Resize.
        connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this] { Place(); });
    }
    void SetCard(QWidget* card)
    {
        FCard = card;
        Place();
    }
    // Moves the event filter from the old host to the new one. Calling it again with the same host
    // is harmless: the filter is taken off, put back, and the shade is placed afresh.
    void Follow(QWidget* host)
    {
        if (FHost)
            FHost->removeEventFilter(this);
        FHost = host;
        if (host)
            host->installEventFilter(this);
        Place();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ToQColor(WithAlpha(ThemeTextColor(), 0x59)));
    }
    // An accepted mouse event goes no further. Left ignored, it would pass on to the parent
    // widget, which is what the shade covers.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    // Answers false so that the host still handles its own resize; the filter just watches.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FHost && event->type() == QEvent::Resize)
            Place();
        return false;
    }

private:
    // Works out the card's rectangle from the shade's own size, so the shade must take the host's
    // size first. With one pixel to the unit, a host of 1000 by 700 gives a card of 500 by 230 at
    // 250, 235; a host 400 wide leaves 400 - 16 = 384 for the card. The outer max keeps a tiny
    // host from giving a negative size.
    void Place()
    {
        if (FHost)
            setGeometry(FHost->rect());
        if (!FCard)
            return;
        const int edge = ToPixels(8);
        const int w = std::max(0, std::min(ToPixels(500), width() - 2 * edge));
        const int h = std::max(0, std::min(ToPixels(230), height() - 2 * edge));
        FCard->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }

    // Both pointers turn null when their widget is destroyed, which the null checks in Follow and
    // Place rely on.
    QPointer<QWidget> FHost;
    QPointer<QWidget> FCard;
};

}  // namespace

// Must run before the part's other methods: they use the shade, the labels and the timer without a
// null check. The shade starts as a hidden child of the page and moves to its final host in
// PlacePlugBar.
void TDocsPlugCard::BuildPlugBar()
{
    auto* shade = new TPlugShade(&FPage);
    shade->setObjectName(QStringLiteral("DiskNeededBar"));
    shade->hide();
    FPage.FUi.PlugBar = shade;
    // Once it lies on the window it is no child of the page: it goes with the page all the same.
    QObject::connect(&FPage, &QObject::destroyed, shade, [shade] { delete shade; });
    FPlugCard = new QFrame(shade);
    FPlugCard->setObjectName(QStringLiteral("DiskNeededCard"));
    // The selector names this one frame, so the labels and buttons inside it do not take on the
    // border and background.
    FPlugCard->setStyleSheet(QStringLiteral("QFrame#DiskNeededCard { background: %1; border: 1px solid %2; "
                                            "border-radius: 8px; }")
                                 .arg(ColorToHex(ThemePopupColor()), ColorToHex(ThemeLineColor())));
    shade->SetCard(FPlugCard);
    auto* card = new QVBoxLayout(FPlugCard);
    card->setContentsMargins(20, 16, 20, 16);
    card->setSpacing(0);

    FPlugTitle = WrappedLabel(FPlugCard, QStringLiteral("DiskNeededTitle"), 18, ThemeTextColor(), true);
    FPlugTitle->setText(QStringLiteral("Disk needed"));
    FPlugLabel = WrappedLabel(FPlugCard, QStringLiteral("DiskNeededText"), 14, ThemeTextColor(), false);
    FPlugLabel->setToolTip(QStringLiteral("The file opens by itself as soon as the drive is here."));
    FPlugNote = WrappedLabel(FPlugCard, QStringLiteral("DiskNeededNote"), 12, ThemeMutedTextColor(), false);
    // The fixed heights add up to the card: margins 16 + 16, title 32, gap 8, text 84, gap 6, note
    // 36 and buttons 30 make 228 of its 230 units. A taller row needs a taller card in
    // TPlugShade::Place.
    FPlugTitle->setFixedHeight(32);
    FPlugLabel->setFixedHeight(84);
    FPlugNote->setFixedHeight(36);
    card->addWidget(FPlugTitle);
    card->addSpacing(8);
    card->addWidget(FPlugLabel);
    card->addSpacing(6);
    card->addWidget(FPlugNote);
    card->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    FPlugTry = MakeButton(FPlugCard, QStringLiteral("Try again"),
                          QStringLiteral("Looks for the drive now and opens the file when it is there (Enter)"), 28, 100);
    QPushButton* cancel =
        MakeButton(FPlugCard, QStringLiteral("Cancel"), QStringLiteral("Stop waiting for the drive (Esc)"), 28, 90);
    for (QPushButton* button : {FPlugTry, cancel}) {
        button->setObjectName(button->text());
        button->setFixedHeight(30);
        button->setFocusPolicy(Qt::StrongFocus);
        buttons->addWidget(button);
        // Each key taker hands over its own button, so Enter presses the button that has the focus
        // and Esc cancels from either one.
        new TKeyTaker(button, [this, button](int key) { return PlugKeyDown(key, button); });
    }
    card->addLayout(buttons);
    QObject::connect(FPlugTry, &QPushButton::clicked, &FPage, [this] { PlugTryClick(); });
    QObject::connect(cancel, &QPushButton::clicked, &FPage, [this] { PlugCancel(); });

    // The timer is made stopped; AskToPlugIn starts it, and it repeats until the file is found or
    // the wait is cancelled.
    FPlugTimer = new QTimer(&FPage);
    FPlugTimer->setInterval(2000);
    QObject::connect(FPlugTimer, &QTimer::timeout, &FPage, [this] { PlugTimerFired(); });
}

bool TDocsPlugCard::PlugTimerActive() const
{
    return FPlugTimer->isActive();
}

// On a window the shade covers the window's whole content, not only the page.
void TDocsPlugCard::PlacePlugBar()
{
    // A page that is itself the window stays the host; otherwise the shade goes onto the window's
    // content. Changing the parent hides a widget in Qt, so the caller shows the bar after this,
    // not before.
    QWidget* host = &FPage;
    if (FPage.window() != &FPage)
        host = ZoomRootOrForm(FPage.window());
    if (FPage.FUi.PlugBar->parentWidget() != host)
        FPage.FUi.PlugBar->setParent(host);
    // The cast holds because BuildPlugBar stores a TPlugShade here. Follow is called even when the
    // parent stays the same, which fits the shade to the host's present size.
    static_cast<TPlugShade*>(FPage.FUi.PlugBar)->Follow(host);
}

// The index counts in the roots of the page's snapshot, not in the profile; without a snapshot or
// with an index out of range nothing is shown.
void TDocsPlugCard::AskToPlugIn(const QString& path, qint32 foundIndex)
{
    if (!FPage.FOwnSnap || foundIndex < 0 || foundIndex >= FPage.FOwnSnap->Roots.size())
        return;
    const TFoundRoot found = FPage.FOwnSnap->Roots[foundIndex];
    // The folder is remembered by id, and each look finds it again in the profile, so a changed
    // order of the folders does no harm.
    FPlugRootId = found.Id;
    // Keeping the path below the folder lets the file be found under another drive letter: with
    // E:\Docs\a\b.pdf below E:\Docs, a later look can join a\b.pdf to F:\Docs.
    RelPathUnder(path, found.Path, FPlugRel);
    FPlugManual = false;
    FPlugNote->clear();
    // The snapshot may name a folder that the profile no longer has; PlugTexts then gets a null
    // root.
    const qint32 root = FPage.FProfile->RootIndex(found.Id);
    const TPlugTexts texts =
        PlugTexts(root >= 0 ? &FPage.FProfile->Roots[root] : nullptr, FileNameOf(path), found.Path,
                  FPage.Reading().CatalogText(found.Id));
    FPlugTitle->setText(texts.Title);
    FPlugLabel->setText(texts.Label);
    FPlugNote->setText(texts.Note);

    PlacePlugBar();
    FPage.FUi.PlugBar->show();
    FPage.FUi.PlugBar->raise();
    FPlugTimer->start();
    QPointer<QWidget> bar(FPage.FUi.PlugBar);
    QPointer<QPushButton> button(FPlugTry);
    // The focus is set in a later turn of the event loop, when the bar may already be hidden or
    // gone, hence the checks inside.
    QMetaObject::invokeMethod(
        &FPage,
        [bar, button] {
            if (bar && bar->isVisible() && button)
                button->setFocus();
        },
        Qt::QueuedConnection);
    WriteLog(QStringLiteral("Documents: waiting for the drive of a file to open (") + found.Path + QStringLiteral(")."));
}

void TDocsPlugCard::PlugTimerFired()
{
    // A click on "Try again" during a timer's look starts no second one. PlugTryClick has set
    // FPlugManual by then, so the running look reports its result as the asked one.
    if (FPlugBusy)
        return;
    const qint32 index = FPage.FProfile->RootIndex(FPlugRootId);
    if (index < 0)
        return;
    FPlugBusy = true;
    // The root and the relative path are copied here on the UI thread, so that the worker never
    // reads the page or its profile.
    const TDocRoot root = FPage.FProfile->Roots[index];
    const QString rel = FPlugRel;
    const IAlivePtr alive = FPage.FAlive;
    QPointer<TDocsPage> self(&FPage);
    RunOnThread(QStringLiteral("Documents"), [root, rel, alive, self] {
        QString file;
        const QString place = ResolveRootPath(root, FolderPathOf(root.Id));
        if (!place.isEmpty()) {
            // An empty relative path means that the folder itself is what the card waits for.
            const QString candidate = rel.isEmpty() ? place : JoinSub(place, rel);
            if (PathExists(candidate))
                file = candidate;
        }
        // An empty file is sent back too, since PlugLookDone must run to end the busy state. The
        // liveness checks stand inside the queued call because the page can go while the disk is
        // being read.
        QMetaObject::invokeMethod(
            qApp,
            [alive, self, file] {
                if (alive->IsAlive() && self && !ShuttingDown())
                    self->Plug().PlugLookDone(file);
            },
            Qt::QueuedConnection);
    });
}

void TDocsPlugCard::PlugLookDone(const QString& file)
{
    // Cleared before the early returns; otherwise one look that ended after Cancel would block the
    // later ones.
    FPlugBusy = false;
    // The card was cancelled while the worker looked, so its answer is dropped and no file opens
    // unasked.
    if (FPage.FUi.PlugBar->isHidden())
        return;
    if (file.isEmpty()) {
        // A look by the timer that finds nothing leaves the note alone; one asked for with "Try
        // again" gets an answer.
        if (FPlugManual)
            FPlugNote->setText(kPlugNotYet);
        FPlugManual = false;
        return;
    }
    FPlugTimer->stop();
    FPage.FUi.PlugBar->hide();
    FPage.FOfflineTicks = 20;
    FPlugOpening = true;
    // The flag makes OpensItsFile true just for this call. It must fall when OpenPath throws as
    // well, or later openings would pass for the card's own.
    try {
        FPage.Opening().OpenPath(file);
    } catch (...) {
        FPlugOpening = false;
        throw;
    }
    FPlugOpening = false;
}

void TDocsPlugCard::PlugTryClick()
{
    // Set before the look starts, so that PlugLookDone knows that an answer is awaited.
    FPlugManual = true;
    FPlugNote->setText(kPlugLooking);
    PlugTimerFired();
}

// Does not stop a look already on the worker; PlugLookDone finds the bar hidden and ignores the
// result.
void TDocsPlugCard::PlugCancel()
{
    FPlugTimer->stop();
    FPage.FUi.PlugBar->hide();
    FPage.FocusSearch();
}

// True means that the key is used up; other keys are answered with false.
bool TDocsPlugCard::PlugKeyDown(int key, QPushButton* on)
{
    if (key == Qt::Key_Escape) {
        PlugCancel();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        on->click();
        return true;
    }
    return false;
}

}  // namespace pelidor
