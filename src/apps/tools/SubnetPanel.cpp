// The subnet calculator's panel in its tool window.

#include "app/PageWindow.h"
#include "apps/tools/SubnetCalc.h"
#include "apps/tools/ToolPanels.h"
#include "core/Remote.h"
#include "look/Widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

namespace pelidor {

namespace {

// Groups digits in the way of the user's locale, for reading. Where the number is to be copied,
// RecalcSubnet passes QString::number beside it.
QString Grouped(uint64_t value)
{
    return QLocale().toString(qulonglong(value));
}

// The margin is the gap before the button; 0 adds none, as for the first button of a row.
QPushButton* AddButton(QHBoxLayout* row, QWidget* parent, const QString& text, const QString& hint, int width, int margin)
{
    auto* button = new QPushButton(text, parent);
    button->setToolTip(hint);
    button->setFixedWidth(width);
    if (margin)
        row->addSpacing(margin);
    row->addWidget(button);
    return button;
}

}  // namespace

// Gives the row its layout as well as its caption, so it must be called once per row, and
// BuildSubnet does so before it makes the row's edit box. The caption is returned so that the
// caller can set its hint.
QLabel* TToolWindow::MakeRowCaption(QWidget* row, const QString& text, const QString& widest)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* caption = NewLabel(row, text + QLatin1Char(':'), 13, ThemeTextColor(), true);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents, false);  // its hint shows
    // As wide as the widest caption in the label's own font, so the three edit boxes line up.
    const int measured = QFontMetrics(caption->font()).horizontalAdvance(widest) + 16;
    // The larger of the two measurements is taken, so the widest caption is not cut off if they
    // differ.
    caption->setFixedWidth(std::max(int(MeasureTextWidth(widest, 16, 130, true)), measured));
    layout->addWidget(caption, 0, Qt::AlignVCenter);
    return caption;
}

// Creates the fields and fills them with the saved texts, but calculates nothing itself.
// RecalcSubnet uses both step buttons, the three edit boxes and the result list, so it must not
// run before this method has finished.
void TToolWindow::BuildSubnet()
{
    FSubnet = std::make_unique<TSubnetFields>();
    TSubnetFields& f = *FSubnet;
    // This must stay the longest caption, with the colon that MakeRowCaption appends, since the
    // width of the three captions is taken from it.
    const QString widest = QStringLiteral("Is this address in it?:");
    AddToolIntro(QStringLiteral("Type an address with its network size: 192.168.1.10/24, 10.0.0.5 255.255.252.0, or only "
                                "the address (then /24 is used). Everything is worked out as you type. Click a line to "
                                "copy it."));
    auto field = [&](const QString& caption, const QString& captionHint, const QString& prompt, const QString& hint,
                     const QString& key, const QString& def) {
        QWidget* row = AddToolRow(30);
        MakeRowCaption(row, caption, widest)->setToolTip(captionHint);
        QLineEdit* edit = MakeToolEdit(row, prompt, hint);
        // The text is set before the signal is connected. The other way round, filling the address
        // box would call RecalcSubnet while the buttons and the result list do not exist yet.
        edit->setText(ReadToolValue(QStringLiteral("subnet"), key, def));
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!FUpdating)
                RecalcSubnet();
        });
        return edit;
    };
    f.Addr = field(QStringLiteral("Address"), QStringLiteral("The address and the size of its network"),
                   QStringLiteral("192.168.1.10/24"),
                   QStringLiteral("An IPv4 address with /prefix (/24), a netmask (255.255.255.0) or a wildcard mask "
                                  "(0.0.0.255) after it"),
                   QStringLiteral("Address"), QStringLiteral("192.168.1.10/24"));

    QWidget* buttons = AddToolRow(30);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // RecalcSubnet writes the next prefix into these two labels. The widths are measured with a
    // two-digit one, so the buttons keep their size while the label changes between /9 and /10.
    const int sizeWidth = int(MeasureTextWidth(QStringLiteral("Smaller network (/32)"), 28, 150, false));
    const int biggerWidth = int(MeasureTextWidth(QStringLiteral("Bigger network (/32)"), 28, 150, false));
    f.SmallerBtn = AddButton(row, buttons, QStringLiteral("Smaller network"),
                             QStringLiteral("One step smaller: half as many addresses (the number after / goes up by one)"),
                             sizeWidth, 0);
    f.BiggerBtn = AddButton(row, buttons, QStringLiteral("Bigger network"),
                            QStringLiteral("One step bigger: twice as many addresses (the number after / goes down by one)"),
                            biggerWidth, 8);
    QPushButton* copyAll =
        AddButton(row, buttons, QStringLiteral("Copy all"),
                  QStringLiteral("Copies every line below as text (to paste into a ticket or a note)"),
                  int(MeasureTextWidth(QStringLiteral("Copy all"), 28, 90, false)), 8);
    row->addStretch(1);
    // A longer prefix means a smaller network, so "Smaller" steps up by one and "Bigger" steps
    // down by one.
    connect(f.SmallerBtn, &QPushButton::clicked, this, [this] { StepPrefixClick(+1); });
    connect(f.BiggerBtn, &QPushButton::clicked, this, [this] { StepPrefixClick(-1); });
    connect(copyAll, &QPushButton::clicked, this, [this] { CopyAllClick(); });

    f.Check = field(QStringLiteral("Is this address in it?"),
                    QStringLiteral("Checks whether another address is in the same network"),
                    QStringLiteral("for example 192.168.1.200 (optional)"),
                    QStringLiteral("Type another address to see whether it is in the same network (for example a gateway "
                                   "or a printer)"),
                    QStringLiteral("Check"), QString());
    f.Split = field(QStringLiteral("Split into"), QStringLiteral("Splits the network into smaller networks of the same size"),
                    QStringLiteral("for example /26 (optional)"),
                    QStringLiteral("The size of the smaller networks: /26, 26 or 255.255.255.192. They are listed at the "
                                   "end, with their first and last usable address."),
                    QStringLiteral("Split"), QString());

    MakeToolResults(FBody, QStringLiteral("Click a line to copy its value"));
    AddToolFill(FResults);
}

// Reads the three boxes again and rebuilds the whole list on each change. The address line decides
// first: if it does not read, the list stays empty and neither the check nor the split is looked
// at.
void TToolWindow::RecalcSubnet()
{
    TSubnetFields& f = *FSubnet;
    FResults->setUpdatesEnabled(false);
    FResults->clear();
    TSubnetInfo info;
    QString message;
    if (!ParseSubnet(f.Addr->text(), info, message)) {
        SetToolStatus(message, true);
        // Without a readable address there is no prefix to step from. The next successful
        // calculation switches the buttons on again.
        f.SmallerBtn->setEnabled(false);
        f.BiggerBtn->setEnabled(false);
        FResults->setUpdatesEnabled(true);
        return;
    }
    SetToolStatus(QString(), false);
    // The buttons stop at the ends of the range: /32 cannot get smaller and /0 cannot get bigger.
    // The label is limited in the same way, so it does not show /33 or /-1.
    f.SmallerBtn->setEnabled(info.Prefix < 32);
    f.SmallerBtn->setText(QStringLiteral("Smaller network (/%1)").arg(std::min(info.Prefix + 1, 32)));
    f.BiggerBtn->setEnabled(info.Prefix > 0);
    f.BiggerBtn->setText(QStringLiteral("Bigger network (/%1)").arg(std::max(info.Prefix - 1, 0)));

    // For these lines the text shown is also the value handed over for copying; the counts below
    // pass the two separately.
    auto same = [this](const QString& name, const QString& value, const QString& hint = {}) {
        AddToolResult(name, value, value, hint);
    };
    const QString network = FormatIPv4(info.Network) + QStringLiteral("/") + QString::number(info.Prefix);
    same(QStringLiteral("Network"), network);
    same(QStringLiteral("Netmask"), FormatIPv4(info.Mask));
    same(QStringLiteral("Prefix"), QStringLiteral("/") + QString::number(info.Prefix),
         QStringLiteral("The size of the network as a number: how many bits of the address are the network part"));
    same(QStringLiteral("Wildcard mask"), FormatIPv4(info.Wildcard),
         QStringLiteral("The netmask turned round, as some firewalls and routers (Cisco) want it. Click to copy."));
    // For /31 and /32 MakeSubnet counts the highest address as usable, so naming it as the
    // broadcast address too would contradict the "Last usable" line.
    if (info.Prefix < 31)
        same(QStringLiteral("Broadcast"), FormatIPv4(info.Broadcast));
    same(QStringLiteral("First usable"), FormatIPv4(info.FirstHost),
         QStringLiteral("The first address a computer, router or printer can have. Click to copy."));
    same(QStringLiteral("Last usable"), FormatIPv4(info.LastHost),
         QStringLiteral("The last address a computer, router or printer can have. Click to copy."));
    AddToolResult(QStringLiteral("Usable addresses"), Grouped(info.Usable), QString::number(info.Usable),
                  QStringLiteral("How many devices fit in this network (all addresses less the network and broadcast "
                                 "address)"));
    AddToolResult(QStringLiteral("All addresses"), Grouped(info.Total), QString::number(info.Total));
    same(QStringLiteral("Kind of address"), AddressKind(info.Address));
    same(QStringLiteral("Reverse DNS zone"), ReverseZone(info),
         QStringLiteral("The name of the reverse lookup zone for this network in a DNS server. Click to copy."));
    same(QStringLiteral("Address in hex"), QStringLiteral("%1").arg(info.Address, 8, 16, QLatin1Char('0')).toUpper());
    same(QStringLiteral("Address in binary"), IPv4ToBinary(info.Address));
    same(QStringLiteral("Netmask in binary"), IPv4ToBinary(info.Mask));

    // This is a note, not an error, so the flag is false. It has to follow the call above that
    // clears the status.
    if (!info.SizeGiven)
        SetToolStatus(QStringLiteral("No network size typed: /24 (255.255.255.0) is used. Type /16, /22... after the "
                                     "address for another size."),
                      false);

    const QString check = f.Check->text().trimmed();
    if (!check.isEmpty()) {
        uint32_t other = 0;
        QString value;
        if (!ParseIPv4(check, other))
            value = check + QStringLiteral(" is not an IPv4 address");
        else if (SubnetContains(info, other))
            value = QStringLiteral("Yes, ") + FormatIPv4(other) + QStringLiteral(" is in ") + network;
        else
            value = QStringLiteral("No, ") + FormatIPv4(other) + QStringLiteral(" is outside ") + network;
        AddToolResult(QStringLiteral("Is it in the network?"), value, QString());
    }

    if (!f.Split->text().trimmed().isEmpty()) {
        const int size = ParseSplitSize(f.Split->text());
        // ParseSplitSize gives -1 for text it cannot read. That is below the smallest prefix, so
        // unreadable text and a size bigger than the network get the same answer.
        if (size < info.Prefix || size > 32) {
            AddToolResult(QStringLiteral("Split"), QStringLiteral("Type a size from /%1 to /32").arg(info.Prefix), QString(),
                          {}, true);
        } else {
            uint64_t count = 0;
            // At most 256 networks are listed, to keep the list short. Splitting a /8 into /24
            // gives a count of 65536, and the header then adds that the first 256 are shown.
            const QList<uint32_t> networks = SplitSubnet(info, size, 256, count);
            // The usable count depends on the prefix alone, so address 0 serves for the
            // calculation: a /26 has 64 addresses and 62 usable ones.
            QString header = QStringLiteral("%1 networks of /%2 (%3 usable addresses each)")
                                 .arg(Grouped(count))
                                 .arg(size)
                                 .arg(Grouped(MakeSubnet(0, size).Usable));
            if (uint64_t(networks.size()) < count)
                header += QStringLiteral(", the first %1 shown").arg(networks.size());
            AddToolResult(QStringLiteral("Split"), header, QString(), header, true);
            for (uint32_t net : networks) {
                const TSubnetInfo part = MakeSubnet(net, size);
                const QString name = FormatIPv4(net) + QStringLiteral("/") + QString::number(size);
                AddToolResult(name, FormatIPv4(part.FirstHost) + QStringLiteral(" to ") + FormatIPv4(part.LastHost), name);
            }
        }
    }
    FResults->setUpdatesEnabled(true);
}

void TToolWindow::StepPrefixClick(int step)
{
    TSubnetInfo info;
    QString message;
    if (!ParseSubnet(FSubnet->Addr->text(), info, message)) {
        SetToolStatus(message, true);
        return;
    }
    FSubnet->Addr->setText(FormatIPv4(info.Address) + QStringLiteral("/") +
                           QString::number(std::clamp(info.Prefix + step, 0, 32)));
    // A changed text has already started a calculation through textChanged. This call also covers
    // a text that stays the same, for which Qt sends no signal.
    RecalcSubnet();
}

// The number in the message is the count of rows in the list, or 0 while there is no list.
void TToolWindow::CopyAllClick()
{
    CopyText(ResultLinesText());
    SetToolStatus(QStringLiteral("Copied %1 lines.").arg(FResults ? FResults->count() : 0), false);
}

}  // namespace pelidor
