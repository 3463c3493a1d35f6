#pragma once
// One file's saves, made off the UI thread where the caller does not wait for the
// answer. The owner (the branch database, the favourites) hands over a write that holds
// a copy of the state to write; a single writer thread of its own (core/Async's
// RunOnThread, counted as background work, so that closing the program waits for it)
// runs the writes one after another in the order given. A write that has not begun when
// a newer one comes is dropped: the newer one holds everything it would have written, so
// the file always ends with the newest state. A write that fails is logged ("Saving
// <what>: <error>"), once for as long as the writes keep failing the same way; the state
// stays with the owner, so its next save writes it again.
//
// WriteNow is for a change whose caller wants the failure: it drops a write not begun,
// waits for the one under way and writes on the calling thread. Wait returns once nothing
// is left to write; the owner's destructor calls it, so that nothing is lost at exit.
//
// Queue, WriteNow and Wait are called on one thread (the owner's); the writes run on the
// writer thread, or in WriteNow on the caller's, never two at once.

#include <QString>
#include <functional>
#include <memory>

namespace pelidor {

class TQueuedSave {
public:
    // Writes the file whole; raises when it cannot.
    using TWrite = std::function<void()>;
    // what names the file in the log ("the favourites").
    explicit TQueuedSave(QString what);
    ~TQueuedSave();
    TQueuedSave(const TQueuedSave&) = delete;
    TQueuedSave& operator=(const TQueuedSave&) = delete;

    // Raises, and drops the write, when no writer thread can be made.
    void Queue(TWrite write);
    // Raises as the write does.
    void WriteNow(const TWrite& write);
    void Wait();

private:
    struct TState;
    std::shared_ptr<TState> FState;
};

}  // namespace pelidor
