#pragma once
// Form binding: the edit controls of a container (a frame, or the whole form) filled from a
// database row, cleared for a new row, and written back by INSERT or UPDATE. Controls carry
// their column in DataField (and, for the maker's boxes, their table in Tabla); standard Qt
// check boxes, combo boxes and line edits carry DataField and Tag as dynamic properties.
// Errors (a failing statement, a missing column) reach the caller as BvError.

#include "basedatos.h"

#include <QList>
#include <QString>
#include <QVariant>

class QComboBox;
class QListWidget;
class QWidget;

namespace bv {
class DataControl;
}

// One extra column of GrabarFicha: column name, type letter ("D", "C", "N") and value.
struct CampoFicha
{
    QString campo;
    QString tipo;
    QVariant valor;
};

bool CargarFicha(QWidget *formulario, const QString &contenedor, const QString &sql, const QString &cadena,
                 const QString &tabla = QString(), bool limpiar = false);
void RellenarControles(QWidget *formulario, const Recordset &rs, const QString &contenedor,
                       const QString &tabla = QString());
void LimpiarControles(QWidget *formulario, const QString &contenedor, bool habilitar, bool mantenerValores,
                      const QString &tabla = QString());
// Builds and runs the INSERT or UPDATE of the container's bound controls and the extra columns.
void GrabarFicha(QWidget *formulario, const QString &contenedor, bool insertar, const QString &tabla,
                 const QList<CampoFicha> &extras, const QString &where, const QString &cadena,
                 bool porTabla = false);
// Adds one column and its written value to the statement lists (each entry ends in a comma).
// Texts are quoted with inner quotes doubled; a value of type N that is no number raises
// BvError 13.
void AnadirCampoSql(const QString &campo, const QString &tipo, const QVariant &valor, bool insertar,
                    QString &lista1, QString &lista2);
// The value as written into a statement for its type letter.
QString ValorSql(const QString &tipo, const QVariant &valor);

// Next free code of a column: its largest value plus one, "1" for an empty table. `campo`
// comes back as [tabla].[campo]. Empty (after a message) when the code would need more than
// `digitos` digits (0: no limit) or the query fails.
QString SiguienteCodigo(const QString &cadena, const QString &tabla, QString &campo, const QString &where,
                        quint8 digitos, bool bigint);

// Index of the item that matches `texto` on its first `longitud` characters (99: whole text,
// case ignored); -1 (noEncontrado) or 0 when none does.
int BuscarEnLista(const QComboBox *lista, const QString &texto, quint8 longitud, bool noEncontrado);
int BuscarEnLista(const QListWidget *lista, const QString &texto, quint8 longitud, bool noEncontrado);

QString CampoDeTabla(const QString &tabla, const QString &tablas, const QString &campos, bool soloPrimero);
bool EsDeTabla(const QString &tabla, const QString &tablas);
// The value itself, or the integer 0 for Null and the empty text.
QVariant ValorOCero(const QVariant &valor);
// The number text of the value with its first separator turned into a point. The argument
// takes its ValorOCero form.
QString PuntoDecimal(QVariant &valor, const QString &separador);

// Points a data control at a statement and refreshes it. Errors are kept in the control's
// place (see lastBindingError) and never raised.
void EnlazarDatos(bv::DataControl *control, const QString &origen, const QString &cadena,
                  QWidget *formulario = nullptr, bool cerrarAntes = false);

namespace bv {
// The error of the last EnlazarDatos on that control, if it failed (number 0: none).
BvError lastBindingError(const DataControl *control);
// The leading number of a text (0 when none).
double leadingNumber(const QString &text);
}
