/*
 * Shows three segments whose stored values are "default", "share" and "dont_share", and translates
 * between them and an optional string. The setter turns none into the "default" segment, and the
 * activation handler turns that segment back into none. The widget stores no choice of its own:
 * the segmented control holds it.
 */
#include "app/screens/shared/shareoverridepicker.h"

#include "app/screens/shared/sectionheading.h"
#include "platform/ui/segmentedcontrol.h"

#include <QLabel>
#include <QVBoxLayout>

ShareOverridePicker::ShareOverridePicker(QWidget *parent)
    : QWidget(parent)
    , m_segments(new ui::SegmentedControl(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Sharing for this item"), this));
    column->addWidget(helpLine(QStringLiteral("Overrides your section default for this one item only."), this));
    m_segments->setObjectName(QStringLiteral("shareOverrideSegments"));
    m_segments->addSegment(QStringLiteral("Default"), QStringLiteral("default"));
    m_segments->addSegment(QStringLiteral("Share"), QStringLiteral("share"));
    m_segments->addSegment(QStringLiteral("Don't share"), QStringLiteral("dont_share"));
    column->addWidget(m_segments);

    connect(m_segments, &ui::SegmentedControl::activated, this, [this](int index) {
        if (!m_onChanged)
            return;
        Q_UNUSED(index)
        const QString value = m_segments->currentValue().toString();
        // "dont_share" reaches the owner as it stands, while "default" arrives as nullopt, so the
        // owner never has to know that word.
        m_onChanged(value == u"default" ? std::nullopt : std::optional<QString>(value));
    });
}

void ShareOverridePicker::setShareOverride(const std::optional<QString> &shareOverride)
{
    // An unknown value shows as the default, so exactly one segment is always selected.
    if (!shareOverride || !m_segments->setCurrentValue(*shareOverride))
        m_segments->setCurrentValue(QStringLiteral("default"));
}
