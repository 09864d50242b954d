#pragma once
// The update wizard: year and account, programs, the search that downloads and installs, and
// the results.

#include <QDateTime>
#include <QDialog>


class QLabel;
class QTimer;
class QWidget;
class RiZodoz;
class txtNum;
class txtLetras;
class BvCheck2;
class XP_ProgressBar;

namespace bv {
class Inet;
}

class FrmAct : public QDialog
{
    Q_OBJECT

public:
    explicit FrmAct(QWidget *parent = nullptr);
    ~FrmAct() override;

    // Shown modally by the launcher.
    static void mostrar(QWidget *parent = nullptr);

    // Asks for the program's update file list and installs every new file. True when the
    // list was worked through to its end mark.
    bool Descargar(const QString &programa, const QString &anoDigitos);

    int pagina() const { return m_pagina; }

    QLabel *Lbltit;
    RiZodoz *CmdAnt, *CmdSig, *Cmdsal;
    bv::Inet *Inet1;
    QWidget *Pic0, *Pic1, *Pic2, *Pic3;
    txtNum *TxtEje;
    txtLetras *TxtUsu, *TxtPas;
    BvCheck2 *ChkTodos, *ChkNom, *ChkRen, *ChkOsi, *ChkCon, *ChkFac;
    QLabel *LblActu, *LblPrg;
    XP_ProgressBar *Pb1;
    QTimer *tmrSearchPBAR;
    QLabel *ImgPgm[8] = {};
    QLabel *LblPgm[8] = {};
    QLabel *LblTiempo;

protected:
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void MostrarPagina();
    bool ComprobarEjercicio();
    void CmdSig_Click();
    void CmdAnt_Click();
    void Cmdsal_Click();
    void ChkTodos_Click();
    void tmrSearchPBAR_Timer();
    void Inet1_StateChanged(int state);
    void buscar();
    void ActualizarGestor();
    void MostrarResultado();
    BvCheck2 *checkOf(int programa) const;
    // Lets window events run; raises when the wizard was closed meanwhile.
    void ceder();
    void cerrar();

    int m_pagina = 0;
    bool m_actImpresos = false;
    bool m_pausa = false;
    bool m_guardado = false;  // the transfer's file was written whole and put in place
    long m_contador = 0;
    QString m_fichero;
    qint64 m_tamano = 0;
    bool m_buscando = false;
    bool m_cerrado = false;
    bool m_filaGestor = false;
    bool m_pidiendoGestor = false;  // the manager step's request on the launcher's control runs
};
