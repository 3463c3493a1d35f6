/*
 * Builds the speed test's controls and drives one test at a time through them. A start clears the
 * old results, notes the mode and host, and hands the starter a callback; the notes that come back
 * fill the columns, the dial and the graph until a done note or the Stop button leads to
 * FinishTest. FRunning ties this together: it locks the mode and host controls, decides what the
 * Start button does and keeps the animation timer alive. The partner box works apart from the
 * tests, switching a listener that also ends with the panel.
 */
#include "apps/speed/SpeedPanel.h"

#include "apps/speed/SpeedGauge.h"
#include "apps/speed/SpeedGraph.h"
#include "apps/speed/SpeedLocal.h"
#include "apps/speed/SpeedRules.h"
#include "core/Remote.h"
#include "look/Palette.h"
#include "look/RoundBox.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "platform/Clock.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace pelidor {

namespace {

// Must match the size of FValues and FSpinners in the class, which are indexed up to this count
// without a check.
constexpr int kMaxCount = 4;

// Makes a one-line label whose height is twice the font size, so 12 gives 24 pixels. Callers that
// need another height or a fixed width set it afterwards.
QLabel* MakeSpeedLabel(QWidget* parent, const QString& text, double size, TAlphaColor colour, bool bold,
                       const QString& hint = QString())
{
    auto* label = new QLabel(parent);
    // Server texts and computer names end up in these labels; plain text keeps a "<" in them from
    // being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(SpeedFont(label->font(), size, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    label->setPalette(palette);
    label->setWordWrap(false);
    label->setFocusPolicy(Qt::NoFocus);
    label->setFixedHeight(int(std::lround(size * 2)));
    // With the width ignored, a long text cannot push the window wider: the label takes what the
    // layout gives it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setText(text);
    label->setToolTip(hint);
    ElideLabel(label);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int width, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setFixedWidth(width);
    button->setToolTip(hint);
    return button;
}

// The card behind the dial and the values: a rounded box in the card colour.
class TSpeedCard final : public QWidget {
public:
    explicit TSpeedCard(QWidget* parent) : QWidget(parent) {}

protected:
    // The colours are read at each paint, whereas the labels and rules take theirs once, when they
    // are built.
    void paintEvent(QPaintEvent*) override { PaintRoundBox(this, 6, ThemeCardColor(), ThemeLineColor(), 1); }
};

// A thin rule in the line colour.
class TSpeedRule final : public QWidget {
public:
    explicit TSpeedRule(QWidget* parent) : QWidget(parent)
    {
        // A bare widget paints nothing of its own; this makes Qt fill it with the Window colour
        // set below.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, ToQColor(ThemeLineColor()));
        setPalette(p);
        setFixedWidth(1);
    }
};

// The order is fixed: HandleNote and ShowSpinners address the columns by number, 0 for ping, 1 for
// jitter, 2 for download and 3 for upload. The hints below follow the same order.
const char* const kColumnNames[kMaxCount] = {"Ping", "Jitter", "Download", "Upload"};
const char* const kColumnHints[kMaxCount] = {
    "Ping: how long a tiny message takes to get there and back (the middle of 20 tries). Lower is better.",
    "Jitter: how much the ping times jump from one to the next. Lower is better; high jitter makes calls and video choppy.",
    "Download: how fast data comes in, in megabits per second",
    "Upload: how fast data goes out, in megabits per second",
};

// The user's time separator (":" in most places).
QString TimeSeparator()
{
    // Looks for the character right after the hour in the locale's short format. In "HH:mm" the
    // first H is followed by a letter and skipped, and the second gives ":"; "h.mm" gives ".". An
    // hour followed by a space does not count, and a format without a match falls back to ":". The
    // result can be a single quote, which ResultsText has to escape.
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    for (qsizetype i = 0; i + 1 < format.size(); ++i) {
        if ((format[i] == QLatin1Char('h') || format[i] == QLatin1Char('H')) && !format[i + 1].isLetter() &&
            format[i + 1] != QLatin1Char(' '))
            return QString(format[i + 1]);
    }
    return QStringLiteral(":");
}

}  // namespace

// ---- building -------------------------------------------------------------------------------

TSpeedPanel::TSpeedPanel(QWidget* parent, TSpeedStatusProc status)
    : QWidget(parent), FStatus(std::move(status)), FStarter(&StartSpeedTest)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(this);
    top->setFixedHeight(30);
    BuildTopRow(top);
    column->addWidget(top);
    column->addSpacing(8);

    FPartnerRow = new QWidget(this);
    FPartnerRow->setFixedHeight(26);
    BuildPartnerRow(FPartnerRow);
    column->addWidget(FPartnerRow);
    // The gap is a widget rather than layout spacing so that UpdateMode can hide it together with
    // the row; otherwise 8 empty pixels would stay in internet mode.
    FPartnerGap = new QWidget(this);
    FPartnerGap->setFixedHeight(8);
    column->addWidget(FPartnerGap);

    // The card alone has a stretch, so it takes all the height that the fixed rows and the graph
    // leave.
    column->addWidget(BuildCard(), 1);
    column->addSpacing(8);
    FGraph = new TSpeedGraph(this);
    FGraph->setFixedHeight(140);
    FGraph->setToolTip(QStringLiteral("The speed during the test, second by second: download in blue, upload in green"));
    column->addWidget(FGraph);

    // Ticks 25 times a second, but not yet: StartTest starts it and GlideTimer stops it when
    // nothing moves any more.
    FTimer = new QTimer(this);
    FTimer->setInterval(40);
    connect(FTimer, &QTimer::timeout, this, [this] { GlideTimer(); });
    FitButtonWidths(this);
    // Has to come after all the building, because it writes to widgets from the top row, the
    // partner row and the card.
    UpdateMode();
}

void TSpeedPanel::BuildTopRow(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FInternetBtn = MakeButton(row, QStringLiteral("Internet"), 90,
                              QStringLiteral("Test the internet connection: download, upload and ping to %1. Only "
                                             "made-up data is sent.")
                                  .arg(SpeedServiceTarget(SpeedServiceBase())));
    FLocalBtn = MakeButton(row, QStringLiteral("Local network"), 110,
                           QStringLiteral("Test the speed to another computer in the office or at a customer that runs "
                                          "Pelidorion with \"%1\" on")
                               .arg(kPartnerCaption));
    // The two buttons are not in an exclusive group. A click flips the clicked one by itself, and
    // UpdateMode then sets both from FLocal.
    for (QPushButton* b : {FInternetBtn, FLocalBtn})
        b->setCheckable(true);
    // The box stays visible and keeps its stretch when the host field inside it is hidden, so
    // Start and Copy results do not move when the mode changes.
    auto* hostBox = new QWidget(row);
    hostBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* hostLayout = new QHBoxLayout(hostBox);
    hostLayout->setContentsMargins(10, 0, 0, 0);
    FHostEdit = new QLineEdit(hostBox);
    FHostEdit->setPlaceholderText(QStringLiteral("Other computer: name or address"));
    FHostEdit->setToolTip(QStringLiteral("The name or address of the other computer, for example OFFICE-PC2 or "
                                         "192.168.1.20. Pelidorion must run there with \"%1\" on.")
                              .arg(kPartnerCaption));
    // Lets eventFilter catch Enter in this field.
    FHostEdit->installEventFilter(this);
    hostLayout->addWidget(FHostEdit);
    FStartBtn = MakeButton(row, QStringLiteral("Start"), 90,
                           QStringLiteral("Start the test (Enter does the same). It takes about 25 seconds."));
    FCopyBtn = MakeButton(row, QStringLiteral("Copy results"), 100,
                          QStringLiteral("Copy the results of the last test as text, for a ticket or an e-mail"));
    FCopyBtn->setEnabled(false);

    layout->addWidget(FInternetBtn);
    layout->addSpacing(2);
    layout->addWidget(FLocalBtn);
    layout->addWidget(hostBox, 1);
    layout->addSpacing(6);
    layout->addWidget(FStartBtn);
    layout->addSpacing(6);
    layout->addWidget(FCopyBtn);

    connect(FInternetBtn, &QPushButton::clicked, this, [this] { ModeButtonClick(false); });
    connect(FLocalBtn, &QPushButton::clicked, this, [this] { ModeButtonClick(true); });
    // One button serves both actions. StartTest and FinishTest change its caption along with
    // FRunning, so the caption and the action agree.
    connect(FStartBtn, &QPushButton::clicked, this, [this] { FRunning ? StopTest() : StartTest(); });
    connect(FCopyBtn, &QPushButton::clicked, this, [this] { CopyResults(); });
}

void TSpeedPanel::BuildPartnerRow(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FPartnerBox = new QCheckBox(kPartnerCaption, row);
    FPartnerBox->setFixedWidth(int(MeasureTextWidth(kPartnerCaption, 34, 200, false)));
    FPartnerBox->setToolTip(QStringLiteral("While this window is open, other computers running Pelidorion can test "
                                           "their speed to this one (port %1). The first time, the system's firewall "
                                           "may ask whether Pelidorion may use the network: allow it for private networks.")
                                .arg(kSpeedPort));
    FPartnerInfo = MakeSpeedLabel(row, QString(), 12, ThemeMutedTextColor(), false);
    // Replaces the 24 pixels that the font size gave, to match the height of the row.
    FPartnerInfo->setFixedHeight(26);
    layout->addWidget(FPartnerBox);
    layout->addSpacing(10);
    layout->addWidget(FPartnerInfo, 1);
    // The toggled signal also fires when code changes the box. SetPartnerBox relies on that, while
    // PartnerBoxChange sets FPartnerChanging to keep its own correction from coming back here.
    connect(FPartnerBox, &QCheckBox::toggled, this, [this] {
        if (!FPartnerChanging)
            PartnerBoxChange();
    });
    UpdatePartnerInfo();
}

QWidget* TSpeedPanel::BuildCard()
{
    auto* card = new TSpeedCard(this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(0);

    auto [header, headerLayout] = NewFixedRow(card, 24);
    FTitle = MakeSpeedLabel(header, QString(), 13, ThemeTextColor(), true, QStringLiteral("What is being tested"));
    // Gives the title a width of its own; the server text beside it takes the rest of the row.
    FTitle->setFixedWidth(220);
    FServer = MakeSpeedLabel(header, QString(), 11, ThemeMutedTextColor(), false, QStringLiteral("Where the test goes to"));
    FServer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerLayout->addWidget(FTitle);
    headerLayout->addWidget(FServer, 1);
    layout->addWidget(header);

    FGauge = new TSpeedGauge(card);
    FGauge->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    FGauge->setMinimumHeight(80);  // a window too small for the panel scrolls rather than lose the dial
    FGauge->setToolTip(QStringLiteral("The speed right now, in megabits per second (Mb/s)"));
    layout->addWidget(FGauge, 1);

    auto [values, valuesLayout] = NewFixedRow(card, 54);
    for (int i = 0; i < kMaxCount; ++i) {
        // A rule stands before each column but the first, so four columns get three rules.
        if (i > 0) {
            auto* rule = new TSpeedRule(values);
            valuesLayout->addSpacing(4);
            valuesLayout->addWidget(rule);
            rule->setContentsMargins(0, 0, 0, 0);
            valuesLayout->setAlignment(rule, Qt::AlignBottom);
            rule->setFixedHeight(46);
        }
        valuesLayout->addSpacing(14);
        auto* col = new QWidget(values);
        col->setFixedWidth(120);
        auto* colLayout = new QVBoxLayout(col);
        colLayout->setContentsMargins(0, 0, 0, 0);
        colLayout->setSpacing(0);
        const QString hint = QString::fromLatin1(kColumnHints[i]);
        auto* name = MakeSpeedLabel(col, QString::fromLatin1(kColumnNames[i]), 12, ThemeMutedTextColor(), false, hint);
        name->setFixedHeight(20);
        colLayout->addWidget(name);
        auto* valueRow = new QHBoxLayout;
        valueRow->setContentsMargins(0, 0, 0, 0);
        valueRow->setSpacing(0);
        // The spinner shares the row with the value. ShowSpinners blanks the value while the
        // spinner turns, and once hidden the spinner gives its 20 pixels back to the value.
        FSpinners[size_t(i)] = new TSpeedSpinner(col);
        FSpinners[size_t(i)]->setFixedSize(20, 20);
        FSpinners[size_t(i)]->hide();
        FValues[size_t(i)] = MakeSpeedLabel(col, QStringLiteral("-"), 15, ThemeTextColor(), true, hint);
        valueRow->addWidget(FSpinners[size_t(i)], 0, Qt::AlignTop | Qt::AlignLeft);
        valueRow->addWidget(FValues[size_t(i)], 1, Qt::AlignTop);
        colLayout->addLayout(valueRow, 1);
        valuesLayout->addWidget(col);
    }
    // Takes up the spare width, so the columns stay together on the left.
    valuesLayout->addStretch(1);
    layout->addWidget(values);
    return card;
}

// The test's callback holds a plain pointer to this panel, so the test is stopped and released
// while the widgets and strings that HandleNote writes to still exist. Left to member destruction,
// FTest would go after the strings declared below it. The listener is stopped too, since it may
// run only while the panel is open.
TSpeedPanel::~TSpeedPanel()
{
    if (FTest)
        FTest->Stop();
    FTest.reset();
    StopPartnerListener();
}

// ---- mode -------------------------------------------------------------------------------

void TSpeedPanel::SetLocal(bool local)
{
    // The results of one kind of test never stand under the other's title.
    if (local != FLocal && !FRunning)
        ClearResults();
    FLocal = local;
    // Needed even when the mode is the same: a click on the button that is already on has just
    // unchecked it, and this checks it again.
    UpdateMode();
}

// The numbers themselves stay in FPing, FJitter, FDown and FUp; the three flags decide whether
// they count. FResultLocal and FResultHost are left alone too, as StartTest sets them right after
// this call.
void TSpeedPanel::ClearResults()
{
    FHasPing = FHasDown = FHasUp = false;
    FServerText.clear();
    FLastError.clear();
    FServer->setText(QString());
    for (int i = 0; i < kMaxCount; ++i)
        SetValue(i, QStringLiteral("-"));
    FGauge->Reset();
    FGraph->Clear();
    FCopyBtn->setEnabled(false);
}

// Trimmed, so that a field with only spaces counts as empty in StartTest.
QString TSpeedPanel::Host() const
{
    return FHostEdit->text().trimmed();
}

void TSpeedPanel::SetHost(const QString& host)
{
    FHostEdit->setText(host);
}

// Derives the mode controls from FLocal and FRunning, so it has to be called after either changes.
// The Start and Copy results buttons are not handled here; StartTest, ClearResults and FinishTest
// see to them.
void TSpeedPanel::UpdateMode()
{
    FInternetBtn->setChecked(!FLocal);
    FLocalBtn->setChecked(FLocal);
    FHostEdit->setVisible(FLocal);
    FPartnerRow->setVisible(FLocal);
    FPartnerGap->setVisible(FLocal);
    FTitle->setText(FLocal ? QStringLiteral("Local network speed test") : QStringLiteral("Internet speed test"));
    FInternetBtn->setEnabled(!FRunning);
    FLocalBtn->setEnabled(!FRunning);
    FHostEdit->setEnabled(!FRunning);
}

void TSpeedPanel::ModeButtonClick(bool local)
{
    if (FRunning) {
        UpdateMode();  // the toggle keeps its state
        return;
    }
    SetLocal(local);
    if (FLocal)
        FHostEdit->setFocus();
}

void TSpeedPanel::FocusFirst()
{
    if (FLocal)
        FHostEdit->setFocus();
    else
        FStartBtn->setFocus();
}

// Enter on the main keys and on the keypad both start the test. Returning true consumes the key,
// so neither the field nor its parents see it.
bool TSpeedPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FHostEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            StartTest();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- running ----------------------------------------------------------------------------

void TSpeedPanel::Report(const QString& text, bool isError)
{
    // The callback may be empty, and calling an empty std::function throws.
    if (FStatus)
        FStatus(text, isError);
}

void TSpeedPanel::SetValue(int column, const QString& text)
{
    FValues[size_t(column)]->setText(text);
}

// Shows the spinner of one column and hides the others. Column 0 also lights column 1, because one
// stage measures both ping and jitter; -1 matches no column and hides them all. Only columns with
// a spinner lose their text, so ShowSpinners(3) blanks the upload and leaves a finished download
// standing.
void TSpeedPanel::ShowSpinners(int column)
{
    for (int i = 0; i < kMaxCount; ++i) {
        const bool shown = i == column || (column == 0 && i == 1);
        FSpinners[size_t(i)]->setVisible(shown);
        if (shown)
            SetValue(i, QString());
    }
}

void TSpeedPanel::StartTest()
{
    if (FRunning)
        return;
    // Checked before anything is cleared, so a refused start leaves the previous results on show.
    if (FLocal && Host().isEmpty()) {
        Report(QStringLiteral("Type the name or address of the other computer first."), true);
        FHostEdit->setFocus();
        return;
    }
    ClearResults();
    // Kept apart from FLocal and the host field, which the user can change after the test while
    // its results are still there to copy.
    FResultLocal = FLocal;
    FResultHost = FLocal ? Host() : QString();
    // Set before the starter is called, because HandleNote ignores a done note while FRunning is
    // false. UpdateMode below reads it as well.
    FRunning = true;
    FStartBtn->setText(QStringLiteral("Stop"));
    FStartBtn->setToolTip(QStringLiteral("Stop the test"));
    UpdateMode();
    ShowSpinners(0);
    FTimer->start();
    Report(FLocal ? QStringLiteral("Testing the speed to %1...").arg(Host()) : QStringLiteral("Testing the internet speed..."),
           false);
    // An empty host asks for the internet test. Local mode cannot pass one by mistake, since the
    // check above has turned it away.
    FTest = FStarter(FLocal ? Host() : QString(), [this](const TSpeedNote& note) { HandleNote(note); });
}

// Stages that finished before the stop keep their values. A stop during the upload leaves ping and
// download in place, and FinishTest then allows copying them.
void TSpeedPanel::StopTest()
{
    if (FTest)
        FTest->Stop();
    FTest.reset();
    FinishTest(QStringLiteral("Test stopped."), false);
}

// Turns each note from the running test into what the panel shows. It writes to widgets, so it
// must be called on the UI thread. An error note does not end the run; only a done note does.
void TSpeedPanel::HandleNote(const TSpeedNote& note)
{
    switch (note.Kind) {
    case TSpeedNoteKind::snStage:
        if (note.Stage == TSpeedStage::ssPing) {
            ShowSpinners(0);
            // The dial shows dots until the first ping arrives.
            FGauge->SetText(QStringLiteral("..."), QStringLiteral("ms ping"));
        } else {
            const bool upload = note.Stage == TSpeedStage::ssUpload;
            ShowSpinners(upload ? 3 : 2);
            FGauge->SetUpload(upload);
            FGauge->SetSpeed(0);
        }
        break;
    case TSpeedNoteKind::snPing:
        // Single pings go to the dial only; the columns wait for the stage's final values.
        FGauge->SetText(FormatMs(note.Value), QStringLiteral("ms ping"));
        break;
    case TSpeedNoteKind::snSample:
        FGauge->SetSpeed(note.Value);
        FGraph->Add(note.Stage == TSpeedStage::ssUpload, note.Seconds, note.Value);
        break;
    case TSpeedNoteKind::snStageDone:
        if (note.Stage == TSpeedStage::ssPing) {
            // For the ping stage the note carries two numbers: Value is the ping and Value2 the
            // jitter.
            FPing = note.Value;
            FJitter = note.Value2;
            FHasPing = true;
            FSpinners[0]->hide();
            FSpinners[1]->hide();
            SetValue(0, FormatMs(FPing) + QStringLiteral(" ms"));
            SetValue(1, FormatMs(FJitter) + QStringLiteral(" ms"));
        } else {
            const bool upload = note.Stage == TSpeedStage::ssUpload;
            (upload ? FUp : FDown) = note.Value;
            (upload ? FHasUp : FHasDown) = true;
            FSpinners[upload ? 3 : 2]->hide();
            SetValue(upload ? 3 : 2, FormatMbps(note.Value) + QStringLiteral(" Mb/s"));
        }
        break;
    case TSpeedNoteKind::snInfo:
        FServerText = note.Text;
        FServer->setText(note.Text);
        break;
    case TSpeedNoteKind::snError:
        if (note.Stage == TSpeedStage::ssPing) {
            FSpinners[0]->hide();
            FSpinners[1]->hide();
            // An error that comes after the ping stage has given its result does not wipe the
            // values already shown.
            if (!FHasPing) {
                SetValue(0, QStringLiteral("-"));
                SetValue(1, QStringLiteral("-"));
            }
        } else {
            const int column = note.Stage == TSpeedStage::ssUpload ? 3 : 2;
            FSpinners[size_t(column)]->hide();
            SetValue(column, QStringLiteral("-"));
        }
        // Kept for the done note, which uses the latest error as its closing message when neither
        // speed was measured.
        FLastError = note.Text;
        Report(note.Text, true);
        break;
    case TSpeedNoteKind::snDone:
        // After StopTest the run is already finished; a done note that still arrives must not
        // replace "Test stopped." with another message.
        if (!FRunning)
            break;
        // One measured speed is enough to call the test done; a ping alone is not. The results are
        // joined with line breaks for the clipboard, and these become commas to fit a one-line
        // status.
        if (FHasDown || FHasUp)
            FinishTest(QStringLiteral("Done: ") + ResultsText().replace(QStringLiteral("\r\n"), QStringLiteral(", ")), false);
        else
            FinishTest(FLastError.isEmpty() ? QStringLiteral("The test did not work.") : FLastError, true);
        break;
    }
}

// The common end of a stopped and a completed test. FRunning is cleared first because UpdateMode
// reads it to unlock the controls. The timer is left running, so that the dial can still glide to
// its final place.
void TSpeedPanel::FinishTest(const QString& text, bool isError)
{
    FRunning = false;
    FTest.reset();
    FStartBtn->setText(QStringLiteral("Start"));
    FStartBtn->setToolTip(QStringLiteral("Start the test again (Enter does the same)"));
    ShowSpinners(-1);
    UpdateMode();
    // A ping alone is enough for copying, even when the test is reported as failed.
    FCopyBtn->setEnabled(FHasPing || FHasDown || FHasUp);
    // The upload may have used the dial last, so it is turned back to the download as the figure
    // to leave on show. Without a download it is reset, even if an upload was measured.
    if (FHasDown) {
        FGauge->SetUpload(false);
        FGauge->SetSpeed(FDown);
    } else {
        FGauge->Reset();
    }
    Report(text, isError);
}

// One animation step for the dial and the visible spinners. The timer stops itself once the dial
// is at rest, no spinner shows and no test runs; after a test it therefore ticks on until the
// needle has settled.
void TSpeedPanel::GlideTimer()
{
    const bool moved = FGauge->Glide();
    bool spinning = false;
    for (TSpeedSpinner* s : FSpinners) {
        // Asks whether the spinner is hidden within the panel, not whether it is on screen, so the
        // answer does not depend on the window being shown.
        if (s->isVisibleTo(this)) {
            s->Turn();
            spinning = true;
        }
    }
    if (!moved && !spinning && !FRunning)
        FTimer->stop();
}

bool TSpeedPanel::TimerActive() const
{
    return FTimer->isActive();
}

// Builds the text from the flags, so a stage without a result gets no line. A test with only a
// ping gives the heading, the ping and the jitter.
QString TSpeedPanel::ResultsText() const
{
    // The test that gave the results, whatever has been typed since.
    QString first = FResultLocal ? QStringLiteral("Speed test to ") + FResultHost : QStringLiteral("Internet speed test");
    if (!FServerText.isEmpty())
        first += QStringLiteral(" (") + FServerText + QLatin1Char(')');
    // The separator goes between quotes in the date format, so that it is taken literally: "."
    // gives hh'.'mm. A quote as separator must be doubled there, which makes hh''''mm and prints a
    // single quote. Without an AM/PM mark in the format, hh counts 24 hours.
    const QString sep = TimeSeparator();
    first += QStringLiteral(", ") +
             CurrentClock()->Now().toString(QStringLiteral("yyyy-MM-dd hh'%1'mm").arg(sep == QLatin1String("'") ? QStringLiteral("''") : sep));
    QStringList lines{first};
    if (FHasDown)
        lines << QStringLiteral("Download ") + FormatMbps(FDown) + QStringLiteral(" Mb/s");
    if (FHasUp)
        lines << QStringLiteral("Upload ") + FormatMbps(FUp) + QStringLiteral(" Mb/s");
    if (FHasPing) {
        lines << QStringLiteral("Ping ") + FormatMs(FPing) + QStringLiteral(" ms");
        lines << QStringLiteral("Jitter ") + FormatMs(FJitter) + QStringLiteral(" ms");
    }
    // HandleNote replaces exactly this line break to get its one-line status, so the two have to
    // change together.
    return lines.join(QStringLiteral("\r\n"));
}

void TSpeedPanel::CopyResults()
{
    CopyText(ResultsText());
    Report(QStringLiteral("Copied the results."), false);
}

// ---- the partner box --------------------------------------------------------------------

void TSpeedPanel::SetPartnerBox(bool on)
{
    // Goes through the toggled signal to PartnerBoxChange. Setting the state the box already has
    // sends no signal and does nothing.
    FPartnerBox->setChecked(on);
}

// Runs after the box has changed, so isChecked is the state the user asked for.
void TSpeedPanel::PartnerBoxChange()
{
    if (!FPartnerBox->isChecked()) {
        StopPartnerListener();
        Report(QStringLiteral("Other computers can no longer test against this one."), false);
    } else {
        QString error;
        if (StartPartnerListener(error)) {
            Report(QStringLiteral("Other computers can now test against this one while this window is open."), false);
        } else {
            // The port did not open, so the tick is taken back. Without the flag, clearing the box
            // would run this method again and report that other computers can no longer test, just
            // before the real error.
            FPartnerChanging = true;
            FPartnerBox->setChecked(false);
            FPartnerChanging = false;
            Report(QStringLiteral("Could not open port %1: %2").arg(kSpeedPort).arg(error), true);
        }
    }
    // Done on every path, because the line follows the listener's actual state and not the box.
    UpdatePartnerInfo();
}

void TSpeedPanel::UpdatePartnerInfo()
{
    QString name;
    const QString address = LocalIPv4Address(name);
    QString who = name.isEmpty() ? QStringLiteral("this computer") : name;
    if (!address.isEmpty())
        who += QStringLiteral(" (") + address + QLatin1Char(')');
    const QString text = PartnerListenerActive() ? QStringLiteral("On. On the other computer type: ") + who
                                                 : QStringLiteral("Off. This computer is ") + who;
    FPartnerInfo->setText(text);
    // The label can be too narrow for the text, so the hint carries it in full.
    FPartnerInfo->setToolTip(text);
}

// ---- what it shows ----------------------------------------------------------------------

QString TSpeedPanel::ValueText(int column) const
{
    // The column must be 0 to 3; nothing checks it here.
    return FValues[size_t(column)]->text();
}

bool TSpeedPanel::SpinnerShown(int column) const
{
    // Measured against the panel, so it also answers correctly while the window itself is not
    // shown.
    return FSpinners[size_t(column)]->isVisibleTo(const_cast<TSpeedPanel*>(this));
}

bool TSpeedPanel::CopyEnabled() const
{
    return FCopyBtn->isEnabled();
}

QString TSpeedPanel::StartCaption() const
{
    return FStartBtn->text();
}

bool TSpeedPanel::PartnerBoxOn() const
{
    return FPartnerBox->isChecked();
}

QString TSpeedPanel::PartnerInfo() const
{
    return FPartnerInfo->text();
}

QString TSpeedPanel::ServerText() const
{
    return FServer->text();
}

// ---- the tool window's hook points ------------------------------------------------------------

void InstallSpeedTest()
{
    // Only stores a function; the panel is made when a tool window calls it, with the window's
    // body as its parent and so its owner.
    BuildSpeedHook() = [](TToolWindow& window, QWidget* body) -> QWidget* {
        // The intro names the service the setting chooses.
        if (QLabel* intro = window.Intro()) {
            // If the intro does not mention the default service, the replacement changes nothing.
            const QString text =
                intro->text().replace(kDefaultSpeedTarget, SpeedServiceTarget(SpeedServiceBase()));
            intro->setText(text);
            intro->setToolTip(text);
        }
        // The pointer turns null when the window is destroyed, so a late report from the panel is
        // dropped instead of reaching a dead window.
        QPointer<TToolWindow> owner(&window);
        return new TSpeedPanel(body, [owner](const QString& text, bool isError) {
            if (owner)
                owner->SetToolStatus(text, isError);
        });
    };
    ShutdownSpeedTestsHook() = [](int ms) { ShutdownSpeedTests(ms); };
}

}  // namespace pelidor
