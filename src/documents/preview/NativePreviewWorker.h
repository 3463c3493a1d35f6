#pragma once
// The worker side of a preview program's view: one worker thread per shown file tries the
// file's preview programs in order, keeps the one that shows it, passes on sizes and page
// turns, and lets go of it at the end. A program is foreign code that may hang, so every
// call to it runs under a guard that sets the call's cancel token when its time limit
// passes; the program is expected to return soon after (a cancelled call fails). The pane
// and the worker share one ticket; the pane lets go of it at any time and never waits.
//
// The time limits: 10 s to create, initialise and show; 3 s to resize, turn a page, unload
// and let go. Tests shrink every limit at once with SetNativeTimeScale.

#include "look/Palette.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QWidget;

namespace pelidor {

class TNativePreview;

// ---- results ---------------------------------------------------------------

// A call's result code (the top bit marks a failure) and the program's words for it.
struct THResult {
    quint32 Code = 0;
    QString Message;
    bool Failed() const { return (Code & 0x80000000u) != 0; }
};
inline constexpr quint32 HrFail = 0x80004005u;         // unspecified failure
inline constexpr quint32 HrNoInterface = 0x80004002u;  // the way is not offered
inline constexpr quint32 HrCancelled = 0x8001011Fu;    // the call was cancelled

// The message in words: trimmed, one final "." removed, "no reason given" when empty.
QString HResultText(const THResult& result);

// ---- time limits -----------------------------------------------------------

inline constexpr int NativeStartLimitMs = 10000;  // create, each initialisation, show
inline constexpr int NativeCallLimitMs = 3000;    // resize, page turn, unload and release
inline constexpr int NativeAbandonMs = 25000;     // the pane's wait for an outcome
inline constexpr int NativeWatchMs = 120;         // the pane's check of place and cover

// Every limit above except the watch is multiplied by the scale (1 unless a test sets it).
void SetNativeTimeScale(double scale);
int ScaledNativeMs(int milliseconds);

// ---- the guard -------------------------------------------------------------

// Set once, when the guard's limit passes; a program's call that sees it returns at once.
// All of it is in this header, so that a program in a module of its own uses it without the
// program's symbols.
class TCancelToken {
public:
    explicit TCancelToken(int limitMs) : FLimitMs(limitMs) {}
    bool Cancelled() const { return FCancelled.load(); }
    // Waits up to ms (0: until cancelled); true when cancelled.
    bool WaitCancelled(int ms = 0) const
    {
        std::unique_lock lock(FLock);
        if (ms <= 0)
            FChanged.wait(lock, [this] { return FCancelled.load(); });
        else
            FChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FCancelled.load(); });
        return FCancelled.load();
    }
    void Cancel()
    {
        {
            std::lock_guard lock(FLock);
            FCancelled.store(true);
        }
        FChanged.notify_all();
    }
    // The call's limit as the program states it (before any test scale).
    int LimitMs() const { return FLimitMs; }

private:
    const int FLimitMs;
    std::atomic<bool> FCancelled{false};
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
};

struct TGuarded {
    THResult Result;
    bool Fired = false;  // the limit passed and the token was set
};

// Runs the action on the calling thread under a guard thread that cancels its token after
// limitMs; an exception in the action gives HrFail.
TGuarded GuardedCall(int limitMs, const std::function<THResult(const TCancelToken&)>& action);

// ---- the host --------------------------------------------------------------

// Queues the call to the UI thread; nothing once the application has gone.
inline void ToUiThread(std::function<void()> call)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

// The program's way to the host widget: what it draws arrives there on the UI thread. All
// of it is in this header, so that a program in a module of its own needs none of the
// program's symbols (nor its type information, which checked builds look up).
class THostLink : public std::enable_shared_from_this<THostLink> {
public:
    virtual ~THostLink() = default;
    // Any thread: shows the picture with a caption under it ("Page 2 of 9"; may be empty).
    virtual void Show(const QImage& picture, const QString& caption)
    {
        ToUiThread([self = shared_from_this(), picture, caption] {
            if (self->OnShow)
                self->OnShow(picture, caption);
        });
    }
    // UI thread: where pictures go; cleared when the host goes.
    std::function<void(const QImage&, const QString&)> OnShow;
};

// ---- preview programs ------------------------------------------------------

enum class TInitWay { Stream, File, Item };

// A preview program. Every call but SetColors runs under a guard and gets its token.
class IPreviewHandler {
public:
    virtual ~IPreviewHandler() = default;
    // Whether it can be given the file this way.
    virtual bool Offers(TInitWay way) const = 0;
    virtual THResult Initialize(TInitWay way, const QString& path, const TCancelToken& cancel) = 0;
    // Background and text colours (0xAARRGGBB); a program without visuals ignores them.
    virtual void SetColors(TAlphaColor back, TAlphaColor text) {}
    // The host and its size in pixels.
    virtual THResult SetWindow(std::shared_ptr<THostLink> host, QSize size, const TCancelToken& cancel) = 0;
    virtual THResult DoPreview(const TCancelToken& cancel) = 0;
    virtual THResult SetRect(QSize size, const TCancelToken& cancel) = 0;
    // Turns pages forward (positive) or back; a program without pages ignores it.
    virtual THResult Scroll(int pages, const TCancelToken& cancel) { return {}; }
    virtual THResult Unload(const TCancelToken& cancel) = 0;
};

// What creating a program gave: an object (which may not be a preview program at all).
struct TCreated {
    THResult Result;
    bool Object = false;
    std::unique_ptr<IPreviewHandler> Handler;  // null when the object is not a preview program
};

// Makes the program registered under a CLSID text.
class IPreviewHandlerFactory {
public:
    virtual ~IPreviewHandlerFactory() = default;
    virtual TCreated Create(const QString& clsid, const TCancelToken& cancel) = 0;
    // A file of the given type is about to be shown: a program that is slow to start may
    // start now, on the calling thread, without waiting for it.
    virtual void Warm(const QString& ext) {}
};

// The factory in force; never null. Replaced only while no preview runs.
std::shared_ptr<IPreviewHandlerFactory> CurrentHandlerFactory();
// Replaces the factory (nullptr restores this system's own: the PDF preview).
void SetHandlerFactory(std::shared_ptr<IPreviewHandlerFactory> factory);

// ---- ticket and worker -----------------------------------------------------

// What the pane posts to the worker.
struct TWorkerMessage {
    enum TKind { wmResize, wmPage, wmQuit } Kind;
    int A = 0, B = 0;  // width and height in pixels, or the pages to turn
};

// The one object pane and worker share. Owner, Cancelled and Host are written only on the
// UI thread; the worker reads Cancelled. The queue carries the pane's messages to the worker.
class TPreviewTicket {
public:
    explicit TPreviewTicket(QString path) : Path(std::move(path)) {}
    const QString Path;
    QPointer<TNativePreview> Owner;   // UI thread; cleared when the pane lets go
    std::atomic<bool> Cancelled{false};
    QPointer<QWidget> Host;           // UI thread; handed over (parked) for destruction when the pane lets go

    void Post(TWorkerMessage message);
    // Worker: the next message; wmQuit once the ticket is cancelled.
    TWorkerMessage Next();

private:
    std::mutex FLock;
    std::condition_variable FPosted;
    std::deque<TWorkerMessage> FQueue;
};
using TTicketRef = std::shared_ptr<TPreviewTicket>;

struct TWorkerJob {
    TTicketRef Ticket;
    QStringList Clsids;
    std::shared_ptr<THostLink> Host;
    QSize Size;  // pixels
    TAlphaColor Back = 0, Text = 0;
    std::shared_ptr<IPreviewHandlerFactory> Factory;
};

// Starts the worker of one file (a thread of its own that ends by itself). Its outcome
// reaches the ticket's owner through TNativePreview::NativeResult on the UI thread.
void StartPreviewWorker(TWorkerJob job);

// How many workers run now; tests wait for them to end before they finish.
int NativeWorkerCount();
bool WaitForNativeWorkers(int milliseconds);

}  // namespace pelidor
