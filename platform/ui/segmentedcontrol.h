#pragma once

#include <QVariant>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;

namespace ui {

// A row of segments of which exactly one is selected; the selected one shows a check mark.
class SegmentedControl final : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget *parent = nullptr);

    // Adds a segment; the first one added is selected.
    QPushButton *addSegment(const QString &label, const QVariant &value = QVariant());
    int count() const;
    int currentIndex() const { return m_current; }
    QVariant currentValue() const;
    void setCurrentIndex(int index);
    // Selects the segment with this value; false when none has it.
    bool setCurrentValue(const QVariant &value);
    QPushButton *segment(int index) const;

Q_SIGNALS:
    // Any change of the selection, by the user or by the program.
    void currentIndexChanged(int index);
    // A segment chosen by the user.
    void activated(int index);

private:
    void restyle();

    QHBoxLayout *m_row = nullptr;
    QButtonGroup *m_group = nullptr;
    QList<QVariant> m_values;
    int m_current = -1;
};

} // namespace ui
