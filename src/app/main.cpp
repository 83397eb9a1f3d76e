#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>
#include <cstdio>
#include "classview.h"
#include "dialogfocus.h"
#include "lbrovant1.h"
#include "session.h"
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
    // German numbers, dates, sizes and sorting wherever the toolkit formats them by the default
    // locale (the file dialogs' lists among them).
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    new DialogFocusReturn(&app);  // owned by the application: shortcuts and tooltips after a dialog
    // The toolkit's own texts (file dialogs, shortcut names, context menus) in German like the
    // rest of the window, whatever the system's language. Without the translation package the
    // program runs all the same, with the toolkit's English texts.
    QTranslator qtGerman;
    if (qtGerman.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtGerman);
    // "--klassenansicht": the class view is on from the start (a classroom PC that starts the
    // program on login); its addresses go to standard output, one a line. Any other first
    // argument names a program file.
    QStringList arguments = app.arguments().mid(1);
    const bool classView = arguments.removeAll(QStringLiteral("--klassenansicht")) > 0;
    // The device, its state and scale: made before the window, which works with them, and gone after it.
    Session session;
    TForm1 Form1(session, arguments);
    Form1.show();
    if (classView) {
        if (Form1.classView()->switchOn()) {
            for (const QString& address : Form1.classView()->addresses())
                std::printf("%s\n", qPrintable(address));
        } else {
            std::fprintf(stderr, "Klassenansicht: %s\n", qPrintable(Form1.classView()->failure()));
        }
        std::fflush(stdout);
    }
    return app.exec();
}
