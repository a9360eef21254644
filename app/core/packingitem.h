#pragma once

#include "app/core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

// A packing item or master inventory item record; every getter reads the record afresh.
class PackingItem
{
public:
    explicit PackingItem(Json raw) : m_raw(std::move(raw)) {}

    const Json &raw() const { return m_raw; }
    qint64 id() const;
    QString name() const; // "Item" when absent
    qint64 quantity() const; // 1 when absent
    bool isPrivate() const;
    bool hasPhoto() const;
    QList<qint64> viewerUserIds() const;
    QStringList viewerNames() const;

private:
    Json m_raw;
};
