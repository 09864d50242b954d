#pragma once
// One task of the table `tareas` in memory: loaded by its number, saved as a new row (with
// the next free number) or as an update, and moved to and from the task editor's controls.

#include <QDateTime>
#include <QString>

class QWidget;

// The reminder interval stored in tareas.Tiempo_Aviso, in minutes. The reminder list's hour
// entries are stored as 60..600; older rows carry 1..10 for them.
namespace bv::agenda {
// Minutes of a stored interval: 1..10 (an hour entry of old rows) count as hours.
int minutosDeAviso(int almacenado);
// The interval of an entry of the reminder list ("15 minutos" 15, "2 Horas" 120, "" 0).
int avisoDeEntrada(const QString &entrada);
// The entry text that shows a stored interval ("0 minutos" when none fits).
QString entradaDeAviso(int almacenado);
// The 14 entries of the reminder list, "0 minutos" to "10 Horas".
QStringList entradasAviso();
// The 26 half-hour entries "08:00" to "20:30".
QStringList franjasHorarias();
// The stored interval in minutes as a SQL expression over the column tiempo_aviso, with the
// same reading as minutosDeAviso (every statement that counts with the column uses it).
QString sqlMinutosAviso();
} // namespace bv::agenda

class ClsTarea
{
public:
    bool Anadir = false;  // the next Grabar inserts (true) or updates the row Id (false)
    long Id = 0;
    QString Asunto;
    QDateTime Fecha_Comienzo;
    QDateTime Fecha_Fin;
    QString Aviso;        // "1" on, "0" off
    int Tiempo_Aviso = 0; // minutes
    QString Estado;       // "P", "E" or "T"
    QString Nota;         // HTML of the note's body

    // The task editor whose controls LeerDelFormulario/PasarAlFormulario address by name
    // (txtId, TxtAsun, TxtFec, CmbC, CmbT, ChkAvi, CmbAvi, CmbTarea, WebBrowser1). When null,
    // the loaded form named "FrmTarea" is used. WebBrowser1 gives and takes the note's body
    // HTML through its property "innerHTML" (a QTextEdit works as well).
    QWidget *Formulario = nullptr;

    // Reads the editor first when desdeFormulario; then inserts (Anadir) or updates the row.
    // The new number is taken by the insert itself. An update whose start differs from the
    // stored one moves the reminder to the new start, as an insert sets it. An update of a
    // row that is no longer there raises BvError (kTareaBorrada); of a row that another
    // workstation saved since CargarValores read it, BvError (kTareaCambiada), and nothing is
    // written over that save. Errors reach the caller.
    void Grabar(bool desdeFormulario);
    // Loads the row `id` (members unchanged when there is none), then fills the editor when
    // desdeFormulario. Errors reach the caller.
    void CargarValores(long id, bool desdeFormulario);

    // Error number of an update whose row another workstation deleted.
    static constexpr long kTareaBorrada = 3021;
    // Error number of an update whose row another workstation saved meanwhile.
    static constexpr long kTareaCambiada = 3197;

private:
    QWidget *formulario() const;
    void LeerDelFormulario();
    void PasarAlFormulario();

    QString m_leida;  // the row as CargarValores read it (empty: not read)
};
