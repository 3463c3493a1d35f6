/*
 * Shows one picked file in a pane, going from built-in readers to an outside preview program and,
 * failing that, to a note. ShowFile starts a timer; when it fires, StartLoad runs LoadPreviewSteps
 * on a background thread, and TakeLoad shows the answer or hands the file to TNativePreview. If
 * that fails, ShowNoPreview tries the file as plain text and GoOnWithoutPreview chooses between a
 * note, the unblock question and one retry. FPath, FLoadSerial and FNativeStarted decide whether a
 * late answer still counts. ResetBody comes before new content, because it drops the old load and
 * hides every view.
 */
#include "documents/preview/FilePreview.h"

#include "app/shell/Desktop.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "documents/preview/FileChecks.h"
#include "documents/preview/NativePreview.h"
#include "documents/preview/OfficeThumbnail.h"
#include "documents/preview/PreviewHandlers.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "platform/Errors.h"
#include "platform/FileNames.h"
#include "platform/Pictures.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>
#include <thread>

namespace pelidor {

namespace {

// The wait before a load. Each new pick restarts it, so moving quickly through the list does not
// read every file passed on the way.
constexpr int kLoadMs = 250;
constexpr int kRetryMs = 1500;
constexpr qint64 kMostPictureBytes = 62914560;  // 60 MiB
constexpr qint64 kTextHead = 262144;            // 256 KB
constexpr qint64 kMostForcedText = 20971520;    // 20 MiB

const QString kLoadingNote = QStringLiteral("Loading the preview...");
const QString kNameHint = QStringLiteral("The file shown in the preview");

// The names are given without a dot and compared without regard to case. A file without an
// extension matches no list.
bool ExtIn(const QString& path, std::initializer_list<const char*> exts)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    for (const char* ext : exts) {
        if (suffix.compare(QLatin1String(ext), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsPictureExt(const QString& path)
{
    return ExtIn(path, {"png", "jpg", "jpeg", "jfif", "jpe", "bmp", "gif", "tif", "tiff", "ico", "webp", "dib"});
}

bool IsTextExt(const QString& path)
{
    return ExtIn(path, {"txt",  "log", "csv",    "tsv", "ini",        "inf", "cfg",  "conf", "config", "json", "xml",
                        "md",   "markdown", "yaml", "yml",        "toml", "cmd",  "bat",  "ps1",    "psm1", "psd1",
                        "vbs",  "js",  "ts",     "css", "sql",        "py",  "sh",   "pas",  "dpr",    "c",    "h",
                        "cpp",  "cs",  "java",   "reg", "nfo",        "rdg", "drawio", "svg", "properties", "env"});
}

bool IsMacroExt(const QString& path)
{
    return ExtIn(path, {"xlsm", "xltm", "xlam", "docm", "dotm", "pptm", "ppsm", "potm"});
}

// The extension with its dot as the path has it; empty without one.
QString ExtOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

QString PixelsText(QSize size)
{
    return QStringLiteral("   %1 x %2 pixels").arg(size.width()).arg(size.height());
}

// The picture file read whole (at most 60 MiB) and decoded to fit the box, through the
// shared reader; a picture it refuses (above the pixel limit, or damaged so that reading it
// would cost too much) gives its sentence in `refused`. `own` is the picture's own size.
bool TryImage(const QString& path, QSize box, QImage& picture, QSize& own, QString& refused)
{
    bool whole = false;
    bool opened = false;
    const QByteArray bytes = ReadFileHead(path, kMostPictureBytes, whole, opened);
    // A picture longer than the limit arrives cut off, so it is not decoded at all. `refused`
    // stays empty then, and LoadPreviewSteps goes on to its next steps.
    if (!opened || !whole || bytes.isEmpty())
        return false;
    QString error;
    TPictureFacts facts;
    try {
        picture = ReadPictureBytes(bytes, box, &error, false, &facts);  // the decoder is picked by the content
    } catch (...) {
        picture = QImage();
    }
    // Just a deliberate refusal gets a sentence. Bytes that simply do not decode leave `refused`
    // empty, so the file still has the later ways open to it.
    if (picture.isNull() && facts.Refused)
        refused = error;
    own = facts.Own;
    return !picture.isNull();
}

bool TryText(const QString& path, bool force, QString& text)
{
    // Asks for the size before reading, so that a huge file of unknown kind is not presented as
    // text on the strength of its first 256 KB.
    if (force && PathFacts(path).Size > kMostForcedText)
        return false;
    bool whole = false;
    bool opened = false;
    const QByteArray bytes = ReadFileHead(path, kTextHead, whole, opened);
    // An empty file has no text to show in place of its preview.
    if (!opened || (force && (bytes.isEmpty() || !LooksLikeText(bytes))))
        return false;
    // The cut at 262144 bytes may fall inside a UTF-8 character; DecodeText accepts such an end
    // and still reads the text as UTF-8.
    text = DecodeText(bytes);
    if (!whole)
        text += QStringLiteral("\n\n... (only the first 256 KB are shown)");
    return true;
}

TPreviewLoad Note(const QString& text, const QString& log = {})
{
    TPreviewLoad load;
    load.Kind = TPreviewLoad::TKind::Note;
    load.Note = text;
    load.Log = log;
    return load;
}

// Shared between the UI thread and whoever sets the check, so it is used with HandlerCheckLock
// held.
std::function<bool(const QString&)>& HandlerCheck()
{
    static std::function<bool(const QString&)> check;
    return check;
}

std::mutex& HandlerCheckLock()
{
    static std::mutex lock;
    return lock;
}

bool HasPreviewHandlers(const QString& path)
{
    std::lock_guard guard(HandlerCheckLock());
    // The check runs while the lock is held, so it must not call SetPreviewHandlerCheck: the mutex
    // is not recursive and the thread would wait for itself.
    return HandlerCheck() ? HandlerCheck()(path) : !PreviewHandlersFor(path).isEmpty();
}

// A one-line label that cuts its text at the end where it does not fit, keeping its own hint.
class TCutLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the layout make the label narrower than its text.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        // The cut is made anew at each paint, so text() keeps the full string and a wider pane
        // shows more of it.
        painter.drawText(room, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

QLabel* HeadLabel(QWidget* parent, int pixels, TAlphaColor color, bool bold, const QString& hint)
{
    auto* label = new TCutLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixels);  // units: the zoom keeper scales them
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ColorToHex(color)));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Without Ignored, a long file name would ask for its full width and push the pane wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(hint);
    return label;
}

QPushButton* HeadButton(QWidget* parent, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setFixedWidth(34);
    button->setToolTip(hint);
    // A click on the button leaves the keyboard focus where it was, so the user can go on moving
    // with the arrow keys.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

void SetPreviewHandlerCheck(std::function<bool(const QString& path)> check)
{
    std::lock_guard guard(HandlerCheckLock());
    HandlerCheck() = std::move(check);
}

TPreviewLoad LoadPreviewSteps(const QString& path, QSize box)
{
    // Runs on a background thread and so touches no widget; everything it finds travels back in
    // the returned TPreviewLoad.
    const TPathFacts file = PathFacts(path);
    if (!file.Exists)
        return Note(QStringLiteral("This file is not there (any more). It may have been moved, renamed or deleted, "
                                   "or its drive is not connected."));
    TPreviewLoad load;
    load.HasInfo = true;
    load.Info = FileTypeText(path) + QStringLiteral("   ") + FileSizeText(file.Size) + QStringLiteral("   changed ") +
                QLocale().toString(file.Modified, QStringLiteral("d MMM yyyy h:mm"));
    // Gives a note the info line built above, so the head still tells kind, size and date when
    // there is no preview.
    const auto note = [&load](const QString& text, const QString& log = {}) {
        TPreviewLoad answer = Note(text, log);
        answer.HasInfo = true;
        answer.Info = load.Info;
        return answer;
    };
    const QString ext = ExtOf(path);
    try {
        // Has to come before every step that opens the file, because reading a placeholder could
        // start its download.
        if (IsCloudOnly(path))
            return note(QStringLiteral("This file is only in the cloud (OneDrive, Dropbox...), not on this computer yet. "
                                       "Pelidorion does not download files just to preview them. Open it to download it; "
                                       "after that the preview works."));
        if (IsLockedByOther(path))
            return note(QStringLiteral("This file is open in another program that keeps it to itself (for example Excel "
                                       "with AutoSave on), so there is no preview right now. Close it there and pick it "
                                       "again, or switch to that program to see it."),
                        QStringLiteral("Preview: ") + ext + QStringLiteral(" is locked by the program that has it ") +
                            QStringLiteral("open; not previewed."));
        // Comes before the readers and the preview program, so that a protected file ends in a
        // clear sentence instead of a failed attempt. A file that could not be opened gives an
        // empty answer here and goes on.
        const QString protectedNote = IsPasswordProtected(path);
        if (!protectedNote.isEmpty())
            return note(protectedNote,
                        QStringLiteral("Preview: ") + ext + QStringLiteral(" is protected with a password; not previewed."));
        if (IsPictureExt(path)) {
            QSize own;
            QString refused;
            if (TryImage(path, box, load.Picture, own, refused)) {
                load.Kind = TPreviewLoad::TKind::Picture;
                load.Info += PixelsText(own);
                return load;
            }
            // Without a refusal the picture falls through to the steps below, and in the end to
            // the preview program.
            if (!refused.isEmpty())
                return note(QStringLiteral("No preview: ") + refused,
                            QStringLiteral("Preview: ") + ext + QStringLiteral(" was not read as a picture: ") + refused);
        }
        // The extension alone decides here, so the bytes are not checked for looking like text. An
        // .svg is in the text list and not in the picture list, so its source is shown.
        if (IsTextExt(path) && TryText(path, false, load.Text)) {
            load.Kind = TPreviewLoad::TKind::Text;
            return load;
        }
        // This system has no preview program for Office files: their thumbnail stands in.
        load.Picture = OfficeThumbnail(path);
        if (!load.Picture.isNull()) {
            load.Kind = TPreviewLoad::TKind::Picture;
            // The size shown is that of the thumbnail, the one picture at hand here.
            load.Info += PixelsText(load.Picture.size());
            return load;
        }
    } catch (const Exception& e) {
        return note(QStringLiteral("The preview could not be shown: ") + e.Message(),
                    QStringLiteral("Preview: ") + QLatin1String(e.ClassName()) + QStringLiteral(": ") + e.Message());
    }
    // None of the built-in ways applied; TakeLoad answers GoOn by starting the preview program,
    // which has to happen on the UI thread.
    load.Kind = TPreviewLoad::TKind::GoOn;
    return load;
}

bool TryForcedText(const QString& path, QString& text)
{
    return TryText(path, true, text);
}

// ---- the pane ---------------------------------------------------------------------------

TFilePreview::TFilePreview(QWidget* parent) : QWidget(parent), FAlive(NewAlive())
{
    setObjectName(QStringLiteral("PreviewPane"));
    // Comes first because the native preview below takes FBody as its parent.
    BuildControls();
    FLoadTimer = new QTimer(this);
    FLoadTimer->setObjectName(QStringLiteral("PreviewLoadTimer"));
    // The timer repeats on purpose: if it fires while a load is still running, LoadTimerFired
    // returns without stopping it and gets another chance at the next tick.
    FLoadTimer->setSingleShot(false);
    FLoadTimer->setInterval(kLoadMs);
    connect(FLoadTimer, &QTimer::timeout, this, [this] { LoadTimerFired(); });
    FNative = new TNativePreview(FBody);
    FNative->OnResult = [this](const QString& path, bool ok, const QString& why) { NativeResult(path, ok, why); };
    // The preview program stopped without a reason of its own (no answer in time, or the pane
    // went into another window): the note stands in its place, and a new pick loads again.
    FNative->OnNote = [this](const QString& path, const QString& note) {
        // A note about a file the pane has left, or about a program already stopped, is ignored.
        if (!FNativeStarted || path != FPath)
            return;
        // Cleared before ResetBody, whose StopNative then does nothing; otherwise FNative would be
        // told to stop from inside its own callback.
        FNativeStarted = false;
        ResetBody();
        FPath.clear();
        SetNoteText(note);
    };
    Clear();
}

TFilePreview::~TFilePreview()
{
    // Load threads are detached and hold this token along with a bare pointer to the pane. It is
    // killed first, so that an answer arriving from here on finds the pane marked as gone.
    FAlive->Kill();
    FLoadTimer->stop();
    StopNative();
}

void TFilePreview::BuildControls()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    FHead = new QWidget(this);
    FHead->setObjectName(QStringLiteral("PreviewHead"));
    FHead->setFixedHeight(40);
    auto* head = new QHBoxLayout(FHead);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    FIcon = new QLabel(FHead);
    FIcon->setObjectName(QStringLiteral("PreviewIcon"));
    FIcon->setFixedWidth(32);
    FIcon->setAlignment(Qt::AlignCenter);
    FIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(FIcon);
    head->addSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    FName = HeadLabel(FHead, 13, ThemeTextColor(), true, kNameHint);
    FName->setObjectName(QStringLiteral("PreviewName"));
    FName->setFixedHeight(20);
    FInfo = HeadLabel(FHead, 11, ThemeMutedTextColor(), false,
                      QStringLiteral("The kind of file, its size and when it was last changed"));
    FInfo->setObjectName(QStringLiteral("PreviewInfo"));
    texts->addWidget(FName);
    texts->addWidget(FInfo, 1);
    head->addLayout(texts, 1);
    // Both buttons sit in a widget of their own, so SetShowPopOut hides them together and the
    // texts get the room. They need 34 + 4 + 34 = 72 of its 80.
    FButtons = new QWidget(FHead);
    FButtons->setFixedWidth(80);
    auto* buttons = new QHBoxLayout(FButtons);
    buttons->setContentsMargins(0, 2, 0, 2);
    buttons->setSpacing(4);
    buttons->addStretch(1);
    FPopBtn = HeadButton(FButtons, QStringLiteral("⧉"),
                         QStringLiteral("Show the preview in its own window, which you can move and resize. The window "
                                        "follows what you pick; untick Follow what I pick there to keep that file and "
                                        "pop out another one."));
    FPopBtn->setObjectName(QStringLiteral("PreviewPopOut"));
    if (!QFontMetrics(FPopBtn->font()).inFontUcs4(0x29C9)) {
        // No font here draws "⧉": the icon font's "open in a new window" stands in.
        const QString icon = IconFontText(0xE8A7);
        // If the icon font has nothing to give either, the button keeps its first caption rather
        // than becoming blank.
        if (!icon.isEmpty()) {
            QFont font = FPopBtn->font();
            font.setFamily(FindIconFont());
            FPopBtn->setFont(font);
            FPopBtn->setText(icon);
        }
    }
    FCloseBtn = HeadButton(FButtons, QStringLiteral("✕"),
                           QStringLiteral("Turn the preview off. Turn it on again with the Preview button above the "
                                          "list, or in Settings > Documents."));
    FCloseBtn->setObjectName(QStringLiteral("PreviewTurnOff"));
    buttons->addWidget(FPopBtn);
    buttons->addWidget(FCloseBtn);
    head->addWidget(FButtons);
    connect(FPopBtn, &QPushButton::clicked, this, [this] {
        if (OnPopOut)
            OnPopOut();
    });
    connect(FCloseBtn, &QPushButton::clicked, this, [this] {
        if (OnTurnOff)
            OnTurnOff();
    });
    column->addWidget(FHead);

    FBody = new QFrame(this);
    FBody->setObjectName(QStringLiteral("PreviewBody"));
    FBody->setStyleSheet(QStringLiteral("QFrame#PreviewBody { background: %1; border: 1px solid %2; border-radius: 4px; }")
                             .arg(ColorToHex(ThemePanelColor()), ColorToHex(ThemeLineColor())));
    // The picture and the preview program's window depend on the size of the body, not of the
    // pane, so the filter watches the body's resizes.
    FBody->installEventFilter(this);
    auto* body = new QVBoxLayout(FBody);
    body->setContentsMargins(1, 1, 1, 1);
    body->setSpacing(0);
    column->addWidget(FBody, 1);

    FNote = new QLabel(FBody);
    FNote->setObjectName(QStringLiteral("PreviewNote"));
    FNote->setTextFormat(Qt::PlainText);
    FNote->setWordWrap(true);
    FNote->setAlignment(Qt::AlignCenter);
    QFont noteFont = FNote->font();
    noteFont.setPixelSize(12);
    FNote->setFont(noteFont);
    FNote->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                             .arg(ColorToHex(ThemeMutedTextColor())));
    FNote->setToolTip(QStringLiteral("The preview of the file picked in the list"));
    // A long note wraps into the room there is; with a normal policy its size would become a
    // demand on the pane.
    FNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    FNote->setMinimumSize(0, 0);
    // The note's margins are its box's, so that a hidden note leaves no room behind.
    FNoteBox = new QWidget(FBody);
    FNote->setParent(FNoteBox);
    auto* noteBox = new QVBoxLayout(FNoteBox);
    noteBox->setContentsMargins(16, 8, 16, 8);
    noteBox->addWidget(FNote);
    body->addWidget(FNoteBox, 1);

    FImage = new QLabel(FBody);
    FImage->setObjectName(QStringLiteral("PreviewPicture"));
    FImage->setAlignment(Qt::AlignCenter);
    FImage->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    FImage->setToolTip(QStringLiteral("The picture. Double-click the file in the list to open it."));
    // The label must not take its size from its pixmap: FitPicture makes the pixmap from the
    // label's size, so each would drive the other and the pane could not shrink.
    FImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    FImage->setMinimumSize(0, 0);
    FImage->hide();
    body->addWidget(FImage, 1);

    FMemo = new QPlainTextEdit(FBody);
    FMemo->setObjectName(QStringLiteral("PreviewText"));
    FMemo->setReadOnly(true);
    FMemo->setFrameShape(QFrame::NoFrame);  // the body is its frame
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The text can take the focus, so it can be scrolled, selected and copied from the keyboard
    // although it is read only.
    FMemo->setFocusPolicy(Qt::StrongFocus);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(11);
    FMemo->setFont(fixed);
    FMemo->setToolTip(QStringLiteral("The start of the text (read only)"));
    FMemo->hide();
    body->addWidget(FMemo, 1);

    FAsk = new QWidget(FBody);
    FAsk->setObjectName(QStringLiteral("PreviewUnblockBar"));
    FAsk->setFixedHeight(52);  // 40 and the bottom margin of 12
    // The bar never widens the pane: the page fits its columns without it.
    FAsk->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* ask = new QHBoxLayout(FAsk);
    ask->setContentsMargins(16, 0, 16, 12);
    ask->setSpacing(8);
    ask->addStretch(1);
    FAskYes = new QPushButton(FAsk);
    FAskYes->setObjectName(QStringLiteral("PreviewUnblockYes"));
    FAskYes->setFixedWidth(160);
    FAskNo = new QPushButton(QStringLiteral("Cancel"), FAsk);
    FAskNo->setObjectName(QStringLiteral("PreviewUnblockNo"));
    FAskNo->setFixedWidth(90);
    FAskNo->setToolTip(QStringLiteral("Leave the file blocked"));
    ask->addWidget(FAskYes);
    ask->addWidget(FAskNo);
    FAsk->hide();
    body->addWidget(FAsk);
    connect(FAskYes, &QPushButton::clicked, this, [this] { AskYesClicked(); });
    connect(FAskNo, &QPushButton::clicked, this, [this] { AskNoClicked(); });
}

bool TFilePreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FBody && event->type() == QEvent::Resize) {
        FitPicture();
        if (FNativeStarted)
            FNative->Place();
    }
    // The event is passed on, so the body still lays out its children.
    return QWidget::eventFilter(watched, event);
}

bool TFilePreview::ShowPopOut() const
{
    // isHidden tells whether the widget itself was hidden, so the answer also holds while the
    // whole pane is off the screen; isVisible would then say no. The other state queries here rely
    // on the same difference.
    return !FButtons->isHidden();
}

void TFilePreview::SetShowPopOut(bool show)
{
    FButtons->setVisible(show);
}

QString TFilePreview::NoteText() const
{
    // Hiding the box leaves the old text in the label, so the box has to be asked first.
    return FNoteBox->isHidden() ? QString() : FNote->text();
}

QString TFilePreview::InfoText() const
{
    return FInfo->text();
}

QString TFilePreview::MemoText() const
{
    return FMemo->isHidden() ? QString() : FMemo->toPlainText();
}

bool TFilePreview::PictureShown() const
{
    return !FImage->isHidden();
}

bool TFilePreview::LoadTimerActive() const
{
    return FLoadTimer->isActive();
}

int TFilePreview::LoadTimerInterval() const
{
    return FLoadTimer->interval();
}

// ---- the small steps ----

void TFilePreview::ResetBody()
{
    // A load still on its thread cannot be stopped. Raising the serial makes RunLoad drop its
    // answer when it arrives.
    ++FLoadSerial;
    FLoading = false;
    StopNative();
    FPicture = QImage();
    FImage->clear();
    FImage->hide();
    FMemo->clear();
    FMemo->hide();
    FNoteBox->hide();
    FAsk->hide();
    // The path, the head and the timer are left as they are; callers change those themselves and
    // then show one of the views, as all are hidden now.
    FAskStep = 0;
}

void TFilePreview::SetHead(const QString& path, const QString& name, const QString& info)
{
    FName->setText(name);
    // The name label may be cut short, so the hint carries the full path.
    FName->setToolTip(path.isEmpty() ? kNameHint : path);
    FInfo->setText(info);
    const QPixmap icon = path.isEmpty() ? QPixmap() : ShellListIconBitmap(path, 32, true, false);
    FIcon->setPixmap(icon);
    // A hidden label takes no room, so without an icon the texts move to the left.
    FIcon->setVisible(!icon.isNull());
}

void TFilePreview::SetNoteText(const QString& text)
{
    FNote->setText(text);
    FNoteBox->show();
}

void TFilePreview::RestartLoadTimer(int interval)
{
    // Stopping first makes the wait start again from zero with the new interval.
    FLoadTimer->stop();
    FLoadTimer->setInterval(interval);
    FLoadTimer->start();
}

void TFilePreview::ShowPicture(const QImage& picture)
{
    FPicture = picture;
    // Must come before FitPicture, which does nothing while the label is hidden.
    FImage->show();
    FitPicture();
}

void TFilePreview::FitPicture()
{
    if (FPicture.isNull() || FImage->isHidden())
        return;
    const qreal ratio = devicePixelRatioF();
    // The room is counted in device pixels: a label of 408 x 308 at ratio 2 gives 400 x 300 after
    // the margin, so 800 x 600. A picture of 1600 x 900 becomes 800 x 450 and covers 400 x 225 on
    // the pane.
    const QSize room = (FImage->contentsRect().size() - QSize(8, 8)) * ratio;
    // Starts from the picture as loaded and not from the last scaled one, so a pane that shrinks
    // and grows again does not blur it.
    QImage shown = FPicture;
    // Pictures are made smaller, not larger. Before the first layout there may be no room at all;
    // the picture then goes in unscaled, and the next resize of the body fits it.
    if (room.width() > 0 && room.height() > 0 && (shown.width() > room.width() || shown.height() > room.height()))
        shown = shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(shown);
    pixmap.setDevicePixelRatio(ratio);
    FImage->setPixmap(pixmap);
}

void TFilePreview::ShowText(const QString& text)
{
    FMemo->setPlainText(text);
    FMemo->moveCursor(QTextCursor::Start);
    FMemo->show();
}

// ---- the public operations ----

void TFilePreview::Clear()
{
    // ResetBody leaves the timer running, so it is stopped here; otherwise a load could start
    // after the pane was cleared.
    FLoadTimer->stop();
    ResetBody();
    FPath.clear();
    SetHead({}, QStringLiteral("Preview"), QStringLiteral("Nothing picked"));
    SetNoteText(QStringLiteral("Pick a file in the list to see it here."));
}

void TFilePreview::ShowNote(const QString& title, const QString& text)
{
    FLoadTimer->stop();
    ResetBody();
    // With no path set, a later ShowFile for any file loads it, and answers still on their way no
    // longer match.
    FPath.clear();
    SetHead({}, title, {});
    SetNoteText(text);
}

void TFilePreview::ShowFile(const QString& path)
{
    if (path.isEmpty()) {
        Clear();
        return;
    }
    // Picking the file again is ignored while it waits, loads or is on show. If the pane holds
    // just a note about it, the pick loads it again, which is what the notes of ReleaseFile ask
    // the user to do.
    if (path == FPath && (FLoadTimer->isActive() || FLoading || !FImage->isHidden() || !FMemo->isHidden() ||
                          FNativeStarted))
        return;
    // Stops the previous file's preview program and load before FPath names the new file.
    ResetBody();
    FPath = path;
    SetHead(path, QFileInfo(path).fileName(), FileTypeText(path));
    SetNoteText(kLoadingNote);
    RestartLoadTimer(kLoadMs);  // a retry's longer wait was for the file before
    // A preview program that is slow to start starts while the timer runs.
    CurrentHandlerFactory()->Warm(QLatin1Char('.') + QFileInfo(path).suffix());
}

void TFilePreview::ReleaseFile(const QString& path)
{
    // An empty path stands for whatever file is shown; a path that is not the one shown has
    // nothing to release.
    if (!path.isEmpty() && path != FPath)
        return;
    // A read that is waiting or running is given up as well, so that the preview does not touch
    // the file just as its program opens it. With an empty path the load goes on and just a
    // preview program is stopped.
    if (!path.isEmpty() && (FLoadTimer->isActive() || FLoading)) {
        FLoadTimer->stop();
        ResetBody();
        SetNoteText(QStringLiteral("Opened in its program. The preview leaves the file alone so the program can save "
                                   "it; pick the file again to see the preview."));
        return;
    }
    // A picture or text already shown can stay, because its bytes were read and the file was
    // closed.
    if (FNativeStarted) {
        StopNative();
        SetNoteText(QStringLiteral("Opened in its program. The preview let go of the file so the program can save it; "
                                   "pick the file again to see the preview."));
    }
}

void TFilePreview::Unload()
{
    FLoadTimer->stop();
    if (FNativeStarted) {
        StopNative();
        // Forgetting the path makes a later pick of the same file start afresh. A picture or text
        // on show keeps its path and stays, so picking that file again costs nothing.
        FPath.clear();
    }
}

// ---- loading ----

template <class TAnswer>
void TFilePreview::RunLoad(std::function<TAnswer()> work, std::function<void(const TAnswer&)> done)
{
    FLoading = true;
    // Each load gets its own number; a later load or ResetBody raises the counter, and with it the
    // older answer loses its claim.
    const quint64 serial = ++FLoadSerial;
    IAlivePtr alive = FAlive;
    // The thread carries `this` but does not use it; the pane is touched only in the delivered
    // part, on the UI thread.
    std::thread([this, serial, alive, work = std::move(work), done = std::move(done)]() mutable {
        TAnswer answer;
        {
            // The scope ends with the work itself, before the answer is delivered.
            BackgroundWorkScope counted;
            answer = work();
        }
        DeliverToUi(alive, [this, serial, answer = std::move(answer), done = std::move(done)]() {
            if (serial != FLoadSerial)
                return;
            // Must come before done: that call may start the next load, as TakeLoad does by way of
            // ShowNoPreview, and the flag would otherwise be cleared under it.
            FLoading = false;
            done(answer);
        });
    }).detach();
}

void TFilePreview::LoadTimerFired()
{
    if (FLoading)
        return;
    FLoadTimer->stop();
    // Undoes the longer wait of a retry, so the timer is back at its usual interval.
    FLoadTimer->setInterval(kLoadMs);
    if (!FPath.isEmpty())
        StartLoad(FPath);
}

void TFilePreview::StartLoad(const QString& path)
{
    // A picture is read at most as large as the largest screen shows it, so the pane can
    // grow or go to another screen and still show it as sharp as before.
    QSize box;
    // The box is counted in device pixels and takes the larger value in each direction: a 1920 x
    // 1080 screen at ratio 1.5 asks for 2880 x 1620.
    for (const QScreen* screen : QGuiApplication::screens())
        box = box.expandedTo(screen->size() * screen->devicePixelRatio());
    // Both lambdas keep their own copy of the path, because the argument refers to FPath, which
    // may change while the thread works.
    RunLoad<TPreviewLoad>([path, box] { return LoadPreviewSteps(path, box); },
                          [this, path](const TPreviewLoad& load) { TakeLoad(path, load); });
}

void TFilePreview::TakeLoad(const QString& path, const TPreviewLoad& load)
{
    if (path != FPath)
        return;
    if (load.HasInfo)
        FInfo->setText(load.Info);
    if (!load.Log.isEmpty())
        WriteLog(load.Log);
    // Takes the loading note away before the result goes in. After GoOn the body therefore stays
    // empty until the preview program reports.
    ResetBody();
    switch (load.Kind) {
    case TPreviewLoad::TKind::Note: SetNoteText(load.Note); break;
    case TPreviewLoad::TKind::Picture: ShowPicture(load.Picture); break;
    case TPreviewLoad::TKind::Text: ShowText(load.Text); break;
    case TPreviewLoad::TKind::GoOn: StartNative(path); break;
    }
}

void TFilePreview::StartNative(const QString& path)
{
    QString why;
    if (FNative->Start(path, why)) {
        // True means that the program is on its way, not that it shows anything; the outcome comes
        // later through NativeResult or OnNote, which ignore whatever arrives while this flag is
        // false.
        FNativeStarted = true;
        return;
    }
    ShowNoPreview(path, why);
}

void TFilePreview::NativeResult(const QString& path, bool ok, const QString& why)
{
    if (!FNativeStarted)
        return;
    if (!ok) {
        StopNative();
        // If the user has moved on to another file, the failure no longer interests anyone, and
        // the new file's own load goes on.
        if (path == FPath)
            ShowNoPreview(path, why);
        return;
    }
    if (path != FPath) {
        StopNative();
        return;
    }
    // The preview program now fills the body, so every view of the pane makes room for it.
    FNoteBox->hide();
    FImage->hide();
    FMemo->hide();
}

void TFilePreview::StopNative()
{
    if (!FNativeStarted)
        return;
    // The flag falls before Stop is called, so a result or note reported during the stop is
    // ignored. It also makes a second call harmless.
    FNativeStarted = false;
    FNative->Stop();
}

void TFilePreview::ShowNoPreview(const QString& path, const QString& why)
{
    // TakeLoad has already hidden the note, and the check below reads the file again, so the
    // loading note comes back for that time.
    if (FNoteBox->isHidden())
        SetNoteText(kLoadingNote);
    const std::function<TPreviewForced()> work = [path, why] {
        TPreviewForced answer;
        // An exception that left the thread's function would end the program, so it is turned into
        // a note and a log line here.
        try {
            answer.IsText = TryForcedText(path, answer.Text);
            // The mark matters just when the file is not text and the preview program gave a
            // reason for failing; otherwise it is not looked up.
            answer.Marked = !answer.IsText && !why.isEmpty() && HasMarkOfTheWeb(path);
        } catch (const Exception& e) {
            answer.IsText = false;
            answer.Error = QStringLiteral("The preview could not be shown: ") + e.Message();
            answer.Log = QStringLiteral("Preview: ") + QLatin1String(e.ClassName()) + QStringLiteral(": ") + e.Message();
        }
        return answer;
    };
    RunLoad<TPreviewForced>(work, [this, path, why](const TPreviewForced& answer) {
        if (path == FPath)
            GoOnWithoutPreview(path, why, answer);
    });
}

void TFilePreview::GoOnWithoutPreview(const QString& path, const QString& why, const TPreviewForced& forced)
{
    ResetBody();
    if (!forced.Error.isEmpty()) {
        WriteLog(forced.Log);
        SetNoteText(forced.Error);
        return;
    }
    if (forced.IsText) {
        ShowText(forced.Text);
        return;
    }
    const QString ext = ExtOf(path);
    // Stands before the mark and the retry, so a macro file goes straight to its note, without an
    // unblock question or a second attempt.
    if (IsMacroExt(path)) {
        WriteLog(QStringLiteral("Preview: ") + ext + QStringLiteral(" is a macro-enabled Office file; ") +
                 QStringLiteral("Office does not preview those."));
        SetNoteText(QStringLiteral("No preview: Office does not preview files with macros (") + ext.toLower() +
                    QStringLiteral("), nor workbooks that link to other files. ") +
                    QStringLiteral("Open it with a double-click."));
        return;
    }
    if (!why.isEmpty() && forced.Marked) {
        WriteLog(QStringLiteral("Preview: ") + ext + QStringLiteral(" has the mark of the web (from the ") +
                 QStringLiteral("internet); Office does not preview it."));
        ShowUnblockAsk(1);
        return;
    }
    // One retry for each file: FRetried is set before the timer starts, so a second failure of the
    // same path falls through to the final note. The retry repeats the whole load from the first
    // check on.
    if (!why.isEmpty() && FRetried != path && HasPreviewHandlers(path)) {
        FRetried = path;
        WriteLog(QStringLiteral("Preview: trying ") + ext + QStringLiteral(" again in a moment."));
        SetNoteText(kLoadingNote);
        RestartLoadTimer(kRetryMs);
        return;
    }
    // An empty reason means that nothing reported a failure, so the note speaks of the kind of
    // file instead.
    SetNoteText(why.isEmpty() ? QStringLiteral("No preview for this kind of file. Open it with a double-click, or "
                                               "right-click it for more.")
                              : QStringLiteral("No preview: ") + why);
}

// ---- the unblock bar ----

void TFilePreview::ShowUnblockAsk(int step)
{
    // The step decides what the Yes button means: at 1 it leads to the second question, at 2 it
    // takes the mark off, and 0 means that nothing is being asked.
    FAskStep = step;
    if (step == 1) {
        SetNoteText(QStringLiteral("No preview: this file carries the mark of a download from the internet (or of a "
                                   "file saved from an email), which blocks its preview. Open it, or take the mark "
                                   "off here with Remove the mark and "
                                   "preview."));
        FAskYes->setText(QStringLiteral("Remove the mark and preview"));
        FAskYes->setToolTip(QStringLiteral("Takes the \"downloaded from the internet\" mark off this file, so it can be "
                                           "previewed. You are asked once more first."));
        // At the first step there is nothing to go back to, so the second button appears with the
        // confirmation alone.
        FAskNo->hide();
    } else {
        SetNoteText(QStringLiteral("Remove the mark from this file? Only do this if you trust where it came from: it is "
                                   "then treated like your own files."));
        FAskYes->setText(QStringLiteral("Yes, remove the mark"));
        FAskYes->setToolTip(QStringLiteral("Takes the \"downloaded from the internet\" mark off this file and shows the "
                                           "preview"));
        FAskNo->show();
    }
    FAsk->show();
}

void TFilePreview::AskYesClicked()
{
    if (FAskStep == 1) {
        ShowUnblockAsk(2);
        return;
    }
    // Guards against a click that arrives after the question was withdrawn or the file was let go.
    if (FAskStep != 2 || FPath.isEmpty())
        return;
    FAsk->hide();
    FAskStep = 0;
    const QString ext = ExtOf(FPath);
    const QString failure = FileChecks()->RemoveMarkOfTheWeb(FPath);
    if (!failure.isEmpty()) {
        WriteLog(QStringLiteral("Preview: could not remove the download mark of a ") + ext + QStringLiteral(": ") +
                 failure);
        SetNoteText(QStringLiteral("Pelidorion could not remove the mark from this file (") + failure +
                    QStringLiteral(")."));
        return;
    }
    WriteLog(QStringLiteral("Preview: removed the download mark of a ") + ext + QStringLiteral(" file."));
    // The file has changed, so it gets its one retry back.
    FRetried.clear();
    SetNoteText(kLoadingNote);
    // Loads by way of the timer like a fresh pick, so every check runs again on the unmarked file.
    RestartLoadTimer(kLoadMs);
}

void TFilePreview::AskNoClicked()
{
    // Cancel leads back to the first question and leaves the bar open, so the offer stays until
    // another file is picked.
    if (FAskStep == 2)
        ShowUnblockAsk(1);
}

}  // namespace pelidor
