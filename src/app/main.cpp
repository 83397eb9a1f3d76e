#include <QApplication>
#include <QIcon>
#include "lbrovant1.h"

int main(int argc, char** argv)
{
    // Qt 6 scales for the screen's DPI by itself.
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/brovant.png")));
    app.setDesktopFileName(QStringLiteral("brovant"));  // ties the window to the menu entry
    TForm1 Form1(app.arguments().mid(1));
    Form1.show();
    return app.exec();
}
