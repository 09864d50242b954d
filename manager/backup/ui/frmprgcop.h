#pragma once
// The scheduled copy: the backup tool's folder, weekday folders, summary, daily start time and
// account, written into the backup settings file, and the daily task that starts the tool.

#include <QDialog>

class QLabel;
class RiZodoz;
class txtLetras2;
class txtNum2;
class BvCheck2;

class FrmPrgCop : public QDialog
{
    Q_OBJECT

public:
    explicit FrmPrgCop(QWidget *parent = nullptr);
    ~FrmPrgCop() override;

    // Shown modally by the copy wizard.
    static void mostrar(QWidget *parent = nullptr);

    // The folder exists, or the user agreed to create it and it was created.
    bool ComprobarCarpetaCopias(bool saltar);
    // The start time is one of the day (hour 0 to 23, minute empty or 0 to 59); otherwise a
    // message names the field, which takes the focus.
    bool ComprobarHora();
    // Registers the daily task and says how it went. True when it was registered.
    bool CrearTareaCopias();

    txtLetras2 *txtRCopias, *txtUsuario, *txtClave;
    txtNum2 *txtHora, *txtMin;
    BvCheck2 *chkCopDir, *chkRes;
    RiZodoz *cmdAceptar, *Cmdsalir;
    QLabel *LblAyuda;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void Cargar();
    void cmdAceptar_Click();
    QString horaInicio() const;
};
