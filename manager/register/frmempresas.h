#pragma once
// "Empresas": the company register window, a child of the main window. Lists the register
// joined with the address rows (a non-administrator sees only the codes he is not denied),
// adds, changes and deletes companies, rebuilds the register from the programs' company tables
// and starts a program on a company by a double click on its code.

#include "rejilla.h"

#include <QWidget>

class DovodeBar;
class QFrame;
class QLabel;
class txtLetras;
class txtNum;

namespace bv {

// The register rows as the grid shows them: the 18 columns by index, whatever the order of
// the statement's fields; program cells of a withdrawn company in the style "Par".
class EmpresasDatos : public DataControl
{
    Q_OBJECT
public:
    using DataControl::DataControl;
    static QColor colorPar();
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // The statement field of a grid column; -1 when missing.
    int campo(int columna) const;
};

// Installs the launcher's hooks of the company register, the client search and the card.
void instalarEmpresas();

} // namespace bv

class FrmEmpresas : public QWidget
{
    Q_OBJECT

public:
    explicit FrmEmpresas(QWidget *parent = nullptr);
    ~FrmEmpresas() override;

    QLabel *LblTitulo;
    DovodeBar *Dovode;
    bv::Rejilla *Grid;
    bv::EmpresasDatos *Dat;
    QFrame *FraDetalle;
    txtLetras *LblCod, *LblCif, *Lblnom, *Lbldir, *Lblcp, *Lblpob, *Lblpro, *Lbltel, *Lblmov, *Lblmail;
    QFrame *FraDat;
    txtNum *TxtCod;
    txtLetras *Tnif;
    txtNum *Txtndir;

    // The window's load (run once, when first shown).
    void Form_Load();
    void ListarEmpresas(int columna, bool alternar);
    // The list after a change: by code, ascending, the next click on "Cod" descending.
    void RefrescarLista();
    void marcarOrdenCodigo();
    void ModoEdicion(const QString &modo);
    void QuitarFiltroEmpresas();

    // Toolbar.
    void Dovode_Click(int index);
    void Anadir();
    void Modificar();
    void Borrar();
    void Filtrar();
    void Salir();
    void Actualizar();
    void Cargar();

    bool ComprobarDatos(int tipo, bool tambienCodigo);
    bool ComprobarNif(txtLetras *nif, txtNum *ndir);
    void GrabarEmpresa();
    void BuscarNif();
    void Grid_DblClick();

    // True when the list has a current row.
    bool hayFila() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void mostrarDetalle();
    void estadoBotones();
    bool administrador() const;
    QVariant valorFila(const char *campo) const;

    bool m_loaded = false;
    bool m_cargando = false;
    // Code of the row a save replaces (a change or a refresh of one row); -1 for an addition.
    long m_codigoPropio = -1;
};
