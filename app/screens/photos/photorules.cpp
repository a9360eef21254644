/*
 * Reads album and photo records that may lack fields or hold other JSON types, falling back rather
 * than failing. tempFileName builds on photoFileName, which builds on textOr, so each adds one
 * restriction to the name.
 */
#include "app/screens/photos/photorules.h"

namespace photos {

QString textOr(const Json &record, const char *key, const QString &fallback)
{
    if (!record.is_object())
        return fallback;
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return fallback;
    return jsonText(*it).value_or(fallback);
}

QString photoFileName(const Json &photo)
{
    const QString name = textOr(photo, "name");
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("photo.jpg");
    return name;
}

QString tempFileName(const Json &photo)
{
    QString name = photoFileName(photo);
    // “Été 1.jpg” comes out as “_t__1.jpg”; dots are kept, so the extension survives.
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
                          || u == u'.' || u == u'_' || u == u'-';
        if (!keep)
            c = u'_';
    }
    return name;
}

bool addedBy(const Json &photo, std::optional<qint64> userId)
{
    const auto it = photo.is_object() ? photo.find("uploaded_by_user_id") : photo.end();
    const bool missing = !photo.is_object() || it == photo.end() || it->is_null();
    if (!userId)
        return missing;
    if (missing)
        return false;
    // Asked before is_number_integer, which also holds for unsigned values; the sign check stops a
    // user id of -1 from matching 18446744073709551615 after the cast.
    if (it->is_number_unsigned())
        return *userId >= 0 && it->get<quint64>() == quint64(*userId);
    if (it->is_number_integer())
        return it->get<qint64>() == *userId;
    if (it->is_number_float())
        return it->get<double>() == double(*userId);
    return false;
}

} // namespace photos
