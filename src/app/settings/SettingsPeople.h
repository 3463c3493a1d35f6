#pragma once
// The People tab of the Settings page (tab 7): an administrator of the program's own server
// gives and takes each person's work areas and rights, adds people, makes new personal
// keys, turns people off and on again, and reads the server's log of the last 50 changes.
// Every change goes to the server at once; after a success the tab reads the list again,
// so it always shows the server's state. Nothing is kept between visits.
//
// A personal key arrives only in the answer that made it. It is shown in the key box and
// held nowhere else: "I have copied it" empties the box, and the key is gone.
//
// The texts, row contents and row layout are the plain rules of SettingsPeopleRules.h;
// this module makes the widgets, sends the calls and fills the answers in.

#include "core/Async.h"

#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace pelidor {

class JsonValue;
class TMainForm;
class TFlowRow;
class TScrollStack;
class TStackBox;
struct TKeyAnswer;

class TPeopleTab : public QObject {
public:
    explicit TPeopleTab(TMainForm& form);

    void BuildPeopleTab(QWidget* parent);
    // A server call whose status texts go to the status line and to the note; with
    // keepStatus only its errors reach the status line.
    void PeopleApi(TApiWork work, TApiDone done, bool keepStatus = false);
    // Reads the list and the log side by side; only in Server mode for an administrator.
    // keepStatus: the read follows a change, whose sentence stays in the status line.
    void LoadPeople(bool keepStatus = false);
    void LoadPeopleLog(bool keepStatus = false);
    void FillPeople(const JsonValue& answer);
    void FillPeopleLog(const JsonValue& answer);
    void LayOutPeopleRows();

    void PeopleAreaClick(QPushButton* sender);
    void PeopleFlagClick(QPushButton* sender);
    void PeopleMoreClick(QPushButton* sender);
    void ShowPeopleAsk(qint32 id, const QString& name, const QString& what);
    void PeopleAskYesClick();
    void PeopleAskNoClick();
    void PeopleAddClick();
    void PeopleAddSaveClick();
    void PeopleAddCancelClick();
    void ShowPersonalKey(const QString& name, const QString& key, bool newPerson);
    // The key box for a key that came back; the status line either way; the list read again.
    void ShowKeyAnswer(const TKeyAnswer& answer);
    void PeopleKeyCopyClick();
    void PeopleKeyDoneClick();
    void ShowPeopleBox(QWidget* box, bool visible);

    // The row of a person (null when the list has none with that id) and its buttons by
    // TPeopleButtonIndex.
    QWidget* PeopleRowOf(qint32 id) const;
    QPushButton* PeopleButton(qint32 id, int index) const;

    // The tab's controls, for the window's other parts and the tests.
    QListWidget* FPeopleList = nullptr;
    int FPeopleRowsW = -1;  // the list width (units) at the last row layout; -1 forces one
    qint32 FPeopleYou = 0;
    QLabel* FPeopleNote = nullptr;
    QLabel* FPeopleHelp = nullptr;
    TStackBox* FPeopleBoxes = nullptr;
    QWidget* FPeopleAddBox = nullptr;
    QLineEdit* FPeopleAddName = nullptr;
    QLineEdit* FPeopleAddEmail = nullptr;
    QCheckBox* FPeopleAddMsp = nullptr;
    QCheckBox* FPeopleAddOffice = nullptr;
    QCheckBox* FPeopleAddAdmin = nullptr;
    QCheckBox* FPeopleAddPublish = nullptr;
    QWidget* FPeopleKeyBox = nullptr;
    QLabel* FPeopleKeyTitle = nullptr;
    QLineEdit* FPeopleKeyEdit = nullptr;
    QWidget* FPeopleAskBox = nullptr;
    QLabel* FPeopleAskLabel = nullptr;
    QPushButton* FPeopleAskYes = nullptr;
    qint32 FPeopleAskId = 0;
    QString FPeopleAskWhat;
    QString FPeopleAskName;
    QListWidget* FPeopleLog = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakePeopleBox(const QString& name, int height);
    void FitHelpHeight();
    // The boxes' holder as high as its shown boxes, each as high as its content needs.
    void FitBoxes();
    void Relayout();
    // The note, and the status line too (only errors with keepStatus).
    void Say(const QString& text, bool isError, bool keepStatus);

    TMainForm& FForm;
    TScrollStack* FStack = nullptr;
    QWidget* FHelpHolder = nullptr;
    TFlowRow* FAddChecks = nullptr;
};

// The window's People tab; none before the Settings page built it.
TPeopleTab* PeopleTabOf(TMainForm& form);
// The list of people on the window's People tab (for the window's hover helper); none
// before the tab was built.
QListWidget* PeopleListOf(TMainForm& form);

// Builds the window's People tab (tab 7 of the Settings page) in parent.
void BuildPeopleTab(TMainForm& form, QWidget* parent);

}  // namespace pelidor
