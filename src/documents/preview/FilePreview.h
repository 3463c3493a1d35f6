#pragma once
// The preview pane of the Documents page: the picked file's picture, the start of its text,
// a preview program's view of it, or a note saying why there is nothing to see.
//
// A pick starts a 250 ms timer that every pick restarts, so only the last pick is loaded. The
// load itself (the file checks, the reading and the decoding) runs on a thread of its own
// while the pane says "Loading the preview..."; its answer is taken only while the pane still
// shows that file. Files the pane cannot show itself go to the preview program (TNativePreview);
// when that fails, the pane tries the file as text, explains macros and the internet mark
// (with the two-step unblock bar), or retries once 1.5 s later.

#include "core/Async.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace pelidor {

class TNativePreview;

// What the load of a file found, made off the UI thread.
struct TPreviewLoad {
    enum class TKind { Note, Picture, Text, GoOn };
    TKind Kind = TKind::GoOn;
    bool HasInfo = false;  // Info replaces the info line
    QString Info;
    QString Note;
    QString Log;  // a line for the log, when not empty
    QImage Picture;
    QString Text;
};

// What the forced text found for a file the preview program did not show, made off the UI thread.
struct TPreviewForced {
    bool IsText = false;
    QString Text;
    bool Marked = false;  // the internet zone mark, looked for only when it may matter
    QString Error;        // a note for a read that failed, with its log line
    QString Log;
};

// LoadPreview's file steps, in their order, up to the preview program: not there, the info
// line, only in the cloud, locked, password, picture, text, a thumbnail of an Office file.
// A picture is read scaled down to fit the box (an invalid box: at its own size), and one
// the picture reader refuses (platform/Pictures.h) gives a note with its reason. Any
// thread; the program's own errors come back as a note.
TPreviewLoad LoadPreviewSteps(const QString& path, QSize box = QSize());
// The forced text of a file the preview program did not show: at most 20 MiB, read up to
// 256 KB, and only when it looks like text. Any thread.
bool TryForcedText(const QString& path, QString& text);
// Whether preview programs are registered for the path's type: a failed preview program is
// tried once more only then. Unset, the registered preview programs of the type (tests set it).
void SetPreviewHandlerCheck(std::function<bool(const QString& path)> check);

class TFilePreview : public QWidget {
public:
    explicit TFilePreview(QWidget* parent);
    ~TFilePreview() override;

    // Shows the file; the same path again does nothing while it is loading or shown.
    void ShowFile(const QString& path);
    // Shows a title and a note in place of a file.
    void ShowNote(const QString& title, const QString& text);
    // Shows nothing.
    void Clear();
    // Lets go of the file when it is the one shown, so that another program may open it.
    void ReleaseFile(const QString& path);
    // Lets go of whatever is shown; showing the same file again loads it anew.
    void Unload();
    // The file shown or loading; empty when none.
    QString Path() const { return FPath; }

    // Whether the head's "⧉" and "✕" buttons show (together).
    bool ShowPopOut() const;
    void SetShowPopOut(bool show);
    // "⧉" and "✕" clicked.
    std::function<void()> OnPopOut;
    std::function<void()> OnTurnOff;

    // The texts shown now, the timer, and the bar (for the windows that hold the pane and tests).
    QString NoteText() const;
    QString InfoText() const;
    QString MemoText() const;
    bool PictureShown() const;
    QSize PictureSize() const { return FPicture.size(); }
    bool LoadTimerActive() const;
    int LoadTimerInterval() const;
    // The load timer's tick, as the timer runs it.
    void LoadTimerFired();
    // A load on the worker has not answered yet.
    bool Loading() const { return FLoading; }
    // 0 no question, 1 the first question, 2 the confirmation.
    int AskStep() const { return FAskStep; }
    void AskYesClicked();
    void AskNoClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ResetBody();
    void SetHead(const QString& path, const QString& name, const QString& info);
    void SetNoteText(const QString& text);
    void RestartLoadTimer(int interval);
    void StartLoad(const QString& path);
    void TakeLoad(const QString& path, const TPreviewLoad& load);
    void StartNative(const QString& path);
    void NativeResult(const QString& path, bool ok, const QString& why);
    void StopNative();
    void ShowNoPreview(const QString& path, const QString& why);
    void GoOnWithoutPreview(const QString& path, const QString& why, const TPreviewForced& forced);
    void ShowUnblockAsk(int step);
    void ShowPicture(const QImage& picture);
    void ShowText(const QString& text);
    void FitPicture();
    // Runs work on a thread of its own; then, on the UI thread, done while the load is current.
    template <class TAnswer>
    void RunLoad(std::function<TAnswer()> work, std::function<void(const TAnswer&)> done);

    QWidget* FHead = nullptr;
    QLabel* FIcon = nullptr;
    QLabel* FName = nullptr;
    QLabel* FInfo = nullptr;
    QWidget* FButtons = nullptr;
    QPushButton* FPopBtn = nullptr;
    QPushButton* FCloseBtn = nullptr;
    QWidget* FBody = nullptr;
    QLabel* FImage = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    QWidget* FNoteBox = nullptr;
    QLabel* FNote = nullptr;
    QString FPath;
    QTimer* FLoadTimer = nullptr;
    bool FLoading = false;
    QString FRetried;
    QWidget* FAsk = nullptr;
    QPushButton* FAskYes = nullptr;
    QPushButton* FAskNo = nullptr;
    int FAskStep = 0;
    TNativePreview* FNative = nullptr;
    bool FNativeStarted = false;  // a preview program was started for FPath and not stopped
    QImage FPicture;
    quint64 FLoadSerial = 0;
    IAlivePtr FAlive;  // every load, note or reset moves it on; older answers are dropped
};

}  // namespace pelidor
