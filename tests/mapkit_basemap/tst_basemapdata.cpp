/*
 * Checks parseBaseMapData() against the committed map files and against small files built byte by
 * byte. The writer produces single fields, header() and layer() wrap them into a file, and the
 * tests pass the bytes on as a span. Good input must decode to the expected land, borders and
 * labels. Damaged input must give no result, and refused() also wants an error text with it. A
 * layer of an unknown kind must be stepped over without losing the layers behind it.
 */
#include "platform/appkit/datafiles.h"
#include "platform/mapkit/basemap/basemapdata.h"

#include <QFile>
#include <QTest>

using mapkit::parseBaseMapData;

namespace {

QByteArray committed(const QString &name)
{
    QFile file(appkit::dataFilePath(name));
    // A file that cannot be opened gives an empty array. Both callers check for that before
    // parsing, so a missing file does not pass for a refusal by the parser.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::span<const std::byte> bytesOf(const QByteArray &data)
{
    // The span only borrows the bytes, so the QByteArray must outlive every use of it; the tests
    // keep theirs in a named local.
    return std::as_bytes(std::span(data.constData(), std::size_t(data.size())));
}

// A little writer for hand-made files.
struct Bytes
{
    QByteArray data;
    Bytes &u8(int v) { data.append(char(v & 0xff)); return *this; }
    // Low byte first: 0x0102 is written as 02 01. u32() builds on this and sends its low half
    // first.
    Bytes &u16(int v) { return u8(v).u8(v >> 8); }
    Bytes &u32(quint32 v) { return u16(int(v & 0xffff)).u16(int(v >> 16)); }
    // Seven bits to a byte, lowest first, with the top bit set while more bytes follow: 200
    // becomes c8 01. Zero still writes one byte.
    Bytes &varint(quint64 v)
    {
        while (v >= 0x80) {
            u8(int(v & 0x7f) | 0x80);
            v >>= 7;
        }
        return u8(int(v));
    }
    // Folds the sign into the lowest bit, so small negative steps stay short: 50 becomes 100 and
    // -50 becomes 99, one byte each.
    Bytes &zigzag(qint64 v) { return varint(v >= 0 ? quint64(v) * 2 : quint64(-v) * 2 - 1); }
    Bytes &raw(const QByteArray &b) { data.append(b); return *this; }
};

QByteArray header(int layers, int version = 1)
{
    return Bytes().raw("RWBM").u16(version).u16(layers).data;
}

QByteArray layer(int kind, quint32 items, const QByteArray &payload)
{
    // Twelve bytes stand before the payload. The size is taken from the payload, but the item
    // count is whatever the caller says, which lets the refused cases declare a count that does
    // not fit.
    return Bytes().u8(kind).u8(0).u16(0).u32(items).u32(quint32(payload.size())).raw(payload).data;
}

// One triangle of land.
QByteArray triangle()
{
    // One ring of three points, where each later point is a step from the one before: (100,100),
    // then +50,0 to (150,100), then -50,+50 to (100,150).
    return Bytes().varint(1).varint(3).zigzag(100).zigzag(100).zigzag(50).zigzag(0).zigzag(-50).zigzag(50).data;
}

} // namespace

class TestBaseMapData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void committedFilesDecode_data();
    void committedFilesDecode();
    void handMadeFile();
    void refused_data();
    void refused();
    void everyTruncationRefused();
    void unknownLayerSkipped();
};

void TestBaseMapData::committedFilesDecode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("states");
    QTest::newRow("world") << QStringLiteral("basemap-110m.rwbm") << false;
    QTest::newRow("countries") << QStringLiteral("basemap-50m.rwbm") << true;
    QTest::newRow("close") << QStringLiteral("basemap-10m.rwbm") << true;
}

void TestBaseMapData::committedFilesDecode()
{
    QFETCH(QString, name);
    QFETCH(bool, states);
    const QByteArray bytes = committed(name);
    QVERIFY2(!bytes.isEmpty(), qPrintable(name));
    std::string error;
    const auto data = parseBaseMapData(bytesOf(bytes), &error);
    QVERIFY2(data, error.c_str());
    QVERIFY(data->land.size() > 100);
    QVERIFY(!data->water.empty());
    QVERIFY(data->countryBorders.size() > 100);
    // The two sides are opposites: the world file must have no state borders, the other two must
    // have some.
    QCOMPARE(data->stateBorders.empty(), !states);
    const auto portugal = std::find_if(data->countryLabels.begin(), data->countryLabels.end(),
                                       [](const auto &l) { return l.name == "Portugal"; });
    QVERIFY(portugal != data->countryLabels.end());
    if (states)
        QVERIFY(std::any_of(data->stateLabels.begin(), data->stateLabels.end(),
                            [](const auto &l) { return l.name == "Michigan"; }));
}

void TestBaseMapData::handMadeFile()
{
    // Two position numbers, the size, the name's length and its bytes; the 9 is what has to come
    // back as the size.
    const QByteArray label = Bytes().varint(7).varint(8).varint(9).varint(3).raw("Abc").data;
    const QByteArray file = header(2) + layer(1, 1, triangle()) + layer(5, 1, label);
    const auto data = parseBaseMapData(bytesOf(file));
    QVERIFY(data);
    QCOMPARE(data->land.size(), 1u);
    QCOMPARE(data->land[0][0].size(), 3u);
    QCOMPARE(data->land[0][0][1].x, 150);
    QCOMPARE(data->land[0][0][2].y, 150);
    QCOMPARE(data->countryLabels.size(), 1u);
    QCOMPARE(data->countryLabels[0].name, std::string("Abc"));
    QCOMPARE(data->countryLabels[0].size, 9u);
}

void TestBaseMapData::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = triangle();
    QTest::newRow("empty") << QByteArray();
    // The explicit length keeps the zero bytes, at which a plain conversion from the literal would
    // stop.
    QTest::newRow("other-magic") << QByteArray("RWBX\x01\x00\x00\x00", 8);
    QTest::newRow("other-version") << header(0, 2);
    QTest::newRow("more-layers-than-there-are") << header(2) + layer(1, 1, good);
    // Written without layer(), which would fill in the true size: 1000 bytes are declared here and
    // only the triangle's ten follow.
    QTest::newRow("layer-longer-than-file") << header(1) + Bytes().u8(1).u8(0).u16(0).u32(1).u32(1000).data + good;
    QTest::newRow("more-items-than-layer-holds") << header(1) + layer(1, 2, good);
    QTest::newRow("trailing-bytes-in-layer") << header(1) + layer(1, 1, good + "x");
    QTest::newRow("trailing-bytes-after-layers") << header(1) + layer(1, 1, good) + "x";
    // The largest 32-bit count with not one point behind it, so the count alone must not be
    // believed.
    QTest::newRow("huge-point-count") << header(1) + layer(1, 1, Bytes().varint(1).varint(0xffffffffu).data);
    QTest::newRow("huge-ring-count") << header(1) + layer(1, 1, Bytes().varint(0x7fffffff).data);
    QTest::newRow("polygon-without-rings") << header(1) + layer(1, 1, Bytes().varint(0).data);
    QTest::newRow("ring-of-two-points") << header(1) + layer(1, 1, Bytes().varint(1).varint(2).zigzag(1).zigzag(1).zigzag(1).zigzag(1).data);
    QTest::newRow("line-of-one-point") << header(1) + layer(3, 1, Bytes().varint(1).zigzag(1).zigzag(1).data);
    // The second point is a step from the first, so its y ends at 1 + 33554432, beyond the
    // southern edge.
    QTest::newRow("point-south-of-world") << header(1) + layer(3, 1, Bytes().varint(2).zigzag(1).zigzag(1).zigzag(0).zigzag(1 << 25).data);
    QTest::newRow("point-west-of-world") << header(1) + layer(3, 1, Bytes().varint(2).zigzag(-(1 << 25)).zigzag(1).zigzag(0).zigzag(0).data);
    // Six bytes that each announce another, then a last one. The next case ends properly after
    // five bytes but has 35 bits set, more than 32 bits can hold.
    QTest::newRow("varint-too-long") << header(1) + layer(3, 1, Bytes().raw(QByteArray(6, char(0xff))).u8(1).data);
    QTest::newRow("varint-too-large") << header(1) + layer(3, 1, Bytes().raw("\xff\xff\xff\xff\x7f").data);
    QTest::newRow("name-longer-than-layer") << header(1) + layer(5, 1, Bytes().varint(1).varint(1).varint(1).varint(50).raw("Ab").data);
    // The first position number is exactly 1 << 25 and must be refused, so that value itself
    // already lies outside.
    QTest::newRow("label-outside-world") << header(1) + layer(5, 1, Bytes().varint(1u << 25).varint(1).varint(1).varint(1).raw("A").data);
}

void TestBaseMapData::refused()
{
    QFETCH(QByteArray, file);
    std::string error;
    QVERIFY(!parseBaseMapData(bytesOf(file), &error));
    QVERIFY(!error.empty());
}

void TestBaseMapData::everyTruncationRefused()
{
    // The cuts run 0, 1, 2 and so on up to 4096, then 5093, 6090 and further, and stay below the
    // full size, the one length that is meant to decode.
    const QByteArray full = committed(QStringLiteral("basemap-110m.rwbm"));
    QVERIFY(!full.isEmpty());
    // Every cut inside the header and the first layers, and a spread of cuts further on.
    for (qsizetype cut = 0; cut < full.size(); cut += cut < 4096 ? 1 : 997) {
        // A fresh copy of exactly `cut` bytes, so the sanitizers see a read past its end.
        const QByteArray truncated(full.constData(), cut);
        QVERIFY2(!parseBaseMapData(bytesOf(truncated)), qPrintable(QString::number(cut)));
    }
}

void TestBaseMapData::unknownLayerSkipped()
{
    // How the three items of kind 42 are laid out is unknown to the parser, so only the declared
    // size of eight bytes can lead it to the land layer behind them.
    const QByteArray file = header(2) + layer(42, 3, "whatever") + layer(1, 1, triangle());
    const auto data = parseBaseMapData(bytesOf(file));
    QVERIFY(data);
    QCOMPARE(data->land.size(), 1u);
}

QTEST_GUILESS_MAIN(TestBaseMapData)
#include "tst_basemapdata.moc"
