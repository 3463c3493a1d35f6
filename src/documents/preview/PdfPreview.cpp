#include "documents/preview/PdfPreview.h"

#include "core/Basics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <mutex>

namespace pelidor {

QString PdfPreviewClsid()
{
    return QStringLiteral("{6f3c2a91-5d4e-4b7a-9c18-2e0d7b5a4f63}");
}

QString PdfPreviewName()
{
    return QStringLiteral("Qt PDF");
}

QString PdfModuleFileName()
{
    return QStringLiteral(PELIDOR_PDF_MODULE);
}

namespace {

constexpr quint32 HrClassNotRegistered = 0x80040154u;
constexpr quint32 HrModuleNotFound = 0x8007007Eu;

// Opens the PDF module once, on the first PDF; a module that fails stays failed, with its
// reason, until the program ends. The module is never closed: its handlers' code lives there.
class TSystemFactory : public IPreviewHandlerFactory {
public:
    explicit TSystemFactory(QString folder) : FFolder(std::move(folder)) {}

    TCreated Create(const QString& clsid, const TCancelToken&) override
    {
        TCreated created;
        if (clsid.compare(PdfPreviewClsid(), Qt::CaseInsensitive) != 0) {
            created.Result = {HrClassNotRegistered, QStringLiteral("no preview program is known by this id")};
            return created;
        }
        const TMakePdfPreview make = Module();
        if (!make) {
            created.Result = {HrModuleNotFound, FFailure};
            return created;
        }
        created.Handler.reset(make(PreviewInterfaceVersion));
        if (!created.Handler) {
            created.Result = {HrFail, QStringLiteral("its module %1 belongs to another version of Pelidorion")
                                          .arg(PdfModuleFileName())};
            return created;
        }
        created.Object = true;
        return created;
    }

private:
    TMakePdfPreview Module()
    {
        std::lock_guard lock(FLock);
        if (!FTried) {
            FTried = true;
            Open();
        }
        return FMake;
    }

    void Open()
    {
        const QString folder = FFolder.isNull() && QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                                                : FFolder;
        if (folder.isEmpty() || QDir::isRelativePath(folder)) {
            Fail(QStringLiteral("the program's folder is not known, so its module %1 was not opened").arg(PdfModuleFileName()),
                 QStringLiteral("the folder \"%1\" is not a full path").arg(folder));
            return;
        }
        const QString path = QDir(folder).filePath(PdfModuleFileName());
        if (!QFileInfo(path).isFile()) {
            Fail(QStringLiteral("its module %1 is missing from %2").arg(PdfModuleFileName(), QDir::toNativeSeparators(folder)),
                 QStringLiteral("%1 was not found").arg(path));
            return;
        }
        // A full path: the loader looks nowhere else (not the working folder, no search path).
        void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            Fail(QStringLiteral("its module %1 could not be loaded").arg(QDir::toNativeSeparators(path)),
                 QString::fromLocal8Bit(::dlerror()));
            return;
        }
        FMake = reinterpret_cast<TMakePdfPreview>(::dlsym(module, PdfModuleEntry));
        if (!FMake) {
            ::dlclose(module);
            Fail(QStringLiteral("its module %1 is not the PDF preview's").arg(QDir::toNativeSeparators(path)),
                 QStringLiteral("%1 has no %2").arg(path, QLatin1String(PdfModuleEntry)));
        }
    }

    void Fail(const QString& reason, const QString& detail)
    {
        FFailure = reason;
        WriteLog(QStringLiteral("Preview: the PDF module could not be opened: ") + detail);
    }

    const QString FFolder;  // null: the program's own
    std::mutex FLock;
    bool FTried = false;
    TMakePdfPreview FMake = nullptr;
    QString FFailure;
};

}  // namespace

std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory()
{
    static const auto factory = std::make_shared<TSystemFactory>(QString());
    return factory;
}

std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory(const QString& moduleFolder)
{
    return std::make_shared<TSystemFactory>(moduleFolder.isNull() ? QStringLiteral("") : moduleFolder);
}

}  // namespace pelidor
