/*
 * Checks the preference store against a file in a temporary folder. One test writes through a
 * first store object, lets it go out of scope and reads through a second one on the same path, so
 * the values must have travelled by way of the file. The other makes the file impossible to write
 * and expects setString() to return false.
 */
#include "platform/services/storedpreferencesplugin.h"

#include <QTemporaryDir>
#include <QtTest>

// The preference store keeps text values across instances (i.e. across program runs).
class StoredPreferencesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storesReadsAndRemoves();
    void unwritableFileReportsFailure();
};

void StoredPreferencesTest::storesReadsAndRemoves()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    {
        platform::StoredPreferencesPlugin store(file);
        QCOMPARE(store.string(QStringLiteral("user_email")), std::nullopt);
        QVERIFY(store.setString(QStringLiteral("user_email"), QStringLiteral("ada@example.org")));
        // Curly quotes and spaces check that text outside ASCII survives the file.
        QVERIFY(store.setString(QStringLiteral("user_name"), QStringLiteral("Ada “Countess” Lovelace")));
        QVERIFY(store.setString(QStringLiteral("empty"), QString()));
    }
    platform::StoredPreferencesPlugin reopened(file);
    QCOMPARE(reopened.string(QStringLiteral("user_email")), std::optional<QString>(QStringLiteral("ada@example.org")));
    QCOMPARE(reopened.string(QStringLiteral("user_name")),
             std::optional<QString>(QStringLiteral("Ada “Countess” Lovelace")));
    // An empty text is a value, not a missing key.
    QVERIFY(reopened.string(QStringLiteral("empty")).has_value());

    QVERIFY(reopened.remove(QStringLiteral("user_email")));
    // Removing a key that was never set counts as success.
    QVERIFY(reopened.remove(QStringLiteral("never_set")));
    // A third store reads the file while the second is still alive, so the removal must have been
    // written by the time remove() returned.
    QCOMPARE(platform::StoredPreferencesPlugin(file).string(QStringLiteral("user_email")), std::nullopt);
}

void StoredPreferencesTest::unwritableFileReportsFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder where the file should be cannot be written as a file.
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("prefs.ini")));
    platform::StoredPreferencesPlugin store(file);
    QVERIFY(!store.setString(QStringLiteral("k"), QStringLiteral("v")));
}

QTEST_GUILESS_MAIN(StoredPreferencesTest)
#include "tst_storedpreferences.moc"
