#pragma once
#include <QWidget>
#include <functional>

class QFileDialog;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class Session;

// The tab "&Brovant": the program's title page with the button that sets up an Arduino Uno R3
// as the measurement interface. The scrolling information text, the second link, the upload log
// and the hex-to-source button are hidden in normal use.
class StartPage : public QWidget {
    Q_OBJECT
public:
    // What the page needs of the main window.
    struct Frame {
        QTimer* timerScroll = nullptr;                   // drives the information text
        std::function<void(const QString&)> setStatus;   // replaces the status line text
        std::function<QString()> portName;               // the selected entries of the port list
        std::function<bool()> ctrlHeld;                  // state of the Ctrl key
        std::function<void()> connect;                   // "Seriell verbinden"
        std::function<void()> showIoTab;                 // brings the I/O tab to the front
        std::function<int()> scrollRestartTop;           // where the text re-enters: meter panel A's height
    };

    // The firmware upload uses `session`'s link.
    StartPage(Session& session, const Frame& frame, QWidget* parent = nullptr);
    // The page's controls are made when it is first shown (most starts never show it), or here by
    // whoever needs them earlier. The version text and the handlers need no controls.
    void ensureBuilt();
    void setVersionText(const QString& text);
    QString versionText() const { return m_versionText; }

    // Handlers.
    void Button3Click();
    void Label10Click();
    void Label12Click();
    void LabelScrollClick();
    void TimerScrollTimer();
    void Hex2PasClick();

    // The question asked before the upload, with CR as line break.
    static QString UploadQuestion(const QString& port);

    // Controls, reachable for the window and for tests once built (ensureBuilt).
    QLabel *Label3 = nullptr, *Label11 = nullptr, *LabelVersion = nullptr, *Label10 = nullptr, *Label12 = nullptr,
           *LabelScroll = nullptr;
    QPushButton *Button3 = nullptr, *Hex2Pas = nullptr;
    QFrame* PanelScroll = nullptr;
    QPlainTextEdit* dmemo = nullptr;
    QFileDialog* OpenDialogHEX();  // made when first used

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Follows the page's size with the anchored controls.
    void placeControls();

    Session& m_session;
    Frame m_frame;
    QString m_versionText;
    bool m_built = false;
    bool m_uploading = false;
    QFileDialog* m_hexDialog = nullptr;
};
