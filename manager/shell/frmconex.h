#pragma once
// "Detección de Conexión": sends one echo request to the maker's server when it becomes
// active, sets AppState ConInter to "S" or "N" and closes itself.

#include <QDialog>

class FrmConex : public QDialog
{
    Q_OBJECT

public:
    explicit FrmConex(QWidget *parent = nullptr);
    ~FrmConex() override;

    // The dotted IPv4 text as the 32-bit value whose lowest byte is the first part; 0 unless
    // the text has exactly four parts.
    static qint32 AddressStringToLong(const QString &text);

    // The address that is probed (the maker's server unless changed, e.g. by tests).
    static QString direccion();
    static void setDireccion(const QString &address);
    // The TCP port tried where ICMP sockets are not allowed.
    static void setPuertoTcp(quint16 port);

    // Shows the window modally; the answer is in AppState ConInter.
    static void comprobar(QWidget *parent = nullptr);

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    bool EnviarEco(const QString &address);
    void ejecutar();
    bool m_hecho = false;
};
