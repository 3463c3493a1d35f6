/*
 * Turns the calls of the preview interface into framed requests to a separate process and hands
 * the pictures in its answers to the host. The factory takes its spare process or starts one,
 * reads the greeting and passes ownership to a handler; the handler sends one request at a time
 * and waits for one answer. A failed or cancelled exchange destroys the process, because the
 * stream may then stand in the middle of a frame. When the handler goes, a process that unloaded
 * its file returns to the factory as the spare, and otherwise a fresh one is started.
 */
#include "documents/preview/PdfPreview.h"

#include "core/Basics.h"
#include "documents/preview/PdfWire.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelidor {

QString PdfPreviewClsid()
{
    return QStringLiteral("{6f3c2a91-5d4e-4b7a-9c18-2e0d7b5a4f63}");
}

QString PdfPreviewName()
{
    return QStringLiteral("Qt PDF");
}

namespace {

constexpr quint32 HrClassNotRegistered = 0x80040154u;
constexpr int WaitSliceMs = 20;  // how often a wait looks at its call's token

QString SystemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One drawing process: the program file started with the switch, its socket on the
// process's standard input. Ended (killed and reaped) when the object goes.
class TPdfProcess {
public:
    // Nothing, with the reason in words, when it could not be started.
    static std::unique_ptr<TPdfProcess> Start(const QString& program, QString& why)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            why = QStringLiteral("no socket for it: ") + SystemWords(errno);
            return nullptr;
        }
        // The process's end must not be one of the standard three, or moving it would be lost.
        int child = ends[1];
        if (child <= 2) {
            child = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
            ::close(ends[1]);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both socket ends are close-on-exec, but the copy dup2 makes is not, so descriptor 0 is
        // the only one of them the new program keeps. The parent's end must not leak into it, or
        // the process would not see its input close when the parent goes.
        posix_spawn_file_actions_adddup2(&actions, child, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Blocked and ignored signals survive an exec. The process therefore starts with an empty
        // signal mask and with SIGPIPE at its default, whatever the calling thread had set.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const QByteArray file = QFile::encodeName(program);
        char* argv[] = {const_cast<char*>(file.constData()), const_cast<char*>(PdfProcessSwitch), nullptr};
        pid_t pid = 0;
        // posix_spawn returns its error number instead of setting errno, hence the two sources of
        // the value.
        const int failed = child < 0 ? errno : ::posix_spawn(&pid, file.constData(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (child >= 0)
            ::close(child);
        if (failed != 0) {
            ::close(ends[0]);
            why = QStringLiteral("%1 would not run: %2").arg(program, SystemWords(failed));
            return nullptr;
        }
        return std::unique_ptr<TPdfProcess>(new TPdfProcess(pid, ends[0]));
    }

    // The kill is skipped once Running() has reaped the process. Otherwise the id is still
    // reserved, even if the process has already exited, so the signal cannot reach a stranger; the
    // wait is repeated after an interrupting signal so that no zombie stays behind.
    ~TPdfProcess()
    {
        ::close(FSocket);
        if (FReaped)
            return;
        ::kill(FPid, SIGKILL);
        while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    // Whether it still runs (a spare may have gone meanwhile).
    bool Running()
    {
        // With WNOHANG, waitpid gives 0 while the process runs and its id once it has ended. That
        // second result also reaps it, which must be remembered for the destructor.
        if (!FReaped && ::waitpid(FPid, nullptr, WNOHANG) == FPid)
            FReaped = true;
        return !FReaped;
    }
    bool Greeted() const { return FGreeted; }

    bool Send(const TPdfRequest& request, QString& why)
    {
        const QByteArray frame = PdfFrame(WritePdfRequest(request));
        for (qsizetype at = 0; at < frame.size();) {
            // A stream socket may take only part of the frame, so the loop goes on from what was
            // sent. MSG_NOSIGNAL turns a closed far end into an error here instead of a SIGPIPE
            // that would end this program.
            const ssize_t sent = ::send(FSocket, frame.constData() + at, size_t(frame.size() - at), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0) {
                why = QStringLiteral("the PDF drawing process stopped listening: ") + SystemWords(errno);
                return false;
            }
            at += sent;
        }
        return true;
    }

    // The next answer, waited for until the token is set. Nothing when the token was set
    // (why empty) or the process ended or answered out of form (why says so).
    std::optional<TPdfAnswer> Answer(const TCancelToken& cancel, QString& why)
    {
        QByteArray head = Read(4, cancel, why);
        if (head.isNull())
            return std::nullopt;
        // The length is checked before Read allocates a buffer of that size. A length of 0 passes,
        // and the empty body is then refused by ReadPdfAnswer, since it has no result code.
        const std::optional<quint32> length = PdfFrameLength(head);
        if (!length) {
            why = QStringLiteral("the PDF drawing process sent an answer that is too long");
            return std::nullopt;
        }
        const QByteArray body = Read(qsizetype(*length), cancel, why);
        if (body.isNull())
            return std::nullopt;
        QString fault;
        std::optional<TPdfAnswer> answer = ReadPdfAnswer(body, &fault);
        if (!answer)
            why = QStringLiteral("the PDF drawing process sent an answer out of form (") + fault + u')';
        return answer;
    }

    // The first answer, sent when it has started: its module loaded or not.
    THResult Greeting(const TCancelToken& cancel)
    {
        QString why;
        const std::optional<TPdfAnswer> hello = Answer(cancel, why);
        if (!hello)
            return {cancel.Cancelled() ? HrCancelled : HrFail, why};
        // The top bit marks a failure, as in an HRESULT: 0 and 1 count as greeted, 0x80004005 does
        // not.
        FGreeted = !(hello->Code & 0x80000000u);
        return {hello->Code, hello->Message};
    }

private:
    TPdfProcess(pid_t pid, int socket) : FPid(pid), FSocket(socket) {}

    // Exactly size bytes; null when the token was set or the process ended.
    QByteArray Read(qsizetype size, const TCancelToken& cancel, QString& why)
    {
        QByteArray out(size, Qt::Uninitialized);
        // An empty but non-null array, because Answer takes a null one to mean that the read
        // failed.
        if (size == 0)
            return QByteArray("", 0);
        for (qsizetype at = 0; at < size;) {
            if (cancel.Cancelled())
                return {};
            pollfd ready{FSocket, POLLIN, 0};
            // The wait is cut into slices so that the token is looked at about every 20 ms while
            // the process is silent. A timeout (0) or an interrupting signal goes round the loop
            // again, and bytes already read are kept: a 4-byte head may arrive as 3 bytes and then
            // 1.
            const int polled = ::poll(&ready, 1, WaitSliceMs);
            if (polled < 0 && errno != EINTR) {
                why = QStringLiteral("the PDF drawing process could not be heard: ") + SystemWords(errno);
                return {};
            }
            if (polled <= 0)
                continue;
            const ssize_t got = ::recv(FSocket, out.data() + at, size_t(size - at), 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // A result of 0 means that the other end has closed; with bytes still owed, that is a
            // failure.
            if (got <= 0) {
                why = QStringLiteral("the PDF drawing process ended unexpectedly");
                return {};
            }
            at += got;
        }
        return out;
    }

    const pid_t FPid;
    const int FSocket;
    bool FGreeted = false;
    bool FReaped = false;  // its id may belong to another process by now
};

class TPdfProcessFactory;

TPdfRequest Request(TPdfRequest::TKind kind)
{
    TPdfRequest request;
    request.Kind = kind;
    return request;
}

// The preview program as the worker sees it: each call becomes a request to its process.
class TPdfProcessHandler final : public IPreviewHandler {
public:
    TPdfProcessHandler(std::shared_ptr<TPdfProcessFactory> factory, std::unique_ptr<TPdfProcess> process)
        : FFactory(std::move(factory)), FProcess(std::move(process))
    {
    }
    ~TPdfProcessHandler() override;

    bool Offers(TInitWay way) const override { return way == TInitWay::File; }
    THResult Initialize(TInitWay way, const QString& path, const TCancelToken&) override
    {
        if (way != TInitWay::File)
            return {HrNoInterface, {}};
        FPath = path;
        return {};
    }
    void SetColors(TAlphaColor back, TAlphaColor) override { FBack = back; }
    THResult SetWindow(std::shared_ptr<THostLink> host, QSize size, const TCancelToken&) override
    {
        FHost = std::move(host);
        FSize = size;
        return {};
    }
    // The path, colour and size were only stored by the calls before this one and first reach the
    // process here, so Initialize, SetColors and SetWindow must come earlier.
    THResult DoPreview(const TCancelToken& cancel) override
    {
        TPdfRequest open;
        open.Path = FPath;
        open.Width = FSize.width();
        open.Height = FSize.height();
        open.Back = FBack;
        return Call(open, cancel);
    }
    THResult SetRect(QSize size, const TCancelToken& cancel) override
    {
        FSize = size;
        TPdfRequest resize = Request(TPdfRequest::Resize);
        resize.Width = size.width();
        resize.Height = size.height();
        return Call(resize, cancel);
    }
    THResult Scroll(int pages, const TCancelToken& cancel) override
    {
        TPdfRequest page = Request(TPdfRequest::Page);
        page.Pages = pages;
        return Call(page, cancel);
    }
    THResult Unload(const TCancelToken& cancel) override
    {
        const THResult result = FProcess ? Call(Request(TPdfRequest::Unload), cancel) : THResult{};
        // This decides in the destructor whether the process may be used again. The host link is
        // let go even when the request failed.
        FUnloaded = !result.Failed();
        FHost.reset();
        return result;
    }

private:
    THResult Call(const TPdfRequest& request, const TCancelToken& cancel);

    std::shared_ptr<TPdfProcessFactory> FFactory;
    std::unique_ptr<TPdfProcess> FProcess;  // null once ended
    QString FPath;
    std::shared_ptr<THostLink> FHost;
    QSize FSize;
    TAlphaColor FBack = 0xFFFFFFFFu;
    bool FUnloaded = false;
};

class TPdfProcessFactory : public IPreviewHandlerFactory, public std::enable_shared_from_this<TPdfProcessFactory> {
public:
    explicit TPdfProcessFactory(QString program) : FProgram(std::move(program)) {}

    TCreated Create(const QString& clsid, const TCancelToken& cancel) override
    {
        TCreated created;
        if (clsid.compare(PdfPreviewClsid(), Qt::CaseInsensitive) != 0) {
            created.Result = {HrClassNotRegistered, QStringLiteral("no preview program is known by this id")};
            return created;
        }
        QString why;
        std::unique_ptr<TPdfProcess> process = Take(why);
        // A process writes its greeting once, before any answer. It must be read here, or the
        // handler's first request would take it for its own answer; a spare that has already
        // served a file has been greeted and is not asked to wait again.
        if (process && !process->Greeted()) {
            const THResult hello = process->Greeting(cancel);
            if (hello.Failed()) {
                process.reset();
                why = hello.Code == HrCancelled ? QString() : hello.Message;
            }
        }
        if (!process) {
            // An empty reason together with a set token means the time ran out during the
            // greeting. A reason in words is reported as a failure even if the token has been set
            // meanwhile.
            if (cancel.Cancelled() && why.isEmpty())
                created.Result = {HrCancelled, QStringLiteral("The call was cancelled")};
            else
                created.Result = {HrFail, why};
            WriteLog(QStringLiteral("Preview: the PDF drawing process did not start: ") +
                     (why.isEmpty() ? QStringLiteral("it took too long") : why));
            return created;
        }
        // The handler gets a shared pointer to this factory, so the factory outlives it and can
        // take the process back. This requires the factory itself to be owned by a shared_ptr, as
        // both SystemHandlerFactory functions arrange.
        created.Object = true;
        created.Handler = std::make_unique<TPdfProcessHandler>(shared_from_this(), std::move(process));
        return created;
    }

    // A PDF is about to be shown: a spare starts now, so that it is ready when asked for.
    void Warm(const QString& ext) override
    {
        if (ext.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0)
            GiveBack(nullptr);
    }

    // A process whose file was let go of cleanly waits for the next file, unless one
    // already waits; a process that was ended is replaced by a fresh spare.
    void GiveBack(std::unique_ptr<TPdfProcess> process)
    {
        std::lock_guard lock(FLock);
        if (FSpare)
            return;
        if (process) {
            FSpare = std::move(process);
            return;
        }
        if (FProgram.isEmpty() || QDir::isRelativePath(FProgram))
            return;
        // The reason is dropped: a spare that would not start leaves FSpare null, and Take then
        // tries again and reports its own failure.
        QString why;
        FSpare = TPdfProcess::Start(FProgram, why);
    }

private:
    std::unique_ptr<TPdfProcess> Take(QString& why)
    {
        // The lock covers only the move, so that checking or starting a process does not hold up
        // other callers. Once moved out, the spare belongs to this call alone.
        std::unique_lock lock(FLock);
        std::unique_ptr<TPdfProcess> spare = std::move(FSpare);
        lock.unlock();
        if (spare && spare->Running())
            return spare;
        spare.reset();
        if (FProgram.isEmpty()) {
            why = QStringLiteral("this program has no PDF drawing process");
            return nullptr;
        }
        if (QDir::isRelativePath(FProgram)) {
            why = QStringLiteral("the program file \"%1\" is not a full path").arg(FProgram);
            return nullptr;
        }
        return TPdfProcess::Start(FProgram, why);
    }

    const QString FProgram;
    std::mutex FLock;
    std::unique_ptr<TPdfProcess> FSpare;
};

// Defined after the factory because it calls into it. When the file was not unloaded, the null
// pointer asks for a fresh spare, and the old process is killed as the member FProcess is
// destroyed.
TPdfProcessHandler::~TPdfProcessHandler()
{
    // Only a process that let go of its file cleanly serves another one.
    FFactory->GiveBack(FUnloaded ? std::move(FProcess) : nullptr);
}

THResult TPdfProcessHandler::Call(const TPdfRequest& request, const TCancelToken& cancel)
{
    if (!FProcess)
        return {HrFail, QStringLiteral("the PDF drawing process was ended")};
    QString why;
    std::optional<TPdfAnswer> answer;
    if (FProcess->Send(request, why))
        answer = FProcess->Answer(cancel, why);
    if (!answer) {
        // A late answer to this request could be taken for the answer to the next one, so the
        // process is not kept. Later calls on this handler then fail at the check above. An empty
        // reason is how Answer tells a set token from a fault.
        FProcess.reset();
        if (why.isEmpty()) {
            WriteLog(QStringLiteral("Preview: the PDF drawing process for %1 was ended: it took longer than %2 ms.")
                         .arg(QDir::toNativeSeparators(FPath))
                         .arg(ScaledNativeMs(cancel.LimitMs())));
            return {HrCancelled, QStringLiteral("The call was cancelled")};
        }
        WriteLog(QStringLiteral("Preview: the PDF drawing process for %1 failed: %2.").arg(QDir::toNativeSeparators(FPath), why));
        return {HrFail, why};
    }
    if (FHost) {
        for (const TPdfPicture& picture : answer->Pictures) {
            QImage image(picture.Width, picture.Height, QImage::Format_ARGB32_Premultiplied);
            // The wire holds the rows without gaps, 4 bytes a pixel, while the image has its own
            // row addresses. In a picture 100 pixels wide, row 2 starts at byte 2 * 100 * 4 = 800.
            // ReadPdfAnswer has already made sure that all the rows are there.
            for (int y = 0; y < picture.Height; ++y)
                std::memcpy(image.scanLine(y), picture.Pixels.constData() + qsizetype(y) * picture.Width * 4,
                            size_t(picture.Width) * 4);
            FHost->Show(image, picture.Caption);
        }
    }
    return {answer->Code, answer->Message};
}

}  // namespace

namespace {

// Read once, when the shared factory is first made; setting it after that changes nothing.
std::atomic<bool> gThisProgramDraws{false};

}  // namespace

void DrawPdfsWithThisProgramFile()
{
    gThisProgramDraws.store(true);
}

std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory()
{
    // In the child, /proc/self/exe still names the parent's program at the moment of the exec, so
    // it starts this same file. An empty name makes Take refuse with a reason and GiveBack start
    // no spare.
    static const auto factory = std::make_shared<TPdfProcessFactory>(
        gThisProgramDraws.load() ? QStringLiteral("/proc/self/exe") : QString());
    return factory;
}

std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory(const QString& program)
{
    return std::make_shared<TPdfProcessFactory>(program);
}

}  // namespace pelidor
