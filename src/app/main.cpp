#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>
#include "lbrovant1.h"
#include "startwarmup.h"
#include "windowicon.h"

int main(int argc, char** argv)
{
    StartWarmUp warmUp;
    // Qt 6 scales for the screen's DPI by itself.
    QApplication app(argc, argv);
    warmUp.applicationReady();
    app.setWindowIcon(QIcon(QPixmap::fromImage(WindowIconImage())));  // the menu entry's picture
    app.setDesktopFileName(QStringLiteral("brovant"));  // ties the window to the menu entry
    // The toolkit's own texts (file dialogs, shortcut names, context menus) in German like the
    // rest of the window, whatever the system's language. Without the translation package the
    // program runs all the same, with the toolkit's English texts.
    QTranslator qtGerman;
    if (qtGerman.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtGerman);
    TForm1 Form1(app.arguments().mid(1));
    Form1.show();
    return app.exec();
}
