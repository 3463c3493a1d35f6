#pragma once
// Settings > Documents as the Documents page builds and answers it: the part owns its
// references to the section's controls (the folder list with its reading row, buttons and
// name row, the disks and places offered, the options, the file types and the profile's
// place), the disks last found in the drives, the kind of the reading the row shows, and
// whether the profile is being moved. The Settings page's scroll area owns the controls:
// the references go when the Settings page goes, and every method checks them first.
//
// Probing a folder or the drives and moving the profile run on a worker; what touches the
// profile, the store, the controls or the snapshot runs on the UI thread, and only while
// the page lives. The controls are made at their unzoomed sizes and follow the zoom as
// the Settings page's columns do.

#include "core/DocPlaces.h"
#include "documents/page/settings/DocsSettingsRules.h"

#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QCheckBox;
class QScrollArea;
class QWidget;

namespace pelidor {

class TDocRowModel;
class TDocsPage;
class TSettingsColumns;

class TDocsSettingsSection {
public:
    explicit TDocsSettingsSection(TDocsPage& page) : FPage(page) {}
    TDocsSettingsSection(const TDocsSettingsSection&) = delete;
    TDocsSettingsSection& operator=(const TDocsSettingsSection&) = delete;

    // ---- folders and disks ----
    // Builds the section in the Settings page's scroll area and fills it; the area owns its
    // controls, so the part's references to them go when the Settings page goes.
    TSettingsColumns* BuildSettings(QScrollArea* scroll);
    // Shows the folders again (and the options, file types and place with them).
    void FillSettingsRoots();
    // Shows the folders' rows again (what a new list of files changes: their counts).
    void FillSettingsRootRows();
    // Adds a folder as a document folder (marker and path on a worker, then the list).
    void AddRootFromPath(const QString& path);
    void AddDisk(const TDiskInfo& disk);
    void FillDiskButtons();
    // The kind of the reading that starts now, for the Settings reading row; set by the
    // reading's start before its first ShowReadProgress.
    void SetReadRowMode(bool quiet, bool only, qint64 expect);
    void ShowReadProgress(qint64 files, qint64 folders, const QString& folder);
    void AddFolderClick();
    void AddDiskClick();
    void RemoveRootClick();
    void FindRootsAgainClick();
    void RenameRootClick();
    void SuggestionClick(int kind);
    void DiskButtonClick(int index);
    void SettingsRootClick(qint32 row);
    // The folder dialog: answers the picked folder, empty when none (tests replace it).
    static std::function<QString(QWidget* parent, const QString& caption)>& PickFolderSeam();
    // What tests look at.
    QListView* SettingsRoots() const;
    const TDocRowModel* SettingsRootsModel() const;
    QLineEdit* SettingsName() const;
    QWidget* SettingsDisks() const;
    QWidget* SettingsSuggest() const;
    QWidget* SettingsReadBar() const;
    QLabel* SettingsReadLabel() const;
    const QList<TDiskInfo>& Disks() const { return FDisks; }
    bool DiskLooking() const { return FDiskLooking; }

    // ---- options, file types and the profile's place ----
    // The change handlers of the right column; each does nothing while the section is filled.
    void MarkOptionChange();
    void DoubleClickOptionChange();
    void PatrolOptionChange();
    // A type button (its TExtMode); the pressed one stays pressed and changes nothing.
    void TypeModeClick(int mode);
    // The "Only these" box was left: its list normalised and kept.
    void CustomTypesExit();
    // After the listed file types changed: saved, shown, and the folders read again.
    void TypesChanged();
    // A place button (a cloud place's kind, -1 this computer): the profile moved on a worker.
    void ProfilePlaceClick(int tag);
    bool PlaceMoving() const { return FPlaceMoving; }

private:
    void RootMade(const TDocRoot& root, const QString& markerError);
    void FillSuggestions();
    void ShowRootRows();
    qint32 SelectedSettingsRoot() const;
    void SelectSettingsRoot(qint32 tag);
    QPushButton* SettingsFlowButton(QWidget* parent, const QString& caption, double minimum, const QString& hint);
    void BuildOptions(QWidget* right);
    void FillOptions();
    void ShowTypeMode();
    void PlaceMoved(const TPlaceMove& move, const QString& placeName);

    TDocsPage& FPage;
    QPointer<TSettingsColumns> FSetCols;
    QPointer<QWidget> FSetBox;
    QPointer<QListView> FSetRoots;
    QPointer<TDocRowModel> FSetRootsModel;
    QPointer<QWidget> FSetReadRow;
    QPointer<QProgressBar> FSetReadBar;
    QPointer<QLabel> FSetReadLbl;
    QPointer<QLineEdit> FSetName;
    QPointer<QWidget> FSetDisks;
    QPointer<QWidget> FSetSuggest;
    QList<TDiskInfo> FDisks;
    bool FDiskLooking = false;
    TReadRowMode FReadMode;
    int FReadStep = 0;  // the moving bar's next value without an expected count
    QPointer<QCheckBox> FSetMark;
    QPointer<QCheckBox> FSetDouble;
    QPointer<QCheckBox> FSetPatrol;
    QList<QPointer<QPushButton>> FSetTypeBtns;  // by TExtMode
    QPointer<QLineEdit> FSetCustom;
    QPointer<QLabel> FSetProfileLbl;
    QPointer<QWidget> FSetProfileRow;
    bool FPlaceMoving = false;  // a move runs on a worker
};

}  // namespace pelidor
