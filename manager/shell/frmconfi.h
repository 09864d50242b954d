#pragma once
// "Datos de Configuración": the server and its login, the folders and options the business
// programs read, the mail account, other programs' folder and the partner's program; written
// to both VurUdo.ini files and the ConfMail table on "&Aceptar".

#include <QDialog>

class BvCheck;
class FichaCorreo;
class QComboBox;
class QRadioButton;
class QTabWidget;
class RaDerad2;
class RiZodoz;
class txtLetras2;

class FrmConfi : public QDialog
{
    Q_OBJECT

public:
    explicit FrmConfi(QWidget *parent = nullptr);
    ~FrmConfi() override;

    QTabWidget *Ficha;
    // General
    txtLetras2 *txtConfSer;
    QRadioButton *optConnType[2];
    RiZodoz *Bvpru;
    txtLetras2 *TxtGes;
    txtLetras2 *TxtAd;
    BvCheck *ChkUsu;
    BvCheck *ChkConex;
    QComboBox *CmbPrg;
    // Impresos
    txtLetras2 *txtrImp;
    txtLetras2 *TxtAeat;
    QComboBox *CmbPas;
    BvCheck *Chkpago;
    BvCheck *ChkValida;
    BvCheck *ChkCar;
    BvCheck *ChkTime;
    BvCheck *ChkNom;
    // Correo
    FichaCorreo *Correo;
    // Otros, Kv63
    txtLetras2 *txtOtros;
    txtLetras2 *txtKv63;

    RiZodoz *cmdAceptar;
    RiZodoz *Cmdsalir;
    RaDerad2 *bvAyu;

    // What the dialog found while loading. The running settings (AppState) change only when
    // the dialog is accepted, through the settings load.
    QString NomServidor;
    QString AutenSql;
    QString ConInter;

    // True when a connection to the server opens; otherwise shows why (style 16).
    bool ValidaServ(const QString &Servidor, const QString &ModoA);
    // Folder checks: `indice` 1 Ad-Hoc, 2 print modules, 3 telematic, 4 others, 5 partner
    // program; `todas` runs every one (the partner's only while its tab is shown).
    bool ComprobarCarpetas(int indice, bool todas);

    bool tabKv63Visible() const;

    // The partner's program: its name and where it is installed by default.
    static QString programaKv63();
    static QString rutaKv63PorDefecto();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cargar();
    void CargarProgramas();
    bool ProbarServidor(const QString &ModoA);
    void aceptar();
    void probarConexion();
    void buscarServidor();
    void elegirCarpeta(txtLetras2 *field, const QString &titulo);
    void elegirKv63();
    void fichaCambiada(int index);
    void irA(int tab, QWidget *w);
    bool enterEn(QObject *watched);
    bool arribaEn(QObject *watched);
};

namespace bv {
// Shows the settings dialog modally; true when it was accepted (settings written and the
// server answered). Nothing happens, and false is returned, while it is already open.
bool mostrarConfiguracion(QWidget *parent = nullptr);
// Installs the settings dialog and the internet check as the shell's windows.
void instalarVentanasConfiguracion();
} // namespace bv
