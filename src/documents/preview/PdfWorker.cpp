/*
 * Serves the program's drawing requests over the socket on descriptor 0, one at a time.
 * RunPdfProcess loads the module and sends a greeting, then loops: a 4-byte length, a body, a call
 * into the handler through TDrawer, one answer frame. The handler draws by calling Show on a
 * TAnswerHost, which keeps the pictures until Serve moves them into the answer. Handler and host
 * last from an Open until the next Open or an Unload, so Resize and Page do nothing without an
 * Open before them.
 */
#include "documents/preview/PdfWorker.h"

#include "documents/preview/PdfPreview.h"
#include "documents/preview/PdfWire.h"

#include <QCoreApplication>
#include <QImage>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace pelidor {

namespace {

constexpr int Socket = 0;

// Keeps what the module draws during one request, for the answer.
class TAnswerHost final : public THostLink {
public:
    void Show(const QImage& picture, const QString& caption) override
    {
        // The wire knows one pixel format; the 4 bytes a pixel counted below rest on this
        // conversion.
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        TPdfPicture out;
        out.Width = image.width();
        out.Height = image.height();
        out.Caption = caption;
        // Multiplied as qsizetype: in int, a 30000 x 30000 picture (3,600,000,000 bytes) would
        // overflow.
        out.Pixels.resize(qsizetype(out.Width) * out.Height * 4);
        // Copied row by row, because a QImage's rows may be longer than their pixels while the
        // wire wants them packed.
        for (int y = 0; y < out.Height; ++y)
            std::memcpy(out.Pixels.data() + qsizetype(y) * out.Width * 4, image.constScanLine(y), size_t(out.Width) * 4);
        // The oldest picture makes room, so an answer holds the last 8: after a ninth Show,
        // pictures 2 to 9 remain.
        if (Pictures.size() == qsizetype(PdfPicturesLimit))
            Pictures.removeFirst();
        Pictures.push_back(std::move(out));
    }
    QList<TPdfPicture> Pictures;
};

// The module from its bytes, through a memory file; null with the reason in words.
TMakePdfPreview LoadModule(QByteArrayView bytes, QString& why)
{
    if (bytes.isEmpty()) {
        why = QStringLiteral("the program file carries no PDF module");
        return nullptr;
    }
    const int file = ::memfd_create("pelidor-pdf-preview", MFD_CLOEXEC);
    if (file < 0) {
        why = QStringLiteral("no memory file for its module: ") + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    // A write may take fewer bytes than it was given, so the loop goes on from where the last one
    // stopped.
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t written = ::write(file, bytes.data() + at, size_t(bytes.size() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            why = QStringLiteral("its module could not be put in memory: ") + QString::fromLocal8Bit(std::strerror(errno));
            ::close(file);
            return nullptr;
        }
        at += written;
    }
    // dlopen wants a path, and this link names the memory file for as long as the descriptor is
    // open.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(file);
    // RTLD_NOW makes a missing symbol fail here, with a reason, and not in the middle of a draw.
    // The mapping outlives the descriptor, which can be closed at once.
    void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    ::close(file);
    if (!module) {
        why = QStringLiteral("its module could not be loaded: ") + QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    const auto make = reinterpret_cast<TMakePdfPreview>(::dlsym(module, PdfModuleEntry));
    if (!make)
        why = QStringLiteral("the module it carries is not the PDF preview's");
    return make;
}

bool SendAll(const QByteArray& bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        // With MSG_NOSIGNAL a closed far end gives an error to return false on; without it SIGPIPE
        // would end the process.
        const ssize_t sent = ::send(Socket, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
    }
    return true;
}

// Exactly size bytes; null at the end of the stream.
QByteArray ReceiveAll(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype at = 0; at < size;) {
        const ssize_t got = ::recv(Socket, out.data() + at, size_t(size - at), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        at += got;
    }
    // An empty body must come back non-null, because the caller takes null as the end of the
    // stream.
    return size == 0 ? QByteArray("", 0) : out;
}

class TDrawer {
public:
    explicit TDrawer(TMakePdfPreview make) : FMake(make) {}

    TPdfAnswer Serve(const TPdfRequest& request)
    {
        // The program holds the time limit: it ends this process when a call passes it.
        const TCancelToken never(NativeStartLimitMs);
        THResult result;
        switch (request.Kind) {
        case TPdfRequest::Open:
            FHost = std::make_shared<TAnswerHost>();
            // The module gives null for an interface version other than its own; FHandler is then
            // empty and later Resize and Page requests pass it by.
            FHandler.reset(FMake(PreviewInterfaceVersion));
            if (!FHandler) {
                result = {HrFail, QStringLiteral("its module belongs to another version of Pelidorion")};
                break;
            }
            result = FHandler->Initialize(TInitWay::File, request.Path, never);
            FHandler->SetColors(request.Back, 0);
            // Each step from here runs only if the result so far is good, so the answer carries
            // the first failure. DoPreview comes last because it draws at once, with the colours,
            // host and size already set.
            if (!result.Failed())
                result = FHandler->SetWindow(FHost, QSize(request.Width, request.Height), never);
            if (!result.Failed())
                result = FHandler->DoPreview(never);
            break;
        case TPdfRequest::Resize:
            if (FHandler)
                result = FHandler->SetRect(QSize(request.Width, request.Height), never);
            break;
        case TPdfRequest::Page:
            if (FHandler)
                result = FHandler->Scroll(request.Pages, never);
            break;
        case TPdfRequest::Unload:
            if (FHandler)
                result = FHandler->Unload(never);
            FHandler.reset();
            FHost.reset();
            break;
        }
        TPdfAnswer answer{result.Code, result.Message, {}};
        if (FHost) {
            // Moved out and cleared, so the next answer carries only what its own request drew.
            answer.Pictures = std::move(FHost->Pictures);
            FHost->Pictures.clear();
        }
        return answer;
    }

private:
    const TMakePdfPreview FMake;
    std::unique_ptr<IPreviewHandler> FHandler;
    std::shared_ptr<TAnswerHost> FHost;  // the open file's host
};

}  // namespace

bool IsPdfProcessStart(int argc, char** argv)
{
    return argc == 2 && std::strcmp(argv[1], PdfProcessSwitch) == 0;
}

int RunPdfProcess(QByteArrayView module)
{
    // The program closing its end ends this process, whatever the drawing thread is doing.
    std::thread([] {
        pollfd closed{Socket, POLLRDHUP, 0};
        // Only an interrupted wait starts again; any other return ends the process. _exit runs no
        // destructors or exit handlers, which could wait on a draw still under way.
        while (::poll(&closed, 1, -1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }).detach();

    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, hence the
    // statics.
    static int argc = 1;
    static char name[] = "pelidor";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    QString why;
    const TMakePdfPreview make = LoadModule(module, why);
    TPdfAnswer hello;
    // A failed load is still told to the program, as a greeting with the reason, before the exit
    // with 1.
    if (!make)
        hello = {HrFail, why, {}};
    if (!SendAll(PdfFrame(WritePdfAnswer(hello))) || !make)
        return 1;

    TDrawer drawer(make);
    for (;;) {
        const QByteArray head = ReceiveAll(4);
        // A length over the limit ends the process: with its body unread, the start of the next
        // frame could not be found.
        const std::optional<quint32> length = PdfFrameLength(head);
        if (!length)
            return 0;
        const QByteArray body = ReceiveAll(*length);
        if (body.isNull())
            return 0;
        QString fault;
        const std::optional<TPdfRequest> request = ReadPdfRequest(body, &fault);
        // A malformed body gets a failure answer and the loop goes on, since the whole frame was
        // read and the next one starts in its right place.
        const TPdfAnswer answer =
            request ? drawer.Serve(*request) : TPdfAnswer{HrFail, QStringLiteral("the request was out of form: ") + fault, {}};
        if (!SendAll(PdfFrame(WritePdfAnswer(answer))))
            return 0;
    }
}

}  // namespace pelidor
