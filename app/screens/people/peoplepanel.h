#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/card.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace ui {
class TextField;
}

// The join link of an invitation code on the API server's host ("host" or "host:port"); the
// code is percent-encoded as a query value.
QString inviteLinkFor(const QString &host, const QString &code);

// The "People on this trip" card under the hub's tiles: the members for everybody and, for the
// trip's owner, the invitation form and the owner's invitations with their codes and links.
// NOTE: it follows the hub's graph through the context's source and loads the invitations again
// exactly when the graph object changes, that is once per completed trip load.
class PeoplePanel final : public ui::Card
{
    Q_OBJECT
public:
    explicit PeoplePanel(const TripContext &context, QWidget *parent = nullptr);

    const std::vector<Json> &invites() const { return m_invites; }
    bool isBusy() const { return m_busy; }

private:
    bool isOwner() const;
    void graphChanged();
    QCoro::Task<> loadInvites();
    QCoro::Task<> create();
    QCoro::Task<> revoke(Json invite);
    void copy(const QString &text, const QString &label);

    void redraw();
    void redrawMembers();
    void redrawInvites();
    QWidget *pendingBlock(const Json &invite, int index);

    TripContext m_ctx;
    QString m_role = QStringLiteral("contributor");
    std::vector<Json> m_invites;
    bool m_busy = false;
    std::optional<QString> m_message;
    // Held, not only compared, so a new graph can never reuse the old one's address.
    std::shared_ptr<const Json> m_graph;

    QVBoxLayout *m_membersBox = nullptr;
    QLabel *m_notOwnerNote = nullptr;
    QWidget *m_ownerBox = nullptr;
    ui::TextField *m_email = nullptr;
    QComboBox *m_roleBox = nullptr;
    QPushButton *m_create = nullptr;
    QLabel *m_messageLabel = nullptr;
    QVBoxLayout *m_invitesBox = nullptr;
};
