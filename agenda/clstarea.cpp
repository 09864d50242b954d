/*
 * Holds one row of the table tareas in a ClsTarea and moves it between the database and the task
 * editor's controls, together with helpers that translate the stored reminder interval.
 * CargarValores reads a row and keeps a fingerprint of it. PasarAlFormulario writes the values
 * into the editor's controls, found by object name, and LeerDelFormulario reads them back. Grabar
 * runs its statements inside one transaction: it either inserts with the next free number, or
 * updates after checking the fingerprint, so that a row deleted or saved elsewhere is not written
 * over. A missing editor or control raises BvError, and so does an unreadable date.
 */
#include "clstarea.h"

#include "arranque.h"
#include "basedatos.h"
#include "bverror.h"
#include "fichas.h"
#include "formularios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QWidget>

namespace bv::agenda {

int minutosDeAviso(int almacenado)
{
    // For example, stored 2 gives 120, while 15 and 60 stay 15 and 60.
    return (almacenado >= 1 && almacenado <= 10) ? almacenado * 60 : almacenado;
}

int avisoDeEntrada(const QString &entrada)
{
    // Only the first two characters carry the number. "15 minutos" gives 15, "2 Horas" gives "2 ",
    // trimmed to 2 and then 120, and "10 Horas" gives 600.
    const int n = ValorOCero(entrada.left(2).trimmed()).toInt();
    return entrada.contains(QLatin1String("Hora"), Qt::CaseInsensitive) ? n * 60 : n;
}

QStringList entradasAviso()
{
    QStringList out{QStringLiteral("0 minutos"), QStringLiteral("15 minutos"), QStringLiteral("30 minutos"),
                    QStringLiteral("45 minutos")};
    for (int n = 1; n <= 10; ++n)
        out << QString::number(n) + QStringLiteral(" Hora") + (n > 1 ? QStringLiteral("s") : QString());
    return out;
}

QString entradaDeAviso(int almacenado)
{
    const int minutos = minutosDeAviso(almacenado);
    const QStringList entradas = entradasAviso();
    // Returns the first entry with the same minutes. For example, stored 3 gives 180 and "3
    // Horas", while stored 20 matches nothing and falls back to the first entry.
    for (const QString &e : entradas)
        if (avisoDeEntrada(e) == minutos) return e;
    return entradas.first();
}

QString sqlMinutosAviso()
{
    // Must follow minutosDeAviso: a change to one reading needs the same change to the other.
    return QStringLiteral("(CASE WHEN tiempo_aviso BETWEEN 1 AND 10 THEN tiempo_aviso * 60 ELSE tiempo_aviso END)");
}

QStringList franjasHorarias()
{
    QStringList out;
    // Entry k is hour 8 + k/2, with minutes 30 for odd k; for example, k = 25 gives 20:30.
    for (int k = 0; k < 26; ++k)
        out << QStringLiteral("%1:%2").arg(8 + k / 2, 2, 10, QLatin1Char('0')).arg(k % 2 ? 30 : 0, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace bv::agenda

namespace {

const QString kFormatoSql = QStringLiteral("dd/MM/yyyy hh:mm:ss");

QString fecha(const QDateTime &d)
{
    return d.toString(kFormatoSql);
}

QString texto(const QString &t)
{
    return bv::sqlText(SinNulo(t));
}

QDateTime fechaHora(const QString &dia, const QString &hora)
{
    const QDateTime d = QDateTime::fromString(dia.trimmed() + QLatin1Char(' ') + hora.trimmed(),
                                              QStringLiteral("dd/MM/yyyy HH:mm"));
    // An unreadable day or time stops the save with BvError 13 before any statement runs, since
    // Grabar reads the editor first.
    if (!d.isValid())
        throw BvError(13, QStringLiteral("ClsTarea"),
                      QStringLiteral("La fecha de la tarea no es válida: ") + dia.trimmed());
    return d;
}

template<typename T>
T *control(QWidget *form, const char *name)
{
    // Searches recursively by object name. A missing child, or one of another type, raises BvError
    // 340.
    T *w = form->findChild<T *>(QString::fromLatin1(name));
    if (!w) throw BvError(340, QStringLiteral("ClsTarea"),
                          QStringLiteral("No existe el control ") + QString::fromLatin1(name));
    return w;
}

// The inner HTML of <body> in a full document.
QString cuerpo(const QString &html)
{
    // The match is greedy: it runs from the first opening body tag to the last closing one. A text
    // without a body is returned unchanged.
    static const QRegularExpression re(QStringLiteral("<body[^>]*>(.*)</body>"),
                                       QRegularExpression::DotMatchesEverythingOption
                                           | QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1) : html;
}

// What a save by the editor may change in a row: every column but the reminder's next time,
// which the reminder check moves on its own.
QString huella(Recordset &rs)
{
    QStringList partes;
    for (const char *columna : {"usu", "Asunto", "Fecha_Comienzo", "Fecha_Fin", "Aviso", "Tiempo_Aviso",
                                "Estado", "Nota"}) {
        const QVariant v = rs.value(QString::fromLatin1(columna));
        // NULL is written as \N so that it differs from an empty text. The separator character
        // keeps neighbouring values from merging.
        partes << (v.isNull() ? QStringLiteral("\\N") : v.toString());
    }
    return partes.join(QChar(0x1f));
}

bool tienePropiedad(const QWidget *w, const char *name)
{
    return w->metaObject()->indexOfProperty(name) >= 0 || w->dynamicPropertyNames().contains(name);
}

QString leerNota(QWidget *w)
{
    // The innerHTML property is used first. A QTextEdit gives a full document, which is cut down
    // to its body. Any other widget gives an empty note.
    if (tienePropiedad(w, "innerHTML")) return w->property("innerHTML").toString();
    if (auto *te = qobject_cast<QTextEdit *>(w)) return cuerpo(te->toHtml());
    return {};
}

void escribirNota(QWidget *w, const QString &html)
{
    if (tienePropiedad(w, "innerHTML"))
        w->setProperty("innerHTML", html);
    else if (auto *te = qobject_cast<QTextEdit *>(w))
        te->setHtml(html);
}

} // namespace

QWidget *ClsTarea::formulario() const
{
    // Uses an explicit Formulario first, otherwise the first loaded form named FrmTarea in any
    // letter case. If there is none, it raises BvError 91.
    if (Formulario) return Formulario;
    for (QWidget *f : bv::loadedForms())
        if (f->objectName().compare(QLatin1String("FrmTarea"), Qt::CaseInsensitive) == 0) return f;
    throw BvError(91, QStringLiteral("ClsTarea"), QStringLiteral("El editor de tareas no está abierto"));
}

void ClsTarea::Grabar(bool desdeFormulario)
{
    // The editor is read before the transaction opens, so a missing control or a bad date stops
    // the save before anything is written.
    if (desdeFormulario) LeerDelFormulario();
    const QString &cadena = AgendaState.CadenaConexion;
    const QString usu = texto(AgendaState.CodUsu);
    // Every statement below runs in this transaction, and commit is reached only after all of them
    // succeed.
    bv::db::Transaction tx(cadena);
    if (Anadir) {
        // The next number is read and used by the insert itself, so that two workstations
        // saving at once are not given the same number.
        const QString sql = QStringLiteral(" INSERT INTO Tareas (id,usu,Asunto,fecha_comienzo,fecha_fin,aviso,"
                                           "tiempo_aviso,fecha_aviso,estado,nota) SELECT "
                                           "ISNULL(MAX(cast([tareas].[Id] as bigint)),0) + 1,'")
            + usu + QStringLiteral("','") + texto(Asunto) + QStringLiteral("','") + fecha(Fecha_Comienzo)
            + QStringLiteral("','") + fecha(Fecha_Fin) + QStringLiteral("','") + texto(Aviso) + QStringLiteral("',")
            + QString::number(Tiempo_Aviso) + QStringLiteral(",'") + fecha(Fecha_Comienzo) + QStringLiteral("','")
            + texto(Estado) + QStringLiteral("','") + texto(Nota) + QStringLiteral("' FROM [tareas]");
        // The SELECT over an aggregate yields one row even on an empty table, where ISNULL makes
        // the first number 1; for example, a highest id of 7 gives 8. The reminder time starts at
        // the task's start.
        EjecutarSql(sql, cadena);
        Recordset rs;
        // The new number is read back as the highest id among this user's rows, inside the same
        // transaction.
        AbrirConsulta(rs,
                      QStringLiteral("SELECT MAX(cast([tareas].[Id] as bigint)) AS T FROM [tareas] WHERE usu = '")
                          + usu + QStringLiteral("'"),
                      adOpenForwardOnly, cadena);
        const QVariant t = rs.EOF_() ? QVariant() : rs.value(0);
        CerrarConsulta(rs);
        tx.commit();
        Id = long(t.toLongLong());
    } else {
        // Another workstation may have deleted the task meanwhile: say so rather than report
        // a save that changed nothing.
        // The stored row's fingerprint; empty when the row is gone.
        auto huellaGuardada = [&] {
            Recordset rs;
            AbrirConsulta(rs, QStringLiteral("SELECT * FROM Tareas WHERE id = ") + QString::number(Id),
                          adOpenForwardOnly, cadena);
            const QString h = rs.EOF_() ? QString() : huella(rs);
            CerrarConsulta(rs);
            return h;
        };
        const QString guardada = huellaGuardada();
        // The fingerprint of an existing row is never empty, because it joins eight parts with
        // separators.
        if (guardada.isEmpty())
            throw BvError(kTareaBorrada, QStringLiteral("ClsTarea"),
                          QStringLiteral("La tarea ya no existe: se ha borrado desde otro puesto."));
        // Nor over what another workstation saved after this one read the task.
        if (!m_leida.isEmpty() && guardada != m_leida)
            throw BvError(kTareaCambiada, QStringLiteral("ClsTarea"),
                          QStringLiteral("La tarea se ha modificado desde otro puesto después de abrirla: "
                                         "ciérrela y ábrala de nuevo para ver los cambios."));
        // The CASE compares against the start: an unchanged start keeps the stored reminder time,
        // and a new start resets it to the start.
        const QString inicio = fecha(Fecha_Comienzo);
        const QString sql = QStringLiteral("UPDATE Tareas SET asunto = '") + texto(Asunto)
            + QStringLiteral("',           fecha_comienzo='") + inicio
            + QStringLiteral("',fecha_fin='") + fecha(Fecha_Fin) + QStringLiteral("',             aviso='")
            + texto(Aviso) + QStringLiteral("',tiempo_aviso='") + QString::number(Tiempo_Aviso)
            + QStringLiteral("', estado='") + texto(Estado) + QStringLiteral("',nota='") + texto(Nota)
            // A task moved to another start takes its reminder along.
            + QStringLiteral("',fecha_aviso = CASE WHEN fecha_comienzo = '") + inicio
            + QStringLiteral("' THEN fecha_aviso ELSE '") + inicio + QStringLiteral("' END")
            + QStringLiteral(",                 usu='") + usu
            + QStringLiteral("' WHERE id = ") + QString::number(Id);
        EjecutarSql(sql, cadena);
        // Read again inside the transaction, so the next save compares against this save's own
        // result rather than taking it for another workstation's change.
        const QString nueva = huellaGuardada();
        tx.commit();
        if (!m_leida.isEmpty()) m_leida = nueva;
    }
    // After an insert, the next Grabar updates the row just made.
    Anadir = false;
}

void ClsTarea::CargarValores(long id, bool desdeFormulario)
{
    Recordset rs;
    AbrirConsulta(rs, QStringLiteral("SELECT * FROM Tareas WHERE id = ") + QString::number(id), adOpenForwardOnly,
                  AgendaState.CadenaConexion);
    // When there is no row, the members and m_leida stay as they were, yet Anadir is still cleared
    // and the editor is still filled.
    if (!rs.EOF_()) {
        Id = id;
        Asunto = SinNulo(rs.value(QStringLiteral("Asunto")));
        Fecha_Comienzo = FechaValida(rs.value(QStringLiteral("Fecha_Comienzo")));
        Aviso = SinNulo(rs.value(QStringLiteral("Aviso")));
        Fecha_Fin = FechaValida(rs.value(QStringLiteral("Fecha_Fin")));
        Tiempo_Aviso = ValorOCero(rs.value(QStringLiteral("Tiempo_Aviso"))).toInt();
        Estado = SinNulo(rs.value(QStringLiteral("Estado")));
        Nota = SinNulo(rs.value(QStringLiteral("Nota")));
        // Taken from the same recordset, so it matches the values just loaded.
        m_leida = huella(rs);
    }
    CerrarConsulta(rs);
    Anadir = false;
    if (desdeFormulario) PasarAlFormulario();
}

void ClsTarea::LeerDelFormulario()
{
    QWidget *f = formulario();
    Id = long(bv::leadingNumber(control<QLineEdit>(f, "txtId")->text()));
    Asunto = control<QLineEdit>(f, "TxtAsun")->text();
    const QString dia = control<QLineEdit>(f, "TxtFec")->text();
    Fecha_Comienzo = fechaHora(dia, control<QComboBox>(f, "CmbC")->currentText());
    // A task that ends on a later day (written elsewhere) keeps its end day.
    Fecha_Fin = fechaHora(dia, control<QComboBox>(f, "CmbT")->currentText())
                    .addDays(f->property("DiasFin").toInt());
    Aviso = control<QCheckBox>(f, "ChkAvi")->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    Tiempo_Aviso = bv::agenda::avisoDeEntrada(control<QComboBox>(f, "CmbAvi")->currentText());
    // Only the first letter of the state entry is stored.
    Estado = control<QComboBox>(f, "CmbTarea")->currentText().left(1);
    Nota = leerNota(control<QWidget>(f, "WebBrowser1"));
}

void ClsTarea::PasarAlFormulario()
{
    QWidget *f = formulario();
    control<QLineEdit>(f, "txtId")->setText(QString::number(Id));
    control<QLineEdit>(f, "TxtAsun")->setText(Asunto);
    control<QLineEdit>(f, "TxtFec")->setText(Fecha_Comienzo.toString(QStringLiteral("dd/MM/yyyy")));
    // Days from the start's day to the end's (a night task ends on the next day); the editor
    // keeps it so that the times are not forced into one day.
    f->setProperty("DiasFin", int(Fecha_Comienzo.date().daysTo(Fecha_Fin.date())));
    auto *cmbC = control<QComboBox>(f, "CmbC");
    auto *cmbT = control<QComboBox>(f, "CmbT");
    // A time off the half-hour list (a task written elsewhere) joins both lists in its place,
    // so that it shows as it is and a save keeps it; the two lists stay alike.
    auto ponerHora = [cmbC, cmbT](QComboBox *propia, const QString &hora) {
        // A time not yet in the list is inserted into both lists at the first position whose text
        // is not smaller. Zero-padded HH:mm text sorts in time order, so for example 09:15 lands
        // between 09:00 and 09:30.
        if (propia->findText(hora) < 0) {
            int pos = 0;
            while (pos < cmbC->count() && cmbC->itemText(pos) < hora) ++pos;
            cmbC->insertItem(pos, hora);
            cmbT->insertItem(pos, hora);
        }
        propia->setCurrentIndex(BuscarEnLista(propia, hora, 5, false));
    };
    ponerHora(cmbC, Fecha_Comienzo.toString(QStringLiteral("HH:mm")));
    ponerHora(cmbT, Fecha_Fin.toString(QStringLiteral("HH:mm")));
    // A reminder flag that is no whole number (a NULL column) shows the box unticked.
    bool entero = false;
    // For example, "1" ticks the box, while "0", "" or any non-number leaves it unticked.
    const int aviso = Aviso.trimmed().toInt(&entero);
    control<QCheckBox>(f, "ChkAvi")->setChecked(entero && aviso != 0);
    auto *cmbAvi = control<QComboBox>(f, "CmbAvi");
    const int idx = cmbAvi->findText(bv::agenda::entradaDeAviso(Tiempo_Aviso));
    // An interval with no matching entry selects the first entry, or none when the list is empty.
    cmbAvi->setCurrentIndex(idx < 0 ? (cmbAvi->count() ? 0 : -1) : idx);
    auto *cmbTarea = control<QComboBox>(f, "CmbTarea");
    cmbTarea->setCurrentIndex(BuscarEnLista(cmbTarea, Estado, 1, false));
    escribirNota(control<QWidget>(f, "WebBrowser1"), Nota);
}
