#pragma once
// The restore wizard: the folder of the copies, the copy to unpack, the files to restore, and
// the run that restores databases and merges the copy's rows back.

#include "carpetacopias.h"

#include <QDialog>

#include <memory>

class QLabel;
class QTimer;
class QTreeWidget;
class QWidget;
class RiZodoz;
class VeZaviv2;
class txtLetras2;
class BvCheck;
class XP_ProgressBar;

class FrmAsisRec : public QDialog
{
    Q_OBJECT

public:
    explicit FrmAsisRec(QWidget *parent = nullptr);
    ~FrmAsisRec() override;

    // Shown modally by the launcher's restore entry.
    static void mostrar(QWidget *parent = nullptr);

    int pagina() const { return m_pagina; }
    QString LetraCopia, EjercicioCopia, CarpetaOrigen;
    bool CopiaParcial = false;

    void PresentarPagina();
    void PaginaSiguiente();
    void PaginaAnterior();
    bool ListarArchivosCopia();
    bool DescomprimirCopia();
    void ListarFicherosRecuperar();
    void MarcarFicheros(bool marca);

    // The run (one question per ticked file). False when nothing is ticked or a file failed.
    bool RecuperarCopia(bool mantener);

    QLabel *LblLat[5] = {};
    QLabel *ImgLat[5] = {};
    QWidget *Pag[5] = {};
    QLabel *Lblser;
    RiZodoz *CmdAnt, *CmdSig, *Cmdsal;
    txtLetras2 *Txtdes;
    QTreeWidget *LstVdes, *LstVrec;
    XP_ProgressBar *PbarD, *PBar;
    QLabel *Label3, *Lblpro, *LblFic;
    VeZaviv2 *CmdMarca, *CmdDesmar;
    BvCheck *ChkDir;
    QTimer *Timer1;

protected:
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    // Closing empties the work folder the wizard unpacked into (its files hold whole
    // databases, the users table among them) and lets the folder go.
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct Resultado;
    bool RecuperarCopiaAgenda(Resultado &r);
    bool RecuperarCopiaRenta(Resultado &r);
    bool RecuperarCopiaNomina(Resultado &r);
    bool RecuperarCopiaTodas(Resultado &r);
    bool RecuperarCopiaEmpresas(bool mantener, Resultado &r);
    bool RestaurarBaseDatos(const QString &base, const QString &fichero, Resultado &r);
    // Keeps the live database `base` in the work folder before a restore that a merge follows:
    // the file, "-" when there is no live database, empty when it could not be kept (the
    // failure is in `r`).
    QString resguardarBase(const QString &base, Resultado &r);
    // Puts back what resguardarBase kept after the merge failed; the sentence that says so.
    QString devolverBase(const QString &base, const QString &resguardo);
    void RecuperarBaseGeneral(const QString &base, QString &fichero, Resultado &r);
    void Timer1_Timer();
    void cerrar();
    void ceder();
    void soltarCarpeta();

    int m_pagina = 1;
    QString m_copia;  // the unpacked copy's name, without extension
    bool m_ejecutando = false;
    // The work folder, held from the unpacking of a copy until the wizard closes.
    std::unique_ptr<bv::WorkFolderLock> m_uso;
};

namespace bv {
// Installs the launcher's restore entry (ShellHooks::showRestoreWizard).
void instalarRecuperacion();
}
