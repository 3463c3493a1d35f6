// The update bar: a strip under the window's top that offers a newer release from the
// server ("Later" / "Update now").

#include "app/MainForm.h"
#include "app/shell/TopBar.h"
#include "app/update/Update.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "platform/Clock.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace pelidor {

namespace {

// Builds a strip in the window that offers a newer release, and keeps it in step with the shared
// update state. BuildUpdateBar must run first: it makes the widgets, stores them in that state and
// leaves the bar hidden. RefreshUpdateBar then decides from the mode, the known version and the
// busy flag whether the bar shows. The buttons lead to UpdateNowClick and LaterClick, and without
// a bar the refresh and padding calls do nothing.
const QString kNowHint = QStringLiteral("Downloads the new version, checks it, closes Pelidorion and starts the new "
                                        "version. Your settings stay as they are.");
const QString kBarHint = QStringLiteral(
    "A new version of Pelidorion is on the server. Nothing is installed until you press Update now.");

QString ColourText(TAlphaColor colour)
{
    // HexArgb keeps the alpha that a plain "#RRGGBB" name would drop: opaque red becomes
    // "#ffff0000".
    return ToQColor(colour).name(QColor::HexArgb);
}

void PaintBar(QWidget* bar)
{
    // The selector matches by object name, so the labels inside, which are QFrames too, get no
    // border. Renaming the bar means changing it here as well.
    bar->setStyleSheet(QStringLiteral("QFrame#UpdateBar { background: %1; border: 1px solid %2; }")
                           .arg(ColourText(ThemeAccentTintColor()), ColourText(ThemeAccentColor())));
}

QPushButton* BarButton(QWidget* parent, const QString& caption, int minimum, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    // The object name follows from the caption: every caption other than "Later" gives
    // "UpdateNow".
    button->setObjectName(caption == QLatin1String("Later") ? QStringLiteral("UpdateLater")
                                                            : QStringLiteral("UpdateNow"));
    button->setFixedSize(int(std::ceil(MeasureTextWidth(caption, 28, minimum, false))), 30);
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

void BuildUpdateBar(TMainForm& form)
{
    QWidget* root = form.ZoomRoot();
    if (!root || !root->layout())
        return;
    TUpdateState& state = UpdateState(form);
    auto* bar = new QFrame(root);
    bar->setObjectName(QStringLiteral("UpdateBar"));
    bar->setFixedHeight(44);
    bar->setToolTip(kBarHint);
    PaintBar(bar);
    auto* layout = new QHBoxLayout(bar);
    // 44 high less 7 above and 7 below leaves exactly the 30 of the buttons.
    layout->setContentsMargins(16, 7, 8, 7);
    layout->setSpacing(0);

    state.Text = NewLabel(bar, QString(), 13, ThemeTextColor(), false);
    state.Text->setObjectName(QStringLiteral("UpdateText"));
    state.Text->setWordWrap(false);
    state.Text->setTextFormat(Qt::PlainText);
    state.Text->setMinimumWidth(40);
    // With Ignored the text's own width does not count, so a long text cannot widen the window or
    // push the buttons out; the stretch of 1 gives the label what room is left.
    state.Text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    state.Text->setToolTip(kBarHint);
    state.Text->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    ElideLabel(state.Text);
    layout->addWidget(state.Text, 1);

    // The buttons at the right: Update now, then Later.
    state.NowBtn = BarButton(bar, QStringLiteral("Update now"), 110, kNowHint);
    state.LaterBtn = BarButton(bar, QStringLiteral("Later"), 80,
                               QStringLiteral("Hide this for now. Pelidorion asks again tomorrow or at the next start."));
    layout->addSpacing(8);
    layout->addWidget(state.NowBtn, 0, Qt::AlignVCenter);
    layout->addSpacing(8);
    layout->addWidget(state.LaterBtn, 0, Qt::AlignVCenter);
    QObject::connect(state.NowBtn, &QPushButton::clicked, bar, [&form] { UpdateNowClick(form); });
    QObject::connect(state.LaterBtn, &QPushButton::clicked, bar, [&form] { LaterClick(form); });

    // The cast is unchecked: the root's layout must be a QBoxLayout.
    auto* rootLayout = static_cast<QBoxLayout*>(root->layout());
    QWidget* body = root->findChild<QWidget*>(QStringLiteral("Body"), Qt::FindDirectChildrenOnly);
    // The bar takes the body's place and moves it down: with the body at index 1, the bar becomes
    // 1 and the body 2. Without a body it goes to the top, and the -1 of a body outside this
    // layout is raised to 0.
    const int at = body ? rootLayout->indexOf(body) : 0;
    rootLayout->insertWidget(std::max(0, at), bar);
    state.Bar = bar;
    bar->hide();
}

void RefreshUpdateBar(TMainForm& form)
{
    TUpdateState& state = UpdateState(form);
    if (!state.Bar)
        return;
    // While an update runs, the text and the buttons stay as they are; only the bar is kept
    // visible.
    if (state.Busy) {
        state.Bar->show();
        return;
    }
    // Painted again on each pass that is not busy, so that the bar follows a change of theme
    // colours.
    PaintBar(state.Bar);
    state.NowBtn->setText(QStringLiteral("Update now"));
    state.LaterBtn->show();
    if (form.Settings().IsServer() && state.Known && IsNewerVersion(state.Version)) {
        state.NowBtn->setToolTip(kNowHint);
        const QString text = UpdateBarText(state);
        state.Text->setText(text);
        state.Text->setToolTip(text + QStringLiteral("\r\nNothing is installed until you press ") +
                               state.NowBtn->text() + u'.');
        state.NowBtn->setEnabled(true);
        state.LaterBtn->setEnabled(true);
        state.Bar->show();
    } else {
        state.Bar->hide();
    }
}

void LaterClick(TMainForm& form)
{
    TUpdateState& state = UpdateState(form);
    // Only hides the bar: the release stays in the state, so a later RefreshUpdateBar can show it
    // again.
    form.LogLine(QStringLiteral("Update ") + state.Version + QStringLiteral(": Later."));
    if (state.Bar)
        state.Bar->hide();
    form.UpdLastCheck() = CurrentClock()->Now();
}

void SetUpdateBarPadding(TMainForm& form, int padding)
{
    TUpdateState& state = UpdateState(form);
    if (state.Bar && state.Bar->layout()) {
        QMargins margins = state.Bar->layout()->contentsMargins();
        // Replaces the right margin and does not add to it: a padding of 140 turns 16, 7, 8, 7
        // into 16, 7, 140, 7.
        margins.setRight(padding);
        state.Bar->layout()->setContentsMargins(margins);
    }
}

}  // namespace pelidor
