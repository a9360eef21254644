// Figures of the offline map search, each against a floor measured in the same run:
//   - first search after start (index cold) against reading the index file once (at most 3x);
//   - later city searches against that first search (under 1/100);
//   - 1,000 geocodes of trip-stop names through the channel, back to back;
//   - map-label queries against a scan of every place;
//   - the resident memory the index adds, against the file's size.
// Not run by CI; run build/bench/bin/bench_mapsearch.

#include "engine/binarymessenger.h"
#include "engine/methodchannel.h"
#include "host/mapsearchplugin.h"
#include "platform/places/gazetteer.h"
#include "platform/places/gazetteerindex.h"
#include "platform/places/gazetteerplacesource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times the place search on several levels and prints each figure next to a baseline from the same
// run. It first alternates plain file reads with searches on a newly built Gazetteer, then keeps
// one Gazetteer for memory readings, repeated searches and label queries. A second, shared one
// sits behind the map search plugin and answers geocodes sent through a method channel, each reply
// starting the next request. The cold search median is reused later as the yardstick for warm
// searches and geocodes, so that part has to run first.
const QString kIndexPath = QStringLiteral(SOURCE_DIR "/data/gazetteer.bin");

// Sorts its own copy and takes the middle sample, the upper of the two when the count is even. The
// list must not be empty.
double medianMicros(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template<typename Work>
double timeMicros(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1000.0;
}

// Reads the resident size from Linux's /proc. For "VmRSS:  5120 kB" the text after the colon goes
// to stol, which skips the blanks, stops at the unit and gives 5120. Returns -1 when no such line
// is found.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Only words the printed line; a missed limit does not change the exit code.
const char *verdict(bool ok)
{
    return ok ? "ok" : "OVER";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int kRounds = 15;

    // Floor: reading the file once (warm page cache, as the cold search also finds it).
    std::vector<double> reads, colds;
    // Reads and cold searches alternate within a round, so a slow spell of the machine touches
    // both medians.
    for (int i = 0; i < kRounds; ++i) {
        reads.push_back(timeMicros([] {
            QFile file(kIndexPath);
            file.open(QIODevice::ReadOnly);
            // Storing into a volatile keeps the compiler from treating the result as unused.
            volatile qsizetype size = file.readAll().size();
            (void)size;
        }));
        colds.push_back(timeMicros([] {
            // A new Gazetteer each round keeps the index cold. Building and destroying it are both
            // inside the timed part.
            places::Gazetteer gazetteer(kIndexPath);
            volatile std::size_t n = gazetteer.search(QStringLiteral("Paris"), std::nullopt, 5).items.size();
            (void)n;
        }));
    }
    const double read = medianMicros(reads), cold = medianMicros(colds);
    std::printf("read index file once        %10.1f us (floor)\n", read);
    std::printf("first search, index cold    %10.1f us  = %.2fx the read (limit 3x) %s\n", cold, cold / read,
                verdict(cold <= 3 * read));

    const long rssBefore = residentKilobytes();
    places::Gazetteer gazetteer(kIndexPath);
    gazetteer.search(QStringLiteral("Paris"), std::nullopt, 5);
    // Read between the first search and the two calls below, so that the memory of the index and
    // that of the spatial grids can be told apart. Moving a call across this line changes what the
    // figures mean.
    const long rssIndex = residentKilobytes();
    gazetteer.reverse(places::Coordinate{38.7, -9.1});
    gazetteer.largestIn(-90, -180, 90, 180, 10);
    const long rssGrids = residentKilobytes();

    const QStringList cities = {QStringLiteral("Lisbon"),    QStringLiteral("Kyoto"),      QStringLiteral("Sao Paulo"),
                                QStringLiteral("Paris, TX"), QStringLiteral("Springfield"), QStringLiteral("Zürich"),
                                QStringLiteral("New York"),  QStringLiteral("Vail, CO"),    QStringLiteral("Sintra")};
    // Nine cities over 15 rounds give 135 samples, and the median is taken over all of them
    // together.
    std::vector<double> warm;
    for (int i = 0; i < kRounds; ++i) {
        for (const QString &city : cities)
            warm.push_back(timeMicros([&] { gazetteer.search(city, std::nullopt, 5); }));
    }
    const double warmMedian = medianMicros(warm);
    // With a first search of 20,000 us and a median of 50 us this prints 1/400, and passes because
    // 50 * 100 is below 20,000.
    std::printf("later city search (median)  %10.1f us  = 1/%.0f of the first search (limit 1/100) %s\n", warmMedian,
                cold / warmMedian, verdict(warmMedian * 100 < cold));

    // 1,000 geocodes of trip-stop names through the channel, each answered before the next.
    const QStringList stops = {QStringLiteral("Lisbon, Portugal"), QStringLiteral("Porto"), QStringLiteral("Sintra"),
                               QStringLiteral("Kyoto"),            QStringLiteral("Osaka"), QStringLiteral("Vail, CO"),
                               QStringLiteral("Denver, Colorado"), QStringLiteral("Zürich"), QStringLiteral("Lucerne"),
                               QStringLiteral("Paris"),            QStringLiteral("Lyon"),  QStringLiteral("Reykjavik"),
                               QStringLiteral("Cusco"),            QStringLiteral("Queenstown"), QStringLiteral("81620"),
                               QStringLiteral("Marrakech"),        QStringLiteral("Hanoi"), QStringLiteral("Edinburgh")};
    auto shared = std::make_shared<places::Gazetteer>(kIndexPath);
    // Searches once before the clock starts, so the geocodes do not pay for the cold index.
    shared->search(QStringLiteral("Paris"), std::nullopt, 1);
    engine::BinaryMessenger messenger;
    const engine::MethodChannel channel(QStringLiteral("travel/mapsearch"), messenger);
    // The location manager factory returns null; the only method called here is geocode.
    host::MapSearchPlugin plugin(std::make_shared<places::GazetteerPlaceSource>(shared),
                                 [](QObject *) -> corelocation::LocationManager * { return nullptr; });
    channel.setMethodCallHandler(
        [&plugin](const engine::MethodCall &call, const engine::MethodResult &result) { plugin.handleMethodCall(call, result); });
    int done = 0, found = 0;
    // Declared before it is assigned because the lambda calls itself through this variable. It
    // must stay alive until the event loop below has ended.
    std::function<void()> next;
    next = [&] {
        // quit has an effect only while exec is running, so this relies on replies coming from the
        // event loop and not from inside invoke.
        if (done == 1000) {
            QCoreApplication::quit();
            return;
        }
        // Goes round the 18 names: 1,000 requests are 55 full rounds and 10 more, so the first ten
        // names are asked 56 times.
        const QString stop = stops[done % stops.size()];
        channel.invoke(
            QStringLiteral("geocode"), engine::Value::map({{engine::Value("query"), engine::Value(stop.toStdString())}}),
            [&](const engine::Value &reply) {
                ++done;
                // Adds one when the reply is a list with something in it; an empty list counts as
                // done but not found.
                found += reply.asList() && !reply.asList()->empty();
                next();
            },
            [&](std::exception_ptr) {
                // An error counts as done too, otherwise the chain would stop and exec would never
                // return.
                ++done;
                next();
            });
    };
    // Sends the first request and then runs the event loop until the thousandth reply quits it.
    const double thousand = timeMicros([&] {
        next();
        app.exec();
    });
    std::printf("1,000 stop geocodes, channel %9.1f us  = %.1f us each, %d found; %.2fx one cold search\n", thousand,
                thousand / 1000, found, thousand / cold);

    // Map labels, asked for every frame: against walking every place.
    const auto index = places::GazetteerIndex::parse([] {
        // The file is parsed a second time into a bare index, which gives the scan direct access
        // to every place.
        QFile file(kIndexPath);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }());
    struct Box
    {
        const char *name;
        double south, west, north, east;
    };
    // The last box has its west edge, 170, greater than its east edge, -170, which marks it as
    // crossing the 180th meridian.
    const Box boxes[] = {{"world", -85, -180, 85, 180},
                         {"europe", 35, -10, 60, 30},
                         {"colorado", 37, -109, 41, -102},
                         {"lisbon area", 38.5, -9.5, 39, -8.9},
                         {"pacific, across 180", -25, 170, -10, -170}};
    for (const Box &box : boxes) {
        std::vector<double> label, scan;
        for (int i = 0; i < kRounds; ++i) {
            label.push_back(timeMicros([&] { gazetteer.largestIn(box.south, box.west, box.north, box.east, 60); }));
            scan.push_back(timeMicros([&] {
                volatile std::size_t inside = 0;
                for (std::size_t p = 0; p < index->placeCount(); ++p) {
                    const auto place = index->place(p);
                    // Coordinates are stored as degrees times 100,000: 3872230 is 38.7223.
                    const double lat = place.latitudeE5 / 1e5, lon = place.longitudeE5 / 1e5;
                    // A box across 180 takes longitudes on either side of it: from 170 to -170,
                    // both 175 and -175 are inside and 0 is not. Other boxes need both edges to
                    // hold.
                    const bool inLon = box.west > box.east ? (lon >= box.west || lon <= box.east)
                                                           : (lon >= box.west && lon <= box.east);
                    inside = inside + (lat >= box.south && lat <= box.north && inLon);
                }
            }));
        }
        std::printf("labels %-20s %8.1f us  (scan of every place %8.1f us, %.0fx faster)\n", box.name,
                    medianMicros(label), medianMicros(scan), medianMicros(scan) / medianMicros(label));
    }

    std::printf("index file size             %10.1f MiB\n", double(QFile(kIndexPath).size()) / (1 << 20));
    // The readings are in kilobytes, hence the division by 1024. Both differences start from the
    // same first reading, so the second figure includes the first.
    std::printf("resident memory added       %10.1f MiB after the first search, %.1f MiB with the spatial grids\n",
                double(rssIndex - rssBefore) / 1024, double(rssGrids - rssBefore) / 1024);
    return 0;
}
