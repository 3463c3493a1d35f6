#pragma once
// Opening documents from the Documents page: the one entry (OpenPath) with its guards, the
// opening at once with a saved password or the usual program, and the password bar. The
// part owns the open guard (the last open that passed it), the password bar's controls and
// the file the bar waits for; the bar itself is one of the page's bars (TDocsPage::Bars),
// made here as an ask card over the page, which follows the zoom as every card does.
//
// Everything here runs on the UI thread. The checks (in use, protected) and the openings
// run on workers (documents/open) and answer through queued calls that check the page's
// liveness token, so an answer never reaches a part that has gone. A place found away when
// a file in it is opened is marked so in a copy of the page's list made on a worker
// (TDocsReading::SetPlacesOffline), which the page takes when it comes.

#include "documents/page/opening/DocsOpenRules.h"

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace pelidor {

class TDocsPage;

class TDocsOpening {
public:
    explicit TDocsOpening(TDocsPage& page) : FPage(page) {}
    TDocsOpening(const TDocsOpening&) = delete;
    TDocsOpening& operator=(const TDocsOpening&) = delete;

    // GuardOpen answers true when the path must not be opened or shown.
    bool GuardOpen(const QString& path);
    void OpenPath(const QString& path, bool force = false, const QString& sheet = {}, const QString& cell = {});
    void OpenRow(qint32 index);
    // Opens a file at once, with its saved password or by asking for one.
    void OpenNow(const QString& path, const QString& sheet = {}, const QString& cell = {});
    // Opens a file or web address with its usual program and says how it went.
    void OpenDefault(const QString& path);
    QString PasswordKey(const QString& path) const;
    // The sheet (the answer) and cell stored for a row of the main list.
    QString RowSheetCell(qint32 index, QString& cell);

    // The password bar: built once with the page's bars.
    void BuildPasswordBar();
    void ShowPasswordBar(const QString& path, const QString& prompt, const QString& sheet, const QString& cell);
    void HidePasswordBar();
    QString PasswordBarPath() const { return FPwPath; }

private:
    void PwOpenClick();
    void PwWithoutClick();
    bool PwEditKeyDown(int key);

    TDocsPage& FPage;
    TOpenGuard FOpenGuard;        // the last open that passed the open guard
    QLabel* FPwLabel = nullptr;
    QLineEdit* FPwEdit = nullptr;
    QWidget* FPwRow = nullptr;
    QString FPwPath, FPwSheet, FPwCell;  // the file the password bar waits for
};

}  // namespace pelidor
