#pragma once

#include "platform/services/imagechooser.h"

#include <QObject>

namespace platform {

// An image chooser for tests: answers each request with the next batch of images queued for it
// (none, like a cancelled chooser, when nothing is queued), cut to one image when the request
// asks for one, and records whether each request allowed several.
class FakeImageChooser final : public QObject, public ImageChooser
{
    Q_OBJECT
    Q_INTERFACES(platform::ImageChooser)

public:
    explicit FakeImageChooser(QObject *parent = nullptr) : QObject(parent) { }

    void queueImages(QList<ChosenFile> images) { m_queue.append(std::move(images)); }
    int requests() const { return int(m_multiple.size()); }
    // Whether each request so far allowed several images, in request order.
    QList<bool> multipleFlags() const { return m_multiple; }

    QCoro::Task<QList<ChosenFile>> chooseImages(QWidget *, bool multiple) override
    {
        m_multiple.append(multiple);
        QList<ChosenFile> images = m_queue.isEmpty() ? QList<ChosenFile>() : m_queue.takeFirst();
        if (!multiple && images.size() > 1)
            images.resize(1);
        co_return images;
    }

private:
    QList<QList<ChosenFile>> m_queue;
    QList<bool> m_multiple;
};

} // namespace platform
