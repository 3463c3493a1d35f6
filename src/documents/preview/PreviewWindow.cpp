/*
 * Builds a top-level window with two tick boxes over a preview pane and remembers its place as
 * four numbers in the computer's settings. The constructor wires the boxes and places the window;
 * from then on the owner feeds the pane through Preview and hears of changes through OnFollow and
 * OnGone. The closing work runs once: it saves the place, unloads the pane and calls OnGone, and
 * Qt deletes the window afterwards.
 */
#include "documents/preview/PreviewWindow.h"

#include "app/PageWindow.h"
#include "app/shell/Desktop.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowPlacement.h"
#include "core/ComputerSettings.h"
#include "documents/preview/FilePreview.h"
#include "look/Palette.h"
#include "look/Widgets.h"
#include "look/Zoom.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pelidor {

namespace {

const QString kSection = QStringLiteral("Documents");
const QString kPlaceKey = QStringLiteral("PreviewWindow");

}  // namespace

bool ParsePreviewPlace(const QString& stored, int (&place)[4])
{
    const QStringList parts = stored.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    // "100, 50,820,690" gives 100, 50, 820 and 690, but "a,b,c,d" gives four zeros and still true,
    // so the caller has to judge the rectangle.
    for (int i = 0; i < 4; ++i)
        place[i] = parts[i].trimmed().toInt();  // 0 when not a number
    return true;
}

TPreviewWindow::TPreviewWindow() : QWidget(nullptr)
{
    // The window has no parent to delete it, so closing does; a pointer kept past OnGone would
    // dangle.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Preview - Pelidorion"));
    FillBackground(this, ThemePanelColor());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QWidget(this);
    top->setFixedHeight(30);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FFollow = new QCheckBox(QStringLiteral("Follow what I pick"), top);
    FFollow->setObjectName(QStringLiteral("FollowPick"));
    FFollow->setMinimumWidth(170);
    // Ticked before its signal is connected below, so the starting state calls nothing.
    FFollow->setChecked(true);
    FFollow->setToolTip(QStringLiteral("Ticked: the window shows the file you pick on the Documents page. Untick it to "
                                       "keep this file here and pop out another one."));
    FOnTop = new QCheckBox(QStringLiteral("Stay on top"), top);
    FOnTop->setObjectName(QStringLiteral("StayOnTop"));
    FOnTop->setMinimumWidth(130);
    FOnTop->setToolTip(QStringLiteral("Keep this window above all other windows"));
    row->addWidget(FFollow);
    row->addWidget(FOnTop);
    row->addStretch(1);
    auto* topRoom = new QVBoxLayout;
    topRoom->setContentsMargins(10, 6, 10, 0);
    topRoom->addWidget(top);
    column->addLayout(topRoom);

    FPreview = new TFilePreview(this);
    FPreview->SetShowPopOut(false);  // the window is the pop-out; it closes as a window does
    auto* paneRoom = new QVBoxLayout;
    paneRoom->setContentsMargins(10, 8, 10, 10);
    paneRoom->addWidget(FPreview);
    column->addLayout(paneRoom, 1);

    // OnFollow is looked up at each toggle, since the owner can set it only after construction.
    connect(FFollow, &QCheckBox::toggled, this, [this] {
        if (OnFollow)
            OnFollow(this);
    });
    connect(FOnTop, &QCheckBox::toggled, this, [this](bool on) { StayOnTopChanged(on); });
    MakeFormZoomable(this);
    PlaceWindow();
}

TPreviewWindow::~TPreviewWindow() = default;

bool TPreviewWindow::Following() const
{
    return FFollow->isChecked();
}

void TPreviewWindow::PlaceWindow()
{
    resize(720, 640);
    int place[4] = {};
    // The numbers are left, top, right and bottom, so "100,50,820,690" is a 720 x 640 window. Text
    // that does not parse, or a rectangle that SetNormalPlacement turns down, leads to the centred
    // place below.
    if (ParsePreviewPlace(ReadComputerValue(kSection, kPlaceKey), place) &&
        SetNormalPlacement(this, {place[0], place[1], place[2], place[3]}, false))
        return;
    const TMonitorList monitors = WindowSystem().Monitors();  // the primary one first
    if (!monitors.isEmpty())
        setGeometry(CentredIn(720, 640, monitors.first().Work).ToQRect());
}

void TPreviewWindow::SavePlacement()
{
    TPlaceRect place;
    bool maximised = false;
    // Without a usable rectangle nothing is written, and the place stored earlier stays.
    if (!GetNormalPlacement(this, place, maximised) || place.Width() <= 0)
        return;
    WriteComputerValue(kSection, kPlaceKey,
                       QStringLiteral("%1,%2,%3,%4").arg(place.Left).arg(place.Top).arg(place.Right).arg(place.Bottom));
}

void TPreviewWindow::StayOnTopChanged(bool on)
{
    // Read before the flag changes, because setWindowFlag hides the window; one that was not
    // showing must stay hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) {
        // Changing the hint takes the window down; it comes back where it was, not activated.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

void TPreviewWindow::ShowAgain()
{
    // Only a minimised window goes through showNormal, which would take a maximised one out of
    // that state.
    if (isMinimized())
        showNormal();
    BringFormToFront(this);
}

void TPreviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Set at every show, including the one StayOnTopChanged makes after changing the window's
    // flags.
    SetWindowIcons(this);
    SetMinWindowSizeLater(this, 400, 300);
}

void TPreviewWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (FClosed)
        return;
    // Set before the calls below, so a second close event, even one caused by OnGone, does not
    // save, unload and report again.
    FClosed = true;
    SavePlacement();
    FPreview->Unload();
    if (OnGone)
        OnGone(this);
}

}  // namespace pelidor
