#include "platform/ui/icons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

Q_LOGGING_CATEGORY(lcIcons, "roamwell.ui.icons")

namespace ui {
namespace {

const QString &iconFamily()
{
    static const QString family = QStringLiteral("Material Icons");
    return family;
}

QFont iconFont(int pixelSize)
{
    QFont font(iconFamily());
    font.setPixelSize(qMax(1, pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void paintGlyph(QPainter *painter, const QRect &rect, const QString &name, const QColor &color)
{
    if (!iconsAvailable() || rect.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(iconFont(qMin(rect.width(), rect.height())));
    painter->setPen(color);
    // The font maps each icon's name to its glyph through a ligature.
    painter->drawText(rect, Qt::AlignCenter, name);
    painter->restore();
}

// A button asks for its icon's pixmap at every paint: square ones, as every icon of the kit is, are
// drawn once per look and shared with the label pixmaps.
class GlyphEngine final : public QIconEngine
{
public:
    GlyphEngine(QString name, QColor color) : m_name(std::move(name)), m_color(std::move(color)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        paintGlyph(painter, rect, m_name, colorFor(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (size.width() == size.height())
            return iconPixmap(m_name, size.width(), colorFor(mode));
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // QIcon asks in device pixels here: a 24-point icon at a ratio of 2 comes as 48 x 48.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QSize points = scale > 0 ? (QSizeF(size) / scale).toSize() : size;
        if (points.width() == points.height())
            return iconPixmap(m_name, points.width(), colorFor(mode), scale);
        QPixmap pm(size);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), points), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new GlyphEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("ui.glyph"); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        QColor c = m_color;
        if (!c.isValid()) {
            const QPalette pal = QApplication::palette();
            c = pal.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                          QPalette::WindowText);
        } else if (mode == QIcon::Disabled) {
            c.setAlphaF(c.alphaF() * 0.38);
        }
        return c;
    }

    QString m_name;
    QColor m_color;
};

} // namespace

bool iconsAvailable()
{
    static const bool available = [] {
        const bool found = QFontDatabase::families().contains(iconFamily());
        if (!found)
            qCWarning(lcIcons) << "icon font not installed; icons are left blank";
        return found;
    }();
    return available;
}

QIcon icon(const QString &name, const QColor &color)
{
    return QIcon(new GlyphEngine(name, color));
}

QPixmap iconPixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // Long lists show the same few icons in every row: each is drawn once (shaping the glyph's
    // ligature is most of the cost) and shared after.
    const QString key = QStringLiteral("roamwell-icon/%1/%2/%3/%4")
                            .arg(name)
                            .arg(size)
                            .arg(color.isValid() ? QString::number(color.rgba(), 16) : QStringLiteral("none"))
                            .arg(devicePixelRatio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = QPixmap(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        paintGlyph(&p, QRect(0, 0, size, size), name, color);
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

} // namespace ui
