#pragma once
// The BitLocker recovery key box of the detail panel's Security page, and the window of a
// computer's old keys.
//
// The key is never part of the computer list: Reveal or Copy fetches it for the shown
// computer, from the program's server in Server mode (which records the action) or from
// the RMM service in Standalone mode. In Server mode every later reveal or copy, also of
// an old key, is sent to the server's access log in the background. The key lives only
// in the panel, its field and the clipboard: log lines and status texts carry counts and
// states, never a key, and the old-key window empties its fields when it closes.
//
// What the box shows is worked out by KeyBoxViewOf from the panel's key state, so the
// rules need no window. UI thread, except the fetch routines named as worker ones.

#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace pelidor {

class TAppSettings;

// Why no key can be fetched for a computer with that "syncro_id"; empty when one can.
QString KeyUnavailableReasonOf(const TAppSettings* settings, const QString& syncroId);

// The panel's key state for the shown computer.
struct TKeyBoxInput {
    int Id = 0;                         // the shown computer, 0 for none
    const JsonValue* Record = nullptr;  // its record, null when gone from the list
    bool Loading = false;               // a fetch runs
    int KeyFor = 0;                     // the computer whose fetch completed, 0 for none
    QString Key;                        // what that fetch found (lines joined by CR LF)
    bool Revealed = false;
    QString Unavailable;                // KeyUnavailableReasonOf
    bool Server = false;                // Server mode
};

// What the key box shows.
struct TKeyBoxView {
    QString Text;    // the key field's text
    bool Masked = false;
    QString Prompt;  // the grey text of the empty field
    bool RevealEnabled = false;
    bool CopyEnabled = false;
    bool HistoryEnabled = false;
    QString RevealCaption;   // "Reveal" or "Hide"
    QString HistoryCaption;  // "History" or "History (n)"
};
TKeyBoxView KeyBoxViewOf(const TKeyBoxInput& input);

// Worker: the key of a computer from the program's server, telling it the action
// ("reveal" or "copy"). report gets one line for the log (count of keys and the state).
QString FetchBackendBitLockerKey(const QString& url, const QString& token, int id, const QString& action,
                                 QString& report);

// What a finished fetch hands to the UI thread: {"key", "why", "report"}.
struct TKeyFetch {
    int Id = 0;
    bool FromServer = false;
    QString Url, Token;                       // Server mode
    QString Subdomain, SyncroToken, Path, FieldName;  // Standalone mode
    qint64 AssetId = 0;
    QString Action;  // "reveal" or "copy"
};
JsonValue RunKeyFetch(const TKeyFetch& fetch);

// Sends one access report to the server's BitLocker access log in the background; it
// completes even when the window that asked closes. A failure is only logged.
void SendKeyAccess(const QString& url, const QString& token, int id, const QString& action, const QString& detail);

// A free window with the old keys of a computer, one masked row per entry of history.
class TKeyHistoryWindow : public QWidget {
public:
    TKeyHistoryWindow(const QString& name, const QString& url, const QString& token, int id, const JsonValue& history);

    int Rows() const { return int(FEdits.size()); }
    QLineEdit* KeyEdit(int index) const { return FEdits.value(index); }
    QPushButton* RevealButton(int index) const { return FRevealButtons.value(index); }
    QPushButton* CopyButton(int index) const { return FCopyButtons.value(index); }
    void RevealClick(int index);
    void CopyClick(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int FComputerId = 0;
    QString FUrl;
    QString FToken;
    QList<QLineEdit*> FEdits;
    QList<QPushButton*> FRevealButtons;
    QList<QPushButton*> FCopyButtons;
    QStringList FKeyIds;
};

TKeyHistoryWindow* ShowKeyHistoryWindow(const QString& name, const QString& url, const QString& token, int id,
                                        const JsonValue& history);

}  // namespace pelidor
