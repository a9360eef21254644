// The photo screens over a fixture trip graph and a transport that answers by route.

#include "app/screens/photos/albumscreen.h"
#include "app/screens/photos/photosscreen.h"
#include "app/screens/photos/phototile.h"
#include "platform/services/fakeprivatetempfiles.h"
#include "platform/services/fakesharesheet.h"
#include "platform/ui/longlist.h"
#include "platform/ui/remoteimages.h"
#include "platform/ui/textfield.h"
#include "tests/support/pictures.h"
#include "tests/support/screenshot.h"
#include "tests/timelines/timelinestest.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

using namespace timelinestest;

namespace {

// The trip id 7 shows up in the request paths the tests expect.
Json graphWith(const Json &albums)
{
    return Json{{"trip", {{"id", 7}, {"name", "Alps"}}}, {"albums", albums}};
}

// The three photos differ in what the dialog tests need. Photo 11 is the user's own, on the
// server. Photo 12 has its uploader id as text, so it does not count as the user's own. Photo 13
// is the user's own but stored in cloudkit, and it has no name.
Json album()
{
    return Json::parse(R"({"id": 3, "name": "Slope Day", "photo_count": 3, "photos": [
        {"id": 11, "name": "Beach day.JPG", "uploaded_by_name": "Ana", "uploaded_by_user_id": 1, "storage_backend": "server"},
        {"id": 12, "name": "b.jpg", "uploaded_by_name": "Bo", "uploaded_by_user_id": "1", "storage_backend": "server"},
        {"id": 13, "uploaded_by_name": "Ana", "uploaded_by_user_id": 1, "storage_backend": "cloudkit"}]})");
}

// Every photo download answers with a small picture; other requests as the harness does.
void answerPhotosWithPictures(Harness &h)
{
    const QByteArray png = pngOf(Qt::darkCyan);
    // The picture is captured by value because the handler is called long after this function has
    // returned.
    h.transport->setHandler([png](const HttpRequest &request) {
        HttpResponse response;
        response.status = 200;
        // The slash after photos matters: a download path goes on with an id, while the upload
        // path ends at photos and so gets the empty object.
        response.body = request.url.path().contains(QStringLiteral("/photos/")) ? png : QByteArray("{}");
        return response;
    });
}

// A fetch that answers at once.
QCoro::Task<QByteArray> answered(QByteArray bytes)
{
    // The bytes are taken by value, so they live in the coroutine's own frame and do not depend on
    // the caller's copy.
    co_return bytes;
}

QStringList labelTexts(const QWidget *root, const QString &name)
{
    // The search goes through all levels below root, and the texts come in child order, which is
    // why tests can compare them with the order of the albums.
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        out.append(label->text());
    return out;
}

} // namespace

class TestPhotosScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyTripShowsIntroAndEmptyCard()
    {
        Harness h(graphWith(Json::array()));
        auto *screen = new PhotosScreen(h.context());
        h.nav->setHome(screen);
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("noAlbumsCard")));
        QVERIFY(screen->findChildren<QWidget *>(QStringLiteral("albumCard")).isEmpty());
        QCOMPARE(labelTexts(screen, QStringLiteral("photosIntro")).size(), 1);
    }

    void albumCardsShowNameAndCount()
    {
        // Each album lacks one field: without a count it shows 0, and without a name it shows
        // "Album".
        Harness h(graphWith(Json::parse(R"([{"id": 1, "name": "Dinner"}, {"id": 2, "photo_count": 4}])")));
        auto *screen = new PhotosScreen(h.context());
        QCOMPARE(labelTexts(screen, QStringLiteral("albumName")), (QStringList{QStringLiteral("Dinner"), QStringLiteral("Album")}));
        QCOMPARE(labelTexts(screen, QStringLiteral("albumCount")),
                 (QStringList{QStringLiteral("0 photo(s)"), QStringLiteral("4 photo(s)")}));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("noAlbumsCard")));
        // This screen was never given to the navigator, so the test deletes it here, while the
        // harness whose context it uses is still alive.
        delete screen;
    }

    void newAlbumSendsTrimmedNameAndReloads()
    {
        Harness h(graphWith(Json::array()));
        auto *screen = new PhotosScreen(h.context());
        h.nav->setHome(screen);
        // The spy exists before the action starts, so the signal cannot be missed.
        QSignalSpy done(screen, &PhotosScreen::actionFinished);
        screen->newAlbum();
        ui::Modal *dialog = h.modal(QStringLiteral("newAlbumDialog"));
        QVERIFY(dialog);
        dialog->findChild<ui::TextField *>(QStringLiteral("albumNameField"))->setText(QStringLiteral("  Ski trip "));
        dialog->findChild<QPushButton *>(QStringLiteral("createButton"))->click();
        QVERIFY(done.wait());
        // The list is compared whole, so a second request would fail. Reloading the trip is
        // counted apart, in reloads.
        QCOMPARE(h.sent(), QStringList{QStringLiteral("POST /trips/7/albums")});
        QVERIFY(h.lastBody(QStringLiteral("POST /trips/7/albums")) == Json({{"name", "Ski trip"}}));
        QCOMPARE(h.reloads, 1);
    }

    void newAlbumRefusedShowsServerMessage()
    {
        Harness h(graphWith(Json::array()));
        // The refusal carries its own text, which must reach the user unchanged, and the trip must
        // not be reloaded as nothing was created.
        h.route(QStringLiteral("POST /trips/7/albums"), 403, Json{{"error", "Not a member"}});
        auto *screen = new PhotosScreen(h.context());
        h.nav->setHome(screen);
        QSignalSpy done(screen, &PhotosScreen::actionFinished);
        screen->newAlbum();
        ui::Modal *dialog = h.modal(QStringLiteral("newAlbumDialog"));
        QVERIFY(dialog);
        dialog->findChild<ui::TextField *>(QStringLiteral("albumNameField"))->setText(QStringLiteral("X"));
        dialog->findChild<QPushButton *>(QStringLiteral("createButton"))->click();
        QVERIFY(done.wait());
        QCOMPARE(h.reloads, 0);
        // The message may appear after the action has finished, so it is waited for.
        QTRY_COMPARE(h.messages, QStringList{QStringLiteral("Not a member")});
    }

    void emptyAlbumShowsHint()
    {
        // The album has no photos key at all, which must be treated like an empty list.
        Harness h(graphWith(Json::array({Json{{"id", 3}, {"name", "Empty"}}})));
        // The screen is given just the id. The title checked below can therefore only come from
        // the album with that id in the graph.
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        QCOMPARE(screen->title(), QStringLiteral("Empty"));
        QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("emptyAlbumText"))->isVisible());
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("addPhotosButton"))->isEnabled());
    }

    void gridFetchesEachPhotoWithAnId()
    {
        // A fourth photo without an id still gets its tile, but there is no path to fetch it from:
        // four tiles, three requests.
        Json withNoId = album();
        withNoId["photos"].push_back(Json{{"uploaded_by_name", "Cy"}});
        Harness h(graphWith(Json::array({withNoId})));
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        QTRY_COMPARE(screen->findChildren<QWidget *>(QStringLiteral("photoTile")).size(), 4);
        // The count is waited for first, then the exact paths are compared, which also fixes the
        // order.
        QTRY_COMPARE(h.sent().size(), 3);
        QCOMPARE(h.sent(), (QStringList{QStringLiteral("GET /trips/7/albums/3/photos/11"),
                                        QStringLiteral("GET /trips/7/albums/3/photos/12"),
                                        QStringLiteral("GET /trips/7/albums/3/photos/13")}));
    }

    void aLongAlbumMakesAndFetchesOnlyTheTilesInView()
    {
        Json big = album();
        big["photos"] = Json::array();
        // Row i holds photo 100 + i, so the last row, 899, is photo 999.
        for (int i = 0; i < 900; ++i)
            big["photos"].push_back(Json{{"id", 100 + i}, {"name", "IMG_" + std::to_string(i) + ".jpg"}, {"uploaded_by_user_id", 1}});
        Harness h(graphWith(Json::array({big})));
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        auto *grid = screen->findChild<ui::LongList *>(QStringLiteral("photoGrid"));
        QVERIFY(grid);
        const auto tiles = [screen] {
            // A widget given to deleteLater remains a child until its delete event runs. Running
            // those events first keeps tiles already dropped out of the count.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen->findChildren<QWidget *>(QStringLiteral("photoTile"));
        };
        QTRY_VERIFY(!tiles().isEmpty());
        // The exact number depends on the window size. The bound just has to be far below 900 to
        // show that tiles are not made for the whole album.
        QVERIFY(tiles().size() < 120);
        // Three square tiles to a line.
        QWidget *first = grid->rowWidget(0);
        // A row without a tile gives null, so the first four are checked before their positions
        // are compared.
        QVERIFY(first && grid->rowWidget(1) && grid->rowWidget(2) && grid->rowWidget(3));
        QCOMPARE(first->width(), first->height());
        QCOMPARE(grid->rowWidget(2)->y(), first->y());
        QVERIFY(grid->rowWidget(3)->y() > first->geometry().bottom());
        QCOMPARE(grid->rowWidget(3)->x(), first->x());
        screenshot(h.nav.get(), QStringLiteral("album-grid"));
        // Only the tiles made fetch their photo.
        QTRY_COMPARE(h.sent().size(), int(tiles().size()));

        // Paging down passes through the whole album, and the bound must hold at each stop, not
        // just at the start. setValue stops at the maximum, which ends the loop.
        QScrollBar *bar = grid->verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QVERIFY(tiles().size() < 120);
        }
        // At the bottom the last row has a tile and the first has lost its own. The request for
        // photo 999 shows that tiles made while scrolling fetch too.
        QVERIFY(grid->rowWidget(899));
        QVERIFY(!grid->rowWidget(0));
        QVERIFY(h.sent().contains(QStringLiteral("GET /trips/7/albums/3/photos/999")));
    }

    void aTileMadeAgainShowsItsPhotoWithoutFetchingIt()
    {
        Json big = album();
        big["photos"] = Json::array();
        for (int i = 0; i < 300; ++i)
            big["photos"].push_back(Json{{"id", 100 + i}, {"uploaded_by_name", "Ana"}});
        Harness h(graphWith(Json::array({big})));
        answerPhotosWithPictures(h);
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        auto *grid = screen->findChild<ui::LongList *>(QStringLiteral("photoGrid"));
        QVERIFY(grid);
        // The row is checked for null before the cast, as the grid may not have made its tile yet.
        QTRY_VERIFY(grid->rowWidget(0) && static_cast<PhotoTile *>(grid->rowWidget(0))->hasImage());
        // All tiles must have their image before requests are counted, so that no download is
        // still under way.
        QTRY_VERIFY(std::ranges::all_of(screen->findChildren<PhotoTile *>(), &PhotoTile::hasImage));
        // The grid settled (its scroll bar shown) before it is looked at.
        QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
        QCoreApplication::processEvents();
        screenshot(h.nav.get(), QStringLiteral("album-grid-photos"));
        const QString first = QStringLiteral("GET /trips/7/albums/3/photos/100");
        QCOMPARE(h.sent().count(first), 1);

        QScrollBar *bar = grid->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        // Processing events by hand outside a running event loop leaves deferred deletes waiting,
        // so they are run here explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!grid->rowWidget(0));
        bar->setValue(0);
        QCoreApplication::processEvents();
        QVERIFY(grid->rowWidget(0));
        // This is checked without waiting: the new tile has to show the picture at once, from what
        // was loaded before. The request count still being 1 confirms that it was not fetched
        // again.
        QVERIFY(static_cast<PhotoTile *>(grid->rowWidget(0))->hasImage());
        QCOMPARE(h.sent().count(first), 1);
    }

    void aReboundTileShowsItsOwnPhotoAndOpensIt()
    {
        Json big = album();
        big["photos"] = Json::array();
        // The id and the member's name both follow from the row number, so what a tile shows can
        // be checked against its row.
        for (int i = 0; i < 300; ++i)
            big["photos"].push_back(Json{{"id", 100 + i}, {"uploaded_by_name", "Member " + std::to_string(i)}});
        Harness h(graphWith(Json::array({big})));
        // Each photo its own colour, so that a tile showing another record's image is seen.
        const auto colour = [](int id) { return QColor::fromHsv((id * 37) % 360, 200, 200); };
        // Hues are the id times 37, modulo 360: photo 100 gets hue 100 and photo 101 gets 137. As
        // 37 and 360 share no factor, the 300 consecutive ids all get different hues.
        h.transport->setHandler([colour](const HttpRequest &request) {
            HttpResponse response;
            response.status = 200;
            const QString path = request.url.path();
            if (!path.contains(QStringLiteral("/photos/"))) {
                response.body = "{}";
                return response;
            }
            // The last part of the path is the photo id, which picks the colour of the answer.
            response.body = pngOf(colour(path.section(u'/', -1).toInt()));
            return response;
        });
        // The images are held back while the grid scrolls: tiles are given other photos while
        // their first photo's image is still on its way.
        h.transport->hold();
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        auto *grid = screen->findChild<ui::LongList *>(QStringLiteral("photoGrid"));
        auto *images = screen->findChild<ui::RemoteImages *>();
        QVERIFY(grid && images);
        QTRY_VERIFY(grid->rowWidget(0));
        // The images of the later photos are there already: a tile given one of them shows it at
        // once, and the held image of the photo it showed first arrives after that.
        for (int id = 160; id < 400; ++id) {
            // Ids 160 to 399 are rows 60 to 299, so the images of the first sixty rows are left to
            // the held transport. This fetch answers by itself and is not held up. The key is the
            // album id and the photo id, such as 3/160.
            ui::RemoteImages::Fetch fetch = [bytes = pngOf(colour(id))] { return answered(bytes); };
            // Waiting here makes sure each image is loaded before the scrolling starts.
            QVERIFY(!QCoro::waitFor(images->load(u"3/%1"_qs.arg(id), QSize(512, 512), std::move(fetch), screen)).isNull());
        }
        // Maps each tile to the row it was first seen showing. A tile now at another row has been
        // given a new photo.
        QHash<QWidget *, int> firstShown;
        // Checks the tiles that exist at the current scroll position. A failed comparison leaves
        // just this lambda, but Qt Test still marks the whole test as failed.
        const auto check = [&] {
            for (int r = 0; r < 300; ++r) {
                auto *tile = static_cast<PhotoTile *>(grid->rowWidget(r));
                if (!tile)
                    continue;
                // pickInt gives an optional, and QCOMPARE wants the same type on both sides.
                QCOMPARE(pickInt(tile->photo(), {"id"}), std::optional<qint64>(100 + r));
                QCOMPARE(tile->uploader(), u"Member %1"_qs.arg(r));
                QCOMPARE(tile->accessibleName(), tile->uploader());
                QVERIFY(tile->isVisible());
                // Its own image or the placeholder, never another photo's.
                if (tile->hasImage())
                    QCOMPARE(tile->image().toImage().pixelColor(0, 0).rgb(), colour(100 + r).rgb());
                // The old value is put back if there is one, so later checks do not overwrite the
                // first row seen.
                firstShown.insert(tile, firstShown.value(tile, r));
            }
        };
        QScrollBar *bar = grid->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // The limit of 500 steps ends the loop even if the bar stops moving. The position reached
        // last is not checked inside the loop, hence the call after it.
        for (int step = 0; step < 500 && bar->value() < bar->maximum(); ++step) {
            check();
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
        }
        check();
        // The held images arrive, the ones of photos scrolled past among them.
        h.transport->release();
        // The last row's image is waited for, then events are processed, so the late answers are
        // handled before the tiles are checked again.
        QTRY_VERIFY(grid->rowWidget(299) && static_cast<PhotoTile *>(grid->rowWidget(299))->hasImage());
        QCoreApplication::processEvents();
        check();
        // On the way back up, tiles are bound to the first rows again, whose images came from the
        // held downloads.
        for (int step = 0; step < 500 && bar->value() > 0; ++step) {
            bar->setValue(bar->value() - bar->pageStep());
            QCoreApplication::processEvents();
            check();
        }
        // The map holds one entry per tile seen, so its size shows that 300 photos were served by
        // fewer than 120 tiles.
        QVERIFY(firstShown.size() < 120);
        screenshot(h.nav.get(), QStringLiteral("album-grid-rebound"));

        // A rebound tile paints as a tile made for its photo, and a tap opens its photo.
        PhotoTile *rebound = nullptr;
        // Looks for a tile whose row now differs from its first one. The check just before has
        // recorded every tile in the grid, so the lookup finds a real entry.
        int shown = -1;
        for (int r = 0; r < 300 && !rebound; ++r) {
            auto *tile = static_cast<PhotoTile *>(grid->rowWidget(r));
            if (tile && firstShown.value(tile) != r) {
                rebound = tile;
                shown = r;
            }
        }
        QVERIFY(rebound);
        QTRY_VERIFY(rebound->hasImage());
        // A new tile for the same photo is the reference. It shares the image store and gets the
        // same size, so its image is there without waiting and the two renderings can be compared
        // pixel by pixel.
        PhotoTile fresh(h.context(), 3, rebound->photo(), images);
        fresh.resize(rebound->size());
        QVERIFY(fresh.hasImage());
        // Images are equal only if their formats are too, so both are brought to the same one
        // first.
        QCOMPARE(fresh.grab().toImage().convertToFormat(QImage::Format_RGB32),
                 rebound->grab().toImage().convertToFormat(QImage::Format_RGB32));
        const QString openedPhoto = u"GET /trips/7/albums/3/photos/%1"_qs.arg(100 + shown);
        const QString madeFor = u"GET /trips/7/albums/3/photos/%1"_qs.arg(100 + firstShown.value(rebound));
        // The grid downloads photos by the same path as the dialog, so the counts before the tap
        // are kept and just the difference is tested.
        const qsizetype before = h.sent().count(openedPhoto);
        const qsizetype beforeOld = h.sent().count(madeFor);
        QTest::mouseClick(rebound, Qt::LeftButton);
        QTRY_VERIFY(h.modal(QStringLiteral("photoDialog")));
        QTRY_COMPARE(h.sent().count(openedPhoto), before + 1);
        // The photo the tile showed first must not be requested: the tap has to use the current
        // record.
        QCOMPARE(h.sent().count(madeFor), beforeOld);
    }

    void anAlbumClosedBeforeItsPhotosArriveIsLeftAlone()
    {
        Harness h(graphWith(Json::array({album()})));
        answerPhotosWithPictures(h);
        h.transport->hold();
        // The guarded pointer turns null when the screen is destroyed, which is how the test sees
        // that it has gone.
        QPointer<AlbumScreen> screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        // The screen is opened as a page, not set as home, so that it can be popped again.
        h.nav->open(screen, QStringLiteral("album"));
        // Requests are recorded although their answers are held, so all three are known to be
        // under way when the page closes.
        QTRY_COMPARE(h.sent().count(), 3);
        QVERIFY(h.nav->popPage(screen));
        QTRY_VERIFY(!screen);
        h.transport->release();
        // The held downloads finish into tiles that have gone.
        QCoreApplication::processEvents();
        // A second round handles what the first may have posted. No new request may follow from
        // the late answers.
        QCoreApplication::processEvents();
        QCOMPARE(h.sent().count(), 3);
    }

    void cancelledChooserChangesNothing()
    {
        Harness h(graphWith(Json::array({album()})));
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        QSignalSpy done(screen, &AlbumScreen::actionFinished);
        h.transport->clear();
        screen->addPhotos();
        // No images were queued, so the chooser comes back empty. The signal may have fired before
        // addPhotos returned, and wait would then time out looking for another one, so the count
        // is tested first.
        QVERIFY(done.count() == 1 || done.wait());
        QVERIFY(!screen->isBusy());
        // The chooser was asked once, and with several images allowed.
        QCOMPARE(h.chooser.multipleFlags(), QList<bool>{true});
        QVERIFY(h.sent().filter(QStringLiteral("POST")).isEmpty());
        QCOMPARE(h.reloads, 0);
    }

    void addingThreePhotosSendsOneRequestInOrder()
    {
        // The folder is removed when this object goes, so it is declared before the harness and
        // outlives the upload that reads from it.
        QTemporaryDir dir;
        QList<platform::ChosenFile> images;
        // The names are deliberately out of alphabetical order, so that sorting them on the way
        // would be noticed.
        for (const QString &name : {QStringLiteral("c.jpg"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}) {
            // The file object ends with each round of the loop, which closes and flushes the file
            // before the screen reads it.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file contains its own name, so the upload can be checked for having the right
            // bytes: c.jpg becomes Yy5qcGc= in base64.
            file.write(name.toUtf8());
            images.append({name, dir.filePath(name)});
        }
        Harness h(graphWith(Json::array({album()})));
        h.chooser.queueImages(images);
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        QSignalSpy done(screen, &AlbumScreen::actionFinished);
        screen->addPhotos();
        QVERIFY(done.wait());
        QVERIFY(!screen->isBusy());
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("addPhotosButton"))->isEnabled());
        // The grid's downloads are in the list as well, so the uploads are counted by their path.
        QCOMPARE(h.sent().count(QStringLiteral("POST /trips/7/albums/3/photos")), 1);
        const Json body = h.lastBody(QStringLiteral("POST /trips/7/albums/3/photos"));
        QCOMPARE(body["photos"].size(), size_t(3));
        QVERIFY(body["photos"][0]["name"] == Json("c.jpg"));
        QVERIFY(body["photos"][1]["name"] == Json("a.jpg"));
        QVERIFY(body["photos"][2]["name"] == Json("b.jpg"));
        QVERIFY(body["photos"][0]["storage_backend"] == Json("server"));
        QVERIFY(body["photos"][0]["data_base64"] == Json(QByteArray("c.jpg").toBase64().toStdString()));
        QCOMPARE(h.reloads, 1);
        QTRY_VERIFY(h.messages.contains(QStringLiteral("iCloud media isn’t available on this device yet — these "
                                                       "photos were stored on the server instead.")));
    }

    void unreadableImageSendsNothing()
    {
        Harness h(graphWith(Json::array({album()})));
        // The chooser returns a file that cannot be opened. The action must still finish and clear
        // the busy state, without a request or a message.
        h.chooser.queueImages({{QStringLiteral("gone.jpg"), QStringLiteral("/nonexistent/gone.jpg")}});
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        QSignalSpy done(screen, &AlbumScreen::actionFinished);
        screen->addPhotos();
        QVERIFY(done.count() == 1 || done.wait());
        QVERIFY(!screen->isBusy());
        QVERIFY(h.sent().filter(QStringLiteral("POST")).isEmpty());
        QVERIFY(h.messages.isEmpty());
    }

    void dialogOffersButtonsByOwnerAndStorage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("buttons");
        // The index picks a photo from the fixture album. Delete depends on the uploader and
        // saving to the album on the storage, so each of the other two rows lacks one of these
        // buttons.
        QTest::newRow("own, server") << 0 << QStringList{QStringLiteral("deletePhotoButton"), QStringLiteral("sendPhotoButton"), QStringLiteral("saveToAlbumButton"), QStringLiteral("closeButton")};
        QTest::newRow("id as text") << 1 << QStringList{QStringLiteral("sendPhotoButton"), QStringLiteral("saveToAlbumButton"), QStringLiteral("closeButton")};
        QTest::newRow("own, icloud") << 2 << QStringList{QStringLiteral("deletePhotoButton"), QStringLiteral("sendPhotoButton"), QStringLiteral("closeButton")};
    }
    void dialogOffersButtonsByOwnerAndStorage()
    {
        QFETCH(int, index);
        QFETCH(QStringList, buttons);
        Harness h(graphWith(Json::array({album()})));
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        screen->openPhoto(album()["photos"][size_t(index)]);
        ui::Modal *dialog = h.modal(QStringLiteral("photoDialog"));
        QVERIFY(dialog);
        QStringList shown;
        // Visibility is asked relative to the dialog, so a button counts if it was not hidden
        // itself, whether or not the dialog is on screen. Buttons without a name are left out.
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            if (!button->objectName().isEmpty() && button->isVisibleTo(dialog))
                shown.append(button->objectName());
        // Both lists are sorted because the test is about which buttons there are, not their
        // order.
        shown.sort();
        buttons.sort();
        QCOMPARE(shown, buttons);
        dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    }

    void deleteMyPhotoDeletesAndReloads()
    {
        Harness h(graphWith(Json::array({album()})));
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        QSignalSpy done(screen, &AlbumScreen::actionFinished);
        screen->openPhoto(album()["photos"][0]);
        ui::Modal *dialog = h.modal(QStringLiteral("photoDialog"));
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("deletePhotoButton"))->click();
        QVERIFY(done.wait());
        // The grid's own downloads may be in the list too, so the test looks for the delete among
        // them.
        QVERIFY(h.sent().contains(QStringLiteral("DELETE /trips/7/albums/3/photos/11")));
        QCOMPARE(h.reloads, 1);
    }

    void sendWritesSafeTempFileAndShares()
    {
        Harness h(graphWith(Json::array({album()})));
        platform::FakePrivateTempFiles files;
        platform::FakeShareSheet sheet;
        // The fakes stand in for the device's services under the names they are looked up by, and
        // are published before the button is pressed.
        h.services.publish(QStringLiteral("PrivateTempFilesPlugin"), &files);
        h.services.publish(QStringLiteral("ShareSheetPlugin"), &sheet);
        h.route(QStringLiteral("GET /trips/7/albums/3/photos/11"), 200, Json("x"));
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        screen->openPhoto(album()["photos"][0]);
        ui::Modal *dialog = h.modal(QStringLiteral("photoDialog"));
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("sendPhotoButton"))->click();
        QTRY_COMPARE(sheet.requests().size(), 1);
        // The file takes the cleaned name with an underscore, while the subject keeps the space
        // from the photo's own name.
        QCOMPARE(sheet.requests().at(0).files, QStringList{QStringLiteral("/private-tmp/Beach_day.JPG")});
        QCOMPARE(sheet.requests().at(0).subject, QStringLiteral("Beach day.JPG"));
        QVERIFY(files.files().contains(QStringLiteral("Beach_day.JPG")));
        // Sending leaves the dialog open, so the test closes it itself.
        QVERIFY(dialog->isVisible());
        dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    }

    void saveToAlbumWithoutDeviceSupportSaysSo()
    {
        // This test publishes no device service. The button is still offered, as the photo is the
        // server's, and pressing it must lead to the message instead of doing nothing.
        Harness h(graphWith(Json::array({album()})));
        auto *screen = new AlbumScreen(h.context(), Json{{"id", 3}});
        h.nav->setHome(screen);
        screen->openPhoto(album()["photos"][0]);
        ui::Modal *dialog = h.modal(QStringLiteral("photoDialog"));
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("saveToAlbumButton"))->click();
        QTRY_VERIFY(h.messages.contains(QStringLiteral("Saving to the trip album isn’t available on this device — use "
                                                       "Send / save instead.")));
        QVERIFY(dialog->isVisible());
        dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    }
};

// Widgets need a full QApplication, so this test cannot use the main function without a GUI that
// suffices for plain rules.
QTEST_MAIN(TestPhotosScreens)
#include "tst_photosscreens.moc"
