#pragma once

#include "app/core/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class ApiClient;
class QLabel;
class QVBoxLayout;

// The trip's connection notes for one outside service ("airline", "lodging"), with "Add
// connection note". It keeps the notes it was first given and replaces them only after adding
// one; later reloads of the trip do not change them.
class SyncPlaceholderRow final : public QWidget
{
    Q_OBJECT

public:
    using Reload = std::function<QCoro::Task<>()>;

    // `connections` is the trip's connection records as the trip graph holds them; `reload`
    // reloads the trip after a note was added.
    SyncPlaceholderRow(ApiClient &api, qint64 tripId, const Json &connections, Reload reload,
                       const QString &service, QWidget *parent = nullptr);

    // The records this row lists: those of its service, and those that name no service.
    std::vector<Json> mine() const;

    void addNote();

private:
    QCoro::Task<> runAddNote();
    void rebuild();

    ApiClient *m_api;
    qint64 m_tripId;
    std::vector<Json> m_connections;
    Reload m_reload;
    QString m_service;

    QLabel *m_title = nullptr;
    QVBoxLayout *m_notes = nullptr;
};
