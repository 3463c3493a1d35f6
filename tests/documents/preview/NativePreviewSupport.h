#pragma once
// What the tests of preview programs share: an association table filled from lines, preview
// programs that succeed, fail or hang as a script says and record every call, a window with
// a body for the pane's host, PDFs written on the spot, and the shrunk time limits.

#include "core/Basics.h"
#include "documents/preview/NativePreview.h"
#include "documents/preview/PreviewHandlers.h"
#include "documents/page/DocsPageSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <set>

// Texts and lists of them in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace pelidor::test {

// ---- association tables ----------------------------------------------------

// One value of the table: root, key, value name ("" the default) and value.
struct TAssocLine {
    TAssocRoot Root;
    const char* Key;
    const char* Name;
    const char* Value;
};

inline std::shared_ptr<TAssocTable> AssocTable(std::initializer_list<TAssocLine> lines)
{
    auto table = std::make_shared<TAssocTable>();
    for (const TAssocLine& line : lines)
        table->Set(line.Root, QString::fromUtf8(line.Key), QString::fromUtf8(line.Name),
                   QString::fromUtf8(line.Value));
    return table;
}

// ---- scripted preview programs ---------------------------------------------

enum class TStep {
    Ok,
    Fail,
    Hang,        // until its call is cancelled
    HangDeaf,    // until the test lets it go, cancelled or not
};

// A program's CLSID from its two-letter alias ("B1" -> "{b1000000-0000-4000-8000-000000000000}"),
// and back: the call log and the names use the alias.
inline QString Clsid(const char* alias)
{
    return QLatin1Char('{') + QString::fromLatin1(alias).toLower() + QStringLiteral("000000-0000-4000-8000-000000000000}");
}
inline QString Alias(const QString& clsid)
{
    return clsid.mid(1, 2).toUpper();
}

// What one program does at each call.
struct TScript {
    TStep Create = TStep::Ok;
    bool IsHandler = true;
    std::set<TInitWay> Ways = {TInitWay::File};
    TStep Init = TStep::Ok;
    TStep Show = TStep::Ok;
    bool Throws = false;  // outside any call: when asked which ways it offers
};

// The calls of every program by its alias, in order: "B1 DoPreview", "B1 SetRect 300x200" ...
class TCallLog {
public:
    void Add(const QString& call, int limitMs)
    {
        std::lock_guard lock(FLock);
        FCalls << call;
        FLimits[call] = limitMs;
    }
    QStringList Calls() const
    {
        std::lock_guard lock(FLock);
        return FCalls;
    }
    int LimitOf(const QString& call) const
    {
        std::lock_guard lock(FLock);
        return FLimits.count(call) ? FLimits.at(call) : -1;
    }
    bool Has(const QString& call) const { return Calls().contains(call); }

    // Lets every deaf hang go.
    void Release()
    {
        {
            std::lock_guard lock(FLock);
            FReleased = true;
        }
        FChanged.notify_all();
    }
    void WaitReleased()
    {
        std::unique_lock lock(FLock);
        FChanged.wait_for(lock, std::chrono::seconds(10), [this] { return FReleased; });
    }

private:
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    QStringList FCalls;
    std::map<QString, int> FLimits;
    bool FReleased = false;
};

class TScriptedHandler : public IPreviewHandler {
public:
    TScriptedHandler(QString clsid, TScript script, std::shared_ptr<TCallLog> log)
        : FClsid(std::move(clsid)), FScript(std::move(script)), FLog(std::move(log))
    {
    }
    bool Offers(TInitWay way) const override
    {
        if (FScript.Throws)
            throw Exception(QStringLiteral("The program's answer made no sense."));
        return FScript.Ways.count(way) > 0;
    }
    THResult Initialize(TInitWay way, const QString&, const TCancelToken& cancel) override
    {
        static const char* names[] = {"stream", "file", "item"};
        return Step(QStringLiteral("Initialize ") + QLatin1String(names[int(way)]), FScript.Init, cancel);
    }
    THResult SetWindow(std::shared_ptr<THostLink> host, QSize size, const TCancelToken& cancel) override
    {
        FHost = std::move(host);
        return Step(QStringLiteral("SetWindow %1x%2").arg(size.width()).arg(size.height()), TStep::Ok, cancel);
    }
    THResult DoPreview(const TCancelToken& cancel) override
    {
        const THResult result = Step(QStringLiteral("DoPreview"), FScript.Show, cancel);
        if (!result.Failed() && FHost) {
            QImage picture(20, 10, QImage::Format_RGB32);
            picture.fill(Qt::red);
            FHost->Show(picture, Alias(FClsid));
        }
        return result;
    }
    THResult SetRect(QSize size, const TCancelToken& cancel) override
    {
        return Step(QStringLiteral("SetRect %1x%2").arg(size.width()).arg(size.height()), TStep::Ok, cancel);
    }
    THResult Scroll(int pages, const TCancelToken& cancel) override
    {
        return Step(QStringLiteral("Scroll %1").arg(pages), TStep::Ok, cancel);
    }
    THResult Unload(const TCancelToken& cancel) override { return Step(QStringLiteral("Unload"), TStep::Ok, cancel); }

    static THResult Run(const QString& call, TStep step, const TCancelToken& cancel, TCallLog& log)
    {
        log.Add(call, cancel.LimitMs());
        switch (step) {
        case TStep::Ok: return {};
        case TStep::Fail: return {HrFail, QStringLiteral("The file is not what it should be.")};
        case TStep::Hang: cancel.WaitCancelled(10000); return {HrCancelled, QStringLiteral("The call was cancelled.")};
        case TStep::HangDeaf: log.WaitReleased(); return {HrCancelled, QStringLiteral("The call was cancelled.")};
        }
        return {};
    }

private:
    THResult Step(const QString& call, TStep step, const TCancelToken& cancel)
    {
        return Run(Alias(FClsid) + QLatin1Char(' ') + call, step, cancel, *FLog);
    }

    QString FClsid;
    TScript FScript;
    std::shared_ptr<TCallLog> FLog;
    std::shared_ptr<THostLink> FHost;
};

class TScriptedFactory : public IPreviewHandlerFactory {
public:
    explicit TScriptedFactory(std::map<QString, TScript> scripts)
        : Log(std::make_shared<TCallLog>()), FScripts(std::move(scripts))
    {
    }
    TCreated Create(const QString& clsid, const TCancelToken& cancel) override
    {
        TCreated created;
        const auto it = FScripts.find(clsid);
        if (it == FScripts.end()) {
            created.Result = {0x80040154u, QStringLiteral("Class not registered")};
            return created;
        }
        created.Result = TScriptedHandler::Run(Alias(clsid) + QStringLiteral(" Create"), it->second.Create, cancel, *Log);
        if (created.Result.Failed())
            return created;
        created.Object = true;
        if (it->second.IsHandler)
            created.Handler = std::make_unique<TScriptedHandler>(clsid, it->second, Log);
        return created;
    }
    std::shared_ptr<TCallLog> Log;

private:
    std::map<QString, TScript> FScripts;
};

// ---- the fixture -----------------------------------------------------------

// Limits shrunk fifty times (10 s -> 200 ms, 3 s -> 60 ms, 25 s -> 500 ms); the system's store
// and programs put back, and every worker ended, after each test.
class NativePreviewTest : public ::testing::Test {
protected:
    static constexpr double Scale = 0.02;
    void SetUp() override { SetNativeTimeScale(Scale); }
    void TearDown() override
    {
        if (Factory)
            Factory->Log->Release();
        EXPECT_TRUE(WaitForNativeWorkers(10000));
        QCoreApplication::processEvents();
        SetAssocStore(nullptr);
        SetHandlerFactory(nullptr);
        SetNativeTimeScale(1);
    }

    // Programs for ".doc" under the given CLSIDs (in this order), each with its script.
    void UsePrograms(const std::vector<std::pair<QString, TScript>>& programs)
    {
        auto table = std::make_shared<TAssocTable>();
        std::map<QString, TScript> scripts;
        int n = 0;
        for (const auto& [clsid, script] : programs) {
            // Each later one under a ProgID of the extension, so that the order is the lookup's.
            const QString progId = QStringLiteral("Prog.%1").arg(n++);
            table->Set(TAssocRoot::ClassesRoot, QStringLiteral(".doc\\OpenWithProgids"), progId, {});
            table->Set(TAssocRoot::ClassesRoot, progId + QStringLiteral("\\ShellEx\\") + QString::fromUtf16(PreviewHandlerIid),
                       {}, clsid);
            table->Set(TAssocRoot::ClassesRoot, QStringLiteral("CLSID\\") + clsid, {}, QStringLiteral("Viewer ") + Alias(clsid));
            scripts[clsid] = script;
        }
        SetAssocStore(table);
        Factory = std::make_shared<TScriptedFactory>(scripts);
        SetHandlerFactory(Factory);
    }

    std::shared_ptr<TScriptedFactory> Factory;
};

// A shown window with the pane's body in it, and the outcomes the preview reports.
struct TPaneWindow {
    TPaneWindow()
    {
        Form.resize(400, 300);
        Body = new QWidget(&Form);
        Body->setGeometry(0, 0, 400, 300);
        Native = new TNativePreview(Body);
        Native->OnResult = [this](const QString& path, bool ok, const QString& why) {
            Results << QStringLiteral("%1 %2 %3").arg(QFileInfo(path).fileName(), ok ? "ok" : "failed", why).trimmed();
        };
        Native->OnNote = [this](const QString& path, const QString& note) {
            Notes << QFileInfo(path).fileName() + QLatin1Char(' ') + note;
        };
        Form.show();
    }
    QWidget Form;
    QWidget* Body;
    TNativePreview* Native;
    QStringList Results, Notes;
};

// ---- PDFs ------------------------------------------------------------------

// A PDF of pages A4 pages, each with its number in large type.
inline void WritePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(60);
    painter.setFont(font);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.fillRect(QRect(40, 40, 200, 200), Qt::black);
        painter.drawText(QPoint(60, 320), QStringLiteral("Page %1").arg(page));
    }
}

// A one-page PDF whose trailer names a standard security handler with a user password.
inline QByteArray EncryptedPdf()
{
    const QByteArray key(32, char(0x5A));
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Filter /Standard /V 1 /R 2 /O <" + key.toHex() + "> /U <" + QByteArray(32, char(0x3C)).toHex() +
            "> /P -4 >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < 4; ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<" + key.toHex() + "> <" + key.toHex() +
           ">] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace pelidor::test
