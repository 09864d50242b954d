#pragma once
// The mail settings of the manager: table ConfMail of the main database (one row per program
// letter and user; "G" is the user's general row), its creation and first upgrade, and the
// tab "Correo" of the settings dialog with its mode rules and provider presets.

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class BvCheck;
class txtLetras;

// Creates ConfMail, or adds Outlook and VisMsg to a table of the first generation. Every
// error is ignored. Run when the settings dialog opens.
void CrearTablaConfMail();
// Creates ConfMail, or adds Portal, Apli and CodUsu to an older table and makes its rows the
// administrator's general row. Each error is shown in the standard message box. Run at start.
void ActualizarConfMail();

namespace bv {

// The creation statement of ConfMail.
QString confMailCreate();

// The general row of a user, password in clear.
struct MailSettings
{
    bool outlook = false;
    bool visMsg = false;
    QString email;
    QString smtp;
    QString puerto;
    QString ssl;  // as stored ("1", "0", empty)
    QString usuario;
    QString password;
};

// The user's general row on the connection; std::nullopt when the table cannot be read
// (missing, or no server), empty settings when the user has no row. Never throws.
std::optional<MailSettings> readGeneralMail(const QString &codUsu, const QString &cadena);

// Stores the user's general row: with a mode chosen (Outlook or an account) it is updated, or
// inserted when the user has none, in one transaction; with neither it is deleted. Values are
// quoted and the password scrambled. Does nothing when the table is missing. Throws BvError
// when a statement fails (nothing is changed then).
void saveGeneralMail(const QString &codUsu, bool outlook, bool cuenta, const MailSettings &m,
                     const QString &cadena);

// A web-mail provider whose domain fills the server, the port and the SSL box.
struct MailPreset
{
    QString domain;
    QString smtp;
    QString port;
    bool ssl;
};
const QList<MailPreset> &mailPresets();
// The first provider whose domain is in the address (case-sensitive), if any.
std::optional<MailPreset> presetFor(const QString &email);

} // namespace bv

// The tab "Correo".
class FichaCorreo : public QWidget
{
    Q_OBJECT

public:
    explicit FichaCorreo(QWidget *parent = nullptr);

    BvCheck *ChkOutlook;
    BvCheck *ChkVisMsg;
    BvCheck *ChkCta;
    txtLetras *TxtMail;
    txtLetras *TxtSmtp;
    txtLetras *TxtPto;
    BvCheck *ChkSsl;
    txtLetras *TxtUsu;
    txtLetras *TxtPass;

    // Fills the tab from the general row of AppState CodUsu (main database).
    void CargarCorreo();
    // Stores the tab as that row. False when a statement failed (its description is shown).
    bool GrabarCorreo();

    // The tab's values (password in clear).
    bv::MailSettings settings() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void outlookClicked();
    void cuentaClicked();
    void clearAccount();
    void applyPreset();
};
