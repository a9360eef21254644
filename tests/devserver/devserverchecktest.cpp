// What the development server checks before it stores or sends something: values, CSV cells,
// vCard lines, error texts, pictures, nesting, ids, claims of prepared accounts and logging.
// Requests go straight to ApiServer::handle(), without sockets.
#include "devserver/apiserver.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using devserver::ApiServer;
using devserver::HttpRequest;
using devserver::Json;

namespace {

// A 1x1 PNG.
const QByteArray pixelPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// One reply from the server, kept both as raw bytes and as parsed JSON. The bytes serve the exact
// comparisons (CSV, vCard, before and after snapshots), while json serves field access and holds a
// discarded value when the body is not JSON, as with the CSV export.
struct Answer
{
    int status = 0;
    QByteArray body;
    Json json;
    // Checks the shape before reading, so it can be called on any reply: a body that is not JSON,
    // has no "error" or has one that is not a string gives an empty string instead of an
    // exception.
    QString error() const
    {
        return json.is_object() && json.contains("error") && json["error"].is_string()
            ? QString::fromStdString(json["error"].get<std::string>()) : QString();
    }
};

// Builds depth arrays inside each other, so nested(3) is [[[]]]. An object wrapped around the
// result adds one more level, which matters for the rows at the limit.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// init() runs before every data row and builds a new server with one owner and one trip, so rows
// do not depend on each other's data. The helpers below wrap requests so that a test deals with
// paths, JSON and status codes only.
class DevServerCheckTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Assigning a new server destroys the previous one. m_token and m_trip belong to the server
    // that init() made and mean nothing to one that a test puts in its place.
    std::unique_ptr<ApiServer> m_server;
    QString m_token;
    qint64 m_trip = 0;
    // Is never reset, so each server made in this run gets an outbox directory of its own
    // (outbox-1, outbox-2 and so on). confirmationPath() could otherwise pick up a mail written by
    // an earlier server.
    int m_serial = 0;

    // The path is appended to the API prefix as it stands, without percent-encoding, so rows can
    // pass sequences such as %00 or %2B to the server untouched. An empty token leaves the
    // Authorization header out, which makes the request anonymous.
    Answer send(const QByteArray &method, const QString &path, const QByteArray &body = {}, const QString &token = {})
    {
        HttpRequest request;
        request.method = method;
        request.target = "/travel/api/v1" + path.toUtf8();
        if (!token.isEmpty())
            request.headers.append({"Authorization", "Bearer " + token.toLatin1()});
        request.body = body;
        const auto response = m_server->handle(request);
        Answer a;
        a.status = response.status;
        a.body = response.body;
        // The last argument turns exceptions off: a body that is not JSON yields a discarded
        // value, on which is_object() is false. Tests can therefore send requests whose reply is
        // CSV, a vCard or empty.
        a.json = Json::parse(a.body.constData(), a.body.constData() + a.body.size(), nullptr, false);
        return a;
    }
    // For bodies that can be expressed as a Json value. Rows that depend on exact text, such as
    // numbers outside the 64-bit range or very deep nesting, go through send() with raw bytes
    // instead.
    Answer post(const QString &path, const Json &body, const QString &token)
    {
        return send("POST", path, QByteArray::fromStdString(body.dump()), token);
    }

    // The low iteration count keeps password hashing cheap, which adds up because init() creates a
    // user and signs in for every data row. Only the test of the upload limit passes a size of its
    // own.
    std::unique_ptr<ApiServer> makeServer(qint64 maxUploadBytes = 10 * 1024 * 1024)
    {
        ApiServer::Options o;
        o.outboxDir = m_dir.filePath(QStringLiteral("outbox-%1").arg(++m_serial));
        o.passwordIterations = 1000;
        o.maxUploadBytes = maxUploadBytes;
        return std::make_unique<ApiServer>(o);
    }

    // Any failed sign-in gives an empty string, whatever the reason. Check the result before using
    // it, since send() treats an empty token as no token and the request would go out anonymously.
    QString signIn(const QString &email, const QString &password)
    {
        const Answer a = post(QStringLiteral("/auth/signin"), Json{{"email", email.toStdString()}, {"password", password.toStdString()}}, {});
        return a.json.is_object() && a.json.contains("token") ? QString::fromStdString(a.json["token"].get<std::string>()) : QString();
    }

    // Paths carry {t} because a _data function runs once, before init() has created the trip for
    // any of its rows. The test function fills in the current id when it runs. A path without the
    // placeholder comes back unchanged.
    QString fill(QString path) const
    {
        return path.replace(QStringLiteral("{t}"), QString::number(m_trip));
    }

    // The link of the newest mail in the outbox, as a path below the API prefix.
    QString confirmationPath()
    {
        QDir outbox(m_server->outbox().directory());
        // The last name counts as the newest mail, which holds only while outbox file names sort
        // in the order they were written.
        const QStringList files = outbox.entryList(QDir::Files, QDir::Name);
        if (files.isEmpty())
            return {};
        QFile f(outbox.filePath(files.last()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The capture leaves out the API prefix because send() adds it again. The token ends at
        // the first white space. A newest mail without such a link gives an empty string, so
        // callers check for that.
        const auto m = QRegularExpression(QStringLiteral("/travel/api/v1(/auth/confirm-claim\\?token=\\S+)")).match(QString::fromUtf8(f.readAll()));
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // Invites an address without an account, which prepares one.
    void prepare(const QString &email)
    {
        // A failing QCOMPARE returns from this helper only. The calling test is marked as failed
        // but carries on with its next line.
        const Answer a = post(QStringLiteral("/trips/%1/invites").arg(m_trip), Json{{"email", email.toStdString()}, {"role", "viewer"}}, m_token);
        QCOMPARE(a.status, 201);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Redirects the standard locations to test directories, and has to happen before the first
        // server is made so that a run stays away from the user's own data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    // The order matters: the user must exist before the sign-in, and the trip needs the token. If
    // a check fails here, Qt Test skips the test function for that row.
    void init()
    {
        m_server = makeServer();
        m_server->createUser(QStringLiteral("owner@example.test"), QStringLiteral("Olive"), QStringLiteral("owner password"));
        m_token = signIn(QStringLiteral("owner@example.test"), QStringLiteral("owner password"));
        QVERIFY(!m_token.isEmpty());
        const Answer trip = post(QStringLiteral("/trips"), Json{{"name", "Trip"}, {"start_date", "2027-05-01"}, {"end_date", "2027-05-09"}}, m_token);
        QCOMPARE(trip.status, 201);
        m_trip = trip.json["id"].get<qint64>();
    }

    // Each row sends one body and names the status it must get. Refused values sit next to
    // accepted neighbours, so a check that is too strict fails as surely as one that is too lax.
    void valuesAreCheckedBeforeTheyAreStored_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("first");  // stored before, when not empty
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("list");      // what is counted before and after
        const QString expenses = QStringLiteral("/trips/{t}/items/expenses");
        const QString trips = QStringLiteral("/trips");
        // This is 4611686018427387903. One such amount is accepted, but a second is refused
        // although the two add up to 9223372036854775806, one below the qint64 maximum. A check
        // that only looks for overflow of the sum would not satisfy the row.
        const QString half = QString::number(std::numeric_limits<qint64>::max() / 2);
        // 18446744073709551615 is 2^64 - 1. It parses as an unsigned number, and converting it to
        // qint64 would turn it into -1, so the range has to be checked before the conversion.
        QTest::newRow("amount-past-unsigned") << expenses << QByteArray() << QByteArray(R"({"name":"x","amount_cents":18446744073709551615})") << 400 << trips + QStringLiteral("/{t}");
        QTest::newRow("amount-past-signed") << expenses << QByteArray() << QByteArray(R"({"name":"x","amount_cents":9223372036854775808})") << 400 << QString();
        // The largest and smallest qint64 values are refused too, although they fit the type. The
        // smallest has no positive counterpart, so even negating it would overflow.
        QTest::newRow("amount-largest") << expenses << QByteArray() << QByteArray(R"({"name":"x","amount_cents":9223372036854775807})") << 400 << QString();
        QTest::newRow("amount-smallest") << expenses << QByteArray() << QByteArray(R"({"name":"x","amount_cents":-9223372036854775808})") << 400 << QString();
        QTest::newRow("two-halves-wrap") << expenses << (R"({"name":"a","amount_cents":)" + half.toLatin1() + "}")
                                         << (R"({"name":"b","amount_cents":)" + half.toLatin1() + "}") << 400 << QString();
        QTest::newRow("half-fits") << expenses << QByteArray() << (R"({"name":"a","amount_cents":)" + half.toLatin1() + "}") << 201 << QString();
        // The first ten characters form a valid date, so a check that reads only those would let
        // the tail through.
        QTest::newRow("date-with-tail") << expenses << QByteArray() << QByteArray(R"({"name":"x","expense_date":"2026-06-01garbage"})") << 400 << QString();
        QTest::newRow("date-five-digit-year") << expenses << QByteArray() << QByteArray(R"({"name":"x","expense_date":"10000-01-01"})") << 400 << QString();
        // 2023 has no 29 February while 2024 does, as the leap day row below shows. Matching the
        // digits is not enough; the day must exist in the calendar.
        QTest::newRow("date-not-a-leap-year") << expenses << QByteArray() << QByteArray(R"({"name":"x","expense_date":"2023-02-29"})") << 400 << QString();
        QTest::newRow("date-bad-time") << expenses << QByteArray() << QByteArray(R"({"name":"x","expense_date":"2026-06-01T25:00"})") << 400 << QString();
        QTest::newRow("date-a-number") << expenses << QByteArray() << QByteArray(R"({"name":"x","expense_date":20260601})") << 400 << QString();
        QTest::newRow("date-leap-day") << expenses << QByteArray() << QByteArray(R"({"name":"x","expense_date":"2024-02-29"})") << 201 << QString();
        QTest::newRow("date-and-time") << expenses << QByteArray() << QByteArray(R"({"name":"x","expense_date":"2026-06-01T10:30:00Z"})") << 201 << QString();
        QTest::newRow("trip-ends-first") << trips << QByteArray() << QByteArray(R"({"name":"x","start_date":"2027-06-02","end_date":"2027-06-01"})") << 400 << QString();
        QTest::newRow("trip-date-tail") << trips << QByteArray() << QByteArray(R"({"name":"x","start_date":"2027-06-01garbage"})") << 400 << QString();
        QTest::newRow("trip-feb-29") << trips << QByteArray() << QByteArray(R"({"name":"x","end_date":"2023-02-29"})") << 400 << QString();
        QTest::newRow("trip-year-10000") << trips << QByteArray() << QByteArray(R"({"name":"x","start_date":"10000-01-01"})") << 400 << QString();
        // Start and end may be the same day; only an end before the start is refused.
        QTest::newRow("trip-one-day") << trips << QByteArray() << QByteArray(R"({"name":"x","start_date":"2027-06-01","end_date":"2027-06-01"})") << 201 << QString();
        QTest::newRow("participants-past-range") << trips << QByteArray() << QByteArray(R"({"name":"x","participants":18446744073709551615})") << 400 << QString();
        QTest::newRow("budget-past-range") << trips << QByteArray() << QByteArray(R"({"name":"x","budget_cents":18446744073709551615})") << 400 << QString();
        // The number sits in an array inside an object, under a field that is not itself numeric.
        // The range check therefore has to walk the whole body and not just the known number
        // fields.
        QTest::newRow("nested-number-past-range") << expenses << QByteArray() << QByteArray(R"({"name":"x","notes":{"a":[18446744073709551615]}})") << 400 << QString();
    }
    void valuesAreCheckedBeforeTheyAreStored()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        if (!first.isEmpty())
            QCOMPARE(send("POST", fill(path), first, m_token).status, 201);
        // Taken after the first body is stored, so any later difference comes from the request
        // under test. The replies are compared byte for byte, which relies on the server writing
        // unchanged data the same way each time.
        const QByteArray graphBefore = send("GET", fill(QStringLiteral("/trips/{t}")), {}, m_token).body;
        const QByteArray tripsBefore = send("GET", QStringLiteral("/trips"), {}, m_token).body;
        const Answer a = send("POST", fill(path), body, m_token);
        QCOMPARE(a.status, status);
        if (status == 400) {
            QVERIFY(!a.error().isEmpty());
            // Nothing of a refused request is kept.
            QCOMPARE(send("GET", fill(QStringLiteral("/trips/{t}")), {}, m_token).body, graphBefore);
            QCOMPARE(send("GET", QStringLiteral("/trips"), {}, m_token).body, tripsBefore);
        }
        // Whatever was stored still adds up.
        const Answer statement = send("GET", fill(QStringLiteral("/trips/{t}/budget/export-statement")), {}, m_token);
        QCOMPARE(statement.status, 200);
        // Runs for accepted and refused rows alike. A sum that wrapped past the qint64 maximum
        // would show up here as a negative total.
        QVERIFY(statement.json["statement"]["stats"]["total_cents"].get<qint64>() >= 0);
    }

    // A text that starts with =, +, -, @, a tab or a carriage return gets an apostrophe in front,
    // and CSV quoting comes after that: =A1,B1 becomes '=A1,B1 and then "'=A1,B1". Only the first
    // character counts, so a=b stays as it is.
    void csvCellsCannotRunAsFormulas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("cell");
        QTest::newRow("equals") << QStringLiteral("=1+2") << QByteArray("'=1+2");
        QTest::newRow("plus") << QStringLiteral("+cmd|' /C calc'!A0") << QByteArray("'+cmd|' /C calc'!A0");
        QTest::newRow("minus") << QStringLiteral("-2+3") << QByteArray("'-2+3");
        QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QByteArray("'@SUM(A1)");
        QTest::newRow("tab") << QStringLiteral("\t=1") << QByteArray("'\t=1");
        QTest::newRow("carriage-return") << QStringLiteral("\r=1") << QByteArray("\"'\r=1\"");
        QTest::newRow("formula-with-comma") << QStringLiteral("=A1,B1") << QByteArray("\"'=A1,B1\"");
        QTest::newRow("plain") << QStringLiteral("Taxi") << QByteArray("Taxi");
        QTest::newRow("equals-inside") << QStringLiteral("a=b") << QByteArray("a=b");
    }
    void csvCellsCannotRunAsFormulas()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, cell);
        // The payer and the category start with risky characters as well, so the row shows that
        // every text column is treated and not just the name. The amount is negative on purpose:
        // -1250 cents must come out as -12.50, without an apostrophe.
        const Json expense{{"name", name.toStdString()}, {"payer_name", "-Bob"}, {"category", "@cat"}, {"amount_cents", -1250},
                           {"expense_date", "2027-05-02"}, {"split", false}};
        QCOMPARE(post(fill(QStringLiteral("/trips/{t}/items/expenses")), expense, m_token).status, 201);
        const Answer csv = send("GET", fill(QStringLiteral("/trips/{t}/budget/export.csv")), {}, m_token);
        QCOMPARE(csv.status, 200);
        // Numbers the server writes stay numbers.
        const QByteArray row = "2027-05-02,'-Bob,'@cat," + cell + ",-12.50,\r\n";
        // The trip is new and this is its only expense, so its row must be the last one. Comparing
        // the end keeps the test independent of what stands above it.
        QVERIFY2(csv.body.endsWith(row), csv.body.constData());
    }

    void vcardLinesAreFolded_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("ascii") << QString(200, QLatin1Char('n'));
        QTest::newRow("two-byte") << QString(120, QChar(0x00E9));
        // NOTE:x takes 6 of the 75 bytes and leaves 69, which is 17 four-byte characters and one
        // byte over. A plain cut at byte 75 would split the eighteenth character, so the line has
        // to break earlier.
        QTest::newRow("four-byte") << QString::fromUtf8(QByteArray("x") + QByteArray("\xF0\x9F\x98\x80").repeated(60));
        QTest::newRow("short") << QStringLiteral("Met at the market");
    }
    void vcardLinesAreFolded()
    {
        QFETCH(QString, note);
        const QString base = fill(QStringLiteral("/trips/{t}/address-book"));
        const Answer entry = post(base + QStringLiteral("/entries"), Json{{"name", "Guide"}, {"context_note", note.toStdString()}}, m_token);
        QCOMPARE(entry.status, 201);
        const qint64 id = entry.json["entry"]["id"].get<qint64>();
        // The Base64 picture makes a second long line, so folding is tested on a property other
        // than the note.
        QCOMPARE(post(base + QStringLiteral("/entries/%1/photo").arg(id), Json{{"data_base64", pixelPng.toBase64().toStdString()}}, m_token).status, 200);
        const Answer card = send("GET", base + QStringLiteral("/entries/%1/vcard").arg(id), {}, m_token);
        QCOMPARE(card.status, 200);
        QVERIFY(card.body.endsWith("END:VCARD\r\n"));
        // chopped(1) drops the final line feed, so split() gives no empty last piece. Each piece
        // still ends in its carriage return, which is why the length check subtracts one. The
        // space that opens a continuation line does count towards the 75 bytes.
        for (const QByteArray &line : card.body.chopped(1).split('\n')) {
            QVERIFY2(line.endsWith('\r'), line.constData());
            QVERIFY2(line.size() - 1 <= 75, line.constData());
            // No character is cut in two.
            QCOMPARE(QString::fromUtf8(line).toUtf8(), line);
        }
        // Removing each line break together with the space after it undoes the folding. The
        // searches include the line breaks on both sides, so a lost, added or altered byte in
        // either value makes them fail.
        QByteArray unfolded = card.body;
        unfolded.replace("\r\n ", "");
        QVERIFY(unfolded.contains(QByteArray("\r\nNOTE:" + note.toUtf8() + "\r\n")));
        QVERIFY(unfolded.contains(QByteArray("\r\nPHOTO;ENCODING=b;TYPE=PNG:" + pixelPng.toBase64() + "\r\n")));
    }

    void tooLargeTextsSayMegabytes_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("text");
        QTest::newRow("ten") << qint64(10 * 1024 * 1024) << QStringLiteral("The upload is too large (limit 10 MB).");
        // 1536 * 1024 is one and a half times 1048576, so the text needs a decimal, while the
        // whole number above is written without one.
        QTest::newRow("one-and-a-half") << qint64(1536 * 1024) << QStringLiteral("The upload is too large (limit 1.5 MB).");
    }
    void tooLargeTextsSayMegabytes()
    {
        QFETCH(qint64, limit);
        QFETCH(QString, text);
        // Replaces the server from init(), so this test needs its own user, token and trip;
        // m_token and m_trip no longer apply.
        m_server = makeServer(limit);
        m_server->createUser(QStringLiteral("big@example.test"), QStringLiteral("Big"), QStringLiteral("big password"));
        const QString token = signIn(QStringLiteral("big@example.test"), QStringLiteral("big password"));
        const qint64 trip = post(QStringLiteral("/trips"), Json{{"name", "T"}}, token).json["id"].get<qint64>();
        // Decoded past the limit, and a body far past it.
        const Answer decoded = post(QStringLiteral("/trips/%1/documents").arg(trip),
                                    Json{{"name", "a"}, {"data_base64", QByteArray(limit + 1, 'x').toBase64().toStdString()}}, token);
        QCOMPARE(decoded.status, 413);
        QCOMPARE(decoded.error(), text);
        // For the 10 MB row this is 22 MB of spaces, which is not valid JSON. A 413 instead of a
        // 400 means that the size is judged before the body is parsed. The upload above exceeds
        // the limit by a single byte, and only once decoded, yet both must give the same text.
        const Answer body = send("POST", QStringLiteral("/trips/%1/documents").arg(trip), QByteArray(limit * 2 + 2 * 1024 * 1024, ' '), token);
        QCOMPARE(body.status, 413);
        QCOMPARE(body.error(), text);
    }

    // The cut PNG still begins like a real one and the GIF is nothing but its signature, so
    // looking at the leading bytes is not enough to pass these rows.
    void uploadedPhotosArePictures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        const QByteArray text("this is not a photo");
        QTest::newRow("album-text") << QStringLiteral("album") << text << false;
        QTest::newRow("album-truncated-png") << QStringLiteral("album") << pixelPng.left(30) << false;
        QTest::newRow("album-gif-header-only") << QStringLiteral("album") << QByteArray("GIF89a") << false;
        QTest::newRow("album-png") << QStringLiteral("album") << pixelPng << true;
        QTest::newRow("contact-text") << QStringLiteral("contact") << text << false;
        QTest::newRow("contact-png") << QStringLiteral("contact") << pixelPng << true;
    }
    void uploadedPhotosArePictures()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        const std::string data = bytes.toBase64().toStdString();
        Answer a;
        QString stored;
        if (kind == QLatin1String("album")) {
            const qint64 album = post(fill(QStringLiteral("/trips/{t}/albums")), Json{{"name", "A"}}, m_token).json["id"].get<qint64>();
            // The name says p.jpg in every row, even when the bytes are a PNG, so the outcome has
            // to depend on the content and not on the extension.
            a = post(fill(QStringLiteral("/trips/{t}/albums/%1/photos")).arg(album),
                     Json{{"photos", {{{"name", "p.jpg"}, {"storage_backend", "server"}, {"data_base64", data}}}}}, m_token);
            QCOMPARE(a.status, taken ? 201 : 400);
            const Json albums = send("GET", fill(QStringLiteral("/trips/{t}")), {}, m_token).json["albums"];
            // The album just made is the last in the list. A refused upload must leave it empty,
            // not merely answer with an error.
            QCOMPARE(albums.back()["photos"].size(), size_t(taken ? 1 : 0));
        } else {
            const QString base = fill(QStringLiteral("/trips/{t}/address-book"));
            const qint64 id = post(base + QStringLiteral("/entries"), Json{{"name", "Guide"}}, m_token).json["entry"]["id"].get<qint64>();
            a = post(base + QStringLiteral("/entries/%1/photo").arg(id), Json{{"data_base64", data}}, m_token);
            QCOMPARE(a.status, taken ? 200 : 400);
            // The contact's card shows whether the picture was kept: it has a PHOTO line only
            // after an accepted upload.
            QCOMPARE(send("GET", base + QStringLiteral("/entries/%1/vcard").arg(id), {}, m_token).body.contains("PHOTO"), taken);
        }
        if (!taken)
            QVERIFY(!a.error().isEmpty());
    }

    // The limit is 64 levels, and the outer object counts as one: nested(63) inside it makes 64
    // and is accepted, nested(64) makes 65 and is refused.
    void deepNestingIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray deep = nested(100000);
        QTest::newRow("items") << QStringLiteral("/trips/{t}/items/activities") << R"({"name":"x","extra":)" + deep + "}" << 400;
        QTest::newRow("shopping") << QStringLiteral("/trips/{t}/shopping") << R"({"name":"x","extra":)" + deep + "}" << 400;
        QTest::newRow("connections") << QStringLiteral("/trips/{t}/connections") << R"({"note":)" + deep + "}" << 400;
        QTest::newRow("bare-array") << QStringLiteral("/trips/{t}/connections") << deep << 400;
        QTest::newRow("one-past-the-limit") << QStringLiteral("/trips/{t}/connections") << R"({"note":)" + nested(64) + "}" << 400;
        QTest::newRow("at-the-limit") << QStringLiteral("/trips/{t}/connections") << R"({"note":)" + nested(63) + "}" << 201;
        // Brackets inside a string are not nesting. The escaped quote before the last brace must
        // not end the string either, or that brace would be counted as an opening one.
        QTest::newRow("brackets-in-text") << QStringLiteral("/trips/{t}/connections") << QByteArray("{\"note\":\"") + QByteArray(1000, '[') + "\\\"{\"}" << 201;
    }
    void deepNestingIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const Answer a = send("POST", fill(path), body, m_token);
        QCOMPARE(a.status, status);
        if (status == 400)
            QVERIFY(!a.error().isEmpty());
    }

    void idsAreDigitsOnly_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("plain") << QByteArray("GET") << QStringLiteral("/trips/{t}") << 200;
        QTest::newRow("nul-suffix") << QByteArray("GET") << QStringLiteral("/trips/{t}%00") << 404;
        QTest::newRow("plus-sign") << QByteArray("GET") << QStringLiteral("/trips/+{t}") << 404;
        QTest::newRow("encoded-plus") << QByteArray("GET") << QStringLiteral("/trips/%2B{t}") << 404;
        QTest::newRow("double-slash") << QByteArray("GET") << QStringLiteral("/trips//{t}") << 404;
        QTest::newRow("trailing-slash") << QByteArray("GET") << QStringLiteral("/trips/{t}/") << 404;
        QTest::newRow("leading-space") << QByteArray("GET") << QStringLiteral("/trips/%20{t}") << 404;
        QTest::newRow("trailing-space") << QByteArray("GET") << QStringLiteral("/trips/{t}%20") << 404;
        QTest::newRow("minus") << QByteArray("GET") << QStringLiteral("/trips/-{t}") << 404;
        QTest::newRow("decimal") << QByteArray("GET") << QStringLiteral("/trips/{t}.0") << 404;
        // This is 2^64 + 1, which would wrap round to 1 and could then match an existing id.
        QTest::newRow("past-64-bits") << QByteArray("GET") << QStringLiteral("/trips/18446744073709551617") << 404;
        // A malformed id in the query gives 400, while one in the path gives 404.
        QTest::newRow("query-id-plus") << QByteArray("GET") << QStringLiteral("/packing?trip_id=%2B{t}") << 400;
        QTest::newRow("delete-nul-suffix") << QByteArray("DELETE") << QStringLiteral("/trips/{t}/items/activities/{e}%00") << 404;
        QTest::newRow("delete-plus") << QByteArray("DELETE") << QStringLiteral("/trips/{t}/items/activities/+{e}") << 404;
        QTest::newRow("delete-plain") << QByteArray("DELETE") << QStringLiteral("/trips/{t}/items/activities/{e}") << 200;
    }
    void idsAreDigitsOnly()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // The entry is created for the GET rows too, so the final count holds for every row: one
        // activity remains unless the plain delete succeeded.
        const qint64 entry = post(fill(QStringLiteral("/trips/{t}/items/activities")), Json{{"name", "Walk"}}, m_token).json["id"].get<qint64>();
        path = fill(path).replace(QStringLiteral("{e}"), QString::number(entry));
        QCOMPARE(send(method, path, {}, m_token).status, status);
        // Only the exact id deletes.
        const qsizetype left = send("GET", fill(QStringLiteral("/trips/{t}")), {}, m_token).json["activities"].size();
        QCOMPARE(left, qsizetype(method == "DELETE" && status == 200 ? 0 : 1));
    }

    // For an address that an invitation has prepared, signing up has to behave like claiming, so
    // both routes run through the same steps.
    void claimWaitsForTheMailedLink_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("claim") << QStringLiteral("/auth/claim");
        QTest::newRow("sign-up") << QStringLiteral("/auth/signup");
    }
    void claimWaitsForTheMailedLink()
    {
        QFETCH(QString, route);
        prepare(QStringLiteral("sam@example.test"));
        const Json claim{{"email", "sam@example.test"}, {"display_name", "Sam"}, {"password", "chosen password"}};
        const Answer first = post(route, claim, {});
        QCOMPARE(first.status, 403);
        QVERIFY(first.error().contains(QStringLiteral("confirmation mail")));
        QVERIFY(!first.json.contains("token"));
        // Has to be read now, because the second claim puts a newer mail in the outbox and
        // confirmationPath() looks only at the newest.
        const QString firstLink = confirmationPath();
        QVERIFY(!firstLink.isEmpty());

        // Before the link is opened the address is not confirmed; a wrong password learns nothing.
        const Answer early = post(QStringLiteral("/auth/signin"), Json{{"email", "sam@example.test"}, {"password", "chosen password"}}, {});
        // The right password gets 403 and the hint about confirmation, a wrong one a plain 401.
        // The pending state is thus shown only to someone who knows the chosen password.
        QCOMPARE(early.status, 403);
        QVERIFY(early.error().contains(QStringLiteral("not confirmed yet")));
        QCOMPARE(post(QStringLiteral("/auth/signin"), Json{{"email", "sam@example.test"}, {"password", "other password"}}, {}).status, 401);

        // A second claim replaces the first, link and password.
        const Json again{{"email", "sam@example.test"}, {"display_name", "Sam"}, {"password", "second password"}};
        QCOMPARE(post(QStringLiteral("/auth/claim"), again, {}).status, 403);
        const QString link = confirmationPath();
        QVERIFY(link != firstLink);
        // The replaced and the forged link are tried before the valid one, which shows that failed
        // attempts do not use up the pending claim. The valid link then works exactly once.
        QCOMPARE(send("GET", firstLink).status, 400);
        QCOMPARE(send("GET", QStringLiteral("/auth/confirm-claim?token=forged")).status, 400);
        QCOMPARE(send("GET", link).status, 200);
        QCOMPARE(send("GET", link).status, 400);

        QVERIFY(signIn(QStringLiteral("sam@example.test"), QStringLiteral("chosen password")).isEmpty());
        const QString token = signIn(QStringLiteral("sam@example.test"), QStringLiteral("second password"));
        QVERIFY(!token.isEmpty());
        // The invitation is taken with the account.
        QCOMPARE(send("GET", fill(QStringLiteral("/trips/{t}")), {}, token).status, 200);
        // Once the account is confirmed there is nothing left to claim, so the answer changes from
        // 403 to 409.
        QCOMPARE(post(QStringLiteral("/auth/claim"), again, {}).status, 409);
    }

    void httpDebugOutputStaysOff_data()
    {
        QTest::addColumn<QString>("category");
        QTest::newRow("server") << QStringLiteral("qt.httpserver");
        QTest::newRow("request") << QStringLiteral("qt.httpserver.request");
        QTest::newRow("response") << QStringLiteral("qt.httpserver.response");
    }
    void httpDebugOutputStaysOff()
    {
        QFETCH(QString, category);
        const QByteArray name = category.toLatin1();
        // Filter rules apply to the whole process. The guard below resets them even when a check
        // fails, since QVERIFY leaves the function early.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        // QLoggingCategory keeps the pointer to its name instead of a copy, so name must be
        // declared before lc and outlive it.
        QLoggingCategory lc(name.constData());
        QVERIFY(!lc.isDebugEnabled());
        // Other categories still follow the rules.
        QLoggingCategory other("roamwell.somethingelse");
        // Without this check, a filter that switched off debug output for every category would
        // pass as well.
        QVERIFY(other.isDebugEnabled());
    }
};

// Needs no GUI or display. The moc output is included below because a class with Q_OBJECT is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(DevServerCheckTest)
#include "devserverchecktest.moc"
