#pragma once

#include "app/core/httptransport.h"
#include "app/core/json.h"
#include "app/core/placedetails.h"
#include "app/core/querystring.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QSettings;

// The REST client: builds URLs under the API base path, sets the JSON and bearer headers, turns
// replies into JSON values or typed failures (ApiFailure and its subclasses), and names every
// server call. One per session, living as long as it.
//
// Every request method is a coroutine; a refused request throws ApiException, a wrongly shaped
// reply MalformedReplyError, a request without an HTTP answer TransportError.
class ApiClient
{
public:
    static constexpr const char *HostEnvironmentVariable = "ROAMWELL_API_HOST";
    static constexpr const char *HostPreferenceKey = "api/host";
    // The placeholder push token that registerDevice sends, unless the preference names another.
    static constexpr const char *DeviceTokenPreferenceKey = "api/device_token";
    static constexpr const char *DefaultDeviceToken = "MOCK-DUMMY-DEVICE-ID-FOR-LOCAL-DEV-ONLY-ZZZZ";
    static constexpr const char *BasePath = "/travel/api/v1";

    // host: the API server's host with an optional port ("api.example.org", "localhost:8443").
    explicit ApiClient(std::shared_ptr<HttpTransport> transport, QString host = {});
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    // The host setting: ROAMWELL_API_HOST when set and not empty, else the preference api/host
    // of prefs (when given), else empty (requests then fail naming both settings).
    static QString hostSetting(const QSettings *prefs);

    // The device token setting: the preference api/device_token of prefs when set and not
    // empty, else DefaultDeviceToken.
    static QString deviceTokenSetting(const QSettings *prefs);
    const QString &deviceToken() const { return m_deviceToken; }
    void setDeviceToken(const QString &token) { m_deviceToken = token; }

    const QString &host() const { return m_host; }
    void setHost(const QString &host) { m_host = host.trimmed(); }

    // The bearer token; absent while signed out. Only the session sets and clears it; a request
    // reads it when it is sent.
    const std::optional<QString> &token() const { return m_token; }
    bool hasToken() const { return m_token.has_value(); }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    void clearToken() { m_token.reset(); }

    // "https://" + host + "/travel/api/v1"; throws TransportError when the host is not set or
    // is not a plain host[:port].
    QString baseUrl() const;
    // The request URL: base URL + path (unchanged), with the encoded query when one is given.
    QUrl url(const QString &path, const QueryParams &query = {}) const;
    // The headers of a request sent now.
    HttpHeaders headers() const;

    // The body of a reply as a JSON value: null when it is empty, unreadable in its charset or
    // not JSON. Never fails.
    static Json decodeBody(const HttpResponse &response);
    // The reply rule of the JSON verbs: the value on 2xx, else ApiException.
    static Json decode(const HttpResponse &response);

    // "/trips/{t}/items/{kind}/{e}", the path of one trip entry.
    static QString entryBase(qint64 tripId, const QString &kind, qint64 entryId);
    // One path segment for an id the caller holds as a JSON value (document and link ids),
    // percent-encoded; throws ApiException(0) for a missing id or one that is "", "." or "..".
    static QString idSegment(const Json &id, const QString &what);

    // The verbs.
    QCoro::Task<Json> get(QString path, QueryParams query = {});
    QCoro::Task<Json> post(QString path, Json body);
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<Json> del(QString path); // DELETE
    QCoro::Task<QByteArray> getBytes(QString path);

    // Session.
    QCoro::Task<Json> signIn(QString email, QString password);
    QCoro::Task<Json> signUp(QString email, QString displayName, QString password);
    QCoro::Task<Json> claim(QString email, QString displayName, QString password);
    QCoro::Task<QString> forgotPassword(QString email);
    QCoro::Task<Json> resetPassword(QString resetToken, QString newPassword);
    QCoro::Task<Json> account();

    // Account and trips.
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<> saveNotificationPrefs(Json prefs);
    QCoro::Task<> registerDevice(QString deviceLabel);
    QCoro::Task<Json> trips();
    QCoro::Task<Json> tripGraph(qint64 tripId);

    // Trip entries ({kind}: "activities", "ideas", "legs", "stays", "expenses").
    QCoro::Task<Json> createItem(qint64 tripId, QString kind, Json entry);
    QCoro::Task<> updateItem(qint64 tripId, QString kind, qint64 entryId, Json entry);
    QCoro::Task<> deleteItem(qint64 tripId, QString kind, qint64 entryId);

    // Documents of an entry; base64: the file in standard base64, encoded by the caller.
    QCoro::Task<Json> documents(qint64 tripId, QString kind, qint64 entryId);
    QCoro::Task<Json> uploadDocument(qint64 tripId, QString kind, qint64 entryId, QString name,
                                     QByteArray base64, QString mime);
    QCoro::Task<QByteArray> downloadDocument(qint64 tripId, QString kind, qint64 entryId, Json docId);
    QCoro::Task<> deleteDocument(qint64 tripId, QString kind, qint64 entryId, Json docId);
    QCoro::Task<Json> expenseDocuments(qint64 tripId, qint64 expenseId);
    QCoro::Task<Json> uploadExpenseDocument(qint64 tripId, qint64 expenseId, QString name,
                                            QByteArray base64, QString mime);
    QCoro::Task<QByteArray> downloadExpenseDocument(qint64 tripId, qint64 expenseId, Json docId);
    QCoro::Task<> deleteExpenseDocument(qint64 tripId, qint64 expenseId, Json docId);

    // E-mail and guest-portal links of an entry.
    QCoro::Task<Json> emailLinks(qint64 tripId, QString kind, qint64 entryId);
    QCoro::Task<Json> addEmailLink(qint64 tripId, QString kind, qint64 entryId, QString label, QString url);
    QCoro::Task<> deleteEmailLink(qint64 tripId, QString kind, qint64 entryId, Json linkId);
    QCoro::Task<Json> importEmailLink(qint64 tripId, QString kind, qint64 entryId, Json linkId);
    QCoro::Task<> markEmailLinkImported(qint64 tripId, QString kind, qint64 entryId, Json linkId);

    // Trip documents.
    QCoro::Task<Json> tripDocuments(qint64 tripId);
    QCoro::Task<Json> uploadTripDocument(qint64 tripId, QString name, QByteArray base64, QString mime);
    QCoro::Task<QByteArray> downloadTripDocument(qint64 tripId, Json docId);
    QCoro::Task<> deleteTripDocument(qint64 tripId, Json docId);
    QCoro::Task<> moveDocument(qint64 tripId, Json docId, QString scopeKind,
                               std::optional<qint64> scopeId = std::nullopt);

    // Connections, flights, budget exports.
    QCoro::Task<Json> connections(qint64 tripId);
    QCoro::Task<Json> addConnection(qint64 tripId, Json note);
    QCoro::Task<Json> lookupFlight(QString flightNumber, QString date);
    QCoro::Task<Json> exportStatement(qint64 tripId);
    QCoro::Task<QByteArray> exportExpensesCsv(qint64 tripId);

    // Packing lists.
    QCoro::Task<Json> packing(qint64 tripId);
    QCoro::Task<Json> addPackingItem(qint64 listId, Json item);
    QCoro::Task<> updatePackingItem(qint64 itemId, Json item);
    QCoro::Task<> deletePackingItem(qint64 itemId);
    QCoro::Task<> uploadPackingPhoto(qint64 itemId, QByteArray base64, QString photoName);
    QCoro::Task<> setPackingListSharing(qint64 listId, bool shared);
    QCoro::Task<Json> importMaster(qint64 listId, QList<qint64> masterItemIds);

    // Master inventory.
    QCoro::Task<Json> masterItems();
    QCoro::Task<Json> createMasterItem(Json item);
    QCoro::Task<> updateMasterItem(qint64 itemId, Json item);
    QCoro::Task<> deleteMasterItem(qint64 itemId);
    QCoro::Task<> uploadMasterPhoto(qint64 itemId, QByteArray base64, QString photoName);
    QCoro::Task<QByteArray> downloadMasterPhoto(qint64 itemId);
    QCoro::Task<> reorderMaster(QList<qint64> itemIds);

    // Shopping list.
    QCoro::Task<Json> createShoppingItem(qint64 tripId, Json item);
    QCoro::Task<> updateShoppingItem(qint64 tripId, qint64 itemId, Json item);
    QCoro::Task<> deleteShoppingItem(qint64 tripId, qint64 itemId);
    QCoro::Task<> pickupShopping(qint64 tripId, qint64 itemId, Json pickup);
    QCoro::Task<> unpickShopping(qint64 tripId, qint64 itemId);
    QCoro::Task<Json> shoppingDocuments(qint64 tripId, qint64 itemId);
    // mime is left out of the body only when absent (an empty text is sent).
    QCoro::Task<Json> uploadShoppingDocument(qint64 tripId, qint64 itemId, QString name,
                                             QByteArray base64, std::optional<QString> mime);
    QCoro::Task<QByteArray> downloadShoppingDocument(qint64 tripId, qint64 itemId, Json docId);
    QCoro::Task<> deleteShoppingDocument(qint64 tripId, qint64 itemId, Json docId);

    // Members and invitations.
    QCoro::Task<Json> members(qint64 tripId);
    QCoro::Task<std::vector<Json>> listInvites(qint64 tripId);
    QCoro::Task<Json> invite(qint64 tripId, QString email, QString role);
    QCoro::Task<> revokeInvite(qint64 tripId, qint64 inviteId);

    // Sharing settings.
    QCoro::Task<Json> mySharing(qint64 tripId);
    QCoro::Task<> setSharing(qint64 tripId, QString section, Json shared);

    // Address book.
    QCoro::Task<Json> addressBook(qint64 tripId);
    QCoro::Task<Json> addMetContact(qint64 tripId, Json contact);
    QCoro::Task<Json> setAddressPhoto(qint64 tripId, qint64 entryId, QByteArray base64, QString fileName);
    QCoro::Task<QByteArray> addressVCard(qint64 tripId, qint64 entryId);
    QCoro::Task<Json> shareMyContact(qint64 tripId, Json card);
    QCoro::Task<Json> unshareMyContact(qint64 tripId);

    // Health and emergency sheets.
    QCoro::Task<Json> myHealth();
    QCoro::Task<> saveHealthProfile(Json profile);
    QCoro::Task<> uploadInsuranceCard(QByteArray base64, QString photoName);
    QCoro::Task<Json> addMedication(Json medication);
    QCoro::Task<> updateMedication(qint64 medicationId, Json medication);
    QCoro::Task<> deleteMedication(qint64 medicationId);
    QCoro::Task<Json> addHealthContact(Json contact);
    QCoro::Task<> updateHealthContact(qint64 contactId, Json contact);
    QCoro::Task<> deleteHealthContact(qint64 contactId);
    QCoro::Task<Json> emergencySheet(qint64 tripId, qint64 userId);
    QCoro::Task<QString> emergencyCardText(qint64 tripId, qint64 userId);
    QCoro::Task<QByteArray> memberInsuranceCard(qint64 tripId, qint64 userId);

    // Photo albums; photos: the prepared photo records, in order.
    QCoro::Task<Json> createAlbum(qint64 tripId, QString name);
    QCoro::Task<Json> addPhotos(qint64 tripId, qint64 albumId, std::vector<Json> photos);
    QCoro::Task<QByteArray> downloadPhoto(qint64 tripId, qint64 albumId, qint64 photoId);
    QCoro::Task<> deletePhoto(qint64 tripId, qint64 albumId, qint64 photoId);

    // Group timelines.
    QCoro::Task<std::vector<Json>> timelines(qint64 tripId);
    QCoro::Task<Json> createTimeline(qint64 tripId, Json timeline);
    QCoro::Task<Json> timelinePosts(qint64 tripId, qint64 timelineId);
    QCoro::Task<Json> addTimelinePost(qint64 tripId, qint64 timelineId, Json post);
    QCoro::Task<Json> deleteTimelinePost(qint64 tripId, qint64 timelineId, qint64 postId);
    QCoro::Task<QByteArray> timelineMedia(qint64 tripId, qint64 timelineId, qint64 mediaId);
    QCoro::Task<Json> timelineEvent(qint64 tripId, qint64 timelineId);
    QCoro::Task<Json> addEventRide(qint64 tripId, qint64 timelineId, Json ride);
    QCoro::Task<Json> joinTimeline(qint64 tripId, qint64 timelineId);
    QCoro::Task<Json> unjoinTimeline(qint64 tripId, qint64 timelineId);

    // Places: the server's details and reviews of a map place.
    QCoro::Task<PlaceDetails> placeDetails(QString name, double latitude, double longitude,
                                           std::optional<QString> address = std::nullopt);

private:
    QCoro::Task<HttpResponse> exchange(QByteArray method, QString path, QueryParams query,
                                       std::optional<Json> body);

    std::shared_ptr<HttpTransport> m_transport;
    QString m_host;
    std::optional<QString> m_token;
    QString m_deviceToken = QString::fromLatin1(DefaultDeviceToken);
};
