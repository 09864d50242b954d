#pragma once
// Mailing of documents from the browser window: the user's mail settings for the application
// (ConfMail), the client's address, the dialog "Datos Correo" (subject, body and read receipt
// remembered per company in c:\dedazire\Facturas.ini [VuDavEmp<company code>]), and the send
// through the SMTP account (ClsCorreo) or the desktop's mail program (xdg-email).

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class ClsCorreo;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class VeZaviv2;

// What the browser window keeps of the mail settings while it is open.
struct EstadoCorreo
{
    EstadoCorreo();
    ~EstadoCorreo();
    std::unique_ptr<ClsCorreo> Correo;  // the SMTP account, made when one is set
    bool CorreoDisponible = false;      // mail is set up: the mail button is enabled
    bool UsarOutlook = false;           // through the desktop's mail program
    bool VerMensajeOutlook = false;
    QString CorreoCliente;              // the proposed recipient
};

// Reads the user's ConfMail row for the application (F: the invoicing database's, G: the main
// database's; any other letter: no mail). Database errors reach the caller.
void CargarConfCorreo(EstadoCorreo &estado);
// The e-mail address of the command line's client, or empty.
QString CorreoDestinatario();
// Asks recipient, subject and body and sends `ficheros` (full paths) as attachments. Every
// outcome is told in the message box; nothing counts as sent that was not.
void EnviarDocumentos(EstadoCorreo &estado, const QStringList &ficheros);

// The remembered texts of the command line's company.
QString SeccionCorreo();

// The window shown while the mail class sends: the server's name and "Cancelar" (also Esc),
// which sets the flag the send watches.
class FrmEnviando : public QDialog
{
    Q_OBJECT

public:
    FrmEnviando(QWidget *parent, const QString &servidor, std::atomic<bool> *cancelar);
    QLabel *lblmensa;
    VeZaviv2 *CmdCancelar;
    void reject() override;

private:
    void cancelar();
    std::atomic<bool> *m_cancelar;
};

class FrmEnvCor : public QDialog
{
    Q_OBJECT

public:
    explicit FrmEnvCor(QWidget *parent = nullptr);
    ~FrmEnvCor() override;

    QString Destinatario;       // in: the proposed recipient
    QString Tag = QStringLiteral("ESC");  // out: empty after "Aceptar"

    // Fills the fields (recipient, remembered subject, body and receipt).
    void Cargar();
    void CmdAceptar_Click();
    void cmdSalir_Click();

    QGroupBox *Frame1;
    QLineEdit *TxtParaMail;
    QLineEdit *TxtAsunMail;
    QCheckBox *ChkAcuse;
    QTextEdit *TxtConteMail;
    QLabel *Lblmensa;
    VeZaviv2 *CmdAceptar;
    VeZaviv2 *cmdSalir;

protected:
    void keyReleaseEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};

namespace bv::documentos {
// How FrmEnvCor is shown (exec() by default; tests fill it and press its buttons).
void setEjecutorCorreo(std::function<void(FrmEnvCor &)> ejecutor);
} // namespace bv::documentos
