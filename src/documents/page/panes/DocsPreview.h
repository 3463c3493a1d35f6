#pragma once
// The preview pane of the Documents page: the pane under the main list, its pop-out windows
// and the pick they show (a file, or a title and note for a row without one), with the
// [Documents] Preview setting of this computer that the Preview button and the Settings box
// change.
//
// The part owns the pick and the list of pop-out windows it made (each window deletes
// itself; the part only forgets it when it goes, and closes those still open when the page
// goes). The pane, its splitter and the Preview button are the page's controls, built by
// the page's layout. Everything runs on the UI thread; the pane loads its files on workers
// of its own. Heights are units: the pane's stored height and the list's least height are
// turned into pixels with the window's zoom, so the pane follows the zoom.

#include <QList>
#include <QPointer>
#include <QString>

class QCheckBox;
class QPushButton;
class QSplitter;

namespace pelidor {

class TDocsPage;
class TFilePreview;
class TPreviewWindow;

class TDocsPreviewPane {
public:
    explicit TDocsPreviewPane(TDocsPage& page);
    TDocsPreviewPane(const TDocsPreviewPane&) = delete;
    TDocsPreviewPane& operator=(const TDocsPreviewPane&) = delete;

    // Makes the pane as the splitter's second part (hidden until SyncPreview shows it).
    void BuildPreviewPane(QSplitter* parent);
    // [Documents] Preview of this computer: on unless it is "0".
    static bool PreviewSetting();
    // Writes the setting and shows or hides the pane on every Documents page.
    void SetPreviewSetting(bool on);
    // The pane shown where the setting is on, the list shown, no pop-out follows the pick and
    // there is room; the button's caption and the Settings box follow the setting.
    void SyncPreview();
    // In a low window the pane gives way to the list.
    void FitPreviewPane();
    void PreviewBtnClick();
    // The pane's turn-off button.
    void PreviewTurnedOff();
    // The pane's pop-out button: a new preview window that follows the pick.
    void PreviewPopOut();
    // The Preview box of Settings > Documents: set from the setting, its change sets it.
    void AttachPreviewBox(QCheckBox* box);
    void SetPreviewChanged();
    // Lets every preview of the page let go of the file, before it is opened.
    void ReleasePreviews(const QString& path);
    // After an opening of the file failed: the previews that let go of it show it again.
    void ShowAgainAfterFailedOpen(const QString& path);
    // The main list's row becomes the pick.
    void PreviewRow(qint32 row);
    // The current pick: a file, or a title and note for a row without one.
    void SetPick(const QString& path, const QString& title = {}, const QString& note = {});
    // A pop-out window follows the pick.
    bool FollowingPopOut() const;
    // The page's end: the windows no longer call back, and close.
    void ClosePreviewWindows();
    // What tests look at.
    QPushButton* PreviewButton() const;
    QList<TPreviewWindow*> PreviewWindows() const;
    QString PickPath() const { return FPickPath; }
    QString PickTitle() const { return FPickTitle; }
    QString PickNote() const { return FPickNote; }

private:
    void ShowPickIn(TFilePreview* preview);

    TDocsPage& FPage;
    QList<QPointer<TPreviewWindow>> FPreviewWins;
    QString FPickPath, FPickTitle, FPickNote;
};

}  // namespace pelidor
