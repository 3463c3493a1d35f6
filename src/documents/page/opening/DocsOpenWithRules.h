#pragma once
// The rules of opening a document with a chosen program on the Documents page, as plain
// functions beside the page (DocsOpenWith.cpp): which picked programs the profile
// remembers per file type, what the "Open with" menu and the drop panel list, and where
// the drop panel goes.
//
// A program counts as remembered for a type when an entry of that type, found again on
// this computer, is the same program file (compared without regard to ASCII case, as the
// stored paths come from other computers too). A file without an extension remembers
// nothing.
//
// The drop panel's sizes are units of the page: it is at least 280 wide, at most the page
// less 8 on each side (but never under 280), and stays 8 inside the page's right and
// bottom edges, opening above the point when there is no room below.

#include "core/Profile.h"
#include "documents/open/OpenWith.h"
#include "documents/page/DocsPageRules.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

namespace pelidor {

// Finds a stored program on this computer: the program file, empty when it is not here.
using TLocate = std::function<QString(const QString& stored)>;

// The lower-case extension of a document with its dot; empty for a web address or a name
// without one.
QString DocTypeOfPath(const QString& path);

// Whether a program file is remembered for the type already.
bool IsRemembered(const QList<TOpenWithApp>& list, const QString& ext, const QString& exe, const TLocate& locate);
// Appends the program for the document's type unless the type is empty or it is
// remembered already; the stored path is `collapse` of the program file. True when added.
bool RememberProgram(QList<TOpenWithApp>& list, const QString& path, const QString& exe, const QString& name,
                     const TLocate& locate, const std::function<QString(const QString&)>& collapse);

// The remembered programs of the type that are found here, in list order, each with the
// program file found and its stored name.
QList<TAppChoice> KnownPrograms(const QList<TOpenWithApp>& list, const QString& ext, const TLocate& locate);
// The listed programs that are not among the known ones (program files compared without
// regard to ASCII case), in the list's order.
QList<TAppChoice> OtherPrograms(const QList<TAppChoice>& listed, const QList<TAppChoice>& known);

// ---- the "Open with" menu -----------------------------------------------------------------------

// The captions: the heading, three blanks and each program's name (or the line that none
// is listed), and the entry that picks any program.
QStringList AppsMenuCaptions(const QString& name, const QList<TAppChoice>& apps);
inline const QString kFindTheApp = QStringLiteral("Find the app... (remembered for this file type)");
inline const QString kNoOtherPrograms = QStringLiteral("   (the system lists no other programs)");
inline const QString kBrowseProgram = QStringLiteral("Browse for a program file...");

// ---- the drop panel ------------------------------------------------------------------------------

constexpr double kDropRowHeight = 36;
constexpr double kDropLineHeight = 9;  // 1 and margins of 4 above and below
constexpr double kDropMinWidth = 280;

// The panel's width for the widest text (units), in a page of that width.
double DropPanelWidth(double textWidth, double pageWidth);
// The panel's height for its rows and separator lines.
double DropPanelHeight(int rows, int lines);
// Where the panel of that size goes for a point of the page.
QRectF PlaceDropPanel(const QPointF& at, const QSizeF& panel, const QSizeF& page);

// ---- texts -------------------------------------------------------------------------------------

QString OpeningWithText(const QString& name, const QString& app);
QString OpenedWithText(const QString& name, const QString& app);
QString CouldNotOpenWithText(const QString& name, const QString& app, const QString& failure);
QString ProgramNotHereText(const QString& app, const QString& stored);
QString PickProgramCaption(const QString& name);
inline const QString kLookingUpOthers = QStringLiteral("Looking up other programs...");
inline const QString kOpenFileLocation = QStringLiteral("Open file location");
inline const QString kUsualProgram = QStringLiteral("Its usual program");
inline QString DropHeading(const QString& name)
{
    return QStringLiteral("Open ") + name + QStringLiteral(" with");
}

}  // namespace pelidor
