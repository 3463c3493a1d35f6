/*
 * Creates, shows and closes the frameless windows in which the tools run, one open window to a
 * key. OpenToolWindow keeps them in a registry by lower-case key, and a second request for the
 * same key brings the existing window forward. The constructor lays out title bar, scrolling body
 * and status bar, builds the panel that belongs to the key and then calculates once, so results
 * are there before the window is shown. The first show queues the stored placement and the focus
 * for later. Placement, field texts and the stay-on-top choice live in tools.ini, written on
 * closing or, for stay-on-top, at the click.
 */
#include "apps/tools/ToolWindow.h"

#include "app/PageWindow.h"
#include "app/Startup.h"
#include "app/menus/WindowHover.h"
#include "app/shell/Desktop.h"
#include "app/shell/MainFormShell.h"
#include "app/shell/TabKeys.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowPlacement.h"
#include "apps/ToolCatalog.h"
#include "apps/tools/ToolPanels.h"
#include "core/Basics.h"
#include "core/LookServices.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "look/HoverHelper.h"
#include "look/IconGlyphs.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <map>

namespace pelidor {

namespace {

const QString kDragHint = QStringLiteral("Drag here to move the window");

// The registry does not own its windows. They delete themselves after closing, so an entry has to
// be taken out before its window is gone, or FindToolWindow would hand out a dangling pointer.
std::map<QString, TToolWindow*>& ToolWindows()
{
    static std::map<QString, TToolWindow*> windows;
    return windows;
}

// Erases the entry only if it still belongs to this window. A closing window calls this twice,
// from closeEvent and later from its destructor, and in between the same tool may have been opened
// again; without the pointer comparison the late call would drop the new window from the registry.
void ForgetWindow(const QString& key, const TToolWindow* window)
{
    auto& windows = ToolWindows();
    auto it = windows.find(key);
    if (it != windows.end() && it->second == window)
        windows.erase(it);
}

bool OnWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

// The main window (not a pop-out copy), or null.
QWidget* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TPageWindow*>(widget); form && !form->IsPopOut())
            return form;
    return nullptr;
}

// The 12 dots of the drag area: two rows of six, 3 x 3 each, 6 apart.
class TGripDots : public QWidget {
public:
    explicit TGripDots(QWidget* parent) : QWidget(parent)
    {
        // Five steps of 6 plus a dot of 3 make 33 across, and one step of 6 plus 3 makes 9 down,
        // so the last dot ends exactly at the edge.
        setFixedSize(33, 9);
        // The mouse passes through to the drag area, so the childAt test in BuildTitleBar finds
        // that area and not the dots.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    void SetHot(bool hot)
    {
        FHot = hot;
        update();
    }
    bool Hot() const { return FHot; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setOpacity(FHot ? 1.0 : 0.55);
        painter.setBrush(ToQColor(FHot ? ThemeAccentColor() : ThemeMutedTextColor()));
        // The dots follow the widget's actual size. At 66 x 18 both factors are 2, which gives
        // dots of 6 x 6 set 12 apart; at 33 x 9 they are 1.
        const double sx = width() / 33.0, sy = height() / 9.0;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 6; ++col)
                painter.drawEllipse(QRectF(col * 6 * sx, row * 6 * sy, 3 * sx, 3 * sy));
    }

private:
    bool FHot = false;
};

// What a result line keeps: its copy text, its two columns and whether it stands out.
constexpr int kCopyRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
constexpr int kValueRole = Qt::UserRole + 3;
constexpr int kHighlightRole = Qt::UserRole + 4;

// Paints a result line from its data: the name in a column of 190 at the left (muted, or
// bold when highlighted), the value filling the rest (bold unless highlighted), cut with
// an ellipsis when too long.
class TResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        // initStyleOption fills in the item's state for the style to draw. The text is cleared
        // after it, not before, because the call would put it back, and the style would then draw
        // it under the two columns.
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
        const bool highlighted = index.data(kHighlightRole).toBool();
        const QRect r = option.rect;
        const int margin = ToPixels(8);
        painter->save();
        QFont nameFont = option.font;
        // QFont refuses a pixel size of zero or less, so a very small zoom is held at 1.
        nameFont.setPixelSize(std::max(1, ToPixels(12)));
        nameFont.setBold(highlighted);
        painter->setFont(nameFont);
        painter->setPen(ToQColor(highlighted ? ThemeTextColor() : ThemeMutedTextColor()));
        // The margin is taken off the width as well, so the name ends where the value starts:
        // unzoomed it runs from 8 to 190 and the value begins at 190.
        const QRect nameRect(r.left() + margin, r.top(), ToPixels(190) - margin, r.height());
        const QString name = index.data(kNameRole).toString();
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, nameRect.width()));
        QFont valueFont = option.font;
        valueFont.setPixelSize(std::max(1, ToPixels(13)));
        valueFont.setBold(!highlighted);
        painter->setFont(valueFont);
        painter->setPen(ToQColor(ThemeTextColor()));
        // In a list narrower than the name column plus the margin the width would turn negative;
        // it is held at 0 instead.
        const QRect valueRect(r.left() + ToPixels(190), r.top(), std::max(0, r.width() - ToPixels(190) - margin), r.height());
        painter->drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(valueFont).elidedText(index.data(kValueRole).toString(), Qt::ElideRight,
                                                             valueRect.width()));
        painter->restore();
    }
    // The height is worked out from the zoom at each call, and the size hint stored in the item is
    // not consulted. Width 0 asks the list for no room sideways, as long texts are cut when
    // painted.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, ToPixels(28)); }
};

// A stored size hint is a number of pixels taken at the zoom of that moment, so it goes stale when
// the zoom changes. The ZoomChanged handler in the constructor runs this over the window's lists.
void SetItemHeights(QListWidget* list)
{
    const int height = ToPixels(28);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(QSize(0, height));
}

}  // namespace

// ---- "tools.ini" ------------------------------------------------------------------------

QString ToolsIniPath()
{
    // Lies in the folder of the settings file and so moves with it.
    return QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/tools.ini");
}

// The file is opened anew at each call, so a value written a moment ago by another tool window is
// seen. A failure while opening or reading counts as a missing value and gives the default.
QString ReadToolValue(const QString& section, const QString& key, const QString& def)
{
    try {
        const IniFile ini(ToolsIniPath());
        return ini.ReadString(section, key, def);
    } catch (...) {
        return def;
    }
}

// Keys and values are paired by position, and surplus entries of the longer list are ignored.
// Errors are swallowed, because this runs while windows close; the caller cannot tell whether the
// values were stored.
void WriteToolValues(const QString& section, const QStringList& keys, const QStringList& values)
{
    try {
        const QString path = ToolsIniPath();
        // The folder may not exist yet when the first value is saved.
        QDir().mkpath(QFileInfo(path).absolutePath());
        IniFile ini(path);  // raises for a file that exists but cannot be read: nothing is written
        for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i)
            ini.WriteString(section, keys[i], values[i]);
        ini.UpdateFile();
    } catch (...) {
    }
}

// ---- hook points ------------------------------------------------------------------------

TBuildSpeed& BuildSpeedHook()
{
    // Empty until some other code assigns it, which is why BuildSpeed tests it before calling.
    // Being a local static, it exists from the first use on, whatever the order in which files are
    // initialized.
    static TBuildSpeed hook;
    return hook;
}

TShutdownSpeedTests& ShutdownSpeedTestsHook()
{
    static TShutdownSpeedTests hook;
    return hook;
}

// ---- opening and closing ------------------------------------------------------------------

TToolWindow* FindToolWindow(const QString& key)
{
    // Keys are compared in lower case, as OpenToolWindow stores them. The pointer is good only
    // while the window is open.
    auto it = ToolWindows().find(key.toLower());
    return it == ToolWindows().end() ? nullptr : it->second;
}

// Returns false only for a key that is not in the catalog. A tool that is already open keeps its
// place and contents and is just brought to the front.
bool OpenToolWindow(const QString& key)
{
    if (ToolIndex(key) < 0)
        return false;
    const QString lower = key.toLower();
    if (TToolWindow* open = FindToolWindow(lower)) {
        BringFormToFront(open);
        return true;
    }
    auto* window = new TToolWindow(lower);
    // Registered only once the constructor has succeeded, so a panel that throws while being built
    // leaves no entry behind.
    ToolWindows()[lower] = window;
    // Cascaded from the main window, wholly inside a screen's work area.
    QPoint cascade = window->pos();
    if (QWidget* main = MainWindow()) {
        // The count already includes the new window. With the main window at 100, 100 and no other
        // tool open, the first one aims at 250, 210 and the next at 280, 240. Without a main
        // window the position Qt gave it is the starting point.
        const int count = int(ToolWindows().size());
        cascade = QPoint(main->x() + 30 * count + 120, main->y() + 30 * count + 80);
    }
    PlaceCascaded(window, cascade);
    window->show();
    BringFormToFront(window);
    // The window is open by now, so an exception from the screen check or the log is dropped and
    // the result stays true.
    try {
        if (EnsureFormOnScreen(window))
            WriteLog(QStringLiteral("Tool window ") + lower + QStringLiteral(" was hidden or off screen and was moved"));
        WriteLog(QStringLiteral("Tool window opened: ") + lower);
    } catch (...) {
    }
    return true;
}

void CloseAllToolWindows()
{
    // The loop below takes windows out of the registry, which would invalidate an iterator running
    // over it, so it works on a copy of the pointers.
    std::vector<TToolWindow*> snapshot;
    for (const auto& [key, window] : ToolWindows())
        snapshot.push_back(window);
    // The windows are deleted directly and get no close event, so what closeEvent would save is
    // saved here. The two saves have separate try blocks so that a failure of the first does not
    // cost the user the second.
    for (TToolWindow* window : snapshot) {
        try {
            window->SavePlacement();
        } catch (...) {
        }
        try {
            window->SaveToolFields();
        } catch (...) {
        }
        ForgetWindow(window->Key(), window);
        delete window;
    }
    // Runs after the windows and the speed panels inside them have been deleted, and is skipped
    // when nobody has set the hook.
    if (ShutdownSpeedTestsHook())
        ShutdownSpeedTestsHook()(3000);
}

// Both registrations hand over functions, so the windows to close and the path of tools.ini are
// looked up when they are asked for, not now.
void InstallToolWindows()
{
    CloseAllToolWindowsHook() = [] { CloseAllToolWindows(); };
    AddStoreFiles([] { return QStringList{ToolsIniPath()}; });
}

// ---- the window ----------------------------------------------------------------------------

TToolWindow::TToolWindow(const QString& key) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FKey(key)
{
    // Qt frees the window some time after it has closed; nobody else has to delete it, except
    // CloseAllToolWindows, which does not go through close().
    setAttribute(Qt::WA_DeleteOnClose, true);
    const int index = ToolIndex(key);
    const QString caption = index >= 0 ? ToolCatalog[index].Caption.toString() : key;
    setWindowTitle(caption + QStringLiteral(" - Pelidorion"));
    // Has to come before BuildTitleBar, which reads this flag to set the check box. Setting it
    // before the first show also avoids the hiding that a flag change causes on a visible window.
    if (ReadToolValue(key, QStringLiteral("OnTop"), QStringLiteral("0")) == QLatin1String("1") && !OnWayland())
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FillBackground(this, ThemePanelColor());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildTitleBar(caption);
    column->addWidget(FTitleBar);

    // The body lies in a room of its own that scrolls (down and sideways) where the window,
    // kept inside a small screen, is smaller than the body's controls at the zoom.
    auto* bodyRoom = new QWidget(this);
    bodyRoom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);  // the body's size grows no window
    auto* roomLayout = new QVBoxLayout(bodyRoom);
    roomLayout->setContentsMargins(0, 0, 0, 0);
    FBody = new QWidget(bodyRoom);
    FBody->setObjectName(QStringLiteral("ToolBody"));
    roomLayout->addWidget(FBody);
    FBodyLayout = new QVBoxLayout(FBody);
    FBodyLayout->setContentsMargins(12, 8, 12, 0);
    FBodyLayout->setSpacing(8);
    // Takes the height the rows leave over and so keeps them at the top. AddToolFill removes it
    // when a widget is to have that height.
    FRest = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    FBodyLayout->addItem(FRest);
    column->addWidget(bodyRoom, 1);
    // A width change of the body reaches BodyResize through eventFilter, because the intro text
    // may then wrap differently.
    FBody->installEventFilter(this);
    ScrollWhenTooHigh(bodyRoom, FBody, QStringLiteral("ToolBodyScroll"), TScrollWays::DownAndSideways);

    // Appends itself to the window's layout, so it must follow the title bar and the body to end
    // up at the bottom.
    BuildStatusBar();

    FHover = THoverHelper::CreateFor(this, [] { return ToolHoverSwitch(); });

    // Set while a panel fills its fields, so that handlers testing it, such as OnTopChange, do not
    // take this for input by the user. It is cleared on an exception too.
    FUpdating = true;
    // These sizes are at zoom 1 and serve the tools that set none of their own below, such as
    // speed.
    int width = 640, height = 720;
    try {
        if (key == QLatin1String("subnet")) {
            width = 600, height = 680;
            BuildSubnet();
        } else if (key == QLatin1String("numbers")) {
            width = 640, height = 520;
            BuildNumbers();
        } else if (key == QLatin1String("units")) {
            width = 860, height = 580;
            BuildUnits();
        } else if (key == QLatin1String("speed")) {
            BuildSpeed();
        }
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
    // The lists exist only after the panel has been built, and a tool has just some of them, so
    // each pointer is tested.
    if (FHover) {
        if (FResults)
            FHover->TrackRows(FResults);
        if (FUnits && FUnits->Cats)
            FHover->TrackRows(FUnits->Cats);
        if (FUnits && FUnits->FromList)
            FHover->TrackRows(FUnits->FromList);
    }
    // Waits until the fields are filled and FUpdating is off, so the first results come from the
    // finished input.
    Recalc();

    // Zoomed; opening shrinks it to the screen's work area (PlaceCascaded).
    resize(int(std::lround(width * ContentZoomScale())), int(std::lround(height * ContentZoomScale())));
    MakeFormZoomable(this);
    // Row heights are stored in pixels and the intro's wrapping depends on its font, so both are
    // redone after a zoom. Passing this as the context ends the connection with the window.
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this](bool) {
        for (QListWidget* list : findChildren<QListWidget*>())
            SetItemHeights(list);
        BodyResize();
    });
}

TToolWindow::~TToolWindow()
{
    // Covers a window deleted without a close event. After closeEvent the entry is already gone,
    // or belongs to a newer window, and nothing happens.
    ForgetWindow(FKey, this);
}

// Builds the row of caption, drag area, check box and close button above a line of 1, then tells
// the shell which points of the window count as its top bar. The caller adds FTitleBar to the
// layout.
void TToolWindow::BuildTitleBar(const QString& caption)
{
    FTitleBar = new QWidget(this);
    FTitleBar->setObjectName(QStringLiteral("ToolTitleBar"));
    FTitleBar->setFixedHeight(32);
    FTitleBar->setToolTip(kDragHint);
    auto* stack = new QVBoxLayout(FTitleBar);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* rowWidget = new QWidget(FTitleBar);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(0);
    stack->addWidget(rowWidget, 1);
    auto* line = new QWidget(FTitleBar);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    FillBackground(line, ThemeLineColor());
    stack->addWidget(line);

    FCaption = NewLabel(rowWidget, caption, 12, ThemeTextColor(), true);
    // A label that lets the mouse through would show no tip of its own and would not be found by
    // the childAt test below.
    FCaption->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FCaption->setFixedWidth(int(MeasureTextWidth(caption, 8, 60, true)));
    FCaption->setToolTip(kDragHint);
    row->addWidget(FCaption, 0, Qt::AlignVCenter);

    FDragArea = new QWidget(rowWidget);
    FDragArea->setObjectName(QStringLiteral("ToolDragArea"));
    FDragArea->setCursor(Qt::SizeAllCursor);
    FDragArea->setToolTip(kDragHint);
    auto* dragLayout = new QHBoxLayout(FDragArea);
    dragLayout->setContentsMargins(0, 0, 0, 0);
    FGripDots = new TGripDots(FDragArea);
    dragLayout->addWidget(FGripDots, 0, Qt::AlignCenter);
    // Enter and Leave of this area light and dim the dots, in eventFilter.
    FDragArea->installEventFilter(this);
    row->addWidget(FDragArea, 1);

    const QString onTopText = QStringLiteral("Stay on top");
    FOnTop = new QCheckBox(onTopText, rowWidget);
    FOnTop->setObjectName(QStringLiteral("StayOnTop"));
    FOnTop->setFixedWidth(int(MeasureTextWidth(onTopText, 34, 100, false)));
    // Set before the signal is connected, so restoring the stored choice does not run OnTopChange.
    FOnTop->setChecked(windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    FOnTop->setToolTip(QStringLiteral("Keep this window in front of all other windows, so it stays in view while you "
                                      "work in another program"));
    FOnTop->setVisible(!OnWayland());
    connect(FOnTop, &QCheckBox::toggled, this, [this](bool on) { OnTopChange(on); });
    row->addWidget(FOnTop, 0, Qt::AlignVCenter);
    row->addSpacing(8);

    FCloseBtn = new QWidget(rowWidget);
    FCloseBtn->setObjectName(QStringLiteral("ToolClose"));
    FCloseBtn->setFixedWidth(46);
    FCloseBtn->setCursor(Qt::PointingHandCursor);
    FCloseBtn->setAutoFillBackground(true);
    FCloseBtn->setToolTip(QStringLiteral("Close this tool (Esc does the same). It remembers what you typed."));
    auto* closeLayout = new QHBoxLayout(FCloseBtn);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    const QString iconFont = IconFontName();
    // Stays empty when there is no icon font or the font has no such glyph; a plain X then takes
    // its place in the label's normal font family.
    const QString glyph = iconFont.isEmpty() ? QString() : IconFontText(0xE8BB);
    FCloseGlyph = NewLabel(FCloseBtn, glyph.isEmpty() ? QStringLiteral("X") : glyph, glyph.isEmpty() ? 13 : 12,
                           ThemeAccentColor(), glyph.isEmpty());
    if (!glyph.isEmpty()) {
        QFont font = FCloseGlyph->font();
        font.setFamily(iconFont);
        FCloseGlyph->setFont(font);
    }
    FCloseGlyph->setAlignment(Qt::AlignCenter);
    // Lifts the height limits of the label so it fills the button and the sign is centred in its
    // whole height.
    FCloseGlyph->setMinimumHeight(0);
    FCloseGlyph->setMaximumHeight(QWIDGETSIZE_MAX);
    closeLayout->addWidget(FCloseGlyph);
    FCloseBtn->installEventFilter(this);
    // Fully transparent at rest, so the panel colour shows through. eventFilter switches to the
    // hover colour and back to this same value.
    FillBackground(FCloseBtn, WithAlpha(ThemePanelColor(), 0));
    row->addWidget(FCloseBtn);

    // The first function decides whether a point belongs to the top bar: the drag area, the
    // caption, the bar itself or its direct children, such as the empty places of the row. The
    // check box and the close button are children of the row, not of the bar, so they do not match
    // and keep their clicks.
    SetOwnTopBar(
        this, true,
        [this](int x, int y) {
            // childAt wants the widget's own units, so the coordinates are divided by the window's
            // scale: at 1.5, an x of 300 becomes 200.
            const double scale = WindowScale(this);
            const QPoint at(int(x / scale), int(y / scale));
            QWidget* hit = childAt(at);
            return hit && (hit == FDragArea || hit == FCaption || hit->parentWidget() == FTitleBar ||
                           hit == FTitleBar);
        },
        [this] { TitleMouseDown(); });
    SetGripHot(false);
}

void TToolWindow::BuildStatusBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolStatusBar"));
    bar->setFixedHeight(26);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(0);
    FStatus = NewLabel(bar, QString(), 12, ThemeMutedTextColor(), false);
    FStatus->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FStatus->setMinimumWidth(0);
    FStatus->setToolTip(QStringLiteral("What the tool did last (for example what it copied)"));
    // With an ignored width a long message is cut off and cannot widen the window.
    FStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(FStatus, 1, Qt::AlignVCenter);
    // QSizeGrip resizes the top-level window it sits in, not the bar. The frameless window has no
    // native border to pull at.
    auto* grip = new QSizeGrip(bar);
    grip->setFixedWidth(22);
    grip->setToolTip(QStringLiteral("Drag to make the window bigger or smaller"));
    row->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    // The cast relies on the constructor having given the window a QVBoxLayout before this is
    // called.
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

void TToolWindow::SetGripHot(bool hot)
{
    // FGripDots is kept as a plain widget because TGripDots is known only in this file;
    // BuildTitleBar puts nothing else into it, so the static cast holds.
    if (auto* dots = static_cast<TGripDots*>(FGripDots))
        dots->SetHot(hot);
}

// A press on the top bar dims the dots at once and does not wait for a Leave event.
void TToolWindow::TitleMouseDown()
{
    SetGripHot(false);
}

void TToolWindow::OnTopChange(bool checked)
{
    if (FUpdating)
        return;
    // Changing a window flag hides a visible window, so its state is noted first and it is shown
    // again. That runs ToolShow once more, where FPlaced prevents a second placement.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, checked);
    if (shown)
        show();
    WriteToolValues(FKey, {QStringLiteral("OnTop")}, {checked ? QStringLiteral("1") : QStringLiteral("0")});
    // Qt may make a new native window for the changed flags, so the icons and the position in
    // front are set again.
    SetWindowIcons(this);
    BringFormToFront(this);
    SetToolStatus(checked ? QStringLiteral("This window now stays in front of other windows.")
                          : QStringLiteral("This window no longer stays in front."),
                  false);
}

// ---- building blocks ------------------------------------------------------------------------

QWidget* TToolWindow::AddToolRow(int height)
{
    // Rows go in at index FRowCount, ahead of whatever ends the layout: the third row lands at
    // index 2, above the spacer or the fill widget. Rows therefore stay in the order of the calls,
    // even when one is added after AddToolFill.
    auto* row = new QWidget(FBody);
    row->setFixedHeight(height);
    FNextY += 1000;
    FBodyLayout->insertWidget(FRowCount++, row);
    return row;
}

void TToolWindow::AddToolFill(QWidget* widget)
{
    // Spacer and widget would otherwise share the free height. removeItem only takes the spacer
    // out of the layout and leaves it to the caller, hence the delete; the null keeps a second
    // call from touching it again.
    if (FRest) {
        FBodyLayout->removeItem(FRest);
        delete FRest;
        FRest = nullptr;
    }
    widget->setParent(FBody);
    FBodyLayout->addWidget(widget, 1);
}

void TToolWindow::AddToolIntro(const QString& text)
{
    // The height of 40 is provisional; BodyResize replaces it once the width is known and the
    // wrapped text can be measured.
    FIntroRow = AddToolRow(40);
    auto* layout = new QHBoxLayout(FIntroRow);
    layout->setContentsMargins(0, 0, 0, 0);
    FIntro = NewLabel(FIntroRow, text, 12, ThemeMutedTextColor(), false);
    FIntro->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FIntro->setWordWrap(true);
    FIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FIntro->setMinimumHeight(0);
    FIntro->setMaximumHeight(QWIDGETSIZE_MAX);
    // The text's own size is ignored, so a long intro neither widens the body nor sets the row's
    // height behind BodyResize's back.
    FIntro->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    FIntro->setToolTip(text);
    layout->addWidget(FIntro);
}

// Fits the height of the intro row to its wrapped text. It runs on showing, on a resize of the
// body and after a zoom, and does nothing to the intro while the body is still too narrow to
// measure.
void TToolWindow::BodyResize()
{
    if (FIntro && FIntroRow && FBody->width() > 20) {
        // The text is measured in the font as it is now, over the room at that font's scale.
        const double scale = std::max(0.01, FontZoomScale(FIntro));
        // Both scales are kept above zero because they are divided by below.
        const double zoom = std::max(0.01, ZoomScaleOf(this));
        const QMargins margins = FBodyLayout->contentsMargins();
        // Pixels are turned into unzoomed units, less 4 to spare. A body of 900 at zoom 1.5 with
        // margins of 18 on both sides gives (900 - 36) / 1.5 - 4 = 572 units, and at a font scale
        // of 1.5 the text is wrapped at 858 pixels.
        const double roomUnits = (FBody->width() - margins.left() - margins.right()) / zoom - 4;
        const int widthPx = int(roomUnits * scale);
        const QFontMetrics metrics(FIntro->font());
        const QRect box = metrics.boundingRect(QRect(0, 0, std::max(1, widthPx), 100000), Qt::TextWordWrap, FIntro->text());
        // Back to units, rounded up, with 6 to spare: a text 48 pixels high at a font scale of 1.5
        // gives 32 + 6 = 38.
        const double units = std::ceil(box.height() / scale) + 6;
        const QSize current = MinimumSizeUnits(FIntroRow);
        // A new row height can resize the body, and that event leads back here. Leaving an
        // unchanged height alone ends the circle.
        if (std::abs(current.height() - units) > 0.5)
            SetSizeUnits(FIntroRow, 0, int(units), QWIDGETSIZE_MAX, int(units));
    }
    ArrangeNumberRows();
}

QLineEdit* TToolWindow::MakeToolEdit(QWidget* row, const QString& prompt, const QString& hint)
{
    // A row that already has a layout gets the edit added to it, so several calls put fields side
    // by side. Such a layout must be a QBoxLayout, since the cast does not check, and its margins
    // are set to 0.
    auto* layout = row->layout() ? static_cast<QBoxLayout*>(row->layout()) : new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    edit->setPlaceholderText(prompt);
    edit->setToolTip(hint);
    layout->addWidget(edit);
    return edit;
}

QListWidget* TToolWindow::MakeResultList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // The view measures one row and takes the rest to be as high, so rows of differing heights
    // must not be mixed in such a list.
    list->setUniformItemSizes(true);
    return list;
}

// Sets FResults, which the other result methods work on. It has to run before the first
// AddToolResult, as lines added earlier are dropped.
QListWidget* TToolWindow::MakeToolResults(QWidget* parent, const QString& hint)
{
    FResults = MakeResultList(parent);
    FResults->setItemDelegate(new TResultDelegate(FResults));
    FResults->setToolTip(hint);
    // The row number is looked up at the click, so it is right even after the lines have been
    // replaced.
    connect(FResults, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ToolResultClick(FResults->row(item)); });
    return FResults;
}

void TToolWindow::AddToolResult(const QString& name, const QString& value, const QString& copyText, const QString& hint,
                                bool highlighted)
{
    if (!FResults)
        return;
    // Giving the list as parent appends the item at the end and makes the list its owner.
    auto* item = new QListWidgetItem(FResults);
    item->setData(kCopyRole, copyText);
    item->setData(kNameRole, name);
    item->setData(kValueRole, value);
    item->setData(kHighlightRole, highlighted);
    QString tip = hint;
    if (tip.isEmpty())
        tip = copyText.isEmpty()
                  ? name + QLatin1Char(' ') + value
                  : name + QStringLiteral(": ") + value + QStringLiteral(". Click to copy ") + copyText + QLatin1Char('.');
    item->setToolTip(tip);
    item->setSizeHint(QSize(0, ToPixels(28)));
}

// An empty result stands both for a row outside the list and for a line without copy text;
// ToolResultClick ignores the click in either case.
QString TToolWindow::ResultCopyText(int row) const
{
    if (!FResults || row < 0 || row >= FResults->count())
        return QString();
    return FResults->item(row)->data(kCopyRole).toString();
}

// Gives one line of text per result, name and value parted by a space and closed with CR LF, the
// last one included. Trimming removes the space left where name or value is empty.
QString TToolWindow::ResultLinesText() const
{
    QString text;
    for (int i = 0; FResults && i < FResults->count(); ++i) {
        const QListWidgetItem* item = FResults->item(i);
        text += (item->data(kNameRole).toString() + QLatin1Char(' ') + item->data(kValueRole).toString()).trimmed() +
                QStringLiteral("\r\n");
    }
    return text;
}

void TToolWindow::ToolResultClick(int row)
{
    const QString copy = ResultCopyText(row);
    if (copy.isEmpty())
        return;
    CopyText(copy);
    SetToolStatus(QStringLiteral("Copied ") + copy, false);
}

void TToolWindow::SetToolStatus(const QString& text, bool isError)
{
    FStatus->setText(text);
    SetLabelColor(FStatus, isError ? ThemeBadColor() : ThemeMutedTextColor());
}

QString TToolWindow::StatusText() const
{
    return FStatus->text();
}

// ---- the speed tool ------------------------------------------------------------------------

void TToolWindow::BuildSpeed()
{
    AddToolIntro(QStringLiteral("Measures download, upload, ping and jitter. Internet: against the nearest Cloudflare "
                                "speed test server (only made-up data is sent). Local network: against another "
                                "computer running Pelidorion with \"Let other computers test against this one\" on."));
    // With no hook, or a hook that returns null, the window shows only the intro and FSpeed stays
    // null, which the later casts on it cope with.
    if (!BuildSpeedHook())
        return;
    FSpeed = BuildSpeedHook()(*this, FBody);
    if (!FSpeed)
        return;
    AddToolFill(FSpeed);
    // A panel without this interface is still shown, but its mode and host are neither restored
    // nor saved. A stored mode other than "local" means internet.
    if (auto* panel = dynamic_cast<IToolSpeedPanel*>(FSpeed)) {
        panel->SetLocal(ReadToolValue(QStringLiteral("speed"), QStringLiteral("Mode"), QStringLiteral("internet")) ==
                        QLatin1String("local"));
        panel->SetHost(ReadToolValue(QStringLiteral("speed"), QStringLiteral("Host"), QString()));
    }
}

// The constructor builds one panel at most, so the first pointer that is set names the tool. The
// speed tool has nothing to recalculate here.
void TToolWindow::Recalc()
{
    if (FSubnet)
        RecalcSubnet();
    else if (FNumbers)
        RecalcNumbers();
    else if (FUnits)
        RecalcUnits();
}

// ---- showing, keys, closing ----------------------------------------------------------------

void TToolWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ToolShow();
}

void TToolWindow::ToolShow()
{
    SetMinWindowSizeLater(this, 400, 300);
    SetWindowIcons(this);
    BodyResize();
    // A window can be shown again, for instance after OnTopChange. Only the first show may place
    // it, or it would jump back to its stored position.
    if (FPlaced)
        return;
    // Set now and not in the queued call, so a second show before that call does not queue another
    // one.
    FPlaced = true;
    // Placed once the showing is through: a window state set while it is being shown
    // loses its normal rectangle.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ApplyStoredPlacement();
            FocusFirst();
        },
        Qt::QueuedConnection);
}

// Reads what SavePlacement wrote: left, top, right, bottom and 1 for maximized. "100,80,740,800,0"
// is a normal window between those edges. A missing entry splits into a single part, fails the
// count of five and leaves the opening position as it is.
void TToolWindow::ApplyStoredPlacement()
{
    const QStringList parts = ReadToolValue(QStringLiteral("Places"), FKey, QString()).split(QLatin1Char(','));
    if (parts.size() != 5)
        return;
    const TPlaceRect rect{parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt(),
                          parts[3].trimmed().toInt()};
    const bool maximized = parts[4].trimmed() == QLatin1String("1");
    // On this path a stored size below 200 x 150 is ignored and the opening size stays; the
    // maximized mark is not used.
    if (!WindowSystem().CanPlaceWindows()) {
        // The window system places the window; only the size comes back.
        if (rect.Width() >= 200 && rect.Height() >= 150)
            resize(rect.Width(), rect.Height());
        return;
    }
    SetNormalPlacement(this, rect, maximized);
}

void TToolWindow::FocusFirst()
{
    // A cast of a null FSpeed gives null, so a window without a panel simply sets no focus.
    if (FSubnet)
        FSubnet->Addr->setFocus();
    else if (FNumbers)
        FNumbers->Expr->setFocus();
    else if (FUnits)
        FUnits->Amount->setFocus();
    else if (auto* panel = dynamic_cast<IToolSpeedPanel*>(FSpeed))
        panel->FocusFirst();
}

// Receives the keys that the focused field has left unhandled. Zoom and tab keys come first, so
// Esc closes the window only if neither of them has claimed it.
void TToolWindow::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    QString text = event->text();
    if (HandleZoomKey(key, text, event->modifiers()) || HandleTabKeys(this, key, text, event->modifiers())) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TToolWindow::wheelEvent(QWheelEvent* event)
{
    if (HandleZoomWheel(event->modifiers(), event->angleDelta().y(), this, event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void TToolWindow::closeEvent(QCloseEvent* event)
{
    // Both saves come before the base class handles the event, while the window and its fields are
    // still as the user left them.
    SavePlacement();
    SaveToolFields();
    // Not left to the destructor, which runs later: OpenToolWindow would until then find the
    // closing window and raise it instead of making a new one.
    ForgetWindow(FKey, this);
    QWidget::closeEvent(event);
}

void TToolWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(ThemePanelColor()));
    QPen pen(ToQColor(ThemeLineColor()));
    pen.setWidth(2);
    painter.setPen(pen);
    // A pen of 2 is drawn half to either side of its line, so the rectangle is moved in by 1 and
    // the frame covers the outermost 2 of the window.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

bool TToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FBody && event->type() == QEvent::Resize) {
        BodyResize();
    } else if (watched == FDragArea) {
        if (event->type() == QEvent::Enter)
            SetGripHot(true);
        else if (event->type() == QEvent::Leave)
            SetGripHot(false);
    } else if (watched == FCloseBtn) {
        if (event->type() == QEvent::Enter) {
            FillBackground(FCloseBtn, ThemeCloseHoverColor());
            SetLabelColor(FCloseGlyph, ThemeCloseGlyphColor());
        } else if (event->type() == QEvent::Leave) {
            FillBackground(FCloseBtn, WithAlpha(ThemePanelColor(), 0));
            SetLabelColor(FCloseGlyph, ThemeAccentColor());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The left button must be let go over the close button, so pressing it and dragging
            // away cancels the closing.
            if (mouse->button() == Qt::LeftButton && FCloseBtn->rect().contains(mouse->position().toPoint())) {
                // Queued so that this mouse event is finished before the window starts to close.
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- saving ----------------------------------------------------------------------------------

void TToolWindow::SavePlacement()
{
    // The normal rectangle is stored even for a maximized window, so it has a size to return to.
    // If it cannot be had, nothing is written and the earlier entry stays.
    TPlaceRect rect;
    bool maximized = false;
    if (!GetNormalPlacement(this, rect, maximized))
        return;
    WriteToolValues(QStringLiteral("Places"), {FKey},
                    {QString::asprintf("%d,%d,%d,%d,%d", rect.Left, rect.Top, rect.Right, rect.Bottom, maximized ? 1 : 0)});
}

// Stores the raw texts and the chosen numbers, not the results, which Recalc works out again at
// the next opening. The speed panel is asked through its interface, and a window without a panel
// writes nothing.
void TToolWindow::SaveToolFields()
{
    if (FSubnet) {
        WriteToolValues(QStringLiteral("subnet"),
                        {QStringLiteral("Address"), QStringLiteral("Check"), QStringLiteral("Split")},
                        {FSubnet->Addr->text(), FSubnet->Check->text(), FSubnet->Split->text()});
    } else if (FNumbers) {
        WriteToolValues(QStringLiteral("numbers"), {QStringLiteral("Text"), QStringLiteral("Base"), QStringLiteral("Bits")},
                        {FNumbers->Expr->text(), QString::number(FNumbers->Base), QString::number(FNumbers->Bits)});
    } else if (FUnits) {
        WriteToolValues(QStringLiteral("units"), {QStringLiteral("Category"), QStringLiteral("From"), QStringLiteral("Amount")},
                        {QString::number(FUnits->Cat), QString::number(FUnits->From), FUnits->Amount->text()});
    } else if (auto* panel = dynamic_cast<IToolSpeedPanel*>(FSpeed)) {
        WriteToolValues(QStringLiteral("speed"), {QStringLiteral("Mode"), QStringLiteral("Host")},
                        {panel->Local() ? QStringLiteral("local") : QStringLiteral("internet"), panel->Host()});
    }
}

}  // namespace pelidor
