#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace ui {

// A compact rounded label with an optional leading icon.
class Chip : public QWidget
{
    Q_OBJECT
public:
    explicit Chip(const QString &text = QString(), const QString &iconName = QString(), QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setIconName(const QString &name);
    void setIconSize(int size);
    // Colours default to the palette's alternate base and text.
    void setBackground(const QColor &color);
    void setForeground(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    QString m_iconName;
    int m_iconSize = 14;
    QColor m_background;
    QColor m_foreground;
};

} // namespace ui
