/*
 * Checks the text handling behind remote-session links, the scheme filter in front of opening one,
 * and plain-text clipboard access. The link tests are pure input and output: a pasted address is
 * cut down to a subdomain, a template has its bracketed places filled, and an id is checked or
 * pulled out of a link. OpenUrl depends on a scheme list held outside the test, so the order of
 * setting and reading that list matters. The clipboard test needs a running QGuiApplication.
 */
#include "core/Remote.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace pelidor;

TEST(RemoteLinks, StripSchemeAndSubdomain)
{
    EXPECT_EQ(StripUrlScheme(QStringLiteral("  HTTPS://Acme.Example/x \t")), QStringLiteral("Acme.Example/x"));
    EXPECT_EQ(StripUrlScheme(QStringLiteral("http://a")), QStringLiteral("a"));
    EXPECT_EQ(StripUrlScheme(QStringLiteral("ftp://a")), QStringLiteral("ftp://a"));
    // Four ways to give the same account: a bare name, a full host in capitals, a pasted page
    // address and a padded name. Each must come down to lower-case acme, with no trace of path or
    // query.
    const QString cases[] = {QStringLiteral("acme"), QStringLiteral("ACME.") + QString(kSyncroDomain).toUpper(),
                             QStringLiteral("https://Acme.") + kSyncroDomain + QStringLiteral("/customers/12?x=1"),
                             QStringLiteral("  acme  ")};
    for (const QString& c : cases)
        EXPECT_EQ(SyncroSubdomainOf(c), QStringLiteral("acme")) << qPrintable(c);
}

TEST(RemoteLinks, BuildRemoteLink)
{
    // The members follow the argument order of BuildRemoteLink. In the first row the padded value
    // is trimmed to 5f2c-aa, and the dotless server acme gains https and the hosted domain before
    // both go into the template.
    struct Case { QString tmpl, sub, asset, server, value, expected; };
    const Case cases[] = {
        // default ScreenConnect template with a hosted instance name
        {QStringLiteral("[server]/Host#Access///[value]/Join"), {}, {}, QStringLiteral("acme"),
         QStringLiteral(" 5f2c-aa "), QStringLiteral("https://acme.") + kScreenConnectDomain + QStringLiteral("/Host#Access///5f2c-aa/Join")},
        // placeholders in capitals; a server with a dot gets no vendor domain; http becomes https
        {QStringLiteral("[SERVER]/x"), {}, {}, QStringLiteral("http://sc.example.org/path"), {},
         QStringLiteral("https://sc.example.org/x")},
        // an empty server leaves an empty place
        {QStringLiteral("[server]/Host#[value]"), {}, {}, QString(), QStringLiteral("v"), QStringLiteral("/Host#v")},
        {QStringLiteral("https://[subdomain].x/customer_assets/[asset_id]"), QStringLiteral("https://Acme.") + kSyncroDomain,
         QStringLiteral(" 42 "), {}, {}, QStringLiteral("https://acme.x/customer_assets/42")},
        // outside values cannot break out of their place
        {QStringLiteral("st-business://app?uuid=[value]"), {}, {}, {}, QStringLiteral("AB&cmd=x/../[server]"),
         QStringLiteral("st-business://app?uuid=AB%26cmd%3Dx%2F..%2F%5Bserver%5D")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildRemoteLink(c.tmpl, c.sub, c.asset, c.server, c.value), c.expected) << qPrintable(c.tmpl);
}

TEST(RemoteLinks, SplashtopIds)
{
    EXPECT_TRUE(IsSplashtopUuid(QStringLiteral("0123abcd")));
    EXPECT_TRUE(IsSplashtopUuid(QStringLiteral("0123ABCD-ef")));
    // Seven hex digits are one short of the accepted eight, and g is no hex digit. The 65 digits
    // below fail on length alone.
    EXPECT_FALSE(IsSplashtopUuid(QStringLiteral("0123abc")));
    EXPECT_FALSE(IsSplashtopUuid(QStringLiteral("0123abcg")));
    EXPECT_FALSE(IsSplashtopUuid(QString(65, QLatin1Char('a'))));
    EXPECT_EQ(SplashtopUuidFromLink(QStringLiteral(" st-business://x?UUID=ABCDEF12-34&sessiontype=remote ")),
              QStringLiteral("ABCDEF12-34"));
    EXPECT_EQ(SplashtopUuidFromLink(QStringLiteral("st-business://x?uuid=abcdef1")), QString());
    EXPECT_EQ(SplashtopUuidFromLink(QStringLiteral("st-business://x?uuid=abcdefg1")), QString());
    EXPECT_EQ(SplashtopUuidFromLink(QStringLiteral("st-business://x")), QString());
}

TEST(OpenUrl, RefusesSchemesNoFeatureNeeds)
{
    const QString refused[] = {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                               QStringLiteral("smb://server/share"), QStringLiteral("relative/path"), QString(),
                               QStringLiteral("/no/such/file")};
    for (const QString& t : refused) {
        EXPECT_FALSE(OpenUrl(t)) << qPrintable(t);
        EXPECT_FALSE(OpenUrlRefusal().isEmpty());
    }
    EXPECT_EQ(SchemeOf(QStringLiteral("St-Business://x")), QStringLiteral("st-business"));
    EXPECT_EQ(SchemeOf(QStringLiteral("C:/x")), QStringLiteral("c"));
    EXPECT_EQ(SchemeOf(QStringLiteral("1abc:x")), QString());
    // The given name is trimmed and lower-cased, and http and https stay in the list without being
    // asked for.
    SetOpenUrlSchemes({QStringLiteral(" RustDesk ")});
    EXPECT_EQ(OpenUrlSchemes(), (QStringList{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rustdesk")}));
    // The list outlives the test, so rustdesk must not stay in it.
    SetOpenUrlSchemes({QStringLiteral("st-business")});
}

TEST(Clipboard, TextOnly)
{
    CopyText(QStringLiteral("Tëxt"));
    EXPECT_EQ(ClipboardText(), QStringLiteral("Tëxt"));
    // The clipboard takes ownership of the object in setMimeData, so the test must not delete it.
    auto* data = new QMimeData;
    data->setImageData(QImage(4, 4, QImage::Format_ARGB32));
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(ClipboardText(), QString());
}
