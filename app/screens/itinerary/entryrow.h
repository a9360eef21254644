#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class ElidedLabel;

// One tappable row of a list: an optional leading icon, a title, a grey subtitle and an optional
// trailing widget. Texts are plain text.
class EntryRow final : public QFrame
{
    Q_OBJECT
public:
    EntryRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
             QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setTrailing(QWidget *widget);
    // Without a handler the row does not react to clicks.
    void setOnClicked(std::function<void()> handler);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ElidedLabel *m_title = nullptr;
    QList<ElidedLabel *> m_subtitle;
    std::function<void()> m_onClicked;
    bool m_pressed = false;
};
