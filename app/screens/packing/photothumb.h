#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QWidget>

#include <functional>

// A 44 × 44 item photo: a placeholder icon until the download, started the first time it is
// shown, brings an image; the photo is then kept for as long as the thumbnail lives.
class PhotoThumb final : public QWidget
{
public:
    using Fetch = std::function<QCoro::Task<QByteArray>()>;
    PhotoThumb(Fetch fetch, int radius, QWidget *parent = nullptr);

    // Shows another photo: the placeholder until that one's download, started when next shown.
    void setFetch(Fetch fetch);
    bool hasImage() const { return !m_image.isNull(); }
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> download();

    Fetch m_fetch;
    int m_radius;
    bool m_started = false;
    // Counts the photos shown, so that a download for an earlier one is not shown.
    quint64 m_generation = 0;
    QPixmap m_image;
};
