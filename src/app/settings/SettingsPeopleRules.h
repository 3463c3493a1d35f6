#pragma once
// The rules of the People tab of the Settings page as plain data, without widgets: the
// server's list of people read into rows (texts, hints, the five buttons of each row with
// their tags and enabled states), where a row's buttons go at a list width, the note under
// the buttons, the change log's lines, and the sentences and questions of each change.
//
// A row button carries what the row showed when it was made: the area buttons the member
// name ("msp", "office") and its state, the right buttons the word that switches the right
// on the server ("admin", "can_publish") and its state, the "..." button the person's name
// and whether the person is turned off. A press works from these tags, never from the
// button's pressed state, which the press has already toggled.

#include <QList>
#include <QPoint>
#include <QString>
#include <array>

namespace pelidor {

class JsonValue;

// One person of the server's list ("technicians" of /api/v1/admin/technicians).
struct TPerson {
    qint32 Id = 0;
    QString Name;
    QString Email;
    bool Msp = false;
    bool Office = false;
    bool Admin = false;
    bool CanPublish = false;
    bool Disabled = false;
    QString DisabledAt;
    QString LastSeen;
    QString CreatedAt;
    QString KeyIssuedAt;
};

struct TPeopleList {
    qint32 You = 0;  // the signed-in person's id
    QList<TPerson> People;
};
// Any JSON gives a list: members that are missing or of another kind read as empty.
TPeopleList ReadPeople(const JsonValue& answer);

// "yyyy-mm-dd hh:nn" in local time, or the fallback when the text is no ISO 8601 time.
QString PeopleDateText(const QString& value, const QString& fallback);

// The buttons of a row, in their order on the row.
enum TPeopleButtonIndex { pbMsp = 0, pbOffice, pbAdmin, pbPublish, pbMore, kPeopleButtonCount };
inline constexpr int kPeopleButtonWidth = 108;
inline constexpr int kPeopleMoreWidth = 40;
inline constexpr int kPeopleButtonHeight = 28;
inline constexpr int kPeopleRowHeight = 46;

struct TPeopleButton {
    QString Caption;
    QString Word;       // the tag text: member name, right's word, or the person's name
    bool Shown = false;  // the tag number: the state shown (turned off for "...")
    bool Sticky = true;
    bool Enabled = true;
    QString Hint;
    int X = 0;  // where the row is made; the layout moves it
    int Width = kPeopleButtonWidth;
};

struct TPeopleRow {
    qint32 Id = 0;
    QString Name;
    bool Disabled = false;
    QString NameText;
    bool NameMuted = false;
    QString NameHint;
    QString SecondText;
    QString SecondHint;
    std::array<TPeopleButton, kPeopleButtonCount> Buttons;
};
TPeopleRow PeopleRow(const TPerson& person, qint32 you);

// "%d people" (those not turned off), or "%d people, %d turned off".
QString PeopleNoteText(const TPeopleList& list);

// The buttons' places in a row at a list width (units), and the row's height.
struct TPeopleRowPlaces {
    std::array<QPoint, kPeopleButtonCount> Places;
    int Height = kPeopleRowHeight;
    bool Wrapped = false;
};
// widths: the buttons' widths (wider where a look's font needs more room for a caption).
using TPeopleButtonWidths = std::array<int, kPeopleButtonCount>;
inline constexpr TPeopleButtonWidths kPeopleButtonWidths = {kPeopleButtonWidth, kPeopleButtonWidth, kPeopleButtonWidth,
                                                            kPeopleButtonWidth, kPeopleMoreWidth};
TPeopleRowPlaces PlacePeopleButtons(int listWidth, const TPeopleButtonWidths& widths = kPeopleButtonWidths);
// The list's height for its rows: their heights + 4, at least 48.
int PeopleListHeight(const QList<int>& rowHeights);

// The help text's height for the width its text takes on one line and its own width;
// 0 when it is narrower than 40 (its height stays).
int PeopleHelpHeight(double oneLineWidth, int width);

// The change log: "entries" of /api/v1/admin/log, newest first.
struct TPeopleLogRow {
    QString Text;
    QString Hint;
};
QString PeopleLogVerb(const QString& action);
// One row "No changes yet." when the answer has none.
QList<TPeopleLogRow> PeopleLogRows(const JsonValue& answer);
inline int PeopleLogHeight(int rows) { return 24 * rows + 4; }

// The status sentences after a change, from the server's answer (the changed person).
QString PeopleAreasDoneText(const JsonValue& person);
// word: "admin" or "can_publish".
QString PeopleFlagDoneText(const QString& word, const JsonValue& person);

// The server's answer to adding a person (newPerson) or to making a new key. Only a key that
// came back goes to the key box; without one the person or the key may still have been
// made, and the status line says so as an error. name: the one asked about, for an answer
// that names nobody.
struct TKeyAnswer {
    bool NewPerson = false;
    bool HasKey = false;
    QString Name;
    QString Key;
    QString Status;
};
TKeyAnswer PeopleKeyAnswer(const JsonValue* answer, const QString& name, bool newPerson);
// What an empty list of people shows.
QString PeopleEmptyText();

// The questions of the ask box: "disable", "newkey" or "unadmin".
struct TPeopleAsk {
    QString Question;
    QString YesCaption;
    QString YesHint;
};
TPeopleAsk PeopleAskText(const QString& what, const QString& name);

}  // namespace pelidor
