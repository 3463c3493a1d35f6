#pragma once
// The JSON forms of the documents profile: the whole profile text ("pelidor-profile.json",
// TDocProfile::ToText / FromText) and the record objects that the share bodies of shared
// collections use as well.
//
// The record readers take any JSON value (members of something that is no object read
// as missing) and never raise: a member of the wrong type reads as an empty text, 0,
// false or an empty list; an unreadable date as 0; a "color" or "size" that is no whole
// number within its range as -1 (none, not recorded).

#include "core/Profile.h"
#include "platform/Errors.h"
#include "platform/Json.h"

namespace pelidor {

// A profile text that is no JSON object.
class EProfileText : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EProfileText"; }
};

namespace ProfileJson {

// The fixed "note" member of the profile text.
extern const QString ProfileNote;

// While one lives on a thread, the date readers and writers there look up the local
// offset of each calendar day once. Scopes nest; the outermost one owns the memo.
// Used around the reading or writing of a whole text (the zone must not change meanwhile).
class DateScope {
public:
    DateScope();
    ~DateScope();
    DateScope(const DateScope&) = delete;
    DateScope& operator=(const DateScope&) = delete;

private:
    void* FOwn = nullptr;
};

// "" for 0, else ISO 8601 local time with milliseconds and the offset ("Z" when zero).
QString ProfileDateText(double when);
// 0 for an empty or unreadable text; a zone designator is converted to local time.
double ProfileDateValue(const QString& text);

JsonValue RootToJson(const TDocRoot& root);
TDocRoot RootFromJson(const JsonValue& object);
JsonValue RefToJson(const TDocRef& ref);
TDocRef RefFromJson(const JsonValue& object);
JsonValue NoteToJson(const TDocNote& note);
TDocNote NoteFromJson(const JsonValue& object);
JsonValue StepToJson(const TCheckStep& step);
TCheckStep StepFromJson(const JsonValue& object);
JsonValue ChecklistToJson(const TChecklist& checklist);
TChecklist ChecklistFromJson(const JsonValue& object);
JsonValue CheckRunToJson(const TCheckRun& run);
TCheckRun CheckRunFromJson(const JsonValue& object);
JsonValue CompRunToJson(const TCompRun& run);
TCompRun CompRunFromJson(const JsonValue& object);
JsonValue CollectionToJson(const TDocCollection& collection);
TDocCollection CollectionFromJson(const JsonValue& object);
JsonValue TrashToJson(const TTrashEntry& entry);
TTrashEntry TrashFromJson(const JsonValue& object);

}  // namespace ProfileJson
}  // namespace pelidor
