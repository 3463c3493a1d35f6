#pragma once
// Branch tags: the text that puts a computer into branches of the branch tree. A text
// holds one or more tags, separated by ";" or line breaks. Two ways of writing a tag:
//   top down      Customers > Acme > PCs     (the last part is the branch; the parts
//                                             above it match ancestors, top first)
//   from the top  > Customers > PCs          (the first part matches the top-level ancestor)
//   anywhere      * > Acme > PCs
//   old form      PCs:Acme:Customers         (the name first, then texts that names of
//                                             branches above it must contain, any order)
// Tags may hold placement variables that each computer fills with its own values:
// %Customer%, %FormFactor% (also %Form Factor%, %ComputerType%, %ComputerTypes%),
// %Manufacturer% and %Model%, each also with an "s" before the closing "%", in any
// letter case, and each also in square brackets ("[%Customer%]").
//
// The placements themselves depend on the tree: TBranchDb::Placements, AsTopDown,
// CountTagsUsing and RenameTagsEverywhere (BranchDb.h).

#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>

namespace pelidor {

struct TBranchTag {
    QString Name;           // the branch name asked for, trimmed; may hold variables
    QStringList Selectors;  // top down: the parts above the name, top first; old form:
                            // the parts after the name as written; each trimmed, never empty
    bool TopDown = false;   // the text holds ">"
    bool FromTop = false;   // the trimmed text begins with ">"
    bool AnyWhere = false;  // a top-down tag whose first part is "*"
    QString Raw;            // the tag text, trimmed
};

// The values of the placement variables for one computer: 0 Customer, 1 FormFactor,
// 2 Manufacturer, 3 Model.
constexpr int BranchVarCount = 4;
using TBranchVarValues = std::array<QString, BranchVarCount>;

// The tags in written order; pieces that give no name are dropped.
QList<TBranchTag> ParseBranchTags(const QString& text);
// The standard shape: "> " / "* > " / "", the selectors each followed by " > ", the
// name; an old-form tag as the name followed by ":" and each selector.
QString BranchTagText(const TBranchTag& tag);
// The Raw texts of the parsed tags joined with "; ", or with CR LF.
QString BranchTagsToLine(const QString& text);
QString BranchTagsToLines(const QString& text);

// True when the name may be a branch name; else false with the reason in message.
bool ValidBranchName(const QString& name, QString& message);

// Customer, computer kind, manufacturer and model of the record, each trimmed.
TBranchVarValues BranchVarValuesOf(const JsonValue* record);
// The text with every accepted form of a variable written canonically (%Customer%,
// %FormFactor%, %Manufacturer%, %Model%, without brackets).
QString NormalizeBranchVars(const QString& text);
// The indexes of the variables the normalised text holds, ascending.
QList<int> UsedBranchVars(const QString& text);
bool HasBranchVars(const QString& text);
// The normalised text with that variable replaced by the trimmed value.
QString FillBranchVar(const QString& text, int index, const QString& value);
// The normalised text with every variable filled; allFilled is false when a variable
// used in it has an empty value (the variable then disappears).
QString FillBranchVars(const QString& text, const TBranchVarValues& values, bool& allFilled);

// Whether some tag has the trimmed name as its name or as one of its selectors,
// ignoring ASCII case.
bool TagsUseName(const QString& text, const QString& name);
// The tags with that name (ignoring ASCII case) replaced by the trimmed new name, each
// tag in its standard shape, joined with "; ".
QString RenameInTags(const QString& text, const QString& oldName, const QString& newName);

// Equal ignoring the case of the ASCII letters only.
bool SameTextAsciiCase(QStringView a, QStringView b);

}  // namespace pelidor
