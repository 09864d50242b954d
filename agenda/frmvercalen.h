#pragma once
// "FrmVerCalen": the small month calendar that drops down under a date field. The caller sets
// Ctl, shows it modally and reads the field's new text; a double click (or the accept button)
// on a day writes that date and closes.

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class RiZodoz;
class VeZaviv2;

class FrmVerCalen : public QDialog
{
    Q_OBJECT

public:
    explicit FrmVerCalen(QWidget *parent = nullptr);

    QLineEdit *Ctl = nullptr;  // the date field to fill
    bool Superior = false;     // open over the field instead of below it

    // Month 1..12 and year shown.
    int mes() const;
    int ano() const;
    // Shows month `mes` of year `ano`.
    void mostrarMes(int mes, int ano);
    // Writes the current cell's date into Ctl and closes; a cell outside the month is
    // refused with a message and the picker stays open.
    void elegir();
    void mesAnterior();
    void mesSiguiente();
    void irAHoy();

    QComboBox *CmbMes = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Lblano = nullptr;
    RiZodoz *CmdAnt = nullptr;
    RiZodoz *CmdSig = nullptr;
    QTableWidget *Flex = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Lblhoy = nullptr;
    VeZaviv2 *CmdCop = nullptr;
    VeZaviv2 *Command2 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void construirRejilla();
    void colocar();
};
