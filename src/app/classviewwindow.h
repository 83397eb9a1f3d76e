#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class ClassView;

// The class view's QR code as a picture: black modules on white with the quiet zone of four
// modules, `pixelsPerModule` pixels each. A null image when the text cannot be encoded.
QImage ClassViewQrImage(const QString& text, int pixelsPerModule);

// The small window of the class view ("Klassenansicht"): the switch, the page's addresses with
// the key, the QR code of the chosen one, the port and the devices connected now. It shows what
// the ClassView holds and keeps no copy of it.
class ClassViewWindow : public QWidget {
    Q_OBJECT
public:
    explicit ClassViewWindow(ClassView* view, QWidget* parent = nullptr);

    QCheckBox* switchBox() const { return m_switch; }
    QListWidget* addressList() const { return m_addresses; }
    QLabel* qrLabel() const { return m_qr; }
    QLabel* stateLabel() const { return m_state; }

private:
    void switchToggled(bool on);
    void refresh();
    void showQr();
    void showDevices(int devices);

    QPointer<ClassView> m_view;  // the window shows "Aus" and does nothing once the view is gone
    QCheckBox* m_switch;
    QLabel* m_state;
    QListWidget* m_addresses;
    QLabel* m_qr;
    QLabel* m_devices;
};
