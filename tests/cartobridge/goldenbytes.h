#pragma once

// Golden byte files: hex bytes, any layout, with '#' comments. On a mismatch the encoded bytes
// are written to <name>.fail beside the golden file and `diff -u` is shown.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtTest>

#include <cstdint>
#include <vector>

namespace golden {

inline QString path(const QString &name)
{
    return QStringLiteral(SOURCE_DIR "/tests/data/cartobridge/") + name + QStringLiteral(".hex");
}

inline std::vector<std::uint8_t> parseHex(const QByteArray &text)
{
    std::vector<std::uint8_t> bytes;
    for (const QByteArray &rawLine : text.split('\n')) {
        QByteArray line = rawLine;
        const int comment = line.indexOf('#');
        if (comment >= 0)
            line.truncate(comment);
        const QByteArray digits = line.simplified().replace(' ', QByteArray());
        const QByteArray decoded = QByteArray::fromHex(digits);
        bytes.insert(bytes.end(), decoded.begin(), decoded.end());
    }
    return bytes;
}

// Eight bytes a line, so a diff points at the offset that moved.
inline QByteArray formatHex(const std::vector<std::uint8_t> &bytes)
{
    QByteArray out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += QByteArray::number(bytes[i] >> 4, 16) + QByteArray::number(bytes[i] & 0xF, 16);
        out += (i % 8 == 7 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return out;
}

// Compares bytes with the golden file; returns false (and has reported why) on a mismatch.
inline bool matches(const QString &name, const std::vector<std::uint8_t> &bytes)
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly)) {
        QFile fail(file.fileName() + QStringLiteral(".fail"));
        if (fail.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail.write(formatHex(bytes));
        qWarning("golden file %s missing; the bytes are in %s", qPrintable(file.fileName()),
                 qPrintable(fail.fileName()));
        return false;
    }
    const QByteArray text = file.readAll();
    if (parseHex(text) == bytes)
        return true;
    const QString failPath = file.fileName() + QStringLiteral(".fail");
    QFile fail(failPath);
    if (fail.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail.write(formatHex(bytes));
    fail.close();
    QFile expected(file.fileName() + QStringLiteral(".expected"));
    if (expected.open(QIODevice::WriteOnly | QIODevice::Truncate))
        expected.write(formatHex(parseHex(text)));
    expected.close();
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), expected.fileName(), failPath});
    diff.waitForFinished();
    qWarning("%s", diff.readAllStandardOutput().constData());
    expected.remove();
    return false;
}

} // namespace golden
