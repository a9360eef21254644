#pragma once

#include <QLabel>

// A word-wrapped plain-text line of a packing row that remembers its height for the last width
// asked. Placing a row asks each of its labels the same question two or three times (the row's
// height, its minimum height, the layout's geometry), and a label lays its text out afresh for
// each answer: that was a tenth of a scroll step.
class RowLabel final : public QLabel
{
public:
    explicit RowLabel(QWidget *parent);

    // Hides QLabel::setText: the rows set their texts through this, which forgets the height.
    void setText(const QString &text);
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;

private:
    mutable int m_width = -1;
    mutable int m_height = -1;
};
