#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// The calendar's key: one chip per stop with the stop's colour, name and dates, wrapping onto
// further lines as the width requires.
class StopLegend final : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QColor color;
        QString label;
    };

    explicit StopLegend(QList<Entry> entries, QWidget *parent = nullptr);

    const QList<Entry> &entries() const { return m_entries; }
    // Where each chip sits at the current width.
    QList<QRect> chipRects() const { return layoutChips(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QRect> layoutChips(int width) const;

    QList<Entry> m_entries;
};
