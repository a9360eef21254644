// A bare Qt Widgets window: shows itself at Roamwell's size and exits right after its first
// frame, as Roamwell does with ROAMWELL_EXIT_AFTER_FIRST_FRAME=1.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
