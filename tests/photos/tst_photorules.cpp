/*
 * Checks the rules for a photo's display name, for the file name made from it, and for whether a
 * given user added it. Rows hold the photo as JSON text, which is parsed just before the call, so
 * a missing key, a null and a number stay distinct cases. Qt Test runs each test function once for
 * every row of the function with the same name plus _data.
 */
#include "app/screens/photos/photorules.h"

#include <QTest>

class TestPhotoRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tempFileName_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces") << QStringLiteral(R"({"name":"Beach day.JPG"})") << QStringLiteral("Beach_day.JPG");
        QTest::newRow("missing") << QStringLiteral(R"({})") << QStringLiteral("photo.jpg");
        QTest::newRow("null") << QStringLiteral(R"({"name":null})") << QStringLiteral("photo.jpg");
        // The slashes become underscores and the dots stay, so the result is a single file name
        // that cannot lead into another folder.
        QTest::newRow("path") << QStringLiteral(R"({"name":"../../etc/x"})") << QStringLiteral(".._.._etc_x");
        // The emoji takes two UTF-16 units in a QString and each is replaced, hence two
        // underscores.
        QTest::newRow("emoji") << QStringLiteral(R"({"name":"a😀.png"})") << QStringLiteral("a__.png");
        QTest::newRow("number") << QStringLiteral(R"({"name":42})") << QStringLiteral("42");
        // Names that name no file fall back, so the photo can still be sent, saved or opened.
        QTest::newRow("empty") << QStringLiteral(R"({"name":""})") << QStringLiteral("photo.jpg");
        QTest::newRow("dot") << QStringLiteral(R"({"name":"."})") << QStringLiteral("photo.jpg");
        QTest::newRow("dot-dot") << QStringLiteral(R"({"name":".."})") << QStringLiteral("photo.jpg");
    }

    // Unlike the temporary name, this one keeps its spaces. The fallback to photo.jpg is the same
    // in both.
    void photoFileName_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kept") << QStringLiteral(R"({"name":"Beach day.JPG"})") << QStringLiteral("Beach day.JPG");
        QTest::newRow("missing") << QStringLiteral(R"({})") << QStringLiteral("photo.jpg");
        QTest::newRow("empty") << QStringLiteral(R"({"name":""})") << QStringLiteral("photo.jpg");
        QTest::newRow("dot") << QStringLiteral(R"({"name":"."})") << QStringLiteral("photo.jpg");
        QTest::newRow("dot-dot") << QStringLiteral(R"({"name":".."})") << QStringLiteral("photo.jpg");
        // Just the exact names "." and ".." fall back. A longer name that begins with dots is
        // kept.
        QTest::newRow("dots-in-name") << QStringLiteral(R"({"name":"...jpg"})") << QStringLiteral("...jpg");
    }
    void photoFileName()
    {
        QFETCH(QString, photo);
        QFETCH(QString, expected);
        QCOMPARE(photos::photoFileName(Json::parse(photo.toStdString())), expected);
    }
    void tempFileName()
    {
        QFETCH(QString, photo);
        QFETCH(QString, expected);
        QCOMPARE(photos::tempFileName(Json::parse(photo.toStdString())), expected);
    }

    void addedBy_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<bool>("userHasId");
        QTest::addColumn<bool>("expected");
        QTest::newRow("same number") << QStringLiteral(R"({"uploaded_by_user_id":1})") << true << true;
        QTest::newRow("other number") << QStringLiteral(R"({"uploaded_by_user_id":2})") << true << false;
        // Ids match by JSON type as well as value, so the text "1" is not the number 1.
        QTest::newRow("text of id") << QStringLiteral(R"({"uploaded_by_user_id":"1"})") << true << false;
        QTest::newRow("missing, user has id") << QStringLiteral(R"({})") << true << false;
        // An absent uploader equals an absent user id, so the photo counts as the user's own.
        QTest::newRow("missing, user without id") << QStringLiteral(R"({})") << false << true;
        QTest::newRow("set, user without id") << QStringLiteral(R"({"uploaded_by_user_id":1})") << false << false;
    }
    void addedBy()
    {
        QFETCH(QString, photo);
        QFETCH(bool, userHasId);
        QFETCH(bool, expected);
        // A user with an id has id 1, the number the rows are written against.
        const std::optional<qint64> user = userHasId ? std::optional<qint64>(1) : std::nullopt;
        QCOMPARE(photos::addedBy(Json::parse(photo.toStdString()), user), expected);
    }
};

QTEST_GUILESS_MAIN(TestPhotoRules)
#include "tst_photorules.moc"
