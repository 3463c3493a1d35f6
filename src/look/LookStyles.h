#pragma once
// Look style files: a named look is worn as a Qt style sheet made from its palette.
// The program carries one source: a style-sheet template whose colours are named
// after the palette entries ("@Panel@", "@Accent@" ...); a file "Win10Modern.style" in
// one of the style search folders takes its place. Colours written as "#RRGGBB" in a
// source are mapped to the look with RecolorForLook, so a neutral light source turns
// into the look's colours.
//
// The made file lies in the folder "Styles" beside settings.ini, named
// key-STAMP[-fluent|-gloss]-pelidor4.style, and is reused while it is not older than
// its source (the program file for the built-in source).

#include "look/Palette.h"

#include <QString>
#include <QStringList>

namespace pelidor {

// The marker that stands where a source path would for the built-in source.
inline constexpr const char* EmbeddedStyleSource = "*embedded*";
// The name of a source style file in the search folders.
inline constexpr const char* SourceStyleFileName = "Win10Modern.style";

// "Styles" in the program's folder, then the program's folder.
QStringList StyleSearchFolders();
// Full path of the first existing file of that name in the search folders; empty when none.
QString FindStyleFile(const QString& fileName);
bool HasBuiltInStyle();
bool ReadBuiltInStyle(QString& text);

// The style sheet of the scroll bars alone, in the palette's colours (the Classic look
// wears it over the toolkit's own style, whose handle is lighter than its groove).
QString ScrollBarStyle(const TLookPalette& palette);

// Eight upper-case hexadecimal digits that change with the look's three colours.
QString LookStamp(const TLookDef& look);
// The folder "Styles" beside settings.ini.
QString LookStyleFolder();
// key-STAMP plus "-fluent-pelidor", "-gloss-pelidor" or "-pelidor", "4.style".
QString LookStyleFileName(const TLookDef& look, bool fluent, bool glossy);

// The path of the look's style file, made or reused; empty (and a "Look: " line in the
// log) when it could not be made. The source is a file path or EmbeddedStyleSource.
// Reads the glossy and Windows 11 flags of the current look.
QString MakeLookStyle(const QString& source, const TLookDef& look);

// One colour mapped to the look: greys between the look's text and base colours,
// blues toward its accent, other colours kept.
TAlphaColor RecolorForLook(const TLookDef& look, TAlphaColor color);
// "#RRGGBB", or "rgba(r, g, b, a)" for a translucent colour.
QString StyleColorText(TAlphaColor color);
// The style text with every palette name filled in and every "#RRGGBB" colour mapped.
QString RecolorStyleText(const QString& text, const TLookDef& look, const TLookPalette& palette);
// The rounded edit frames of the glossy and Windows 11 variants (focus in the accent).
QString EditFocusFrames(const TLookDef& look);

namespace testing {
// Replaces the search folders while set (an empty list restores them).
void SetStyleSearchFolders(const QStringList& folders);
}

}  // namespace pelidor
