#include <QtTest>
class NominatimPlaceSourceTest : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(NominatimPlaceSourceTest)
#include "tst_nominatimplacesource.moc"
