// libFuzzer entry over what the REST client does with a server's reply: the body decoded in
// the charset its Content-Type names, the reply rule (value or ApiException), then the record
// readers of the app core over every map the reply holds. Nothing may crash, hang or throw
// anything but the client's own failures.
#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/core/appuser.h"
#include "app/core/dates.h"
#include "app/core/json.h"
#include "app/core/labels.h"
#include "app/core/packingitem.h"
#include "app/core/placedetails.h"
#include "app/core/trip.h"
#include "app/core/triplocation.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const char *const contentTypes[] = {
    "application/json", "application/json; charset=utf-8", "application/json; charset=latin1",
    "text/plain; charset=utf-16", "application/json; charset=bogus", "", "text/html",
    "application/json;charset=\"UTF-8\"",
};

void readRecord(const Json &record)
{
    const Trip trip(record);
    (void)trip.id();
    (void)trip.name();
    (void)trip.budgetCents();
    (void)trip.participants();
    (void)trip.currency();
    (void)trip.locationCount();
    const auto start = trip.startDate();
    (void)trip.endDate();
    (void)fmtDate(start);

    const PackingItem item(record);
    (void)item.id();
    (void)item.name();
    (void)item.quantity();
    (void)item.isPrivate();
    (void)item.hasPhoto();
    (void)item.viewerUserIds();
    (void)item.viewerNames();

    (void)AppUser::fromJson(record);
    (void)PlaceDetails::fromJson(record);
    (void)lodgingTypeLabel(record);
    (void)travelKindLabel(record);

    const auto it = record.find("locations");
    if (it != record.end()) {
        for (const TripLocation &stop : deriveLocations(asMapList(*it), start)) {
            (void)stop.name();
            (void)stop.shareOverride();
        }
    }
    for (const auto &[key, value] : record.items()) {
        (void)parseDate(value);
        (void)jsonText(value);
    }
}

// Every map in the reply, breadth first, so the readers see nested records too; a bounded
// number of them keeps one input fast.
void readAll(const Json &reply)
{
    std::vector<const Json *> queue{&reply};
    for (std::size_t i = 0; i < queue.size() && i < 2000; ++i) {
        const Json &value = *queue[i];
        if (value.is_object())
            readRecord(value);
        if (value.is_structured()) {
            for (const Json &child : value)
                queue.push_back(&child);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Two bytes choose the status (100 to 599), one the Content-Type; the rest is the body.
    if (size < 3)
        return 0;
    HttpResponse response;
    response.status = 100 + ((data[0] << 8) | data[1]) % 500;
    const char *type = contentTypes[data[2] % std::size(contentTypes)];
    if (*type)
        response.headers.append({QByteArrayLiteral("Content-Type"), QByteArray(type)});
    response.body = QByteArray(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    try {
        readAll(ApiClient::decode(response));
    } catch (const ApiException &) {
    }
    return 0;
}
