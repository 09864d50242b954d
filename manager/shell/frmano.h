#pragma once
// "Selección de Ejercicio": the fiscal year (and, for payroll, the regime) chosen before a
// business program starts from the launcher's menu. The caller sets Prog, shows the dialog
// modally and reads Ejecutable.

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class RiZodoz;
class txtNum;

class FrmAno : public QDialog
{
    Q_OBJECT

public:
    explicit FrmAno(QWidget *parent = nullptr);

    // in: the program code (1 to 5). out: the executable's full path, empty when left.
    quint8 Prog = 1;
    QString Ejecutable;

    QLabel *ImgOsi, *ImgFac, *ImgNom, *ImgRen, *ImgCon;
    QLabel *LblAviso;
    QLabel *Image2;   // the maker's logo
    QLabel *ImgKv63;  // the partner's logo
    QFrame *Frame1;
    QLabel *LblFormato;
    QLabel *Lblano;
    txtNum *TxtEje;
    QLabel *Lblregimen;
    QComboBox *CmbReg;
    QLabel *Lbltel, *Lblmail, *Lblhttp;
    RiZodoz *Cmdaceptar;
    RiZodoz *Cmdsal;

    // The window's load: pictures, notice, rows, year, dressing, contacts. exec() runs it.
    void Form_Load();
    int exec() override;

    // The regime letter of the combo's selection (G, A, T, M).
    QString regimenElegido() const;
    // "Aceptar": checks the year, finds the executable, writes the regime, closes.
    void Cmdaceptar_Click();
    void Cmdsal_Click();

    // The executable's name (folder and stem, year digits, ".Exe") for a program and year text.
    static QString nombreEjecutable(int prog, const QString &anio);
    // "El programa " + name + the liability notice of the edition.
    static QString textoAviso(int prog, bool colaborador);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void completarAnio();
    bool m_loaded = false;
};
