#pragma once

#include <QColor>
#include <QWidget>
#include <QPixmap>
#include <QString>

class QLabel;
class QLayout;

// A list row of the health screens: a leading icon, a title, a grey subtitle (hidden when empty)
// and an optional trailing icon. A row with a trailing icon is clickable. The icons are painted by
// the row in the room its layout leaves beside the texts: a long list makes many rows, and each
// widget less in a row is one less to style and place. A row can be given other content later,
// as a long list shows another record in it.
class HealthRow final : public QWidget
{
    Q_OBJECT
public:
    HealthRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
              const QString &trailingIcon = QString(), QWidget *parent = nullptr);

    // Everything the row shows, and whether it is clickable, as the constructor sets it.
    void setContent(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
                    const QString &trailingIcon = QString());

    QSize sizeHint() const override;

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
    QLayout *m_texts = nullptr;
    bool m_clickable = false;
};
