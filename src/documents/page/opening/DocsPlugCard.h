#pragma once
// The Disk needed card of the Documents page: a shade over the whole window holding a card
// that names the disk and the file, looks for the drive every 2 seconds and opens the file
// as soon as it is there. The part owns the card's labels and buttons, its timer and the
// file it waits for; the shade itself is one of the page's bars (TDocsPage::Bars), made
// here, and keeps its card in the middle at the zoom's size whenever the zoom changes.
//
// The timer and the buttons run on the UI thread; each look for the drive runs on a worker
// (one look at a time) and answers through a queued call that checks the page's liveness.

#include <QString>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace pelidor {

class TDocsPage;

class TDocsPlugCard {
public:
    explicit TDocsPlugCard(TDocsPage& page) : FPage(page) {}
    TDocsPlugCard(const TDocsPlugCard&) = delete;
    TDocsPlugCard& operator=(const TDocsPlugCard&) = delete;

    // Built once with the page's bars.
    void BuildPlugBar();
    // Covers the window with the card that waits for the drive of a file of an offline folder.
    void AskToPlugIn(const QString& path, qint32 foundIndex);
    // Looks for the drive on a worker (the card's timer and "Try again").
    void PlugTimerFired();
    void PlugTryClick();
    void PlugCancel();
    bool PlugTimerActive() const;
    // The card opens its file now: the open guard lets it through.
    bool OpensItsFile() const { return FPlugOpening; }

private:
    void PlacePlugBar();
    bool PlugKeyDown(int key, QPushButton* on);
    void PlugLookDone(const QString& file);

    TDocsPage& FPage;
    QWidget* FPlugCard = nullptr;
    QLabel* FPlugTitle = nullptr;
    QLabel* FPlugLabel = nullptr;
    QLabel* FPlugNote = nullptr;
    QPushButton* FPlugTry = nullptr;
    QTimer* FPlugTimer = nullptr;
    QString FPlugRootId, FPlugRel;  // the waiting file's folder and its path below it
    bool FPlugManual = false;     // the running look was asked for with "Try again"
    bool FPlugBusy = false;       // a look runs on a worker
    bool FPlugOpening = false;    // the card opens its file now: the guard lets it through
};

}  // namespace pelidor
