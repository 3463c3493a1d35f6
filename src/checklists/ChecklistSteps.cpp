// The step cards of the checklist view: one card per step with its number, tick box, text,
// note, script, links, websites and pictures; the technician's own ticks, recording a
// completion, the More menu, the pictures and the overlay, and what a click on a part does.

#include "checklists/ChecklistEditRules.h"
#include "checklists/ChecklistRules.h"
#include "checklists/ChecklistView.h"
#include "checklists/ChecklistWidgets.h"
#include "app/shell/TabKeys.h"
#include "checklists/server/ChecklistPictures.h"
#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "core/LookServices.h"
#include "core/Remote.h"
#include "core/ServerState.h"
#include "documents/open/DocOpen.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <QCheckBox>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace pelidor {

using namespace checklist;

namespace {

// Sizes at 100 %; Place converts them.
void Place(QWidget* widget, int x, int y, int w, int h, double scale)
{
    // The old size limits are lifted first because Qt clamps setGeometry to a widget's minimum and
    // maximum size. Each edge is rounded by itself, halves away from zero: at scale 1.25 an x of
    // 66 gives 82.5 and lands on pixel 83.
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget->setGeometry(int(std::lround(x * scale)), int(std::lround(y * scale)), int(std::lround(w * scale)),
                        int(std::lround(h * scale)));
}

// The card owns the button as its parent. The caller still has to place it and connect its click.
// The tag names the step, or the step and the action together where a step has several buttons.
QPushButton* CardButton(QWidget* card, const QString& caption, const QString& hint, qint32 tag)
{
    auto* button = new QPushButton(caption, card);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    SetTags(button, tag);
    return button;
}

}  // namespace

// ---- building the cards -------------------------------------------------------------------------

void TChecklistView::BuildSteps(const TChecklist& checklist, double width)
{
    TCompRun keep;
    const TCompRun* run = CurrentRun(keep);
    const bool runMode = run && !run->Done;
    const double scale = BodyScale();
    // With no steps there is nothing to slice, so one wrapped label fills the body and the pending
    // state is left untouched.
    if (checklist.Steps.isEmpty()) {
        const QString text = NoStepsText(checklist);
        auto* label = new TCheckLabel(FContent, text, 13, ThemeMutedTextColor(), false);
        label->SetWrap(true);
        const double height = MeasureTextHeight(text, width, 13, false, false) + 8;
        Place(label, 4, 4, int(width), int(height), scale);
        FContent->resize(Px(width + 8), Px(height + 8));
        return;
    }
    // The cards may be finished over several timer rounds, after this call has returned. FPending
    // therefore holds its own copy of the checklist and of the run, rather than pointers to the
    // argument or to the local variable keep.
    FPending.Body = FRebuilds;
    FPending.Checklist = checklist;
    FPending.RunMode = runMode;
    // Only an unfinished run is carried along; for a completed one the cards are built without
    // result rows.
    FPending.Run = runMode ? *run : TCompRun();
    FPending.Width = width;
    FPending.Next = 0;
    FPending.Top = 0;
    // The room shown: a new body is shown from its top.
    BuildCardSlice(FScroll->viewport()->height() / scale);
}

// Builds the next cards from FPending, stopping once this slice has at least kSliceCards cards and
// the stack reaches down to bottom, or when the steps run out. Bottom and Top are both in units at
// 100 %: a viewport 900 pixels high at scale 1.5 gives a bottom of 600, so cards 100 high with
// their gap of 8 go on until the sixth brings Top to 648, if kSliceCards is no more than six.
void TChecklistView::BuildCardSlice(double bottom)
{
    TPendingCards& p = FPending;
    const qint32 count = qint32(p.Checklist.Steps.size());
    const qint32 first = p.Next;
    while (p.Next < count && (p.Next - first < kSliceCards || p.Top < bottom)) {
        // BuildCard returns the card's height in unscaled units, so Top can be summed without
        // rounding to pixels on the way; 8 is the gap between cards.
        p.Top += BuildCard(p.Checklist, p.Next, p.Width, p.Top, p.RunMode, p.RunMode ? &p.Run : nullptr) + 8;
        ++p.Next;
    }
    // The body is only as tall as the cards built so far and grows with each slice.
    FContent->resize(Px(p.Width + 4), Px(p.Top));
    // p refers to FPending itself, so this assignment empties the member and lets go of the copied
    // checklist and run. Nothing may read p as the old state after it.
    if (p.Next >= count)
        p = TPendingCards();
    else
        FSliceTimer->start();  // a timer, not a queued call: the window paints and takes input between
}

// Lays one card out from top to bottom and returns its height at 100 %, without the gap. The
// variable y is the next free line inside the card: each part is placed at y and then moves it
// down by its own height. The caller must pass an i within the checklist's steps, and a run only
// in run mode.
double TChecklistView::BuildCard(const TChecklist& checklist, qint32 i, double width, double top, bool runMode,
                                 const TCompRun* run)
{
    const TCheckStep& step = checklist.Steps[i];
    const bool ticked = IsStepTicked(step.Id);
    const double scale = BodyScale();
    const int W = int(width);
    auto* card = new TCardBox(FContent, 6, ticked ? ThemeStepDoneColor() : ThemeStepColor(),
                              ticked ? ThemeLineColor() : ThemeStepLineColor(),
                              ticked ? ThemeLineColor() : ThemeStepBadgeColor());
    SetTags(card, i, QStringLiteral("step"));
    // The card holds the tick box and buttons: it must take the mouse for them to get it.
    card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    card->setToolTip(QStringLiteral("Step %1: tick it when it is done").arg(i + 1));

    // A step only the run holds is ticked and given results, not edited. The text column
    // keeps clear of "..." where the look's font and padding make it wider.
    const TChecklist* shown = Shown();
    // B is the width of the text column, which starts at x 66. It is narrowed further when the
    // menu button needs the room: with W 600 and a button 34 wide, the button starts at 558 and B
    // is at most 488, so the text ends at 554 and 4 units stay free.
    int B = int(TextColumnWidth(width));
    // The parameter is also called checklist, but a name before :: is looked up only among
    // namespaces and types, so this still reaches the namespace function.
    if (!checklist::IsReadOnly(&checklist) && shown && i < shown->Steps.size()) {
        auto* more = CardButton(card, QStringLiteral("..."),
                                QStringLiteral("Change this step: text, note, script, links, pictures, order (or "
                                               "right-click the step)"),
                                i);
        const int moreWidth = int(ButtonUnits(more, 22, 34, false));
        Place(more, W - 8 - moreWidth, 8, moreWidth, 26, scale);
        B = std::min(B, W - 66 - 8 - moreWidth - 4);
        // The menu position is worked out at the click, not here, because the card can have been
        // scrolled since it was built.
        connect(more, &QPushButton::clicked, this, [this, i, more] { ShowStepMenu(i, BelowOf(more)); });
    }

    const QString family = UiFontFamily(upChecklist);
    auto* number = new TCheckLabel(card, QString::number(i + 1) + QLatin1Char('.'),
                                   ScaledFontSize(upChecklist, 14), ThemeTextColor(), true);
    number->SetFamily(family);
    Place(number, 10, 9, 28, 28, scale);

    auto* tick = new QCheckBox(card);
    // The state is set before toggled is connected further down. The other way round, building the
    // card of a ticked step would count as a click, store the tick again and queue another
    // rebuild.
    tick->setChecked(ticked);
    tick->setFocusPolicy(Qt::NoFocus);
    tick->setToolTip(QStringLiteral("Tick when this step is done (your ticks are your own)"));
    SetTags(tick, i);
    Place(tick, 38, 9, 24, 22, scale);
    connect(tick, &QCheckBox::toggled, this, [this, i](bool on) { TickChanged(i, on); });

    const double textSize = ScaledFontSize(upChecklist, 13);
    auto* text = new TCheckLabel(card, step.Text, textSize, ticked ? ThemeMutedTextColor() : ThemeTextColor(), false);
    text->SetWrap(true);
    text->SetFamily(family);
    text->SetStrikeOut(ticked);
    SetTags(text, i, QStringLiteral("text"));
    // Measured with the same width, size and family as the label gets, or the wrapped text would
    // be cut off or leave a gap. The minimum of 22 matches the height of the tick box, so a single
    // line leaves y at 34.
    const int textHeight = int(std::max(22.0, MeasureTextHeight(step.Text, B, textSize, false, false, family)));
    Place(text, 66, 10, B, textHeight, scale);
    int y = 10 + textHeight + 2;

    const char16_t copyGlyph = GlyphForText(QStringLiteral("copy"));
    // Both are needed: the icon font and a glyph for "copy". Without either, the buttons rely on
    // their captions.
    const bool iconFont = !IconFontName().isEmpty() && copyGlyph != 0;
    if (!step.Note.isEmpty()) {
        auto* note = new TCheckLabel(card, step.Note, 12, ThemeAccentColor(), false);
        note->SetWrap(true);
        note->SetItalic(true);
        SetTags(note, i, QStringLiteral("note"));
        note->setToolTip(QStringLiteral("Click to copy the note (right-click for more)"));
        note->OnClick([this, i] { CopyStepText(i, false, false); });
        const int height = int(MeasureTextHeight(step.Note, B, 12, false, true));
        Place(note, 66, y, B, height, scale);
        // Button tags are the step index times ten plus an action digit, which StepButtonClick
        // takes apart again: 0 copies the note, 1 the script, 2 copies the script and ticks.
        auto* copy = CardButton(card, iconFont ? QString() : QStringLiteral("Copy"), QStringLiteral("Copy the note"),
                                i * 10 + 0);
        if (iconFont) {
            SetButtonIcon(copy, copyGlyph);
            SetButtonIconOnly(copy, true);
        } else {
            QFont small = copy->font();
            small.setPixelSize(10);
            copy->setFont(small);
        }
        connect(copy, &QPushButton::clicked, this, [this, i] { StepButtonClick(i * 10 + 0); });
        // Never higher than 36, because the "..." button in the same corner ends at 34. Under a
        // single line of text y is 34, so the button goes to 36 and not to 32.
        Place(copy, W - 42, std::max(y - 2, 36), 34, 24, scale);
        // At least the 24 of the copy button is counted, so a note of one line doesn't let the
        // next part run into the button.
        y += std::max(height, 24) + 2;
    }

    if (!step.Script.isEmpty()) {
        y += 2;
        // This shown is the script as displayed and hides the checklist pointer of the same name
        // above. Copying starts from the step's own Script, so the widened tabs stay on the screen
        // only.
        const QString shown = ExpandTabs(step.Script, 8);
        const QString fixed = FixedFamily();
        // The script label sits 8 units in from both sides of its box, hence B - 16 here and at
        // its placing; the 12 added to the box height is 6 above and 6 below.
        const int height = int(MeasureTextHeight(shown, B - 16, 12, false, false, fixed));
        auto* box = new TCardBox(card, 4, ThemeCardColor(), ThemeLineColor());
        SetTags(box, i, QStringLiteral("script"));
        box->setToolTip(QStringLiteral("Click to copy the script (right-click for more)"));
        box->OnClick([this, i] { CopyStepText(i, true, false); });
        Place(box, 66, y, B, height + 12, scale);
        auto* script = new TCheckLabel(box, shown, 12, ticked ? ThemeMutedTextColor() : ThemeTextColor(), false);
        script->SetWrap(true);
        script->SetFamily(fixed);
        Place(script, 8, 6, B - 16, height, scale);
        y += height + 12 + 4;
        auto* copy = CardButton(card, QStringLiteral("Copy"),
                                QStringLiteral("Copy the script, to paste it where it runs (PowerShell, a command "
                                               "prompt...)"),
                                i * 10 + 1);
        const int copyWidth = int(ButtonUnits(copy, 24, 60, iconFont));
        Place(copy, 66, y, copyWidth, 26, scale);
        SetButtonIcon(copy, copyGlyph);
        connect(copy, &QPushButton::clicked, this, [this, i] { StepButtonClick(i * 10 + 1); });
        // A step already ticked has nothing left to tick, so only the plain copy button is
        // offered.
        if (!ticked) {
            auto* copyTick = CardButton(card, QStringLiteral("Copy and tick"),
                                        QStringLiteral("Copy the script and tick this step as done"), i * 10 + 2);
            const int tickWidth = int(ButtonUnits(copyTick, 24, 100, iconFont));
            // Below the first when the card has no room beside it.
            int left = 66 + copyWidth + 8;
            // For example, with W 300 and a first button 100 wide, left is 174; a second button
            // 120 wide would end at 294, past the limit of 292, so it moves to x 66 and 30 units
            // down.
            if (left + tickWidth > W - 8) {
                left = 66;
                y += 26 + 4;
            }
            Place(copyTick, left, y, tickWidth, 26, scale);
            SetButtonIcon(copyTick, copyGlyph);
            connect(copyTick, &QPushButton::clicked, this, [this, i] { StepButtonClick(i * 10 + 2); });
        }
        y += 26 + 6;
    }

    // The result rows start at y, and the returned value is where the links go on.
    if (runMode && run)
        y = BuildResultRows(card, *run, i, B, y);

    // Links, websites and pictures share one tag scheme, step times 1000 plus the position in its
    // list: the sixth link of the third step is 2005, which LinkClick splits into 2 and 5. The
    // position has to stay below 1000 for that to work.
    for (qint32 j = 0; j < step.Links.size(); ++j) {
        const TDocRef& link = step.Links[j];
        // OnRefName is optional; without it the line shows the relative path.
        const QString name = OnRefName ? OnRefName(link) : link.RelPath;
        auto* label = new TCheckLabel(card, LinkLineText(link, name), 12, ThemeAccentColor(), false);
        label->SetUnderline(true);
        SetTags(label, i * 1000 + j, QStringLiteral("link"));
        label->setToolTip(LinkHint(link));
        label->OnClick([this, tag = i * 1000 + j] { LinkClick(tag); });
        Place(label, 66, y, B, 20, scale);
        y += 21;
    }
    for (qint32 j = 0; j < step.Webs.size(); ++j) {
        const TWebLink& web = step.Webs[j];
        auto* label = new TCheckLabel(card, WebLineText(web), 12, ThemeAccentColor(), false);
        label->SetUnderline(true);
        SetTags(label, i * 1000 + j, QStringLiteral("web"));
        label->setToolTip(WebHint(web));
        label->OnClick([this, tag = i * 1000 + j] { WebClick(tag); });
        Place(label, 66, y, B, 20, scale);
        y += 21;
    }

    if (!step.Images.isEmpty()) {
        const QList<QPoint> places = PicturePlaces(qint32(step.Images.size()), width, y + 4);
        for (qint32 m = 0; m < step.Images.size(); ++m) {
            const QString& name = step.Images[m];
            auto* picture = new TCheckLabel(card, QString(), 11, ThemeMutedTextColor(), false);
            picture->setAlignment(Qt::AlignCenter);
            SetTags(picture, i * 1000 + m, QStringLiteral("picture"));
            picture->setToolTip(QStringLiteral("Click to see the picture big (right-click to take it out)"));
            picture->OnClick([this, tag = i * 1000 + m] { PictureClick(tag); });
            // Must come before the lines below: the pixmap and the frame are both sized from the
            // label's real size in pixels, which exists only once it is placed.
            Place(picture, places[m].x(), places[m].y(), 150, 96, scale);
            const auto loaded = FPictures.constFind(name);
            if (loaded != FPictures.constEnd()) {
                picture->setPixmap(CardPicture(name, *loaded, picture->size()));
            } else {
                auto* frame = new TCardBox(picture, 0, 0, ThemeLineColor());
                frame->setGeometry(picture->rect());
                // An entry in FAsked has two meanings: empty text is a picture still on its way,
                // other text is the error it failed with. No entry means it was not asked for yet,
                // and that also shows as loading. The iterator is used up before AskPicture, which
                // may insert into the same container.
                const auto asked = FAsked.constFind(name);
                picture->SetFullText(asked != FAsked.constEnd() && !asked->isEmpty() ? kPictureMissing
                                                                                    : kPictureLoading);
                picture->SetWrap(true);
                picture->setAlignment(Qt::AlignCenter);
                AskPicture(name);
            }
        }
        y = places.last().y() + 96 + 4;
    }

    // A step with one line of text and nothing else ends at y 34 and gets exactly this minimum of
    // 42.
    const int height = std::max(y + 8, 42);
    Place(card, 2, int(top), W, height, scale);
    // A card added to a body already shown is shown by hand (one hidden with the view
    // comes with it).
    if (FContent->isVisible())
        card->show();
    return height;
}

// ---- ticks and completions ----------------------------------------------------------------------

void TChecklistView::TickChanged(qint32 step, bool ticked)
{
    SetTick(step, ticked);
}

// Sets one tick to the given state. With a run open the change goes to the run, before the range
// check, since a run can hold steps the shown checklist doesn't have. Otherwise it goes to the
// technician's own ticks in the profile.
void TChecklistView::SetTick(qint32 step, bool ticked)
{
    const TChecklist* checklist = Shown();
    if (!checklist)
        return;
    if (!FRunId.isEmpty()) {
        SetRunTick(step, ticked);  // by the run's own steps
        return;
    }
    if (step < 0 || step >= checklist->Steps.size())
        return;
    const QString id = checklist->Steps[step].Id;
    QStringList ticks = FProfile->TicksOf(FId);
    // The id is taken out whatever its case and then added at most once, so ticking twice leaves
    // no duplicate: ticking "B" on a list of "A" and "b" gives "A" and "B".
    ticks.removeIf([&](const QString& t) { return t.compare(id, Qt::CaseInsensitive) == 0; });
    if (ticked)
        ticks << id;
    FProfile->SetTicks(FId, ticks);
    NotifyChanged();
    UpdateInfo();
    // Queued and not done at once, as this can run inside the toggled signal of a tick box that
    // sits on one of the cards.
    QueueRebuild();
}

// Stores a completion with the number of steps ticked, then starts the checklist afresh. Not every
// step has to be ticked: three out of five are recorded as 3.
void TChecklistView::RecordCompletion()
{
    const TChecklist* checklist = Shown();
    if (!checklist || checklist->Steps.isEmpty())
        return;
    // Counted over the present steps and not over the stored ticks, so a tick left from a step no
    // longer in the checklist doesn't add to the number. This has to happen before the ticks are
    // cleared below.
    qint32 done = 0;
    for (const TCheckStep& step : checklist->Steps)
        if (IsOwnTicked(step.Id))
            ++done;
    const TCheckRun run = NewCompletion(*checklist, done, TechnicianName(), LocalComputerName(),
                                        DaysFromDateTime(CurrentClock()->Now()));
    FProfile->Runs << run;
    FProfile->SetTicks(FId, {});
    NotifyChanged();
    // The log line leaves out the checklist's name and the technician's.
    WriteLog(QStringLiteral("Checklists: completed one checklist."));
    ShowStatus(CompletionStatusText(run), false);
    Rebuild();
    SendPending();
}

// Copies a step's note or script and, if asked, ticks the step. An empty text ends it early, so
// nothing is ticked when there was nothing to copy.
void TChecklistView::CopyStepText(qint32 step, bool script, bool tick)
{
    const TChecklist* checklist = Shown();
    if (!checklist || step < 0 || step >= checklist->Steps.size())
        return;
    const TCheckStep& s = checklist->Steps[step];
    const QString text = script ? s.Script : s.Note;
    if (text.isEmpty())
        return;
    // Everything needed from s is taken before SetTick runs, so the reference into the checklist
    // isn't used after a change.
    const TCopiedText copied = CopiedTextOf(text);
    // Remembered up front, because after SetTick the step would already count as ticked and the
    // status text couldn't tell that this click did it.
    const bool ticking = tick && !IsStepTicked(s.Id);
    if (ticking)
        SetTick(step, true);
    CopyText(copied.Text);
    ShowStatus(CopiedTextStatus(script, copied.Lines, step + 1, ticking), false);
}

void TChecklistView::StepButtonClick(qint32 tag)
{
    // Tag 32 is action 2 on step index 3. Digits from 3 up belong to the run's buttons, which get
    // the whole tag and split it themselves.
    switch (tag % 10) {
    case 0: CopyStepText(tag / 10, false, false); break;
    case 1: CopyStepText(tag / 10, true, false); break;
    case 2: CopyStepText(tag / 10, true, true); break;
    default: RunStepButton(tag); break;
    }
}

// ---- the More menu ------------------------------------------------------------------------------

void TChecklistView::MoreClick()
{
    if (!OnMenu)
        return;
    TCompRun keep;
    const TCompRun* run = CurrentRun(keep);
    // The two lists run in parallel: the action at a position belongs to the caption at the same
    // position. Whoever adds an entry must append to both.
    QStringList captions;
    QList<TCheckAction> actions;
    if (!IsReadOnly()) {
        captions << QStringLiteral("Rename the checklist...");
        actions << [this] { Rename(); };
    }
    AddRunMenuEntries(captions, actions, run);
    // With a run at hand the ticks shown can be the run's, so clearing one's own is offered only
    // without one.
    if (!run) {
        captions << QStringLiteral("Clear my ticks");
        actions << [this] { ClearTicks(); };
    }
    AddPickerMenuEntries(captions, actions);
    OnMenu(captions, actions, BelowOf(FMore));
}

// ---- pictures -----------------------------------------------------------------------------------

void TChecklistView::AskPicture(const QString& name)
{
    // A name stays in FAsked after it loads or fails, so the rebuilds that follow don't ask for it
    // again while the entry is there.
    if (FAsked.contains(name))
        return;
    // Entered before the load starts, so that an error reported by the load replaces this empty
    // mark and not the reverse.
    FAsked.insert(name, QString());
    // The overlay fills the view, which the screen holds: no picture is shown larger.
    const QSize box = screen() ? screen()->size() : QSize();
    StartLoadImage(FAlive, FStore.get(), name, box, [this, name](const TPictureLoaded& loaded) {
        if (!loaded.FetchError.isEmpty()) {
            FAsked.insert(name, loaded.FetchError);
            WriteLog(QStringLiteral("Checklists: picture ") + name + QStringLiteral(": ") + loaded.FetchError);
        } else if (loaded.Picture.isNull()) {
            FAsked.insert(name, loaded.ReadError);
        } else {
            FPictures.insert(name, loaded.Picture);
            // The scaled copy made from an earlier image of this name is dropped, so CardPicture
            // makes a new one.
            FCardPictures.remove(name);
        }
        // Needed after a failure too: the card then changes from the loading text to the missing
        // one.
        QueueRebuild();
    });
}

// Keeps one scaled pixmap per picture name and makes it again only when the room differs, as after
// a change of scale. Larger images are shrunk in proportion, 400 by 192 becoming 150 by 72 in a
// room of 150 by 96; smaller ones keep their size. The reference points into FCardPictures, so use
// it before that container changes.
const QPixmap& TChecklistView::CardPicture(const QString& name, const QImage& picture, QSize room)
{
    TCardPicture& card = FCardPictures[name];
    if (card.Picture.isNull() || card.Room != room) {
        card.Room = room;
        card.Picture = QPixmap::fromImage(picture.size().boundedTo(room) == picture.size()
                                              ? picture
                                              : picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return card.Picture;
}

void TChecklistView::PictureClick(qint32 tag)
{
    // The tag dates from when the card was built, so both indexes are checked against the
    // checklist shown now.
    const TChecklist* checklist = Shown();
    const qint32 i = tag / 1000, j = tag % 1000;
    if (!checklist || i < 0 || i >= checklist->Steps.size() || j < 0 || j >= checklist->Steps[i].Images.size())
        return;
    const auto picture = FPictures.constFind(checklist->Steps[i].Images[j]);
    if (picture == FPictures.constEnd()) {
        ShowStatus(kNoPicture, true);
        return;
    }
    // Fitted to the view at each click, since the view may have been resized since the last one.
    FZoom->setGeometry(rect());
    // Until the image label has a real size, the size of the whole view stands in for it.
    const QSize room = FZoomImg->size().isEmpty() ? size() : FZoomImg->size();
    const QImage shown = picture->width() > room.width() || picture->height() > room.height()
                             ? picture->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : *picture;
    FZoomImg->setPixmap(QPixmap::fromImage(shown));
    FZoom->show();
    // Cards added later by a slice or a rebuild are no concern of the overlay's first showing;
    // raising puts it above its sibling widgets at this moment.
    FZoom->raise();
}

void TChecklistView::ZoomClick()
{
    FZoom->hide();
}

void TChecklistView::LinkClick(qint32 tag)
{
    const TChecklist* checklist = Shown();
    const qint32 i = tag / 1000, j = tag % 1000;
    // Split and checked as for pictures; a tag that no longer fits the checklist does nothing.
    if (!checklist || i < 0 || i >= checklist->Steps.size() || j < 0 || j >= checklist->Steps[i].Links.size())
        return;
    if (OnOpenRef)
        OnOpenRef(checklist->Steps[i].Links[j]);
}

void TChecklistView::WebClick(qint32 tag)
{
    OpenWeb(tag / 1000, tag % 1000);
}

void TChecklistView::OpenWeb(qint32 step, qint32 web)
{
    const TChecklist* checklist = Shown();
    if (!checklist || step < 0 || step >= checklist->Steps.size() || web < 0 ||
        web >= checklist->Steps[step].Webs.size())
        return;
    OpenWebsite(FAlive, checklist->Steps[step].Webs[web].Url, [this](const QString& error) {
        // An empty error means the site was opened, and then nothing is said.
        if (!error.isEmpty())
            ShowStatus(kWebFailed + error, true);
    });
}

}  // namespace pelidor
