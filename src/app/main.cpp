#include <QApplication>
#include "lbrovant1.h"

int main(int argc, char** argv)
{
    // Qt 6 scales for the screen's DPI by itself.
    QApplication app(argc, argv);
    TForm1 Form1(app.arguments().mid(1));
    Form1.show();
    return app.exec();
}
