#pragma once
// The ask bar of the Documents page: the page's one place to ask for a text. It owns the
// question label, the one-line row and the memo row inside the card (the card itself is the
// page's FAskBar, placed with the page's other bars), and the open question: its done
// callback and whether it takes an empty answer or several lines. One question at a time: a
// new one replaces an open one without its answer.
//
// Everything runs on the UI thread. The card and its rows are sized in units through the
// zoom helpers when a question opens, so they follow the zoom the next time they are shown.

#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace pelidor {

class TDocsPage;

class TDocsAskBar {
public:
    explicit TDocsAskBar(TDocsPage& page) : FPage(page) {}
    TDocsAskBar(const TDocsAskBar&) = delete;
    TDocsAskBar& operator=(const TDocsAskBar&) = delete;

    // Builds the card (the page's FAskBar) with its rows; hidden until a question opens.
    void BuildAskBar();
    // One question at a time over the page; done gets the confirmed answer.
    void ShowAsk(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                 bool emptyOk = false);
    void ShowAskLines(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                      bool emptyOk = false, bool fixedWidth = false);
    void HideAsk();
    bool AskShown() const;

private:
    void OpenAsk(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                 bool emptyOk, bool lines, bool fixedWidth);
    void AskOk();
    bool AskEditKeyDown(int key, Qt::KeyboardModifiers shift);
    bool AskMemoKeyDown(int key, Qt::KeyboardModifiers shift);

    TDocsPage& FPage;
    QLabel* FAskLabel = nullptr;
    QLineEdit* FAskEdit = nullptr;
    QWidget* FAskRow = nullptr;       // the one-line row
    QWidget* FAskMemoRow = nullptr;   // the several-lines row
    QWidget* FAskMemo = nullptr;      // a QPlainTextEdit
    std::function<void(const QString&)> FAskDone;  // null while no question is open
    bool FAskEmptyOk = false;
    bool FAskLines = false;           // the open question uses the memo
};

}  // namespace pelidor
