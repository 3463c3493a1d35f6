/*
 * Shows, copies and reports the BitLocker recovery key of the selected computer, and lists its old
 * keys in a separate window. KeyBoxViewOf works out texts and button states from plain input, and
 * RefreshKeyBox puts them into the widgets, so panel state has to be changed before RefreshKeyBox
 * is called. Reveal and Copy use the key already held for this computer or start a fetch, which
 * runs on a worker and comes back to the UI thread to update the store and the panel.
 * FBitLockerFor says which computer the held key belongs to. With a server, key use is also
 * reported to it.
 */
#include "workbench/detail/KeyBox.h"

#include "computers/ComputerFacts.h"
#include "computers/ComputerStore.h"
#include "core/Api.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "sources/BitLockerKey.h"
#include "sources/BitLockerStatus.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/detail/DetailTexts.h"
#include "workbench/detail/KeyBoxAnswer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pelidor {

namespace {

const QString kCopiedText = QStringLiteral("BitLocker recovery key copied to the clipboard");
const QString kKeyHint = QStringLiteral("The BitLocker recovery key, hidden until you press Reveal");

}  // namespace

// ---- rules -----------------------------------------------------------------------------------

QString KeyUnavailableReasonOf(const TAppSettings* settings, const QString& syncroId)
{
    // An empty result means that a key can be asked for. The order of the tests matters: "demo"
    // and "none" are settled first, a server then needs nothing more, and only the direct way
    // needs a Syncro token, a subdomain and an asset id. Null settings fall through to the last
    // reason.
    const QString backend = settings ? TrimText(settings->BackendUrl) : QString();
    if (SameTextAscii(backend, u"demo"))
        return QStringLiteral("not available in demo data");
    if (SameTextAscii(backend, u"none"))
        return QStringLiteral("not available: not connected to a server");
    if (settings && settings->IsServer())
        return QString();
    if (settings && !settings->SyncroToken.isEmpty() && !TrimText(settings->SyncroSubdomain).isEmpty()) {
        bool isNumber = false;
        const qint64 assetId = syncroId.toLongLong(&isNumber);
        // An id such as "12a", "0" or an empty text names no asset, so there is nothing to ask
        // Syncro for.
        return isNumber && assetId > 0 ? QString() : QStringLiteral("not available");
    }
    return QStringLiteral("not available: no Syncro token in Settings");
}

// The message is the reason why no key is on view. If it stays empty, either a key is held or one
// can still be fetched, and the second half of the function tells these two apart.
TKeyBoxView KeyBoxViewOf(const TKeyBoxInput& input)
{
    // Ties the held key to its computer: a key fetched for computer 5 does not count as fetched
    // when computer 7 is selected.
    const bool fetched = input.Id != 0 && input.KeyFor == input.Id;
    QString message;
    // The single space is not empty, so it takes the message branch below, where trimming turns it
    // into a blank prompt. An empty text here would end in the "press Reveal or Copy" hint with no
    // computer selected.
    if (input.Id == 0)
        message = QStringLiteral(" ");
    else if (input.Loading)
        message = QStringLiteral("asking Syncro...");
    else if (!fetched)
        message = input.Unavailable;
    else if (input.Key.isEmpty())
        message = input.Record ? QStringLiteral("no key found (") + BitLockerKeyText(input.Record).toLower() + QLatin1Char(')')
                               : QStringLiteral("no key found");

    TKeyBoxView view;
    // Loading sets a message, so a key that is already held is not shown while a new fetch runs.
    const bool keyShown = message.isEmpty() && fetched && !input.Key.isEmpty();
    if (keyShown) {
        // The field gets the real key even while it is masked; only the echo mode hides it.
        view.Masked = !input.Revealed;
        view.Text = input.Key;
        // Several keys come on separate lines, but the field has a single line. Only the displayed
        // text is changed: CopyKeyClick copies FBitLockerKey, which keeps its line breaks.
        view.Text.replace(QLatin1String("\r\n"), QLatin1String("   "));
    } else if (!message.isEmpty()) {
        view.Prompt = TrimText(message);
    } else {
        // No fetch has been made for this computer, so the prompt relies on what the stored record
        // says about a key.
        const QString yesNo = BitLockerKeyYesNo(input.Record);
        const QString state = BitLockerKeyText(input.Record).toLower();
        if (input.Record && yesNo == u"No")
            view.Prompt = QStringLiteral("none in Syncro: ") + state + QStringLiteral(" (Reveal checks again)");
        else if (input.Record && yesNo == u"n/a")
            view.Prompt = QStringLiteral("none: ") + state;
        else
            view.Prompt = QStringLiteral("hidden: press Reveal or Copy");
    }
    // After a fetch that found nothing both stay off until the key state is forgotten.
    const bool usable = input.Id != 0 && !input.Loading && (keyShown || (!fetched && input.Unavailable.isEmpty()));
    // With computer 7 selected, a key held for computer 5 and nothing loading, both buttons are on
    // as long as Unavailable is empty.
    view.RevealEnabled = usable;
    view.CopyEnabled = usable;
    const int oldKeys = KeyHistoryCountOf(input.Record);
    // Old keys are read through the server's API, so the button stays off in direct Syncro mode
    // even if the record counts some.
    view.HistoryEnabled = input.Id != 0 && input.Server && oldKeys > 0;
    view.HistoryCaption = oldKeys > 0 ? QStringLiteral("History (%1)").arg(oldKeys) : QStringLiteral("History");
    // FRevealed may already be true while a fetch is still running, so "Hide" also requires a key
    // on view.
    view.RevealCaption = input.Revealed && keyShown ? QStringLiteral("Hide") : QStringLiteral("Reveal");
    return view;
}

// ---- fetching and reporting ------------------------------------------------------------------

QString FetchBackendBitLockerKey(const QString& url, const QString& token, int id, const QString& action,
                                 QString& report)
{
    // Set before the request, so the report names the lookup even if the request throws. It later
    // gains the number of keys and the state but not the key, because the report is written to the
    // log.
    report = QStringLiteral("BitLocker lookup for computer %1 from the backend").arg(id);
    TPelidorApi api(url, token);
    const JsonValue answer = api.GetBitLockerKey(id, action);
    int lines = 0;
    const QString key = BackendKeyText(answer, lines);
    report += QStringLiteral(": %1 key(s), state \"%2\"").arg(lines).arg(JStr(answer, u"state"));
    return key;
}

// Brings both sources to the same three members, so the callback needs no error path of its own.
// An empty "key" with an empty "why" means that the lookup worked and found nothing; a filled
// "why" means that it failed.
JsonValue RunKeyFetch(const TKeyFetch& fetch)
{
    JsonValue result = JsonValue::Object();
    QString key, why, report;
    try {
        if (fetch.FromServer)
            key = FetchBackendBitLockerKey(fetch.Url, fetch.Token, fetch.Id, fetch.Action, report);
        else
            key = FetchSyncroBitLockerKey(fetch.Subdomain, fetch.SyncroToken, fetch.Path, fetch.FieldName, fetch.AssetId,
                                          report);
    } catch (const EAbort&) {
        // An abort is passed on and does not become a "why" text.
        throw;
    } catch (const EJsonError& e) {
        // Only the class name of the exception goes into the text, not its message. The handler
        // must stand before the general one to be reached.
        key.clear();
        why = QStringLiteral("Syncro's answer could not be read (") + ExceptionClassName(e) + QLatin1Char(')');
    } catch (const std::exception& e) {
        key.clear();
        why = ExceptionMessage(e);
    }
    result.Add(QStringLiteral("key"), JsonValue::String(key));
    result.Add(QStringLiteral("why"), JsonValue::String(why));
    result.Add(QStringLiteral("report"), JsonValue::String(report));
    return result;
}

// Runs without an alive object, so the report does not depend on the panel or window that caused
// it. The user sees no failure: it only goes to the log, and the copy or reveal has already
// happened.
void SendKeyAccess(const QString& url, const QString& token, int id, const QString& action, const QString& detail)
{
    RunInBackground(
        nullptr,
        [url, token, id, action, detail]() -> std::optional<JsonValue> {
            TPelidorApi api(url, token);
            api.ReportBitLockerAccess(id, action, detail);
            return std::nullopt;
        },
        [](JsonValue*) {},
        [](const QString& text, bool isError) {
            if (isError)
                WriteLog(QStringLiteral("Could not write the BitLocker access log: ") + text);
        });
}

// ---- the panel's key box -----------------------------------------------------------------------

bool TDetailPanel::UsesServer() const
{
    return FSettings && FSettings->IsServer();
}

QString TDetailPanel::KeyUnavailableReason() const
{
    return KeyUnavailableReasonOf(FSettings, FSyncroId);
}

void TDetailPanel::RefreshKeyBox()
{
    // The refresh can be called before the field exists. The buttons are used below without a
    // check, so they must exist once the field does.
    if (!FKeyEdit)
        return;
    TKeyBoxInput input;
    input.Id = FId;
    // Looked up again on each refresh and not kept, since the record belongs to the store. It is
    // null when the computer is no longer there.
    input.Record = FId != 0 ? ComputerStore().Find(FId) : nullptr;
    input.Loading = FBitLockerLoading;
    input.KeyFor = FBitLockerFor;
    input.Key = FBitLockerKey;
    input.Revealed = FRevealed;
    input.Unavailable = KeyUnavailableReason();
    input.Server = UsesServer();
    const TKeyBoxView view = KeyBoxViewOf(input);

    // The echo mode is set before the text, so a key that should be masked is never placed in a
    // readable field.
    const QLineEdit::EchoMode echo = view.Masked ? QLineEdit::Password : QLineEdit::Normal;
    if (FKeyEdit->echoMode() != echo)
        FKeyEdit->setEchoMode(echo);
    if (FKeyEdit->text() != view.Text)
        FKeyEdit->setText(view.Text);
    // Setting a text moves the cursor to its end, which would scroll a long key so that its start
    // is cut off.
    FKeyEdit->setCursorPosition(0);
    // FKeyPromptText remembers the last prompt, so the tooltip and the fitting are redone only
    // when it changes. The tooltip carries the full prompt above the general hint.
    if (FKeyPromptText != view.Prompt) {
        FKeyPromptText = view.Prompt;
        FKeyEdit->setToolTip(view.Prompt.isEmpty() ? kKeyHint : view.Prompt + QStringLiteral("\n\n") + kKeyHint);
        FitKeyPrompt();
    }
    FBtnReveal->setEnabled(view.RevealEnabled);
    FBtnCopyKey->setEnabled(view.CopyEnabled);
    FBtnKeyHistory->setEnabled(view.HistoryEnabled);
    if (FBtnReveal->text() != view.RevealCaption) {
        FBtnReveal->setText(view.RevealCaption);
        FitKeyButton(FBtnReveal);
    }
    if (FBtnKeyHistory->text() != view.HistoryCaption) {
        FBtnKeyHistory->setText(view.HistoryCaption);
        FitKeyButton(FBtnKeyHistory);
    }
}

void TDetailPanel::RevealClick()
{
    if (FId == 0)
        return;
    // A held key is shown or hidden without a new fetch. Only showing it is reported; hiding it is
    // not.
    if (FBitLockerFor == FId && !FBitLockerKey.isEmpty()) {
        FRevealed = !FRevealed;
        if (FRevealed)
            ReportKeyAccess(QStringLiteral("reveal"));
        RefreshKeyBox();
        return;
    }
    // Set before the fetch, so that the key appears readable when it arrives. The callback sets it
    // back if no key was found.
    FRevealed = true;
    FetchBitLockerKey(false);
}

void TDetailPanel::CopyKeyClick()
{
    if (FId == 0)
        return;
    // FRevealed is left alone in both paths, so copying does not uncover a masked key.
    if (FBitLockerFor == FId && !FBitLockerKey.isEmpty()) {
        CopyText(FBitLockerKey);
        ReportKeyAccess(QStringLiteral("copy"));
        Status(kCopiedText, false);
        return;
    }
    FetchBitLockerKey(true);
}

void TDetailPanel::FetchBitLockerKey(bool copyWhenDone)
{
    // Lets only one fetch run at a time. The reason is worked out again here, so the rule does not
    // depend on the buttons being disabled.
    if (FId == 0 || FBitLockerLoading || !KeyUnavailableReason().isEmpty() || !FSettings)
        return;
    // The settings are copied into the fetch, so the worker does not read FSettings and a change
    // made meanwhile does not affect this run.
    TKeyFetch fetch;
    fetch.Id = FId;
    fetch.FromServer = UsesServer();
    fetch.Url = FSettings->BackendUrl;
    fetch.Token = FSettings->ApiToken;
    fetch.Subdomain = FSettings->SyncroSubdomain;
    fetch.SyncroToken = FSettings->SyncroToken;
    fetch.Path = FSettings->SyncroBitLockerPath;
    fetch.FieldName = FSettings->FieldBitLocker;
    bool isNumber = false;
    // The direct path has already been checked for a positive number. In server mode the computer
    // is named by Id, so a Syncro id that is not a number may end as 0 here.
    fetch.AssetId = FSyncroId.toLongLong(&isNumber);
    if (!isNumber)
        fetch.AssetId = 0;
    // The action travels with the server request, and the callback makes no ReportKeyAccess call
    // for a fetched key.
    fetch.Action = copyWhenDone ? QStringLiteral("copy") : QStringLiteral("reveal");

    // Set before the refresh, which then shows "asking Syncro..." and turns both buttons off until
    // the answer is in.
    FBitLockerLoading = true;
    RefreshKeyBox();
    RunInBackground(
        FAlive, [fetch]() -> std::optional<JsonValue> { return RunKeyFetch(fetch); },
        [this, fetch, copyWhenDone](JsonValue* result) {
            const int id = fetch.Id;
            const QString key = JStr(result, u"key");
            TComputerStore& store = ComputerStore();
            // The stored state follows what the fetch learnt, whichever computer is shown now.
            if (JsonValue* record = store.Find(id)) {
                // With a server, only a found key changes the stored state; an empty answer leaves
                // it as it was. In direct mode ApplyStoredBitLocker decides, and the change is
                // announced only when it returns true.
                if (fetch.FromServer) {
                    if (!key.isEmpty() && JStr(record, u"bitlocker_state") != u"key") {
                        record->Set(QStringLiteral("bitlocker_state"), JsonValue::String(QStringLiteral("key")));
                        store.ComputerChanged(id);
                    }
                } else if (ApplyStoredBitLocker(*record)) {
                    store.ComputerChanged(id);
                }
            }
            // Another computer was selected during the fetch. Its panel state is left untouched
            // and the key is dropped, so it cannot show up under the wrong computer.
            if (FId != id)
                return;
            FBitLockerLoading = false;
            // Also set when the key is empty. That is how the view tells "no key found" from a
            // computer that was not asked about yet.
            FBitLockerFor = id;
            FBitLockerKey = key;
            // Taken after the store update above, so the signature already covers the state that
            // this fetch stored.
            FKeySig = KeySignature(store.Find(id));
            WriteLog(JStr(result, u"report"));
            if (!key.isEmpty()) {
                if (copyWhenDone) {
                    CopyText(key);
                    Status(kCopiedText, false);
                } else {
                    Status(QStringLiteral("BitLocker recovery key shown. Hide masks it again."), false);
                }
            } else {
                // Undoes what RevealClick set in advance, so a key found later does not appear
                // readable without a new Reveal.
                FRevealed = false;
                const QString why = JStr(result, u"why");
                const QString prefix = QStringLiteral("BitLocker recovery key not available: ");
                // A reason from the worker comes first. Without one the lookup itself worked, and
                // the text explains where the chosen source looks for keys.
                if (!why.isEmpty())
                    Status(prefix + why, false);
                else if (fetch.FromServer)
                    Status(prefix + QStringLiteral("the backend has no key stored for this computer yet. It copies keys "
                                                   "from Syncro during its sync."),
                           false);
                else
                    Status(prefix + QStringLiteral("Syncro has no recovery key for this computer in its BitLocker and TPM "
                                                   "data, and the \"") +
                               fetch.FieldName + QStringLiteral("\" field is empty."),
                           false);
            }
            // Comes last, because the view is built from the loading flag, the key and FRevealed,
            // all of which were changed above.
            RefreshKeyBox();
        },
        nullptr);
}

void TDetailPanel::ReportKeyAccess(const QString& action)
{
    const JsonValue* record = FId != 0 ? ComputerStore().Find(FId) : nullptr;
    if (!record || !UsesServer())
        return;
    // FSettings is not null here, because UsesServer has checked it.
    SendKeyAccess(FSettings->BackendUrl, FSettings->ApiToken, FId, action, JStr(record, u"bitlocker_drives"));
}

void TDetailPanel::KeyHistoryClick()
{
    const JsonValue* record = FId != 0 ? ComputerStore().Find(FId) : nullptr;
    if (!record || !UsesServer())
        return;
    // The worker and the callbacks get copies, so the old-key window still belongs to this
    // computer if another one is selected while the request runs.
    const int id = FId;
    const QString url = FSettings->BackendUrl;
    const QString token = FSettings->ApiToken;
    const QString name = JStr(record, u"name");
    Status(QStringLiteral("Loading old BitLocker keys..."), false);
    RunInBackground(
        FAlive,
        [url, token, id]() -> std::optional<JsonValue> {
            TPelidorApi api(url, token);
            return api.GetBitLockerHistory(id);
        },
        [this, url, token, id, name](JsonValue* answer) {
            const JsonValue* history = JArr(answer, u"history");
            // No history is a normal outcome and is told as plain status, not as an error.
            if (!history || history->Count() == 0) {
                Status(QStringLiteral("No old BitLocker keys are kept for this computer."), false);
                return;
            }
            ShowKeyHistoryWindow(name, url, token, id, *history);
            Status(QStringLiteral("%1 old BitLocker key(s) opened in a window").arg(history->Count()), false);
        },
        [this](const QString& text, bool isError) {
            if (isError)
                Status(QStringLiteral("Old BitLocker keys not available: ") + text, true);
        });
}

// ---- the old-key window --------------------------------------------------------------------------

TKeyHistoryWindow::TKeyHistoryWindow(const QString& name, const QString& url, const QString& token, int id,
                                     const JsonValue& history)
    : QWidget(nullptr), FComputerId(id), FUrl(url), FToken(token)
{
    // The window has no parent and deletes itself when closed, so the pointer that
    // ShowKeyHistoryWindow returns is valid only until then.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setObjectName(QStringLiteral("KeyHistoryWindow"));
    setWindowTitle(QStringLiteral("Old BitLocker keys - ") + name);
    // Anything but an array counts as no entries, and the window then holds only the introduction.
    const int entries = history.IsArray() ? history.Count() : 0;
    int width = 980;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width());
    // The height grows with the list up to a limit: 3 entries give 42 * 3 + 130 = 256, while 14
    // would give 718 and are cut to 700, with the rest reached by scrolling.
    resize(width, std::min(42 * entries + 130, 700));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(0);

    auto* intro = new QLabel(QStringLiteral("Keys that were replaced by a new key, or that Syncro no longer lists. They "
                                            "only open a disk or a backup from before the change. Newest first."),
                             content);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FitWrappedHeight(intro, 44);
    rows->addWidget(intro);

    for (int i = 0; i < entries; ++i) {
        const JsonValue& entry = history.At(i);
        // The four lists are filled in step, so the row number fits all of them. An entry that is
        // not an object gets its key id and three null pointers; without these the later buttons
        // would act on the wrong row.
        FKeyIds.append(JStr(entry, u"key_id"));
        if (!entry.IsObject()) {
            FEdits.append(nullptr);
            FRevealButtons.append(nullptr);
            FCopyButtons.append(nullptr);
            continue;
        }
        auto [row, line] = NewFixedRow(content, 32, 6);
        // Every reason other than "replaced" is shown as gone from Syncro, including a missing
        // one.
        const QString reason = JStr(entry, u"reason") == u"replaced" ? QStringLiteral("replaced")
                                                                     : QStringLiteral("gone from Syncro");
        auto* label = new QLabel(row);
        // Keeps the label from reading markup in the entry's values as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(TrimText(JStr(entry, u"mount_point") + QStringLiteral("  Key ID ") + JStr(entry, u"key_id") +
                                QStringLiteral("  ") + reason + QLatin1Char(' ') + SeenText(JStr(entry, u"replaced_at"))));
        ElideLabel(label);
        line->addWidget(label, 1);
        auto* edit = new QLineEdit(row);
        edit->setReadOnly(true);
        // Masked before the password is set, as in the panel's key box.
        edit->setEchoMode(QLineEdit::Password);
        edit->setText(JStr(entry, u"recovery_password"));
        edit->setCursorPosition(0);
        edit->setFixedWidth(440);
        line->addWidget(edit);
        auto* reveal = new QPushButton(QStringLiteral("Reveal"), row);
        reveal->setFixedWidth(70);
        // The row number is captured by value, so each button keeps its own row after the loop has
        // moved on.
        connect(reveal, &QPushButton::clicked, this, [this, i] { RevealClick(i); });
        line->addWidget(reveal);
        auto* copy = new QPushButton(QStringLiteral("Copy"), row);
        copy->setFixedWidth(60);
        connect(copy, &QPushButton::clicked, this, [this, i] { CopyClick(i); });
        line->addWidget(copy);
        rows->addWidget(row);
        rows->addSpacing(8);
        FEdits.append(edit);
        FRevealButtons.append(reveal);
        FCopyButtons.append(copy);
    }
    rows->addStretch(1);
    // The content was created without a parent; from here on the scroll area owns it. Its layout
    // is already in place, which the scroll area needs to size it.
    scroll->setWidget(content);
    FitButtonWidths(this);
}

void TKeyHistoryWindow::RevealClick(int index)
{
    // value() gives null for an index out of range as well as for a skipped entry, so one check
    // covers both.
    QLineEdit* edit = FEdits.value(index);
    QPushButton* button = FRevealButtons.value(index);
    if (!edit || !button)
        return;
    // The echo mode itself is the state of the row, so no separate flag can get out of step with
    // it.
    const bool show = edit->echoMode() == QLineEdit::Password;
    edit->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    button->setText(show ? QStringLiteral("Hide") : QStringLiteral("Reveal"));
    // The report names the key by its id and does not contain the password. Hiding is not
    // reported.
    if (show)
        SendKeyAccess(FUrl, FToken, FComputerId, QStringLiteral("reveal"), QStringLiteral("old key ") + FKeyIds.value(index));
}

void TKeyHistoryWindow::CopyClick(int index)
{
    QLineEdit* edit = FEdits.value(index);
    if (!edit)
        return;
    // text() returns the real password even while the field is masked, so a key can be copied
    // without being shown.
    CopyText(edit->text());
    SendKeyAccess(FUrl, FToken, FComputerId, QStringLiteral("copy"), QStringLiteral("old key ") + FKeyIds.value(index));
}

void TKeyHistoryWindow::closeEvent(QCloseEvent* event)
{
    // Empties the fields at once, as the deletion set up in the constructor comes only after the
    // close. Skipped entries are null in this list.
    for (QLineEdit* edit : FEdits)
        if (edit)
            edit->clear();
    QWidget::closeEvent(event);
}

TKeyHistoryWindow* ShowKeyHistoryWindow(const QString& name, const QString& url, const QString& token, int id,
                                        const JsonValue& history)
{
    auto* window = new TKeyHistoryWindow(name, url, token, id, history);
    window->show();
    return window;
}

}  // namespace pelidor
