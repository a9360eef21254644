#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace ui {

// A vertically scrolling column of widgets with padding and an optional maximum width, centred
// when the window is wider.
class ScrollColumn final : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollColumn(QWidget *parent = nullptr);

    void addWidget(QWidget *widget, Qt::Alignment alignment = {});
    void addSpacing(int size);
    void addStretch(int stretch = 1);
    void setPadding(int padding);
    void setSpacing(int spacing);
    void setMaximumContentWidth(int width);
    // Removes and deletes every widget of the column.
    void clear();
    QVBoxLayout *column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void centre();

    QVBoxLayout *m_centre = nullptr;
    QWidget *m_inner = nullptr;
    int m_maxWidth = 0;
    QVBoxLayout *m_column = nullptr;
};

} // namespace ui
