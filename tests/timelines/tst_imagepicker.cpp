// The image chooser the host publishes: a window-modal file dialog that lists images only and
// allows one or several, and a cancelled dialog that gives no image.

#include "platform/services/imagepickerplugin.h"

#include "app/core/testing/taskresult.h"

#include <QFileDialog>
#include <QtTest>

// Drives the chooser through a real dialog: start the task, find the dialog, inspect it, reject
// it, then collect the result.
class ImagePickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialogListsImagesOnly_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::newRow("several") << true;
        QTest::newRow("one") << false;
    }

    void dialogListsImagesOnly()
    {
        QFETCH(bool, multiple);
        platform::ImagePickerPlugin picker;
        QWidget window;
        window.show();
        // The task is kept, not awaited here, because the dialog has to be inspected while the
        // choice is still open.
        QCoro::Task<QList<platform::ChosenFile>> task = picker.chooseImages(&window, multiple);
        QFileDialog *dialog = nullptr;
        // Searching below the window also proves that the dialog is its child.
        QVERIFY(QTest::qWaitFor([&] {
            dialog = window.findChild<QFileDialog *>();
            return dialog && dialog->isVisible();
        }));
        QCOMPARE(dialog->fileMode(), multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        // A single filter means there is no second entry, such as one for all files, to switch to.
        QCOMPARE(dialog->nameFilters().size(), 1);
        const QString filter = dialog->nameFilters().constFirst();
        QVERIFY2(filter.contains(u"*.png"_qs) && filter.contains(u"*.jpg"_qs), qPrintable(filter));
        QVERIFY(!filter.contains(u"*.pdf"_qs));
        // Must come before runTask, which would otherwise wait for a choice nobody makes.
        dialog->reject();
        const auto result = runTask(std::move(task));
        // Cancelling is a normal outcome: a value is present and its list is empty.
        QVERIFY(result.value);
        QVERIFY(result.value->isEmpty());
    }
};

QTEST_MAIN(ImagePickerTest)
#include "tst_imagepicker.moc"
