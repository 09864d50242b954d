#pragma once
// What the main window asks of the agenda form (the day navigator, the task grid and the month
// calendar on its right panel). The agenda form implements it; tests use a small stand-in.

#include <QDate>
#include <QRect>
#include <QString>

class QWidget;

namespace bv::agenda {

class VistaAgenda
{
public:
    virtual ~VistaAgenda() = default;

    // The form itself (shown inside the main window).
    virtual QWidget *formulario() = 0;

    // The list commands of the form.
    virtual void Cargagrid(bool vistaMes, bool avisos) = 0;
    virtual void VistaCalendario() = 0;
    virtual void LimpiaVistaCalen() = 0;
    virtual void Hoy() = 0;
    virtual void VerDia() = 0;
    virtual void VerMes() = 0;
    virtual void VerAvisos() = 0;

    // Day navigator FlexMes: the text of its current cell (a day number or empty) and the
    // date held in the tag of its month label Lblnmes(0).
    virtual QString textoCeldaNavegador() const = 0;
    virtual QDate fechaNavegador() const = 0;

    // Task grid: its current row (-1 when none), column 5 (the task number) of that row, and
    // its geometry in the form's coordinates; the width of the side panel Pic1.
    virtual int filaActual() const = 0;
    virtual QString idFilaActual() const = 0;
    virtual QRect geometriaRejilla() const = 0;
    virtual int anchoPanelLateral() const = 0;

    // Month calendar FlexCalen: shown or not, its current row and column (-1 when none) and
    // the text of its current cell.
    virtual bool calendarioVisible() const = 0;
    virtual int filaCalendario() const = 0;
    virtual int columnaCalendario() const = 0;
    virtual QString textoCeldaCalendario() const = 0;
};

} // namespace bv::agenda
