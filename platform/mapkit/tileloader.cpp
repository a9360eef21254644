#include "platform/mapkit/tileloader.h"

namespace mapkit {

struct TileLoader::Private
{
};

TileLoader::TileLoader(QNetworkAccessManager *, QObject *parent)
    : QObject(parent), d(new Private)
{
}

TileLoader::~TileLoader()
{
    delete d;
}

QUrl TileLoader::tileUrl(const QString &urlTemplate, int x, int y, int z, int scale)
{
    QString text = urlTemplate;
    text.replace(QStringLiteral("{x}"), QString::number(x))
        .replace(QStringLiteral("{y}"), QString::number(y))
        .replace(QStringLiteral("{z}"), QString::number(z))
        .replace(QStringLiteral("{scale}"), QString::number(scale));
    return QUrl(text);
}

QImage TileLoader::tile(const QUrl &)
{
    return {};
}

void TileLoader::retainOnly(const QSet<QUrl> &) {}

} // namespace mapkit
