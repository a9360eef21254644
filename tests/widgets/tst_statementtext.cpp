// The expense statement's text, checked against golden files: each tests/data/statement/<case>.json
// must compose to <case>.txt. On a mismatch the composed text is written to <case>.txt.fail.

#include "app/statementtext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

// Drives composeStatementText through three data-driven tests: whole statements compared byte for
// byte with files on disk, single amounts looked up as one line of the output, and amounts of the
// wrong JSON type, which must throw StatementFormatError. Qt Test runs each slot once per row
// added by the slot of the same name plus _data. QFETCH finds values by column name, so a renamed
// slot or column must change on both sides.
class StatementTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goldenFiles_data();
    void goldenFiles();
    void amounts_data();
    void amounts();
    void nonNumericAmountFails_data();
    void nonNumericAmountFails();
};

namespace {
const QString kDataDir = QStringLiteral(SOURCE_DIR "/tests/data/statement/");

// A file that can't be opened reads as empty, so a missing .txt shows up as a mismatch against any
// non-empty text.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
} // namespace

void StatementTextTest::goldenFiles_data()
{
    QTest::addColumn<QString>("name");
    const QStringList inputs = QDir(kDataDir).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // A wrong or empty directory would otherwise leave no case to compare.
    QVERIFY(!inputs.isEmpty());
    for (const QString &input : inputs) {
        // Drops the five characters of ".json", which the name filter guarantees: "trip.json"
        // becomes "trip".
        const QString name = input.chopped(5);
        QTest::newRow(qPrintable(name)) << name;
    }
}

void StatementTextTest::goldenFiles()
{
    QFETCH(QString, name);
    const Json statement = Json::parse(readAll(kDataDir + name + u".json").toStdString());
    const QByteArray composed = composeStatementText(statement).toUtf8();
    const QString expectedPath = kDataDir + name + u".txt";
    const QByteArray expected = readAll(expectedPath);
    // This branch only helps diagnosis; the QCOMPARE below decides the result, whatever diff does.
    if (composed != expected) {
        QFile fail(expectedPath + u".fail");
        QVERIFY(fail.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fail.write(composed);
        // Closing flushes the buffered bytes, so diff reads the complete file.
        fail.close();
        QProcess diff;
        diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), expectedPath, fail.fileName()});
        diff.waitForFinished();
        qWarning().noquote() << QString::fromUtf8(diff.readAllStandardOutput());
    }
    QCOMPARE(composed, expected);
}

void StatementTextTest::amounts_data()
{
    QTest::addColumn<QString>("cents");
    QTest::addColumn<QString>("printed");
    QTest::newRow("dollars-and-cents") << "123456" << "$1234.56";
    QTest::newRow("small") << "5" << "$0.05";
    QTest::newRow("negative") << "-150" << "$-1.50";
    // Integer division of -5 by 100 gives 0, so the sign has to be kept separately.
    QTest::newRow("small-negative") << "-5" << "$-0.05";
    // Cut to 1999 cents; rounding would print $20.00.
    QTest::newRow("fraction-cut") << "1999.7" << "$19.99";
    QTest::newRow("negative-fraction-cut") << "-0.4" << "$0.00";
    QTest::newRow("zero") << "0" << "$0.00";
    QTest::newRow("null-is-zero") << "null" << "$0.00";
}

void StatementTextTest::amounts()
{
    QFETCH(QString, cents);
    QFETCH(QString, printed);
    // The value goes in unquoted, so null arrives as JSON null and 1999.7 as a number.
    const QString text = u"{\"stats\": {\"total_cents\": " + cents + u"}}";
    const Json statement = Json::parse(text.toStdString());
    const QStringList lines = composeStatementText(statement).split(u'\n');
    // Matches an entire line, not a substring.
    QVERIFY(lines.contains(u"TOTAL: " + printed));
}

void StatementTextTest::nonNumericAmountFails_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("total-as-text") << R"({"stats": {"total_cents": "150"}})";
    QTest::newRow("expense-as-bool") << R"({"expenses": [{"amount_cents": true}]})";
    QTest::newRow("settle-as-map") << R"({"stats": {"settle_up": [{"from": "A", "to": "B", "amount_cents": {}}]}})";
}

void StatementTextTest::nonNumericAmountFails()
{
    QFETCH(QString, statement);
    QVERIFY_THROWS_EXCEPTION(StatementFormatError, composeStatementText(Json::parse(statement.toStdString())));
}

QTEST_GUILESS_MAIN(StatementTextTest)
#include "tst_statementtext.moc"
