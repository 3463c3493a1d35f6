#pragma once
// A window of its own for the preview: a row of two tick boxes over a preview pane. The
// Documents page makes it, keeps it in its list and feeds it while "Follow what I pick" is
// ticked; unticked, the window keeps the file it shows. Several may be open at once.
//
// All preview windows share one stored place: this-computer.ini [Documents] "PreviewWindow",
// "left,top,right,bottom" of the normal (restored) rectangle; the maximised state is not kept.

#include <QWidget>
#include <functional>

class QCheckBox;

namespace pelidor {

class TFilePreview;

class TPreviewWindow : public QWidget {
public:
    // Builds the window at its stored place, or centred at 720 x 640; the caller shows it.
    TPreviewWindow();
    ~TPreviewWindow() override;
    static TPreviewWindow* CreateWindow() { return new TPreviewWindow; }

    // A minimised window comes back; then it is shown, raised and activated.
    void ShowAgain();

    TFilePreview* Preview() const { return FPreview; }
    // "Follow what I pick" is ticked.
    bool Following() const;
    QCheckBox* FollowBox() const { return FFollow; }
    QCheckBox* OnTopBox() const { return FOnTop; }

    // With the window when it closes (after its place is saved and its pane let go).
    std::function<void(TPreviewWindow*)> OnGone;
    // With the window when "Follow what I pick" changes.
    std::function<void(TPreviewWindow*)> OnFollow;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceWindow();
    void SavePlacement();
    void StayOnTopChanged(bool on);

    TFilePreview* FPreview = nullptr;
    QCheckBox* FFollow = nullptr;
    QCheckBox* FOnTop = nullptr;
    bool FClosed = false;
};

// The stored place's four numbers; false unless the text has exactly four comma-separated
// parts (a part that is not a number reads as 0).
bool ParsePreviewPlace(const QString& stored, int (&place)[4]);

}  // namespace pelidor
