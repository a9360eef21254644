#pragma once

#include "app/core/packingitem.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
namespace engine {
struct AppContext;
}
namespace ui {
class TextField;
}

// The fields shared by the packing item editor and the master item editor: the text boxes,
// the quantity stepper and the photo button with its picked image.
class ItemForm final : public QWidget
{
public:
    ItemForm(const QString &title, const std::optional<PackingItem> &existing, const engine::AppContext *platform,
             QWidget *parent = nullptr);

    // Puts a section between the text boxes and the quantity row.
    void insertSection(QWidget *section);

    QString name() const;
    QString group() const; // trimmed, "General" when blank
    QString detail() const;
    QString owner() const;
    QString storage() const;
    QString serial() const;
    QString loanedTo() const;
    QString notes() const;
    qint64 quantity() const { return m_quantity; }
    // The picked image, if any: its name and where it lies.
    std::optional<QString> photoName() const { return m_photoName; }
    std::optional<QString> photoPath() const { return m_photoPath; }
    // Picks an image as the photo button does (also the tests' way in).
    void setPickedPhoto(const QString &name, const QString &path);

private:
    void updateQuantity();
    void updatePhotoButton();
    void choosePhoto();

    const engine::AppContext *m_platform;
    bool m_hadPhoto = false;
    QVBoxLayout *m_column = nullptr;
    int m_sectionIndex = 0;
    ui::TextField *m_name = nullptr;
    ui::TextField *m_group = nullptr;
    ui::TextField *m_detail = nullptr;
    ui::TextField *m_owner = nullptr;
    ui::TextField *m_storage = nullptr;
    ui::TextField *m_serial = nullptr;
    ui::TextField *m_loanedTo = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    qint64 m_quantity = 1;
    QLabel *m_quantityLabel = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_photo = nullptr;
    std::optional<QString> m_photoName;
    std::optional<QString> m_photoPath;
};

// Reads a picked photo as standard base64 text; throws when the file cannot be read.
QByteArray photoBase64(const QString &path, const QString &name);
