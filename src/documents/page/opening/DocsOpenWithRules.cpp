/*
 * Decides which programs are kept and listed for a document's type, and works out the size, place
 * and wording of what the page shows. DocTypeOfPath supplies the type under which RememberProgram
 * stores an entry and by which KnownPrograms finds it again. Finding a stored program and
 * shortening its path come in as functions, so these rules hold no state of their own; the only
 * thing changed is the list the caller passes in.
 */
#include "documents/page/opening/DocsOpenWithRules.h"

#include "documents/index/DocIndex.h"
#include "documents/open/DocOpen.h"
#include "documents/page/opening/DocsOpenRules.h"
#include "platform/Text.h"

#include <algorithm>

namespace pelidor {

QString DocTypeOfPath(const QString& path)
{
    if (IsWebAddress(path))
        return {};
    const QString ext = DocExtOf(FileNameOf(path));
    // A lone dot is no type, so the extension must be longer than one character.
    return ext.size() > 1 ? ext : QString();
}

bool IsRemembered(const QList<TOpenWithApp>& list, const QString& ext, const QString& exe, const TLocate& locate)
{
    for (const TOpenWithApp& app : list) {
        if (app.Ext != ext)
            continue;
        // The stored path may be in its collapsed form, so it is located first and the found file
        // compared. An entry not found here never counts as a match.
        const QString found = locate(app.ExePath);
        if (!found.isEmpty() && SameTextAscii(found, exe))
            return true;
    }
    return false;
}

bool RememberProgram(QList<TOpenWithApp>& list, const QString& path, const QString& exe, const QString& name,
                     const TLocate& locate, const std::function<QString(const QString&)>& collapse)
{
    const QString ext = DocTypeOfPath(path);
    if (ext.isEmpty() || exe.isEmpty() || IsRemembered(list, ext, exe, locate))
        return false;
    list.append({ext, name, collapse(exe)});
    return true;
}

QList<TAppChoice> KnownPrograms(const QList<TOpenWithApp>& list, const QString& ext, const TLocate& locate)
{
    QList<TAppChoice> known;
    // Documents without a type stop here, so they cannot match an entry whose own type is empty.
    if (ext.isEmpty())
        return known;
    for (const TOpenWithApp& app : list) {
        if (app.Ext != ext)
            continue;
        const QString found = locate(app.ExePath);
        if (!found.isEmpty())
            known.append({app.Name, found});
    }
    return known;
}

QList<TAppChoice> OtherPrograms(const QList<TAppChoice>& listed, const QList<TAppChoice>& known)
{
    QList<TAppChoice> others;
    for (const TAppChoice& app : listed) {
        const bool twice = std::any_of(known.begin(), known.end(),
                                       [&](const TAppChoice& k) { return SameTextAscii(k.ExePath, app.ExePath); });
        if (!twice)
            others.append(app);
    }
    return others;
}

QStringList AppsMenuCaptions(const QString& name, const QList<TAppChoice>& apps)
{
    QStringList captions{QStringLiteral("Open ") + name + QStringLiteral(" with:")};
    for (const TAppChoice& app : apps)
        captions << QStringLiteral("   ") + app.Name;
    if (apps.isEmpty())
        captions << kNoOtherPrograms;
    captions << kFindTheApp;
    return captions;
}

double DropPanelWidth(double textWidth, double pageWidth)
{
    // A text 300 wide on a page of 1000 gives 300 * 1.2 + 70 = 430, under the limit of 984. A text
    // 100 wide gives 190 and is raised to 280.
    return std::min(std::max(kDropMinWidth, textWidth * 1.2 + 70), std::max(kDropMinWidth, pageWidth - 16));
}

double DropPanelHeight(int rows, int lines)
{
    // The 8 is the panel layout's margin of 4 above and 4 below.
    return 8 + rows * kDropRowHeight + lines * kDropLineHeight;
}

QRectF PlaceDropPanel(const QPointF& at, const QSizeF& panel, const QSizeF& page)
{
    double x = at.x();
    // On a page 1000 wide, a panel of 280 at x 900 would end at 1180, past 992, so it moves left
    // to 712.
    if (x + panel.width() > page.width() - 8)
        x = std::max(8.0, page.width() - 8 - panel.width());
    double y = at.y() + 4;
    // With a page 800 high and a panel of 233, a point at y 700 would end at 937, so the panel
    // goes above, to 463. If that is under 8, it stays at 8.
    if (y + panel.height() > page.height() - 8)
        y = std::max(8.0, at.y() - panel.height() - 4);
    return {QPointF(x, y), panel};
}

QString OpeningWithText(const QString& name, const QString& app)
{
    return QStringLiteral("Opening ") + name + QStringLiteral(" with ") + app + QStringLiteral("...");
}

QString OpenedWithText(const QString& name, const QString& app)
{
    return QStringLiteral("Opened ") + name + QStringLiteral(" with ") + app + QLatin1Char('.');
}

QString CouldNotOpenWithText(const QString& name, const QString& app, const QString& failure)
{
    return QStringLiteral("Could not open ") + name + QStringLiteral(" with ") + app + QStringLiteral(": ") + failure;
}

QString ProgramNotHereText(const QString& app, const QString& stored)
{
    return app + QStringLiteral(" was not found on this computer (") + stored + QStringLiteral(").");
}

QString PickProgramCaption(const QString& name)
{
    return QStringLiteral("Pick the program to open ") + name + QStringLiteral(" with");
}

}  // namespace pelidor
