#include "startpage.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include "filedialogs.h"
#include "hex2pas.h"
#include "infotext.h"
#include "session.h"
#include "upload.h"
#include "weblinks.h"

namespace {
constexpr int kScrollIntervalMs = 100;
constexpr int kDesignWidth = 429;  // the page as it was laid out
constexpr int kDesignHeight = 426;

void useHighlightColour(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    w->setPalette(pal);
}

QLabel* titleLabel(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(font);
    useHighlightColour(l);
    return l;
}

QLabel* linkLabel(QWidget* parent, const QString& caption, const QString& hint, const QRect& geometry)
{
    auto* l = new QLabel(caption, parent);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(geometry);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    useHighlightColour(l);
    l->setCursor(Qt::PointingHandCursor);
    l->setToolTip(hint);
    return l;
}

// A message box with an OK button that shows `text` as it is (port names, file paths), never as markup.
void showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, parent->window()->windowTitle(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QFont pixelFont(const QString& family, QFont::StyleHint hint, int pixels)
{
    QFont f(family);
    f.setStyleHint(hint);
    f.setPixelSize(pixels);
    return f;
}

// The carriage return in the version text is shown as a line break.
QString shownVersion(QString text)
{
    return text.replace(QChar(13), QChar('\n'));
}

// Controls that follow the page's right or bottom edge, as laid out on a 429 x 426 page.
enum Anchor { Right = 1, Bottom = 2, Stretch = 4 /* left and right: the width follows */ };
}  // namespace

StartPage::StartPage(Session& session, const Frame& frame, QWidget* parent)
    : QWidget(parent), m_session(session), m_frame(frame)
{
    if (!m_frame.ctrlHeld)
        m_frame.ctrlHeld = [] { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; };
}

void StartPage::ensureBuilt()
{
    if (m_built)
        return;
    m_built = true;
    QFont big = pixelFont(QStringLiteral("Arial"), QFont::SansSerif, 96);
    big.setBold(true);
    big.setItalic(true);
    Label3 = titleLabel(this, QStringLiteral("Brovant"), QRect(2, 16, 408, 110), big);
    QFont edition = pixelFont(QStringLiteral("Sans Serif"), QFont::SansSerif, 61);
    edition.setBold(true);
    edition.setItalic(true);
    edition.setStyleStrategy(QFont::PreferAntialias);
    Label11 = titleLabel(this, QStringLiteral("Ferrow Edition"), QRect(0, 116, 420, 136), edition);
    Label11->setWordWrap(true);

    // Hidden controls, in the order they lie on the page.
    Hex2Pas = new QPushButton(QStringLiteral("Hex2Pas"), this);
    Hex2Pas->setGeometry(9, 6, 75, 25);
    Hex2Pas->setVisible(false);
    connect(Hex2Pas, &QPushButton::clicked, this, &StartPage::Hex2PasClick);

    dmemo = new QPlainTextEdit(QStringLiteral("Debugger Hex-Loader"), this);
    dmemo->setGeometry(0, 150, 423, 144);
    dmemo->setFont(pixelFont(QStringLiteral("DejaVu Sans Mono"), QFont::Monospace, 11));
    dmemo->setLineWrapMode(QPlainTextEdit::NoWrap);  // scroll bars as needed
    dmemo->setVisible(false);

    PanelScroll = new QFrame(this);
    PanelScroll->setGeometry(24, 261, 381, 76);
    PanelScroll->setFont(pixelFont(QStringLiteral("Sans Serif"), QFont::SansSerif, 15));
    PanelScroll->setVisible(false);
    LabelScroll = new QLabel(PanelScroll);  // the panel clips it
    LabelScroll->setGeometry(-1, -98, 400, 880);
    LabelScroll->setFont(pixelFont(QStringLiteral("DejaVu Sans Mono"), QFont::Monospace, 9));
    LabelScroll->setWordWrap(true);
    LabelScroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelScroll->setTextFormat(Qt::PlainText);
    LabelScroll->setText(ScrollInfoText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // As high as the wrapped text needs (at least its designed 880), so that all of it scrolls past.
    LabelScroll->resize(LabelScroll->width(), std::max(LabelScroll->height(), LabelScroll->heightForWidth(LabelScroll->width())));
    LabelScroll->installEventFilter(this);

    Label12 = linkLabel(this, QStringLiteral("Arduino und Brovant"),
                        QStringLiteral("Zur entsprechenden Internet-Seite auf ") + WebLinks::Domain(),
                        QRect(2, 380, 102, 13));
    Label12->setVisible(false);
    Label12->installEventFilter(this);

    Button3 = new QPushButton(QStringLiteral("&Arduino Uno R3 einmalig einrichten"), this);
    Button3->setGeometry(40, 300, 344, 25);
    connect(Button3, &QPushButton::clicked, this, &StartPage::Button3Click);

    LabelVersion = new QLabel(this);
    LabelVersion->setGeometry(6, 342, 406, 32);
    LabelVersion->setAlignment(Qt::AlignCenter);

    Label10 = linkLabel(this, QStringLiteral("www.") + WebLinks::Domain(),
                        QStringLiteral("Zur Startseite von ") + WebLinks::Domain(), QRect(160, 380, 88, 13));
    Label10->setAlignment(Qt::AlignCenter);
    Label10->installEventFilter(this);
    // The address decides the width; the label stays centred where it was laid out.
    if (Label10->sizeHint().width() > Label10->width()) {
        const int w = Label10->sizeHint().width();
        Label10->setGeometry(Label10->geometry().center().x() - w / 2, Label10->y(), w, Label10->height());
    }

    // Edges kept at their design distance when the page is larger or smaller than designed.
    const struct {
        QWidget* w;
        int anchors;
    } anchored[] = {
        {Label3, Stretch},          {Button3, Stretch | Bottom}, {LabelVersion, Stretch | Bottom},
        {Label10, Stretch | Bottom}, {Label12, Bottom},          {PanelScroll, Stretch},
        {dmemo, Stretch | Bottom},
    };
    for (const auto& a : anchored) {
        a.w->setProperty("designGeometry", a.w->geometry());
        a.w->setProperty("anchors", a.anchors);
    }
    LabelVersion->setText(shownVersion(m_versionText));
    placeControls();
    // Built while shown: the new controls appear now, those hidden in normal use stay hidden.
    if (isVisible()) {
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
        }
    }
}

void StartPage::showEvent(QShowEvent* event)
{
    ensureBuilt();
    QWidget::showEvent(event);
}

void StartPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_built)
        placeControls();
}

void StartPage::placeControls()
{
    const int dx = width() - kDesignWidth;
    const int dy = height() - kDesignHeight;
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant design = w->property("designGeometry");
        if (!design.isValid())
            continue;
        QRect r = design.toRect();
        const int anchors = w->property("anchors").toInt();
        if (anchors & Stretch)
            r.setWidth(r.width() + dx);
        if (anchors & Bottom)
            r.translate(0, dy);
        w->setGeometry(r);
    }
    // The information text stays centred on its panel.
    LabelScroll->move(-1 + (PanelScroll->width() - 381) / 2, LabelScroll->y());
}

void StartPage::setVersionText(const QString& text)
{
    m_versionText = text;
    if (LabelVersion)
        LabelVersion->setText(shownVersion(text));
}

QString StartPage::UploadQuestion(const QString& port)
{
    const QString cr(QChar(13));
    return QStringLiteral("Fertigen Sketch 'Arduino als Talvex' hochladen, um Messungen mit Brovant durchführen "
                          "zu können. \r\rAn der gewählten Schnittstelle ")
           + port + QStringLiteral(" muss ein") + cr + QStringLiteral("Arduino UNO R3 angeschlossen sein.") + cr + cr
           + cr + QStringLiteral("Das Hochladen erfolgt auf eigenes Risiko!");
}

void StartPage::Button3Click()
{
    // The upload lets pending events run, a click on this button among them; one upload at a time.
    if (m_uploading)
        return;
    {
        QString shown = UploadQuestion(m_frame.portName ? m_frame.portName() : QString());
        shown.replace(QChar(13), QChar('\n'));
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Arduino Uno R3 einrichten"), shown,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setTextFormat(Qt::PlainText);
        if (box.exec() == QMessageBox::Cancel)
            return;
    }
    ensureBuilt();
    dmemo->clear();
    const QString port = m_frame.portName ? m_frame.portName() : QString();

    UploadHooks hooks;
    hooks.status = m_frame.setStatus;
    hooks.log = [this](const QString& line) { dmemo->appendPlainText(line); };
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.ctrlHeld = m_frame.ctrlHeld;
    hooks.showPort = [this](const QString& name) { showPlainMessage(this, QMessageBox::NoIcon, name); };
    if (m_frame.connect) {
        hooks.connect = [this] {
            m_frame.connect();
            return m_session.link().IsConnected();
        };
    }
    m_uploading = true;
    const UploadResult result = UploadFirmware(m_session.link(), port, BuiltInFirmwareLines(), hooks);
    m_uploading = false;
    // The upload opened the port anew, which ends a connection; unless it connected again at its
    // end, the values are simulated from now on, and the connection state must say so.
    if (!m_session.link().IsConnected())
        m_session.connectionState().disconnectedByUser();
    // The status line says only "Schnittstellen-Fehler!"; the box says why and what helps.
    if (result.end == UploadEnd::PortError)
        showPlainMessage(this, QMessageBox::Warning, result.openFailure);
    if (result.connectsRun && m_frame.showIoTab)
        m_frame.showIoTab();
}

void StartPage::Label10Click()
{
    QDesktopServices::openUrl(QUrl(WebLinks::HomePage()));  // the result is of no consequence
}

void StartPage::Label12Click()
{
    QDesktopServices::openUrl(QUrl(WebLinks::ArduinoPage()));
}

void StartPage::LabelScrollClick()
{
    if (!m_frame.timerScroll)
        return;
    if (m_frame.timerScroll->isActive())
        m_frame.timerScroll->stop();
    else
        m_frame.timerScroll->start();
}

void StartPage::TimerScrollTimer()
{
    ensureBuilt();
    if (m_frame.timerScroll)
        m_frame.timerScroll->setInterval(kScrollIntervalMs);
    if (LabelScroll->y() + LabelScroll->height() > 0)
        LabelScroll->move(LabelScroll->x(), LabelScroll->y() - 1);
    else  // the whole text has passed the top: it re-enters from below
        LabelScroll->move(LabelScroll->x(), m_frame.scrollRestartTop ? m_frame.scrollRestartTop() : 0);
}

QFileDialog* StartPage::OpenDialogHEX()
{
    if (!m_hexDialog) {
        m_hexDialog = MakeFileDialog(this, QStringLiteral("Binär-Datei hochladen"), ProgramFolder());
        m_hexDialog->setDefaultSuffix(QStringLiteral("hex"));
        m_hexDialog->selectFile(QStringLiteral("blink.hex"));
        m_hexDialog->setNameFilter(QStringLiteral("Arduino HEX-Dateien (*.hex)"));
        m_hexDialog->setFileMode(QFileDialog::ExistingFile);
        m_hexDialog->setAcceptMode(QFileDialog::AcceptOpen);
    }
    return m_hexDialog;
}

void StartPage::Hex2PasClick()
{
    QFileDialog* dialog = OpenDialogHEX();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const HexToSourceResult r = writeHexSourceFile(dialog->selectedFiles().constFirst());
    if (!r.ok)
        showPlainMessage(this, QMessageBox::Warning, r.error);
}

bool StartPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == LabelScroll)
            LabelScrollClick();
        else if (watched == Label10)
            Label10Click();
        else if (watched == Label12)
            Label12Click();
    }
    return QWidget::eventFilter(watched, event);
}
