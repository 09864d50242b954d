#pragma once
// "Datos del cliente": the client card. The caller sets Nif and Ndir and shows it as a child of
// the main window; it reads the client's address from the accounting address book and lists
// the programs in which the client has companies or declarations.

#include <QWidget>

class BvLabel7;
class QFrame;
class QLabel;
class RiZodoz;
class txtLetras;

class Frmdatcli : public QWidget
{
    Q_OBJECT

public:
    explicit Frmdatcli(QWidget *parent = nullptr);
    ~Frmdatcli() override;

    // A client name for the message of a missing client.
    QString Nom;
    QString Nif;
    quint8 Ndir = 0;

    QLabel *LblTitulo, *LblSubtitulo;
    QFrame *FraDatos, *FraApli;
    txtLetras *Lblcif, *Lblnom, *Lblcontac, *Lbldir, *Lblcp, *LblPob, *Lblpro, *Lbltel, *Lblmov, *Lblmail;
    BvLabel7 *LblOsi, *LblFac, *LblNomina, *LblRen, *LblConta;
    RiZodoz *Cmdsal;

    // Reads the client and its codes (run when the card becomes the active window).
    void Form_Activate();
    // The click of a program label: starts the program when the client has codes in it.
    void programa_Click(BvLabel7 *label);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void CodigosCliente(const QString &nif);
    void cerrar();
    bool m_loaded = false;
    bool m_read = false;
    bool m_errorShown = false;
    // Form_Activate with its database errors shown (once: the box's own closing activates
    // the card again) instead of escaping from the window's event.
    void activar();
    QWidget *m_below = nullptr;
};
