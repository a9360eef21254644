#pragma once

#include <QObject>
#include <QString>

class QEvent;

namespace ui {
class TextField;
}

// Shows an example in an empty text field while it has the focus. The field uses its placeholder
// for its own label while idle, so the hint goes in after the field has updated itself.
class FocusHint final : public QObject
{
public:
    // The hint is owned by the field and lives as long as it does.
    FocusHint(ui::TextField *field, QString hint);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void later();

    ui::TextField *m_field;
    QString m_hint;
};
