// Adding to the apps list and getting what is missing: the ask bar that every question of
// the page uses, programs found by part of their name or picked as a file, websites, and
// the install menu of a catalogue app that is not on this computer.

#include "apps/page/AppsPage.h"
#include "apps/page/AppsTileArea.h"

#include "core/Basics.h"
#include "look/AskPanel.h"
#include "look/EditText.h"
#include "look/Palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelidor {

// ---- the ask bar ------------------------------------------------------------------------------

void TAppsPage::BuildAskBar()
{
    FAskBar = MakeAskPanel(this);
    auto* col = new QVBoxLayout(FAskBar);
    col->setContentsMargins(12, 9, 12, 11);
    FAskLabel = MakePageLabel(FAskBar, QString(), 12, ThemeTextColor(), false);
    FAskLabel->setFixedHeight(22);
    col->addWidget(FAskLabel);
    FAskRow = new QWidget(FAskBar);
    FAskRow->setFixedHeight(30);
    auto* line = new QHBoxLayout(FAskRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    FAskEdit = new QLineEdit(FAskRow);
    FAskEdit->setFixedWidth(380);
    FAskEdit->setToolTip(QStringLiteral("Enter: OK. Esc: cancel."));
    FAskEdit->installEventFilter(this);
    line->addWidget(FAskEdit);
    auto* ok = new QPushButton(QStringLiteral("OK"), FAskRow);
    ok->setFixedWidth(int(MeasureTextWidth(QStringLiteral("OK"), 28, 70, false)));
    line->addWidget(ok);
    FAskBrowse = new QPushButton(QStringLiteral("Browse..."), FAskRow);
    FAskBrowse->setFixedWidth(int(MeasureTextWidth(QStringLiteral("Browse..."), 28, 90, false)));
    FAskBrowse->setToolTip(QStringLiteral("Pick the program's .exe file yourself"));
    line->addWidget(FAskBrowse);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), FAskRow);
    cancel->setFixedWidth(int(MeasureTextWidth(QStringLiteral("Cancel"), 28, 80, false)));
    line->addWidget(cancel);
    line->addStretch(1);
    col->addWidget(FAskRow);
    connect(ok, &QPushButton::clicked, this, [this] { AskOkClick(); });
    connect(FAskBrowse, &QPushButton::clicked, this, [this] { AskBrowseClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { AskCancelClick(); });
    FAskBar->hide();
}

void TAppsPage::ShowAsk(const QString& question, const QString& start, std::function<void(const QString&)> done,
                        bool browse)
{
    FAskDone = std::move(done);
    // The label shows plain text, so an "&" stays one "&".
    FAskLabel->setText(question);
    FAskEdit->setText(start);
    FAskBrowse->setVisible(browse);
    ShowAskPanel(FAskBar, FAskLabel, FAskRow);
    const IAlivePtr alive = FAlive;
    QPointer<TAppsPage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, alive] {
            if (!self || !alive->IsAlive() || !self->FAskBar->isVisible() || !self->FAskEdit->isVisible())
                return;
            self->FAskEdit->setFocus();
            self->FAskEdit->selectAll();
        },
        Qt::QueuedConnection);
}

QString TAppsPage::AskQuestion() const
{
    return FAskBar && FAskBar->isVisible() ? FAskLabel->text() : QString();
}

void TAppsPage::HideAsk()
{
    FAskDone = nullptr;
    if (FAskBar)
        FAskBar->hide();
    FocusSearch();
}

void TAppsPage::AskOkClick()
{
    const auto done = std::move(FAskDone);
    const QString answer = FAskEdit->text();
    HideAsk();
    if (done)
        done(answer);
}

void TAppsPage::AskCancelClick()
{
    HideAsk();
}

void TAppsPage::AskBrowseClick()
{
    HideAsk();
    BrowseForProgram(QString());
}

bool TAppsPage::AskEditKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        AskOkClick();
        return true;
    }
    if (key == Qt::Key_Escape) {
        AskCancelClick();
        return true;
    }
    return false;
}

// ---- adding programs and websites ---------------------------------------------------------------

void TAppsPage::AddAppClick()
{
    ShowStatus(QStringLiteral("Apps: adding apps is not available yet."), false);
}

void TAppsPage::StartFind(const QString& query, const QString& id)
{
    Q_UNUSED(query);
    Q_UNUSED(id);
}

void TAppsPage::FoundClick(int index)
{
    Q_UNUSED(index);
}

void TAppsPage::AddProgram(const QString& path, const QString& name)
{
    Q_UNUSED(path);
    Q_UNUSED(name);
}

void TAppsPage::BrowseForProgram(const QString& id)
{
    Q_UNUSED(id);
}

void TAppsPage::AddWebClick()
{
    ShowStatus(QStringLiteral("Apps: adding apps is not available yet."), false);
}

// ---- installs ---------------------------------------------------------------------------------

void TAppsPage::ShowInstallMenu(int index)
{
    Q_UNUSED(index);
}

QPointF TAppsPage::TileMenuPoint(int index)
{
    Q_UNUSED(index);
    return FMenuAt;
}

void TAppsPage::AddInstallItems(int index, QStringList& captions, TPageActions& actions, QList<TMenuIcon>& icons)
{
    Q_UNUSED(index);
    Q_UNUSED(captions);
    Q_UNUSED(actions);
    Q_UNUSED(icons);
}

void TAppsPage::OpenDownloadPage(int index)
{
    Q_UNUSED(index);
}

void TAppsPage::AskWingetInstall(int index)
{
    Q_UNUSED(index);
}

}  // namespace pelidor
