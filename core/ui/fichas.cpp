/*
 * Binds the edit controls of a container to one database row. boundControls classifies each child
 * widget once with kindOf and keeps those whose container matches. RellenarControles fills them
 * from an open recordset, LimpiarControles resets them for a new row, and GrabarFicha reads them
 * back into an INSERT or UPDATE built with AnadirCampoSql and ValorSql. CargarFicha wraps filling
 * with opening and closing the query. Combo box Tags set how many characters are compared or
 * saved. Numbers are shown with a decimal comma and written to SQL with a point.
 */
#include "fichas.h"

#include "controles.h"
#include "mensajes.h"
#include "rejilla.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>
#include <cmath>

namespace {

// The control families the binding handles differently; None means the widget is skipped by every
// routine.
enum class Kind { None, Letras, Num, Fec, Check2, StdCheck, Combo, StdText };

// Order matters: the first cast that succeeds decides, so each specific class is tested before the
// Qt class it may derive from.
Kind kindOf(QWidget *w)
{
    if (qobject_cast<txtLetras2 *>(w)) return Kind::Letras;
    if (qobject_cast<txtNum2 *>(w)) return Kind::Num;
    if (qobject_cast<txtFec2 *>(w)) return Kind::Fec;
    if (qobject_cast<BvCheck2 *>(w)) return Kind::Check2;
    if (qobject_cast<bv::CheckBox *>(w)) return Kind::None;  // first-generation box: not bound
    if (qobject_cast<QCheckBox *>(w)) return Kind::StdCheck;
    if (qobject_cast<QComboBox *>(w)) return Kind::Combo;
    if (qobject_cast<bv::TextField *>(w)) return Kind::None;
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // the editors inside combo and spin boxes and the grid's filter cells are no text boxes
        QWidget *p = e->parentWidget();
        if (p && (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))) return Kind::None;
        if (e->objectName().startsWith(QLatin1String("qt_"))) return Kind::None;
        // Walks every ancestor, so a line edit at any depth inside a grid is excluded, not only a
        // direct child.
        for (QWidget *a = p; a; a = a->parentWidget())
            if (qobject_cast<bv::Rejilla *>(a)) return Kind::None;
        return Kind::StdText;
    }
    return Kind::None;
}

bool isTextKind(Kind k)
{
    return k == Kind::Letras || k == Kind::Num || k == Kind::Fec || k == Kind::StdText;
}

QString prop(QWidget *w, const char *name)
{
    return w->property(name).toString();
}

// A container named like the form admits every control. Otherwise only the direct parent's name is
// compared, so a control inside a frame nested within the container is not bound.
bool inContainer(QWidget *form, QWidget *w, const QString &contenedor)
{
    if (contenedor.compare(form->objectName(), Qt::CaseInsensitive) == 0) return true;
    QWidget *p = w->parentWidget();
    return p && p->objectName().compare(contenedor, Qt::CaseInsensitive) == 0;
}

QList<QPair<QWidget *, Kind>> boundControls(QWidget *form, const QString &contenedor)
{
    QList<QPair<QWidget *, Kind>> out;
    const QList<QWidget *> all = form->findChildren<QWidget *>();
    for (QWidget *w : all) {
        const Kind k = kindOf(w);
        if (k == Kind::None || !inContainer(form, w, contenedor)) continue;
        out << qMakePair(w, k);
    }
    return out;
}

// Accepts a point or a comma as the decimal mark, surrounding spaces and no exponent: "12,", ",5"
// and " -3.0 " match; "1e3" does not.
bool isNumericText(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    return re.match(t).hasMatch();
}

// Comparison length of a combo box from its Tag; `lookupEmpty` for the "N" suffix.
int loadLength(const QString &tag, bool &lookupEmpty)
{
    // A numeric Tag gives its value clamped to 0..255 for the quint8 length, e.g. "2,5" becomes
    // 2.5 and then 2. "T" gives 99 (whole text). "5N" gives 5 and lookupEmpty; a bare "N" gives 0.
    // Any other Tag, the empty one included, gives 1.
    lookupEmpty = false;
    if (isNumericText(tag)) return qBound(0, int(bv::leadingNumber(tag.trimmed().replace(QLatin1Char(','), QLatin1Char('.')))), 255);
    if (tag == QLatin1String("T")) return 99;
    if (tag.endsWith(QLatin1Char('N'))) {
        lookupEmpty = true;
        return qBound(0, int(bv::leadingNumber(tag.chopped(1))), 255);
    }
    return 1;
}

// Same as loadLength except that the "N" suffix is not recognised, so a Tag such as "5N" falls to
// the default 1 here.
int saveLength(const QString &tag)
{
    if (isNumericText(tag)) return qBound(0, int(bv::leadingNumber(tag.trimmed().replace(QLatin1Char(','), QLatin1Char('.')))), 255);
    if (tag == QLatin1String("T")) return 99;
    return 1;
}

// Only a number exactly equal to 1 checks the box, so -1 or 2 leave it unchecked. Texts other than
// "S" or "s" are unchecked.
bool checkedFrom(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: return v.toDouble() == 1.0;
    default: return v.toString().toUpper() == QLatin1String("S");
    }
}

// Doubles keep 15 significant digits with a comma decimal, e.g. 2.5 gives "2,5". Other types go
// through SinNulo unchanged.
QString numberText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    return SinNulo(v);
}

QString dateText(const QDateTime &d)
{
    if (d == FechaCero()) return QString();
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// A stored date for a date box: a value that is no date (31/02/2024, a text another program
// left) shows as an empty box instead of making the whole card fail.
QString textoFechaGuardada(const QVariant &v)
{
    try {
        return dateText(FechaValida(v));
    } catch (const BvError &) {
        return QString();
    }
}

// The short date text of a date value: the zero date's day is not written, nor a midnight time.
QString shortDateText(const QDateTime &d)
{
    const bool zeroDay = d.date() == FechaCero().date();
    const bool midnight = d.time() == QTime(0, 0);
    // The zero day is tested first, so the zero date at midnight gives "0:00:00". A date of 1
    // March 2024 at 00:00 gives "01/03/2024". The same date at 14:05 gives "01/03/2024 14:05:00".
    if (zeroDay) return d.time().toString(QStringLiteral("H:mm:ss"));
    if (midnight) return d.toString(QStringLiteral("dd/MM/yyyy"));
    return d.toString(QStringLiteral("dd/MM/yyyy H:mm:ss"));
}

// The first match wins. With 99 the whole texts are compared ignoring case; otherwise the trimmed
// first `longitud` characters are compared with case. Length 0 compares two empty strings, so the
// first item matches. With no match and noEncontrado false the result is 0, even for an empty
// list.
int searchItems(int count, const std::function<QString(int)> &item, const QString &texto, quint8 longitud,
                bool noEncontrado)
{
    for (int i = 0; i < count; ++i) {
        const QString it = item(i);
        if (longitud == 99) {
            if (it.compare(texto, Qt::CaseInsensitive) == 0) return i;
        } else if (it.left(longitud).trimmed() == texto.left(longitud).trimmed()) {
            return i;
        }
    }
    return noEncontrado ? -1 : 0;
}

} // namespace

namespace bv {

// Reads only a point decimal with an optional exponent: "12abc" gives 12, "1e3x" gives 1000,
// "12,5" gives 12 and "abc" gives 0.
double leadingNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

BvError lastBindingError(const DataControl *control)
{
    // Without a control the result is error 91. With a control that EnlazarDatos never touched,
    // the unset properties read as number 0 and empty texts.
    if (!control) return BvError(91, QString(), QStringLiteral("Variable de objeto o bloque With no establecido"));
    return BvError(control->property("bvErrorNumero").toLongLong(), control->property("bvErrorOrigen").toString(),
                   control->property("bvErrorDescripcion").toString());
}

} // namespace bv

// Returns true when the query has no rows. Rows fill the controls; no rows clear them only when
// `limpiar` is set. The recordset is closed on both the normal and the throwing path, and the
// error is then rethrown.
bool CargarFicha(QWidget *formulario, const QString &contenedor, const QString &sql, const QString &cadena,
                 const QString &tabla, bool limpiar)
{
    Recordset rs;
    AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
    const bool vacia = rs.EOF_();
    try {
        if (!vacia) RellenarControles(formulario, rs, contenedor, tabla);
        else if (limpiar) LimpiarControles(formulario, contenedor, true, false, tabla);
    } catch (...) {
        CerrarConsulta(rs);
        throw;
    }
    CerrarConsulta(rs);
    return vacia;
}

void RellenarControles(QWidget *formulario, const Recordset &rs, const QString &contenedor, const QString &tabla)
{
    for (const auto &[w, k] : boundControls(formulario, contenedor)) {
        const QString dataField = prop(w, "DataField");
        // Check boxes and combo boxes bind by DataField whether or not a table is given. Every
        // control that is reached is enabled, even one left unfilled because it has no DataField.
        if (k == Kind::Check2 || k == Kind::StdCheck) {
            if (!dataField.isEmpty())
                static_cast<QCheckBox *>(w)->setChecked(checkedFrom(rs.value(dataField)));
            w->setEnabled(true);
        } else if (k == Kind::Combo) {
            auto *combo = static_cast<QComboBox *>(w);
            if (!dataField.isEmpty()) {
                bool lookupEmpty = false;
                const int len = loadLength(prop(w, "Tag"), lookupEmpty);
                const QString v = SinNulo(rs.value(dataField));
                // An empty value without the "N" suffix clears the selection. With the suffix, the
                // empty text is searched like any other. An empty list passes noEncontrado so it
                // gets -1 instead of 0.
                if (v.isEmpty() && !lookupEmpty) combo->setCurrentIndex(-1);
                else combo->setCurrentIndex(BuscarEnLista(combo, v, quint8(len), combo->count() == 0));
            }
            w->setEnabled(true);
        } else {
            QString columna;
            if (tabla.isEmpty()) {
                columna = dataField;
            } else {
                // With a table, standard line edits are not bound. The maker's boxes take their
                // column from the entry paired with the first table listed in their Tabla.
                if (k == Kind::StdText) continue;
                columna = CampoDeTabla(tabla.toUpper(), prop(w, "Tabla").toUpper(), dataField.toUpper(), true);
            }
            if (columna.isEmpty()) continue;
            const QVariant v = rs.value(columna);
            auto *edit = static_cast<QLineEdit *>(w);
            // A Null number shows "0" through ValorOCero. A stored date that fails to parse shows
            // as an empty box.
            if (k == Kind::Fec) edit->setText(textoFechaGuardada(v));
            else if (k == Kind::Num) edit->setText(numberText(ValorOCero(v)));
            else edit->setText(SinNulo(v));
            w->setEnabled(true);
        }
    }
}

void LimpiarControles(QWidget *formulario, const QString &contenedor, bool habilitar, bool mantenerValores,
                      const QString &tabla)
{
    for (const auto &[w, k] : boundControls(formulario, contenedor)) {
        // Standard check boxes are never reset. With a table, standard line edits and combo boxes
        // are skipped, and a box counts only when its first listed table is `tabla`.
        if (k == Kind::StdCheck) continue;
        bool bound;
        if (tabla.isEmpty()) {
            bound = !prop(w, "DataField").isEmpty();
        } else {
            if (k == Kind::StdText || k == Kind::Combo) continue;
            bound = EsDeTabla(tabla, prop(w, "Tabla"));
        }
        if (!bound) continue;
        switch (k) {
        case Kind::StdText:
        case Kind::Fec:
            if (!mantenerValores) static_cast<QLineEdit *>(w)->setText(QString());
            break;
        case Kind::Num:
            if (!mantenerValores) static_cast<QLineEdit *>(w)->setText(QStringLiteral("0"));
            break;
        case Kind::Letras: {
            auto *box = static_cast<txtLetras2 *>(w);
            if (!mantenerValores) box->setText(QString());
            // The default value is applied even when mantenerValores is set, so it replaces the
            // kept text.
            if (!box->ValorDefecto.isEmpty()) box->setText(box->ValorDefecto);
            break;
        }
        case Kind::Check2:
            if (!mantenerValores) static_cast<BvCheck2 *>(w)->setValue(0);
            break;
        case Kind::Combo:
            // Combo boxes lose their selection whatever mantenerValores says.
            static_cast<QComboBox *>(w)->setCurrentIndex(-1);
            break;
        default:
            break;
        }
        w->setEnabled(habilitar);
    }
}

// "D" is a quoted short date; FechaValida can raise a BvError for a value that is no date. "N"
// turns the first comma into a point, so "12,5" gives 12.5 and an empty value gives 0, while
// "1.234,5" becomes "1.234.5" and raises error 13. Any other letter is written as a quoted text.
QString ValorSql(const QString &tipo, const QVariant &valor)
{
    if (tipo == QLatin1String("D"))
        return QLatin1Char('\'') + shortDateText(FechaValida(valor)) + QLatin1Char('\'');
    if (tipo == QLatin1String("N")) {
        QVariant v = valor;
        const QString n = PuntoDecimal(v, QStringLiteral(","));
        // written without quotes: only a number may go in
        static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
        if (!re.match(n.trimmed()).hasMatch())
            throw BvError(13, QStringLiteral("AnadirCampoSql"), QStringLiteral("No coinciden los tipos"));
        return n.trimmed();
    }
    return bv::sqlQuote(SinNulo(valor));
}

void AnadirCampoSql(const QString &campo, const QString &tipo, const QVariant &valor, bool insertar,
                    QString &lista1, QString &lista2)
{
    // The value is written before either list is touched, so a throwing value leaves both lists
    // unchanged.
    const QString escrito = ValorSql(tipo, valor);
    // For an INSERT, column names collect in lista2 and values in lista1. For an UPDATE, lista1
    // takes "campo = valor," pairs and lista2 stays empty.
    if (insertar) {
        lista2 += campo + QLatin1Char(',');
        lista1 += escrito + QLatin1Char(',');
    } else {
        lista1 += campo + QLatin1String(" = ") + escrito + QLatin1Char(',');
    }
}

void GrabarFicha(QWidget *formulario, const QString &contenedor, bool insertar, const QString &tabla,
                 const QList<CampoFicha> &extras, const QString &where, const QString &cadena, bool porTabla)
{
    // the extras are counted in a byte
    if (extras.size() > 255) throw BvError(6, QStringLiteral("GrabarFicha"), QStringLiteral("Desbordamiento"));
    QString sql = insertar ? QLatin1String("INSERT INTO ") + tabla + QLatin1String(" (")
                           : QLatin1String("UPDATE ") + tabla + QLatin1String(" SET ");
    QString lista1, lista2;
    for (const auto &[w, k] : boundControls(formulario, contenedor)) {
        const QString dataField = prop(w, "DataField");
        if (k == Kind::Check2 || k == Kind::StdCheck) {
            if (dataField.isEmpty()) continue;
            const bool on = static_cast<QCheckBox *>(w)->isChecked();
            // A Tag of "S" stores the texts 'S' and 'N'; any other Tag stores the numbers 1 and 0.
            if (prop(w, "Tag") == QLatin1String("S"))
                AnadirCampoSql(dataField, QStringLiteral("C"), on ? QStringLiteral("S") : QStringLiteral("N"), insertar, lista1, lista2);
            else
                AnadirCampoSql(dataField, QStringLiteral("N"), on ? QStringLiteral("1") : QStringLiteral("0"), insertar, lista1, lista2);
        } else if (k == Kind::Combo) {
            if (dataField.isEmpty()) continue;
            auto *combo = static_cast<QComboBox *>(w);
            const int len = saveLength(prop(w, "Tag"));
            const QString item = combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : QString();
            // The selected item is cut to the saved length, so Tag "3" writes the item "ABC
            // Madrid" as 'ABC'. With no selection an empty text is written.
            AnadirCampoSql(dataField, QStringLiteral("C"), len == 99 ? item : item.left(len), insertar, lista1, lista2);
        } else if (isTextKind(k)) {
            QString columna;
            if (!porTabla) {
                if (dataField.isEmpty()) continue;
                // Without porTabla, only the first entry of DataField is written: "COD,NOMBRE"
                // writes COD. With porTabla, every table listed in Tabla is searched for `tabla`.
                columna = dataField.section(QLatin1Char(','), 0, 0);
            } else {
                if (k == Kind::StdText) continue;
                columna = CampoDeTabla(tabla.toUpper(), prop(w, "Tabla").toUpper(), dataField.toUpper(), false);
                if (columna.isEmpty()) continue;
            }
            const QString tipo = k == Kind::Fec ? QStringLiteral("D") : k == Kind::Num ? QStringLiteral("N") : QStringLiteral("C");
            AnadirCampoSql(columna, tipo, static_cast<QLineEdit *>(w)->text(), insertar, lista1, lista2);
        }
    }
    for (const CampoFicha &e : extras)
        if (!e.campo.isEmpty()) AnadirCampoSql(e.campo, e.tipo, e.valor, insertar, lista1, lista2);
    // With no column at all, error 5 is raised before any statement is built. Each trailing comma
    // is then chopped.
    if (lista1.isEmpty())
        throw BvError(5, QStringLiteral("GrabarFicha"), QStringLiteral("Llamada a procedimiento o argumento no válidos"));
    lista1.chop(1);
    if (insertar) {
        lista2.chop(1);
        sql += lista2 + QLatin1String(") VALUES (") + lista1 + QLatin1Char(')');
    } else {
        sql += lista1;
        // An empty `where` leaves the UPDATE with no WHERE clause.
        if (!where.isEmpty()) sql += QLatin1String(" Where ") + where;
    }
    EjecutarSql(sql, cadena);
}

QString SiguienteCodigo(const QString &cadena, const QString &tabla, QString &campo, const QString &where,
                        quint8 digitos, bool bigint)
{
    // `campo` is rewritten in place, so the caller gets the bracketed name back. The bigint cast
    // makes a text column compare numerically.
    campo = QLatin1Char('[') + tabla.trimmed() + QLatin1String("].[") + campo.trimmed() + QLatin1Char(']');
    QString sql = bigint ? QLatin1String("SELECT MAX(cast(") + campo + QLatin1String(" as bigint) ) AS T ")
                         : QLatin1String("SELECT MAX(") + campo + QLatin1String(") AS T ");
    sql += QLatin1String("FROM [") + tabla + QLatin1String("] ");
    if (!where.isEmpty()) sql += QLatin1String("WHERE ") + where;
    Recordset rs;
    QString result;
    try {
        AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
        result = QStringLiteral("1");
        const QVariant t = rs.EOF_() ? QVariant() : rs.value(QStringLiteral("T"));
        // An empty table or a Null maximum keeps "1". A whole value such as 41 gives "42". A text
        // holding a point, such as "41.0", goes through leadingNumber and is printed with no
        // decimals, giving "42".
        if (t.isValid() && !t.isNull()) {
            bool integral = false;
            const qlonglong i = t.toLongLong(&integral);
            if (integral && (t.typeId() != QMetaType::QString || !t.toString().contains(QLatin1Char('.'))))
                result = QString::number(i + 1);
            else
                result = QString::number(bv::leadingNumber(SinNulo(t)) + 1, 'f', 0);
        }
        // With digitos 3 and a maximum of 999, "1000" has four characters: the message names 999
        // as the limit and the result is emptied.
        if (digitos != 0 && result.size() > digitos) {
            const qlonglong tope = qlonglong(std::pow(10.0, digitos)) - 1;
            MostrarMensaje(QStringLiteral("No se pueden crear códigos superiores al ") + QString::number(tope)
                               + QStringLiteral(".") + QStringLiteral("\r\n") + QStringLiteral("Teclee el código manualmente"),
                           64);
            result.clear();
        }
    } catch (const BvError &e) {
        // A failing query is reported in a message instead of raised. The recordset is closed on
        // both paths.
        MostrarMensaje(QStringLiteral("Error: ") + QString::number(e.numero()) + QStringLiteral("\r\n") + e.descripcion(), 64);
        result.clear();
    }
    CerrarConsulta(rs);
    return result;
}

int BuscarEnLista(const QComboBox *lista, const QString &texto, quint8 longitud, bool noEncontrado)
{
    return searchItems(lista->count(), [lista](int i) { return lista->itemText(i); }, texto, longitud, noEncontrado);
}

int BuscarEnLista(const QListWidget *lista, const QString &texto, quint8 longitud, bool noEncontrado)
{
    return searchItems(lista->count(), [lista](int i) { return lista->item(i)->text(); }, texto, longitud, noEncontrado);
}

// The first test is a substring match, so "CLI" passes for "CLIENTES". If either list has no
// comma, the whole field list is returned.
QString CampoDeTabla(const QString &tabla, const QString &tablas, const QString &campos, bool soloPrimero)
{
    if (!tablas.contains(tabla)) return QString();
    if (!tablas.contains(QLatin1Char(',')) || !campos.contains(QLatin1Char(','))) return campos;
    const QStringList ts = tablas.trimmed().split(QLatin1Char(','));
    const QStringList cs = campos.trimmed().split(QLatin1Char(','));
    // The i-th table pairs with the i-th field, and an empty entry after a trailing comma ends the
    // search. With tablas "CLI,FAC," and campos "COD,NUM,", "FAC" gives "NUM", or an empty text
    // when soloPrimero stops after the first entry.
    for (int i = 0; i < ts.size(); ++i) {
        if (i == ts.size() - 1 && ts[i].trimmed().isEmpty()) break;  // the trailing comma
        if (i >= cs.size() || (i == cs.size() - 1 && cs[i].trimmed().isEmpty())) break;
        if (ts[i].trimmed() == tabla) return cs[i].trimmed();
        if (soloPrimero) break;
    }
    return QString();
}

// True only when the first listed table equals `tabla`, ignoring case: "CLI,FAC" is true for CLI
// and false for FAC.
bool EsDeTabla(const QString &tabla, const QString &tablas)
{
    if (!tablas.toUpper().contains(tabla.toUpper())) return false;
    const QString first = tablas.section(QLatin1Char(','), 0, 0).trimmed();
    return first.compare(tabla, Qt::CaseInsensitive) == 0;
}

QVariant ValorOCero(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull() || SinNulo(valor).isEmpty()) return QVariant(0);
    return valor;
}

// The argument itself is replaced by its ValorOCero form. Only the first separator is replaced:
// "1,5" gives "1.5". Doubles are already printed with a point.
QString PuntoDecimal(QVariant &valor, const QString &separador)
{
    valor = ValorOCero(valor);
    const QString t = valor.typeId() == QMetaType::Double ? QString::number(valor.toDouble(), 'g', 15) : SinNulo(valor);
    const int p = int(t.indexOf(separador));
    if (separador.isEmpty() || p < 0) return t;
    return t.left(p) + QLatin1Char('.') + t.mid(p + separador.size());
}

void EnlazarDatos(bv::DataControl *control, const QString &origen, const QString &cadena, QWidget *formulario,
                  bool cerrarAntes)
{
    Q_UNUSED(formulario);
    if (!control) return;  // an unset control: every step is skipped
    // The stored error is cleared first, so lastBindingError reports only this call.
    control->setProperty("bvErrorNumero", 0);
    control->setProperty("bvErrorOrigen", QString());
    control->setProperty("bvErrorDescripcion", QString());
    // When cerrarAntes is set, a control in state 1 is closed before its connection and source
    // change.
    if (cerrarAntes && control->State() == 1) control->close();
    control->ConnectionString = cadena;
    control->RecordSource = origen;
    // Only a BvError is caught and stored in the control's properties; any other exception reaches
    // the caller.
    try {
        control->refresh();
    } catch (const BvError &e) {
        control->setProperty("bvErrorNumero", qlonglong(e.numero()));
        control->setProperty("bvErrorOrigen", e.origen());
        control->setProperty("bvErrorDescripcion", e.descripcion());
    }
}
