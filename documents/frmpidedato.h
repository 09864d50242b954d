#pragma once
// "Nombre de la carpeta a crear": asks for the name of a new folder. The caller shows it
// modally and reads Tag: the name typed, or empty when the user left.

#include <QDialog>

class QLabel;
class QGroupBox;
class VeZaviv2;
class txtLetras2;

class frmPideDato : public QDialog
{
    Q_OBJECT
public:
    explicit frmPideDato(QWidget *parent = nullptr);

    QString Tag;

    QLabel *LblTit;
    QGroupBox *Frame1;
    QLabel *LblCarpeta;
    txtLetras2 *txtCarpeta;
    VeZaviv2 *Cmdcrear;
    VeZaviv2 *Cmdsalir;

    void Cmdcrear_Click();
    void Cmdsalir_Click();

    void reject() override;

protected:

private:
    void cargar();
};
