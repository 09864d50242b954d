#pragma once
// Users window "Mantenimiento de Usuarios": the users list, one user's data, the access and
// copy logs of a program, and the company permissions of one user.

#include "rejilla.h"

#include <QDialog>

class BvCheck2;
class BvLabel7;
class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class RiZodoz;
class txtFec2;
class txtLetras;
class txtLetras2;

namespace bv {

// The permissions query of a program letter (O, F, N, R, C) for user u, payroll regime r
// and ORDER BY list o. Values are quoted.
QString sqlPermisos(const QString &letra, const QString &usuario, const QString &regimen,
                    const QString &orden);
// The program items of the permissions and logs pages, for program codes 1 to 5.
const QStringList &programasUsuarios();
// The connection string the permissions query of that letter runs on.
QString cadenaPermisos(const QString &letra);

} // namespace bv

class FrmUsuarios : public QDialog
{
    Q_OBJECT

public:
    explicit FrmUsuarios(QWidget *parent = nullptr);
    ~FrmUsuarios() override;

    // Index (0 to 3) of the page shown.
    int pagina() const;

    // Menu.
    BvLabel7 *LblAgregar;
    BvLabel7 *LblBorrar;
    BvLabel7 *LblPropiedades;
    BvLabel7 *LblPermisos;
    BvLabel7 *LblAccesos;
    BvLabel7 *LblSalir;

    // Page 0: users list.
    QWidget *FraUsu;
    QTreeWidget *ListView1;

    // Page 1: one user's data.
    QWidget *Fradat;
    QLabel *Lblnomusu;
    QLabel *LblTitDat;
    BvCheck2 *ChkBloq;
    BvCheck2 *Chkmos;
    txtFec2 *Txtcad;
    txtLetras2 *Txtcod;
    txtLetras2 *Txtnom;
    txtLetras2 *Txtpass;
    BvCheck2 *Chkcopias;
    BvLabel7 *Lblbloq;
    RiZodoz *Cmdaceptar;
    RiZodoz *CmdVolDat;

    // Page 2: logs.
    QWidget *FraLopd;
    QComboBox *CmbApliA;
    BvLabel7 *Lblhist;
    BvLabel7 *Lblhist1;
    BvLabel7 *LblHist2;
    BvLabel7 *Lblcop;
    BvLabel7 *Lblcop1;
    RiZodoz *CmdSal1;

    // Page 3: permissions.
    QWidget *FraPer;
    QComboBox *CmbApli;
    QLabel *LblRegimen;
    txtLetras *txtRegimen;
    QLabel *Lblnomusu1;
    bv::Rejilla *Grid;
    RiZodoz *Cmdgra;
    RiZodoz *Cmdvol;
    RiZodoz *CmdMarca;
    RiZodoz *CmdDesmar;

    // State.
    bool Nuevo = false;
    QString SqlUsuario;
    bool Cambios = false;
    QString CodUsuario;
    QString TipoOrden;
    bv::XArray MatrizPermisos;

    void VerPagina(int p);
    void CargarUsuarios();
    void EditarUsuario(bool adding);
    void GrabarUsuario();
    void BorrarUsuario();
    void Desbloquear();
    // Esc and "Salir".
    void Salir();

    // Logs page.
    void AbrirAccesos();
    void VerFichero(const QString &path);
    void CabeceraLogAccesos(const QString &path);
    // Rotation of the access log (false) or the copy log (true) of the program chosen.
    void RotarLog(bool copias);
    // The logs of the program chosen in CmbApliA (local paths).
    QString rutaLogAccesos() const;
    QString rutaLogEntradas() const;
    QString rutaLogCopias() const;

    // Permissions page.
    void AbrirPermisos();
    void CargarPermisos(const QString &orden);
    void GrabarPermisos();
    void MarcarColumna(bool marca);
    void VolverPermisos();
    // Toggles the mark of the grid's current cell (double click).
    void CambiarMarca();
    void OrdenarPor(int columna);

    // The mark of a cell as stored in MatrizPermisos: true (-1), false (0) or nothing.
    static bool marcado(const QVariant &v);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildMenu();
    void buildListPage();
    void buildDataPage();
    void buildLogsPage();
    void buildPermissionsPage();
    void filterKeys(QWidget *root);
    void menuClick(BvLabel7 *label, void (FrmUsuarios::*action)());
    // First selected row of the list: name and code (empty when none).
    bool usuarioElegido(QString &nombre, QString &codigo) const;
    void mostrarRejilla();
    // False when the save failed (shown; nothing changed in the table).
    bool grabarPermisos();
    void programaElegido();
    QString letraApliA() const;

    QList<QWidget *> m_paginas;
};
