#pragma once
// "Agenda": the working surface inside the agenda's main window. The left panel holds two
// month navigators, the link to today and the fiscal calendar; the right panel shows the
// tasks of the selected day, of the month or the pending reminders in a grid, or the month
// calendar with a chip per task.

#include "vistaagenda.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <functional>
#include <QStringList>
#include <QWidget>

class BvLabel7;
class Frmini1;
class QLabel;
class QTableWidget;
class RiZodoz;

class FrmAgenda : public QWidget, public bv::agenda::VistaAgenda
{
    Q_OBJECT

public:
    // `principal`: the main window whose list kind, toolbar and commands the form drives
    // (may be null: the form then keeps the list kind and button states itself).
    explicit FrmAgenda(Frmini1 *principal, QWidget *parent = nullptr);
    ~FrmAgenda() override;

    // VistaAgenda
    QWidget *formulario() override { return this; }
    void Cargagrid(bool vistaMes, bool avisos) override;
    void VistaCalendario() override;
    void LimpiaVistaCalen() override;
    void Hoy() override;
    void VerDia() override;
    void VerMes() override;
    void VerAvisos() override;
    QString textoCeldaNavegador() const override;
    QDate fechaNavegador() const override;
    int filaActual() const override;
    QString idFilaActual() const override;
    QRect geometriaRejilla() const override;
    int anchoPanelLateral() const override;
    bool calendarioVisible() const override;
    int filaCalendario() const override;
    int columnaCalendario() const override;
    QString textoCeldaCalendario() const override;

    // The selected day: the day of FlexMes's current cell in the reference month.
    QDate diaSeleccionado() const;
    // Month buttons: one month back or on, then the month list.
    void mesAnterior();
    void mesSiguiente();
    // A click on a navigator cell (ignored when the cell is empty).
    void clickNavegador(int fila, int columna);
    // The fiscal calendar of the reference year.
    void abrirCalendarioFiscal();
    // A chip's click (index into CmbCell).
    void clickChip(int indice);

    // The list kind and toolbar buttons 2, 3 and 6 as the form last set them.
    bool vistaMes() const;
    bool avisos() const;
    bool botonHabilitado(int indice) const;

    // The rows of the list shown: start, end, subject, state, reminder, number.
    QList<QStringList> FilasTareas;

    QWidget *Pic1 = nullptr;
    QLabel *Label1 = nullptr;
    RiZodoz *CmdAnt = nullptr;
    RiZodoz *CmdSig = nullptr;
    QLabel *Lblnmes[2] = {nullptr, nullptr};
    QTableWidget *FlexMes = nullptr;
    QTableWidget *FlexSig = nullptr;
    QLabel *Image5 = nullptr;
    QLabel *Lblhoy = nullptr;
    QLabel *lblavi = nullptr;
    QWidget *Pic2 = nullptr;
    QLabel *LlbTar = nullptr;
    QLabel *Lbltarea = nullptr;
    QWidget *Image3 = nullptr;
    QLabel *Image4 = nullptr;
    QTableWidget *Grid = nullptr;
    QTableWidget *FlexCalen = nullptr;
    QList<BvLabel7 *> CmbCell;  // element 0 is the invisible template

protected:
    void resizeEvent(QResizeEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void MostrarMeses(const QDate &fecha);
    // Bold day numbers of a navigator showing `mes`: the days with tasks of the user.
    void marcarDias(QTableWidget *rejilla, const QDate &mes);
    // Rows of a query on tareas. A stored row whose date is no date makes such a query fail:
    // those rows are then found (once), said once, and left out of every later query.
    QList<QStringList> leerFilas(const std::function<QString()> &sql, int columnas);
    bool buscarFechasMalas();
    void vaciarLista();
    QString sinFechasMalas() const;
    void CargarMes(const QDate &fecha, QTableWidget *rejilla, bool siguiente, int diaMarcado);
    void moverMes(int meses);
    void habilitarBoton(int indice, bool activo);
    void setListado(bool vistaMes, bool avisos);
    void descargarChips();
    void anchoDescripcion(const QList<double> &anchos);
    void llenarRejilla();
    QTableWidget *nuevoNavegador(QWidget *padre);

    Frmini1 *m_principal;
    QDate m_referencia;  // the Tag of Lblnmes(0)
    bool m_vistaMes = false;
    bool m_avisos = false;
    bool m_botones[12] = {};
    QSet<long> m_fechasMalas;  // tasks whose stored dates cannot be read
};
