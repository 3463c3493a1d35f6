#pragma once
// The preview pane of the Documents page: the picked file's picture, the start of its text,
// a preview program's view of it, or a note saying why there is nothing to see.

#include <QWidget>

class QLabel;

namespace pelidor {

class TFilePreview : public QWidget {
public:
    explicit TFilePreview(QWidget* parent);
    ~TFilePreview() override;

    // Shows the file; the same path again does nothing while it is loading or shown.
    void ShowFile(const QString& path);
    // Shows a title and a note in place of a file.
    void ShowNote(const QString& title, const QString& text);
    // Shows nothing.
    void Clear();
    // Lets go of the file when it is the one shown, so that another program may open it.
    void ReleaseFile(const QString& path);
    // Lets go of whatever is shown; showing the same file again loads it anew.
    void Unload();
    // The file shown or loading; empty when none.
    QString Path() const { return FPath; }

private:
    QString FPath;
    QLabel* FNote = nullptr;
};

}  // namespace pelidor
