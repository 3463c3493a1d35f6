#pragma once
// What the tests of the Document menu, opening with programs and sheets share: a shown
// page over collections (DocsCollAskFixture) with a fake Office, other programs' windows that record being
// brought forward, the log in the temporary folders, and files and programs made there.

#include "DocsCollAskFixture.h"

#include "core/Basics.h"
#include "documents/page/opening/DocsOpenRules.h"
#include "support/OfficeFake.h"
#include "support/ZipPackage.h"

#include <QFile>
#include <QFileInfo>

namespace pelidor::test {

class DocsDocMenuFixture : public DocsCollAskFixture {
protected:
    void SetUp() override
    {
        DocsCollAskFixture::SetUp();
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        TFileWindowDoor door;
        door.Find = [](const QString&) { return quint64(0); };
        door.Activate = [this](quint64 window) {
            Activated << window;
            return true;
        };
        SetFileWindowDoor(door);
    }
    void TearDown() override
    {
        DocsCollAskFixture::TearDown();
        SetFileWindowDoor({});
        SetLogPath(QString());
    }
    // A file below the folder of "{R1}".
    QString Doc(const QString& rel, const QByteArray& bytes = "text")
    {
        const QString path = Folder() + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        WriteFileBytes(path, bytes);
        return path;
    }
    // A workbook below the folder of "{R1}" whose package lists these sheets (name, hidden).
    QString Book(const QString& rel, const QList<std::pair<QString, bool>>& sheets)
    {
        QByteArray xml = "<workbook><sheets>";
        for (const auto& [name, hidden] : sheets)
            xml += "<sheet name=\"" + name.toUtf8() + "\"" + (hidden ? " state=\"hidden\"" : "") + "/>";
        xml += "</sheets></workbook>";
        const QString path = Doc(rel);
        WritePackage(path, {{"xl/workbook.xml", xml}});
        return path;
    }
    // An executable file in the local data folder.
    QString Program(const QString& name)
    {
        const QString path = Env.Path(QStringLiteral("data/Programs/") + name);
        QDir().mkpath(QFileInfo(path).path());
        WriteFileBytes(path, "#!/bin/sh\n");
        QFile(path).setPermissions(QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }
    QStringList Calls() const { return Shell->CallsCopy(); }
    bool CallsReach(int count)
    {
        const bool reached = WaitFor([&] { return Calls().size() >= count; });
        Settle();
        return reached && Calls().size() == count;
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }
    // Waits until the page has handed this many menus to the window.
    bool MenusReach(int count)
    {
        return WaitFor([&] { return Menus.size() >= count; }) && Menus.size() == count;
    }

    std::shared_ptr<FakeOffice> Office = std::make_shared<FakeOffice>();
    OfficeScope OfficeInForce{Office};
    QList<quint64> Activated;
};

}  // namespace pelidor::test

using pelidor::test::DocsDocMenuFixture;
