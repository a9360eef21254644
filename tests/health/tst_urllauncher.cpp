// The desktop URL launcher: which schemes it will ever hand to the MIME database, and that a
// scheme it cannot check is reported as not openable.

#include "platform/services/urllauncherplugin.h"

#include <QtTest>

// Checks the scheme filter from a table of names, then the launcher with whole URLs. The filter is
// called on the class, so its rows need no launcher object.
class UrlLauncherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validSchemes_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("valid");
        // A URI scheme starts with an ASCII letter and goes on with letters, digits, plus, minus
        // or dot.
        QTest::newRow("custom") << QStringLiteral("x-apple-health") << true;
        QTest::newRow("plus and dot") << QStringLiteral("svn+ssh.v2") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("digit first") << QStringLiteral("9app") << false;
        QTest::newRow("shell") << QStringLiteral("a;rm") << false;
        QTest::newRow("space") << QStringLiteral("a b") << false;
        QTest::newRow("slash") << QStringLiteral("a/../b") << false;
        // Unicode counts é as a letter, so a check with QChar::isLetter would let this row
        // through.
        QTest::newRow("non-ascii letter") << QStringLiteral("café") << false;
    }
    void validSchemes()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, valid);
        QCOMPARE(platform::UrlLauncherPlugin::isValidScheme(scheme), valid);
    }

    void invalidUrlsCannotBeOpened()
    {
        platform::UrlLauncherPlugin launcher;
        QVERIFY(!launcher.canLaunch(QUrl()));
        QVERIFY(!launcher.launch(QUrl()));
        // Only canLaunch is asked about the valid address, so the test opens nothing.
        QVERIFY(launcher.canLaunch(QUrl(QStringLiteral("https://example.test/"))));
    }
};

QTEST_GUILESS_MAIN(UrlLauncherTest)
#include "tst_urllauncher.moc"
