// The yardstick for the start-up measurement: an empty Qt window of the size Brovant's window has
// at start (441 x 475), with the same application set-up and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(441, 475);
    window.show();
    return app.exec();
}
