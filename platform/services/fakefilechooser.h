#pragma once

#include "platform/services/filechooser.h"

#include <QObject>

namespace platform {

// A file chooser for tests: answers every request with the files queued for it (none, like a
// cancelled chooser, when nothing is queued) and counts the requests.
class FakeFileChooser final : public QObject, public FileChooser
{
    Q_OBJECT
    Q_INTERFACES(platform::FileChooser)

public:
    explicit FakeFileChooser(QObject *parent = nullptr) : QObject(parent) { }

    void setNextFiles(QList<ChosenFile> files) { m_next = std::move(files); }
    int requests() const { return m_requests; }

    QCoro::Task<QList<ChosenFile>> chooseFiles(QWidget *) override
    {
        ++m_requests;
        co_return std::exchange(m_next, {});
    }

private:
    QList<ChosenFile> m_next;
    int m_requests = 0;
};

} // namespace platform
