#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

// One tile of the hub: a card pressed as a whole with a tinted icon square, a title and a
// one-line subtitle cut with an ellipsis.
class TripTile final : public QAbstractButton
{
    Q_OBJECT
public:
    TripTile(const QString &iconName, const QColor &color, const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
    QColor m_color;
    QString m_title;
    QString m_subtitle;
};
