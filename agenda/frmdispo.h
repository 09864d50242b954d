#pragma once
// The day availability grid "Disponibilidad del día:": the user's tasks of one day side by side
// against the 26 half-hour slots (08:00 to 20:30); a span picked with the mouse goes back to the
// task editor as a start and an end slot index.

#include <QDialog>
#include <QString>

class QComboBox;
class QTableWidget;
class VeZaviv2;

class FrmDispo : public QDialog
{
    Q_OBJECT

public:
    explicit FrmDispo(QWidget *parent = nullptr);

    // Set before load() / exec(); read after exec(). Ini and Fin keep the caller's values
    // unless Aplicar was pressed.
    QString Fecha;
    quint8 Ini = 0;
    quint8 Fin = 0;

    // Builds the grid for Fecha (the query runs on the agenda's connection) and sets the lists
    // from Ini and Fin. Errors of the query reach the caller.
    void cargar();

    QTableWidget *Flex = nullptr;
    QComboBox *CmbC = nullptr;
    QComboBox *CmbT = nullptr;
    VeZaviv2 *CmdApli = nullptr;
    VeZaviv2 *CmdSal = nullptr;

    // Back colour of the covered cells (&H00F0D3C6&).
    static QColor colorOcupado();

private:
    void construirRejilla();
    void seleccionCambiada();
};
