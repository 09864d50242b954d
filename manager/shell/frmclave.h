#pragma once
// Login "Inicio de Sesión" and password change "Asignación / Cambio de Clave".

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class RiZodoz;
class txtLetras;

// The users query of the login: "SELECT usu,nom,Pass,Caduca,Mostrar,bloqueo,copias FROM
// Usuarios" followed by the clause. Rows as maps of column (lower case) to value.
QList<QVariantMap> ConsultaUsuarios(const QString &clausula = {});

// The rules every password (and a new user's name) must meet; shows the reason and
// returns false when one is not met. A new user's name must be unique. With `claveUnica`
// (the users window, where only the administrator works) a non-empty password another user
// already has is refused; the password window leaves it out, since the refusal would tell an
// ordinary user someone else's password. Database errors go to the caller.
bool ValidarUsuarioClave(bool nuevo, const QString &nombre, const QString &codigo,
                         const QString &clave, bool claveUnica = false);

class FrmClave : public QDialog
{
    Q_OBJECT

public:
    explicit FrmClave(QWidget *parent = nullptr);
    ~FrmClave() override;

    bool Correcto = false;
    bool Copias = false;
    bool Admin = false;

    // False when the users could not be read (the reason has been shown): do not show it.
    bool listaCargada() const { return m_listaCargada; }

    QComboBox *Cmb;
    txtLetras *Txtpass;
    RiZodoz *cmdAceptar;
    RiZodoz *cmdSal;

    // Stored (scrambled) password of AppState CodUsu; keeps its expiry, block and copy flags.
    QString LeerDatosUsuario();
    void ValidarAcceso();

    // Failed checks of a user since the last success (kept while the manager runs).
    static int intentos(const QString &codigo);
    static void reiniciarIntentos();

    // Without a granted access the session keeps the user it had before the dialog.
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cargarLista();
    void aceptar();
    void salir();
    bool elegido(QString &codigo, QString &nombre) const;

    bool m_listaCargada = false;
    bool m_filaEncontrada = false;
    QString m_codPrevio;
    QString m_nomPrevio;
    QDate m_caduca;
    bool m_bloqueo = false;
    bool m_copias = false;
};

class FrmcambClave : public QDialog
{
    Q_OBJECT

public:
    FrmcambClave(const QString &codU, const QString &nombre, QWidget *parent = nullptr);

    QString CodU;
    QString Nombre;
    QString MPass;

    QLabel *LblTit;
    txtLetras *TxtPass1;
    txtLetras *TxtPass2;
    RiZodoz *CmdGra;
    RiZodoz *cmdSal;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void grabar();
    void salir();
};
