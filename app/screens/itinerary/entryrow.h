#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class ElidedLabel;
class QLabel;
class QVBoxLayout;

// One tappable row of a list: an optional leading icon, a title, a grey subtitle (one label a
// line) and an optional trailing widget. Texts are plain text.
class EntryRow final : public QFrame
{
    Q_OBJECT
public:
    EntryRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
             QWidget *parent = nullptr);
    // A row with or without an icon, showing nothing yet: setEntry shows any entry alike.
    explicit EntryRow(bool icon, QWidget *parent = nullptr);

    // The row gets as many subtitle lines as the subtitle has.
    void setEntry(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle);

    QString title() const;
    QString subtitle() const;
    // Replaces the trailing widget; null takes it away.
    void setTrailing(QWidget *widget);
    QWidget *trailing() const { return m_trailing; }
    // Without a handler the row does not react to clicks.
    void setOnClicked(std::function<void()> handler);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QColor m_iconColor;
    QVBoxLayout *m_texts = nullptr;
    ElidedLabel *m_title = nullptr;
    QList<ElidedLabel *> m_subtitle;
    QWidget *m_trailing = nullptr;
    std::function<void()> m_onClicked;
    bool m_pressed = false;
};
