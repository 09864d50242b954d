#pragma once
// The copy wizard: destination, what to copy, the run with its progress, and the result.

#include "copiasasistente.h"

#include <QDateTime>
#include <QDialog>

class QComboBox;
class QLabel;
class QTimer;
class QTreeWidget;
class QWidget;
class RiZodoz;
class txtLetras2;
class BvCheck2;
class XP_ProgressBar;

class FrmAsisCopias : public QDialog
{
    Q_OBJECT

public:
    explicit FrmAsisCopias(QWidget *parent = nullptr);
    ~FrmAsisCopias() override;

    // Shown modally by the launcher's copy entry.
    static void mostrar(QWidget *parent = nullptr);

    int pagina() const { return m_pagina; }
    // The program letter of the selected item ("C", "O", "F", "R", "A", "N", "T").
    QString letraPrograma() const;
    // The copy scope ("T", "U", "V", the program letter for R and A, empty for T).
    QString ambito() const { return m_ambito; }
    QString nombreCopia() const { return m_nombreCopia; }
    bool copiaCorrecta() const { return m_correcta; }

    // Button bar and side panel.
    RiZodoz *CmbProg, *CmdAnt, *CmdSig, *Cmdsal;
    QLabel *Lblser;
    QLabel *LblLat[5] = {};
    QLabel *ImgLat[5] = {};
    QWidget *Pag[5] = {};
    // Page 1.
    QComboBox *CmbApli;
    txtLetras2 *Txtdes;
    // Page 2.
    QWidget *PictureCon, *PicResto, *PicTodos;
    BvCheck2 *ChkCom, *ChkIndi, *ChkImp, *ChkGeneral, *ChkImpre;
    txtLetras2 *TxtAno, *txtEjer;
    QTreeWidget *LstVemp;
    QLabel *LblTituloResto, *LblNotaGeneral, *LblNotaImpre;
    QWidget *AnoCon;  // the year field of PictureCon with its two labels
    // Page 3.
    QLabel *Lblpro, *Lbltot;
    XP_ProgressBar *PBar, *PbarT;
    // Page 4.
    QLabel *LblApli, *LblTipCop, *Img, *LblCopErr, *lblavi, *LblEnvCop, *ImgAvi, *ImgEnv;
    QTimer *Timer1;

protected:
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void PrepararPagina();
    void LlenarEmpresas();
    void CmdSig_Click();
    void CmdAnt_Click();
    void Cmdsal_Click();
    void CmbProg_Click();
    void ChkCom_Click();
    void ChkIndi_Click();
    void Txtdes_Lupa();
    void lblavi_Click();
    void LblEnvCop_Click();
    void Timer1_Timer();
    void AlternarAviso();
    bool ComprobarTipo();
    void Finalizar();
    // The run, its outcome already told in a message box when it has one.
    bv::copias::ResultadoCopia RealizarCopia();
    QString destino() const;  // Txtdes as a folder (bv::copias::FormaCarpeta)
    QString textoAno() const;
    void cerrar();

    int m_pagina = 1;
    QString m_ambito;
    QString m_nombreCopia;
    QString m_unidad;
    QString m_empresas;
    bool m_ejecutando = false;
    bool m_hecha = false;
    bool m_correcta = false;
    bool m_cerrado = false;
};

namespace bv {
// Installs the launcher's copy entry (ShellHooks::showCopyWizard).
void instalarCopias();
}
