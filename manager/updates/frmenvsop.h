#pragma once
// "Envío correo soporte técnico": mails an incident with a copy archive attached to technical
// support, through the mail client when the user's settings say so, else through the first
// complete SMTP account of ConfMail. The copy goes only when it is a regular file of this
// user's under its own name (the copy folder may be shared): a link, a FIFO or another user's
// file there is refused, named, and nothing is sent.

#include <QDialog>
#include <memory>

class ClsCorreo;
class MAPIMessages;
class MAPISession;
class QTextEdit;
class RiZiriz;
class RiZodoz;
class txtLetras;

class FrmEnvSop : public QDialog
{
    Q_OBJECT

public:
    explicit FrmEnvSop(QWidget *parent = nullptr);
    ~FrmEnvSop() override;

    QString Pgm;       // program of the copy (not mailed)
    QString FicCopia;  // full path of the archive to attach

    txtLetras *txtCopia;
    txtLetras *TxtAsunMail;
    txtLetras *txtAtencion;
    txtLetras *txtEmp;
    txtLetras *txtInci;
    QTextEdit *TxtConteMail;
    txtLetras *txtCliente;
    txtLetras *txtPerCon;
    txtLetras *txtTel;
    txtLetras *txtEmail;
    RiZodoz *Cmdaceptar;
    RiZodoz *Cmdsalir;
    RiZiriz *LblAyuda;
    MAPISession *mapiSession;
    MAPIMessages *mapiMessages;

    // Sets the archive and the program, loads the form and shows it modally.
    static void mostrar(const QString &ficCopia, const QString &pgm, QWidget *parent = nullptr);

    // Load: dresses the form, disables the one below, prepares the account, shows the archive.
    void cargar();
    void CargarCuentaSoporte();
    void EnviarIncidencia();

    // The mail object, when a complete SMTP account was found.
    ClsCorreo *correo() const { return m_correo.get(); }

    // The bodies of the two ways of sending.
    QString cuerpoCliente() const;
    QString cuerpoHtml() const;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    std::unique_ptr<ClsCorreo> m_correo;
    bool m_cargado = false;
    bool m_rehabilitado = false;
};

namespace bv {
// Installs the support mail's hook (ShellHooks::showSupportMail).
void instalarCorreo();
}
