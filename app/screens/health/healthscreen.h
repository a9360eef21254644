#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class HealthRow;
class QLabel;
class QPushButton;
namespace ui {
class LoadSwitch;
class LongList;
class Modal;
class RecordListModel;
}

// The signed-in user's own emergency profile (allergies, history, doctor, insurance, insurance
// card photo, emergency contacts, medications) and the emergency sheets of the trip's members.
class HealthScreen final : public ui::Page
{
    Q_OBJECT
public:
    explicit HealthScreen(const TripContext &context, QWidget *parent = nullptr);

    QCoro::Task<> load();

    static constexpr int kFieldCount = 7;

private:
    struct ProfileField
    {
        const char *key;
        const char *label;
        int lines;
    };
    static const std::array<ProfileField, kFieldCount> &profileFields();

    Json profile() const;
    std::vector<Json> contacts() const;
    std::vector<Json> medications() const;

    QWidget *field(int index);
    QString boxText(int index) const;
    void setBoxText(int index, const QString &text);

    QCoro::Task<> saveProfile();
    QCoro::Task<> uploadCard();
    // One box of a medication or contact dialog: the record key it shows and sends.
    struct EntryField
    {
        const char *key;
        QString label;
        QString objectName;
        Qt::InputMethodHints hints;
    };
    // What tells the medication dialog from the contact dialog; the rest is the same.
    struct EntryKind
    {
        bool medication;
        QString objectName;
        QString addTitle;
        QString editTitle;
        std::vector<EntryField> fields;
    };
    static const EntryKind &medicationKind();
    static const EntryKind &contactKind();
    // Adds or edits a medication or a contact; a refused save opens the dialog again as typed.
    QCoro::Task<> entrySheet(const EntryKind &kind, std::optional<Json> existing);
    // Deletes the record behind an open dialog; the dialog (or, when it has gone, the screen)
    // then reloads.
    QCoro::Task<> deleteFromDialog(QPointer<ui::Modal> modal, bool medication, qint64 id);
    QCoro::Task<> openMemberSheet(Json member);
    QCoro::Task<> openMedicalId();

    // One of the screen's lists of records: the list, its model and the records its rows are
    // made from, in the order shown.
    struct RecordList
    {
        ui::RecordListModel *model = nullptr;
        ui::LongList *list = nullptr;
        std::vector<Json> records;
    };
    // Shows a record in a card's row: every text, icon and the press the row offers.
    using RowShower = void (HealthScreen::*)(HealthRow *row, const Json &record) const;
    // What a press on a row does with the record it shows.
    using RowOpener = void (HealthScreen::*)(const Json &record);
    // A list that sits in the screen's column and makes only the rows the column shows; the
    // cards that scroll out of view are given the records that scroll in.
    void makeList(RecordList &list, const QString &objectName, const QString &cardName, const QString &rowName,
                  RowShower shower, RowOpener opener);
    static void showRecords(RecordList &list, std::vector<Json> records);
    void showMember(HealthRow *row, const Json &member) const;
    void showContact(HealthRow *row, const Json &contact) const;
    void showMedication(HealthRow *row, const Json &medication) const;
    void openMember(const Json &member);
    void openContact(const Json &contact);
    void openMedication(const Json &medication);

    void redraw();
    void redrawMembers();
    void redrawContacts();
    void redrawMedications();
    void setDirty(bool dirty);

    TripContext m_ctx;
    std::optional<Json> m_reply;
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_dirty = false;
    bool m_filling = false;

    ui::LoadSwitch *m_loader = nullptr;
    RecordList m_members;
    RecordList m_contacts;
    RecordList m_medications;
    std::array<QWidget *, kFieldCount> m_boxes {};
    QPushButton *m_cardButton = nullptr;
    QPushButton *m_saveButton = nullptr;
};
