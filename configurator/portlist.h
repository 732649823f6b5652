#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QAbstractButton;
class QComboBox;
class QLabel;
class QWidget;
struct SerialPortEntry;

// The connection page's serial ports: each listed by its own name with its
// description and serial number, the one used last time picked (else the fan
// emulator), and the list kept up to date while the page is shown.
class PortList : public QObject
{
    Q_OBJECT

public:
    // The connect button is enabled only while there is a port to connect to.
    PortList(QComboBox *combo, QAbstractButton *connectButton, QObject *parent);

    // What to do when no port is listed, shown in place of an empty list; on
    // the page, where the window's layout puts it.
    QLabel *createHint(QWidget *page);
    QString currentPort() const;
    // While following, ports plugged in or out show up within about a second.
    void setFollowing(bool following);
    // Lists the ports afresh and picks the one to preselect.
    void rescan();

private:
    void refresh();
    void list(const QList<SerialPortEntry> &entries, bool preselect);

    QComboBox *m_combo;
    QAbstractButton *m_connectButton;
    QLabel *m_hint = nullptr;
    QTimer m_rescan;
    QStringList m_listed;
    // SerialPortCatalog::presence() when the list was last taken and settled.
    QByteArray m_presence;
};
