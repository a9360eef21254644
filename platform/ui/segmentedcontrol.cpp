/*
 * Keeps three things in step by index: the buttons' ids in an exclusive group, the list of values
 * and m_current. Clicks arrive through the group and program changes through setCurrentIndex();
 * both store the index first, then restyle, then emit, so a handler already reads the new
 * selection. restyle() derives each segment's look from its position and from m_current.
 */
#include "platform/ui/segmentedcontrol.h"

#include "platform/ui/buttons.h"

#include "platform/ui/icons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

namespace ui {

SegmentedControl::SegmentedControl(QWidget *parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // idClicked follows clicks and not setChecked(), which keeps activated() out of
    // setCurrentIndex(). Clicking the segment already selected emits activated() alone.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const bool changed = id != m_current;
        m_current = id;
        restyle();
        if (changed)
            Q_EMIT currentIndexChanged(id);
        Q_EMIT activated(id);
    });
}

QPushButton *SegmentedControl::addSegment(const QString &label, const QVariant &value)
{
    auto *button = new QPushButton(literalText(label), this);
    button->setCheckable(true);
    button->setAutoDefault(false);
    button->setIconSize(QSize(18, 18));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The next free place in m_values doubles as the button's id, so the value must be appended
    // for each button, in the same order.
    const int index = int(m_values.size());
    m_values.append(value);
    m_group->addButton(button, index);
    m_row->addWidget(button, 1);
    // The first segment becomes current without a signal; currentIndexChanged() reports later
    // changes only.
    if (m_current < 0) {
        m_current = index;
        button->setChecked(true);
    }
    restyle();
    return button;
}

int SegmentedControl::count() const
{
    return int(m_values.size());
}

QVariant SegmentedControl::currentValue() const
{
    // Before the first segment is added there is no selection, and the result is an invalid
    // QVariant.
    return m_current >= 0 ? m_values.value(m_current) : QVariant();
}

void SegmentedControl::setCurrentIndex(int index)
{
    // Leaving early on the current index also stops a handler that sets the same index again from
    // looping.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    m_group->button(index)->setChecked(true);
    restyle();
    Q_EMIT currentIndexChanged(index);
}

bool SegmentedControl::setCurrentValue(const QVariant &value)
{
    // Where several segments share a value, the first one is found. Finding the one already
    // selected still returns true, but emits nothing.
    const int index = int(m_values.indexOf(value));
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

QPushButton *SegmentedControl::segment(int index) const
{
    // Null when no button has this id.
    return qobject_cast<QPushButton *>(m_group->button(index));
}

void SegmentedControl::restyle()
{
    // All segments are gone over, because adding one changes its neighbour: of two, the second is
    // "last", and a third turns it into "middle".
    const int n = count();
    for (int i = 0; i < n; ++i) {
        auto *button = segment(i);
        const QString position = n == 1 ? QStringLiteral("only")
                                 : i == 0 ? QStringLiteral("first")
                                 : i == n - 1 ? QStringLiteral("last")
                                              : QStringLiteral("middle");
        button->setProperty("segment", position);
        button->setIcon(i == m_current ? icon(QStringLiteral("check"), palette().color(QPalette::WindowText))
                                       : QIcon());
        // Property selectors of the style sheet are only re-read on a new polish.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

} // namespace ui
