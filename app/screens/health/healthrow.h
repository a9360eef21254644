#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QString>

class QLabel;

// A list row of the health screens: a leading icon, a title, a grey subtitle (hidden when empty)
// and an optional trailing icon. A row with a trailing icon is clickable. The icons are painted by
// the row in the room its layout leaves beside the texts: a long list makes many rows, and each
// widget less in a row is one less to style and place.
class HealthRow final : public QFrame
{
    Q_OBJECT
public:
    HealthRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
              const QString &trailingIcon = QString(), QWidget *parent = nullptr);

    QString iconName() const { return m_iconName; }
    QString title() const;
    QString subtitle() const;

    // Presses the row as a click would.
    void activate();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
    QPixmap m_lead;
    QPixmap m_trailing;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    bool m_clickable = false;
};
