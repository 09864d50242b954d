/*
 * Plans and performs the copy of one program into the work folder. PlanCopia asks an OraculoCopia
 * (OraculoServidor queries the server on the master connection) which databases, columns and rows
 * exist, and Planificador turns the program's content entries into an ordered list of steps: table
 * export pairs, database backups and empty marker files. CopiaPrograma runs those steps in order,
 * adds each file made to ListaCopia and moves the progress bars; a failed backup of a company's
 * own database throws, while a failed shared one only adds to faltan. Letter T skips the plan:
 * CopiaTodas backs up every non-system database and appends a line per database and the totals to
 * FicCopT.txt.
 */
#include "copiasprogramas.h"

#include "appstate.h"
#include "basedatos.h"
#include "bverror.h"
#include "carpetacopias.h"
#include "clock.h"
#include "contenido.h"
#include "cp1252.h"
#include "modbcp.h"
#include "motorcopia.h"
#include "mensajes.h"
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace bv::copias {

namespace {

// Used both in the message box for a shared database and in the error thrown for a company's own
// database.
const QString kCopiaFallida = QStringLiteral("No se ha podido hacer la copia del fichero: ");

// The caption of a company step, by the file's prefix.
QString textoPaso(QChar letra, const QString &prefijo, const QString &codigo)
{
    struct Fila
    {
        const char *prefijo;
        const char *texto;  // "%1" is the company code
    };
    // Rows are matched by whole-prefix equality, so "mascaras" and "mascaras2010" never clash and
    // the row order does not matter.
    static const Fila filas[] = {
        {"empre", "Copiando Empresa: %1 Fichero: Empresa"},
        {"ejerconta", "Copiando Empresa: %1 Fichero: Ejercicios"},
        {"comu", "Copiando Comuneros: %1 Fichero: Comuneros"},
        {"parcom", "Copiando Partes Comuneros: %1 Fichero: PartesComuneros"},
        {"mascaras", "Copiando Mascaras: %1 Fichero: Mascaras"},
        {"mascaras2010", "Copiando Mascaras2010: %1 Fichero: Mascaras2010"},
        {"prorrata", "Copiando Prorrata: %1 Fichero: Prorrata"},
        {"not", "Copiando Notas: %1 Fichero: Notas"},
        {"avi", "Copiando Avios: %1 Fichero: Avisos"},
        {"dir", "Copiando Empresa: %1 Fichero: Direcciones"},
        {"dirbis", "Copiando Empresa: %1 Fichero: Direcciones"},
        {"activi", "Copiando Actividades: %1 Fichero: Actividades"},
        {"indice", "Copiando Indices: %1 Fichero: Indice"},
        {"varia", "Copiando Variaciones: %1 Fichero: Variaciones"},
        {"diario", "Copiando Diario Empresa: %1 Fichero: Diario"},
        {"vencim", "Copiando Vtos Empresa: %1 Fichero: Vencimientos"},
        {"amort", "Copiando Amotizaciones Empresa: %1 Fichero: Amortizaciones"},
        {"reginv", "Copiando Regularización inversiones Empresa: %1 Fichero: RegInv"},
        {"plan", "Copiando Plan Empresa: %1 Fichero: Plan"},
        {"mayor", "Copiando Subcuentas Empresa: %1 Fichero: Subucuentas"},
        {"fpago", "Copiando Formas Pagas: %1 Fichero: Formas Pago"},
        {"predefin", "Copiando Asientos Predefinidos: %1 Fichero: Asientos Predefinidos"},
        {"regper", "Copiando RegPer: %1 Fichero: Regper"},
        {"ope", "Copiando Ope: %1 Fichero: Operarios"},
    };
    // The prefix is the file name up to its first '-', lowercased: "Empre-12.dat" gives "empre".
    // For program C, "empre" shows the Emp<code>.dat path in the work folder; a prefix with no row
    // is shown as it is.
    const QString p = prefijo.section(QLatin1Char('-'), 0, 0).toLower();
    if (p == QLatin1String("empre") && letra == QLatin1Char('C'))
        return QStringLiteral("Copiando Empresa: %1 Fichero: %2\\Emp%1.dat").arg(codigo, appState().CarpetaTrabajo);
    for (const Fila &f : filas)
        if (p == QLatin1String(f.prefijo))
            return QString::fromUtf8(f.texto).arg(codigo);
    return QStringLiteral("Copiando Empresa: %1 Fichero: %2").arg(codigo, p);
}

// The three programs whose copies are made company by company.
bool esEmpresas(QChar l) { return l == QLatin1Char('C') || l == QLatin1Char('O') || l == QLatin1Char('F'); }

// Holds references to the request and the oracle, so it lives only inside PlanCopia. When
// nadaQueCopiar is set, pasos is empty: renta and nomina return before adding steps, and empresas
// clears them.
struct Planificador
{
    const PeticionCopia &p;
    QString ano;
    OraculoCopia &o;
    QChar letra;
    QList<PasoCopia> pasos;
    QStringList omitidas;
    QString nadaQueCopiar;

    // emp is the company's index in p.empresas, or -1 for a step that belongs to no company;
    // CopiaPrograma moves the overall bar by it.
    void par(const QString &fichero, const QString &formato, const QString &select, const QString &texto, int emp = -1)
    {
        PasoCopia s;
        s.clase = PasoCopia::Par;
        s.fichero = fichero;
        s.tablaFormato = formato;
        s.select = select;
        s.texto = texto;
        s.empresa = emp;
        pasos << s;
    }
    // avisar true makes a failed backup a reported gap that lets the copy go on; false makes it
    // abort the copy.
    void copia(const QString &fichero, const QString &base, bool avisar, int emp = -1)
    {
        PasoCopia s;
        s.clase = PasoCopia::Copia;
        s.fichero = fichero;
        s.base = base;
        s.texto = QStringLiteral("Realizando copia del fichero : ") + base;
        s.avisarFallo = avisar;
        s.empresa = emp;
        pasos << s;
    }
    // An empty file that goes into the archive as a marker.
    void marca(const QString &fichero, int emp = -1)
    {
        PasoCopia s;
        s.clase = PasoCopia::Marca;
        s.fichero = fichero;
        s.empresa = emp;
        pasos << s;
    }

    // The common rows: a failing test or statement leaves that step out.
    void comunes(const QString &anoComun)
    {
        Valores v;
        v.letra = letra;
        v.ano = anoComun;
        for (const EntradaCopia &e : contenidoComun(letra)) {
            try {
                // An entry with no column skips the column test, and one with filas false is
                // copied even when it has no rows.
                if (!e.columna.isEmpty() && !o.tieneColumna(e.tablaFormato, e.columna))
                    continue;
                const QString sel = SelectDe(e, v);
                if (e.filas && !o.tieneFilas(sel))
                    continue;
                // DirNom gets a caption of its own; every other entry shows its file name twice.
                const QString texto = e.fichero == QLatin1String("DirNom")
                                          ? QStringLiteral("Copiando Empresa: Nómina    Fichero: Direcciones")
                                          : QStringLiteral("Copiando %1:  Fichero: %1").arg(e.fichero);
                par(e.fichero, e.tablaFormato, sel, texto);
            } catch (const BvError &) {
            }
        }
    }

    void formularios(ClaseFormularios clase, const QString &codigo, int emp)
    {
        // Complete copies tolerate failures: an error listing the tables or building one table's
        // statement is swallowed. Company copies rethrow it, which ends the whole plan.
        const bool completa = clase == ClaseFormularios::CompletaContabilidad ||
                              clase == ClaseFormularios::CompletaModulos;
        QList<OraculoCopia::TablaFormularios> tablas;
        try {
            tablas = o.tablasFormularios();
        } catch (const BvError &) {
            if (!completa)
                throw;
        }
        for (const auto &t : tablas) {
            try {
                const QString sel = SelectFormularios(clase, t.nombre, t.ano, t.emp, t.apli, codigo, ano);
                // An empty statement means the table does not apply to this kind of copy.
                if (sel.isEmpty() || !o.tieneFilas(sel))
                    continue;
                const QString texto = completa ? QStringLiteral("Copiando %1: Fichero: %1").arg(t.nombre)
                                               : QStringLiteral("Copiando %1: %2 Fichero: %1").arg(t.nombre, codigo);
                par(FicheroFormularios(clase, t.nombre, codigo), QStringLiteral("modelos..") + t.nombre, sel, texto,
                    emp);
            } catch (const BvError &) {
                if (!completa)
                    throw;
            }
        }
        // Complete copies always end with the marker file, even when no forms table was exported.
        if (completa)
            marca(marcaImpresosExportados());
    }

    // The database of a company of the program: Bvcon<code>, Bvosi<code>, Bvemp<code>.
    QString baseEmpresa(const Valores &v) const
    {
        // Any letter other than O or F uses the accounting template.
        const QString plantilla = letra == QLatin1Char('O')   ? QStringLiteral("Bvosi<code>")
                                  : letra == QLatin1Char('F') ? QStringLiteral("Bvemp<code>")
                                                              : QStringLiteral("Bvcon<code>");
        return Rellenar(plantilla, v);
    }

    void empresas()
    {
        const QList<EntradaCopia> todo = contenidoCopia(letra);
        const QString programa = AplicacionLogCopias(letra);
        QStringList sinBase;
        // i is the company's index in the request, kept on each of its steps for the overall bar.
        for (int i = 0; i < p.empresas.size(); ++i) {
            const QString codigo = p.empresas.at(i).trimmed();
            Valores v;
            v.codigo = codigo;
            v.ano = ano;
            v.letra = letra;
            // A company without its own database has no data to copy, and the statements of
            // its rows would name a database that is not there: it is left out, and said so.
            const QString base = baseEmpresa(v);
            if (!o.existeBase(base)) {
                sinBase << codigo;
                omitidas << QStringLiteral("%1: no tiene base de datos de %2 (%3)").arg(codigo, programa, base);
                continue;
            }
            // Files already planned for this company. An entry with trasEntrada is planned only
            // when the file it names (filled with this company's values) is in this set, so it
            // depends on an earlier entry of contenidoCopia.
            QSet<QString> hechos;
            for (const EntradaCopia &e : todo) {
                if (!e.porEmpresa || !CumpleAlcance(e, p.ambito) || !CumpleAno(e, ano))
                    continue;
                if (!e.trasEntrada.isEmpty() && !hechos.contains(Rellenar(e.trasEntrada, v)))
                    continue;
                if (e.clase == Clase::Formularios) {
                    // Company forms need the forms option and the database named by baseExiste,
                    // which is not filled with company values.
                    if (!p.impresos || !o.existeBase(e.baseExiste))
                        continue;
                    formularios(letra == QLatin1Char('O') ? ClaseFormularios::EmpresaModulos
                                                          : ClaseFormularios::EmpresaContabilidad,
                                codigo, i);
                    continue;
                }
                const QString fichero = Rellenar(e.fichero, v);
                // The existence test uses baseExiste filled for this company; entries marked
                // conDatosAno skip it.
                if (!e.baseExiste.isEmpty() && !e.conDatosAno && !o.existeBase(Rellenar(e.baseExiste, v)))
                    continue;
                if (e.clase == Clase::CopiaBase) {
                    copia(fichero, Rellenar(e.baseDatos, v), false, i);
                } else if (e.clase == Clase::Marca) {
                    marca(fichero, i);
                } else {
                    if (!e.columna.isEmpty()
                        && !o.tieneColumna(Rellenar(e.tablaColumna.isEmpty() ? e.tablaFormato : e.tablaColumna, v),
                                           e.columna))
                        continue;
                    const QString sel = SelectDe(e, v);
                    if (e.filas && !o.tieneFilas(sel))
                        continue;
                    par(fichero, Rellenar(e.tablaFormato, v), sel, textoPaso(letra, fichero, codigo), i);
                }
                // Every planned backup, marker or pair counts; forms entries continue earlier and
                // never enter the set.
                hechos.insert(fichero);
            }
        }
        // A complete copy still holds the shared databases; a copy of chosen companies none of
        // which has a database holds nothing.
        const bool completa = p.ambito.trimmed().toUpper() == QLatin1String("T");
        // Example: scope "U" with company 12 lacking its database gives the singular message and
        // no steps at all, not even shared ones; with scope "T" the same company is only omitted
        // and the shared databases are still planned.
        if (!completa && !sinBase.isEmpty() && sinBase.size() == p.empresas.size()) {
            nadaQueCopiar = sinBase.size() == 1
                                ? QStringLiteral("La empresa %1 no tiene base de datos de %2: no hay nada que copiar.")
                                      .arg(sinBase.first(), programa)
                                : QStringLiteral("Ninguna de las empresas marcadas (%1) tiene base de datos de %2: "
                                                 "no hay nada que copiar.")
                                      .arg(sinBase.join(QStringLiteral(", ")), programa);
            pasos.clear();
            return;
        }
        // The shared databases and rows of a complete copy.
        Valores v;
        v.letra = letra;
        v.ano = ano;
        for (const EntradaCopia &e : todo) {
            if (e.porEmpresa || !CumpleAlcance(e, p.ambito) || !CumpleAno(e, ano))
                continue;
            if (e.clase == Clase::CopiaBase) {
                // A backup entry marked sinLemono is left out when lemono.rpt is installed.
                if ((e.sinLemono && o.hayLemono()) || !o.existeBase(e.baseDatos))
                    continue;
                copia(e.fichero, e.baseDatos, true);
            } else if (e.clase == Clase::Comunes) {
                // The common rows of invoicing are selected with no year.
                comunes(letra == QLatin1Char('F') ? QString() : ano);
            } else if (e.clase == Clase::Formularios) {
                bool hay = false;
                // An error testing the forms database counts as the database being absent.
                try {
                    hay = o.existeBase(e.baseExiste);
                } catch (const BvError &) {
                }
                if (hay)
                    formularios(letra == QLatin1Char('O') ? ClaseFormularios::CompletaModulos
                                                          : ClaseFormularios::CompletaContabilidad,
                                QString(), -1);
            }
        }
    }

    QString sinBaseDelAno(const QString &programa) const
    {
        return ano.isEmpty() ? QStringLiteral("No existe ninguna base de datos de %1: no hay nada que copiar.").arg(programa)
                             : QStringLiteral("No existe la base de datos de %1 del ejercicio %2: no hay nada que copiar.")
                                   .arg(programa, ano);
    }

    // Takes entry 0 as the file name template of every income-tax backup, and entries 1 and 2 as
    // the address and permission pairs. A failed income-tax backup aborts the copy (avisar false).
    void renta()
    {
        const QList<EntradaCopia> todo = contenidoCopia(letra);
        const QStringList bases = o.lista(SelectBasesRenta(ano));
        if (bases.isEmpty()) {
            nadaQueCopiar = sinBaseDelAno(QStringLiteral("Renta"));
            return;
        }
        Valores v;
        v.ano = ano;
        for (const QString &b : bases) {
            v.db = b;
            copia(Rellenar(todo.at(0).fichero, v), b, false);
        }
        // The addresses of the declarants come from the last income-tax database.
        v.db = bases.last();
        par(todo.at(1).fichero, todo.at(1).tablaFormato, SelectDe(todo.at(1), v),
            QStringLiteral("Copiando Fichero de Direcciones"));
        par(todo.at(2).fichero, todo.at(2).tablaFormato, SelectDe(todo.at(2), v),
            QStringLiteral("Copiando Fichero de Permisos"));
    }

    // No existence checks: a marker named with the user's code and year, then the tasks pair.
    void agenda()
    {
        const QList<EntradaCopia> todo = contenidoCopia(letra);
        Valores v;
        v.ano = ano;
        v.usuario = appState().CodUsu;
        marca(Rellenar(todo.at(0).fichero, v));
        par(todo.at(1).fichero, todo.at(1).tablaFormato, SelectDe(todo.at(1), v),
            QStringLiteral("Copiando Fichero de Tareas"));
    }

    // Only the payroll databases of the candidate list that exist are backed up; each is a shared
    // database, so a failure leaves a gap instead of aborting. Then Brivane, the common rows of
    // the year, and the forms only when asked and Modelos exists.
    void nomina()
    {
        const QList<EntradaCopia> todo = contenidoCopia(letra);
        Valores v;
        v.ano = ano;
        v.letra = letra;
        const bool todos = p.ambito == QLatin1String("T");
        for (const QString &b : BasesNomina(ano, todos, bv::Clock::today().year()))
            if (o.existeBase(b)) {
                v.db = b;
                copia(Rellenar(todo.at(0).fichero, v), b, true);
            }
        // The general data alone is no payroll copy.
        if (pasos.isEmpty()) {
            nadaQueCopiar = sinBaseDelAno(QStringLiteral("Nómina"));
            return;
        }
        if (o.existeBase(QStringLiteral("Brivane")))
            copia(QStringLiteral("Brivane.bak"), QStringLiteral("Brivane"), true);
        comunes(ano);
        if (!p.impresos || !o.existeBase(QStringLiteral("Modelos")))
            return;
        copia(QStringLiteral("Impresos.bak"), QStringLiteral("Modelos"), true);
        for (const EntradaCopia &e : todo) {
            if (e.clase != Clase::Par)
                continue;
            if (!o.tieneColumna(e.tablaFormato, e.columna))
                continue;
            const QString sel = SelectDe(e, v);
            if (!o.tieneFilas(sel))
                continue;
            par(e.fichero, e.tablaFormato, sel, QStringLiteral("Copiando Impresos: Nómina    Fichero: ") + e.fichero);
        }
    }
};

// Keeps the window responsive when it gives no step callback.
void ceder() { QCoreApplication::processEvents(); }

// "what (why)", or "what" when there is no reason.
QString conMotivo(const QString &que, const QString &motivo)
{
    // A blank reason is dropped; example: ("la base de datos Comun", "  x ") gives "la base de
    // datos Comun (x)".
    return motivo.trimmed().isEmpty() ? que : que + QStringLiteral(" (") + motivo.trimmed() + QLatin1Char(')');
}

// The step's caption and bar of a run, for the one-database backup.
AvanceCopia avanceCopia(const ProgresoCopia &progreso)
{
    // The lambdas capture progreso by reference, so the result is used only within the call that
    // builds it; with no step callback, both members stay empty.
    AvanceCopia a;
    if (progreso.paso) {
        a.texto = [&progreso](const QString &t) { progreso.paso(t, -1, 0); };
        a.valor = [&progreso](int v) { progreso.paso(QString(), v, 0); };
    }
    return a;
}

} // namespace

// ---------------------------------------------------------------- the server's oracle

bool OraculoServidor::existeBase(const QString &base)
{
    // Every oracle test runs on the master connection.
    return ExisteBaseDatos(base, appState().Conexiones.Master);
}

bool OraculoServidor::tieneColumna(const QString &tabla, const QString &columna)
{
    return ExisteCampo(tabla, columna, appState().Conexiones.Master);
}

bool OraculoServidor::tieneFilas(const QString &select)
{
    return HayRegistros(select, appState().Conexiones.Master);
}

bool OraculoServidor::hayLemono()
{
    // Only the presence of the file matters.
    return QFileInfo::exists(bv::paths::local(appState().RutaInstalacion + QStringLiteral("\\bvcon\\lemono.rpt")));
}

// Collects the first column of every row, with nulls turned into text by SinNulo.
QStringList OraculoServidor::lista(const QString &select)
{
    QStringList out;
    Recordset rs;
    AbrirConsulta(rs, select, adOpenForwardOnly, appState().Conexiones.Master);
    while (!rs.EOF_()) {
        out << SinNulo(rs.value(0));
        rs.MoveNext();
    }
    CerrarConsulta(rs);
    return out;
}

// Records, for each forms table, whether it has the ano, emp and apli columns; SelectFormularios
// receives these to build its filter.
QList<OraculoCopia::TablaFormularios> OraculoServidor::tablasFormularios()
{
    QList<TablaFormularios> out;
    for (const QString &t : lista(SelectTablasFormularios())) {
        TablaFormularios f;
        f.nombre = t;
        const QString tabla = QStringLiteral("modelos..") + t;
        f.ano = tieneColumna(tabla, QStringLiteral("ano"));
        f.emp = tieneColumna(tabla, QStringLiteral("emp"));
        f.apli = tieneColumna(tabla, QStringLiteral("apli"));
        out << f;
    }
    return out;
}

// ---------------------------------------------------------------- plan and run

PlanDeCopia PlanCopia(const PeticionCopia &peticion, const QString &ano, OraculoCopia &oraculo)
{
    // The letter is uppercased and the year trimmed; a letter outside C, O, F, R, A and N gives an
    // empty plan with no message.
    Planificador pl{peticion, ano.trimmed(), oraculo, peticion.letra.isEmpty() ? QChar() : peticion.letra.at(0).toUpper(),
                    {}, {}, {}};
    if (esEmpresas(pl.letra))
        pl.empresas();
    else if (pl.letra == QLatin1Char('R'))
        pl.renta();
    else if (pl.letra == QLatin1Char('A'))
        pl.agenda();
    else if (pl.letra == QLatin1Char('N'))
        pl.nomina();
    return {pl.pasos, pl.omitidas, pl.nadaQueCopiar};
}

CopiaRealizada CopiaPrograma(const PeticionCopia &peticion, const QString &ano, ListaCopia &lista,
                             const ProgresoCopia &progreso)
{
    CopiaRealizada hecha;
    // A copy of every database skips the plan, the oracle and the bars below.
    if (peticion.letra == QLatin1String("T")) {
        hecha.faltan = CopiaTodas(lista, progreso);
        return hecha;
    }
    auto paso = [&](const QString &t, int v, int m) {
        if (progreso.paso)
            progreso.paso(t, v, m);
        else
            ceder();
    };
    auto total = [&](const QString &t, int v, int m) {
        if (progreso.total)
            progreso.total(t, v, m);
    };
    OraculoServidor oraculo;
    const PlanDeCopia plan = PlanCopia(peticion, ano, oraculo);
    hecha.omitidas = plan.omitidas;
    hecha.nadaQueCopiar = plan.nadaQueCopiar;
    // An empty choice returns with nothing listed, which EjecutarCopia reports as nothing to copy.
    if (!plan.nadaQueCopiar.isEmpty())
        return hecha;
    const QList<PasoCopia> &pasos = plan.pasos;
    const QString trabajo = appState().CarpetaTrabajo;
    const int empresas = int(peticion.empresas.size());
    const QChar letra = peticion.letra.at(0);
    // Starts below -1, so the first step of company 0 moves the bar; shared steps (-1) never do.
    int empresaActual = -2;
    qint64 hechos = 0;
    for (const PasoCopia &s : pasos) {
        // Example: 3 companies; the first step of company index 1 shows "Total  1 de 3" with value
        // 1 of 3, and the end shows "Total  3 de 3".
        if (esEmpresas(letra) && s.empresa != empresaActual && s.empresa >= 0) {
            empresaActual = s.empresa;
            total(QStringLiteral("Total  %1 de %2").arg(s.empresa).arg(empresas), s.empresa, qMax(empresas, 1));
        } else if (!esEmpresas(letra)) {
            // Income tax, agenda and payroll move the overall bar by the steps made.
            total(QStringLiteral("Total"), int(hechos * 100 / qMax<qint64>(pasos.size(), 1)), 100);
        }
        ++hechos;
        const QString ruta = trabajo + QLatin1Char('/') + s.fichero;
        switch (s.clase) {
        case PasoCopia::Par:
            // A pair only changes the caption: value -1 and maximum 0 leave the bar as it is.
            paso(s.texto, -1, 0);
            ExportarConsulta(trabajo, s.select, lista, s.tablaFormato, s.fichero);
            break;
        case PasoCopia::Copia: {
            // The bar runs 0 to 100 for the backup's own progress and is set back to 0 afterwards;
            // the null caption leaves the caption unchanged.
            paso(s.texto, 0, 100);
            QString motivo;
            const bool ok = CopiaBaseDatos(s.base, ruta, avanceCopia(progreso), &motivo);
            paso(QString(), 0, 0);
            // A backup counts only when it reports success and its file is really there.
            if (ok && QFileInfo::exists(ruta)) {
                lista.anadir(ruta);
            } else if (s.avisarFallo) {
                // A shared database: the copy goes on without it, and ends saying so.
                MostrarMensaje(kCopiaFallida
                               + QDir::toNativeSeparators(bv::paths::local(appState().RutaInstalacion)
                                                          + QStringLiteral("/datos/") + s.base + QStringLiteral(".mdf")));
                hecha.faltan << conMotivo(QStringLiteral("la base de datos ") + s.base, motivo);
            } else {
                // A company's own database is the copy itself: without it there is no copy.
                throw BvError(75, QStringLiteral("Copias"), conMotivo(kCopiaFallida + s.fichero, motivo));
            }
            break;
        }
        case PasoCopia::Marca: {
            // Truncate makes an existing file of that name empty again.
            QFile f(ruta);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw BvError(75, QStringLiteral("Copias"),
                              QStringLiteral("No se ha podido crear el fichero ") + s.fichero);
            f.close();
            lista.anadir(ruta);
            break;
        }
        }
    }
    if (esEmpresas(letra))
        total(QStringLiteral("Total  %1 de %2").arg(empresas).arg(empresas), empresas, qMax(empresas, 1));
    else
        total(QStringLiteral("Total"), 100, 100);
    return hecha;
}

// ---------------------------------------------------------------- every database

namespace {

// Appends one line with a leading blank and CRLF, encoded as cp1252; a failed open or a short
// write throws BvError 75.
void anadirLinea(const QString &texto, const QString &fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw BvError(75, QStringLiteral("Copias"), QStringLiteral("No se puede escribir en el fichero ") + fichero);
    const QByteArray linea = bv::cp1252::encode(QStringLiteral(" ") + texto + QStringLiteral("\r\n"));
    if (f.write(linea) != linea.size())
        throw BvError(75, QStringLiteral("Copias"), QStringLiteral("No se puede escribir en el fichero ") + fichero);
}

// Pads or cuts to 15 characters: "Comun" gets 10 blanks, a longer name loses its tail.
QString nombre15(const QString &n) { return (n + QString(15, QLatin1Char(' '))).left(15); }

} // namespace

// Lists every database before copying any; each failure is logged and returned instead of stopping
// the loop.
QStringList CopiaTodas(ListaCopia &lista, const ProgresoCopia &progreso)
{
    const AppState &st = appState();
    const QString registro = bv::paths::local(st.RutaInstalacion + QStringLiteral("\\datos\\FicCopT.txt"));
    // Every database of the server but its own system databases.
    QStringList bases;
    {
        Recordset rs;
        AbrirConsulta(rs,
                      QStringLiteral("SELECT name FROM master.dbo.sysdatabases WHERE name NOT IN "
                                     "('master', 'model', 'msdb', 'tempdb') ORDER BY name"),
                      adOpenForwardOnly, st.Conexiones.Master);
        while (!rs.EOF_()) {
            bases << SinNulo(rs.value(0));
            rs.MoveNext();
        }
        CerrarConsulta(rs);
    }
    int creadas = 0, fallidas = 0;
    QStringList faltan;
    const QString trabajo = st.CarpetaTrabajo;
    for (int i = 0; i < bases.size(); ++i) {
        const QString &b = bases.at(i);
        if (progreso.total)
            progreso.total(QStringLiteral("Total  %1 de %2").arg(i + 1).arg(bases.size()), i + 1, int(bases.size()));
        if (progreso.paso)
            progreso.paso(QStringLiteral("Copiando Bd: ") + b, 0, 100);
        const QString ruta = trabajo + QLatin1Char('/') + b + QStringLiteral(".bak");
        // The time is taken before the backup starts.
        const QString hora = bv::Clock::now().time().toString(QStringLiteral("HH:mm:ss"));
        QString entrada;
        QString motivo;
        if (CopiaBaseDatos(b, ruta, avanceCopia(progreso), &motivo) && QFileInfo::exists(ruta)) {
            lista.anadir(ruta);
            ++creadas;
            entrada = QStringLiteral("= = = COPIA CREADA DEL FICHERO:  ") + nombre15(b) + QStringLiteral(" a las ") + hora;
        } else {
            // Every listed database is either copied or counted as failed.
            ++fallidas;
            faltan << conMotivo(QStringLiteral("la base de datos ") + b, motivo);
            entrada = QStringLiteral("* * * * * * * * * ERROR CREANDO COPIA FICHERO:  ") + nombre15(b)
                      + QStringLiteral(" * * ") + hora;
        }
        anadirLinea(entrada, registro);
    }
    // With no databases, one line is written; otherwise a separator of 29 '=' on each side of the
    // title, and the counts right-aligned in 10 characters after 10 blanks, with the failure count
    // only when there is one.
    if (creadas + fallidas == 0) {
        anadirLinea(QStringLiteral("****** NO SE HAN ENCONTRADO FICHEROS PARA REALIZAR LAS COPIAS *****"), registro);
    } else {
        anadirLinea(QStringLiteral("\r\n") + QString(29, QLatin1Char('=')) + QStringLiteral("- F I N  C O P I A S -")
                        + QString(29, QLatin1Char('=')) + QStringLiteral("\r\n"),
                    registro);
        anadirLinea(QString(10, QLatin1Char(' ')) + QStringLiteral("%1").arg(creadas, 10)
                        + QStringLiteral(" Ficheros creados correctamente."),
                    registro);
        if (fallidas > 0)
            anadirLinea(QString(10, QLatin1Char(' ')) + QStringLiteral("%1").arg(fallidas, 10)
                            + QStringLiteral(" Ficheros no copiados."),
                        registro);
    }
    // EjecutarCopia treats any entry here as a missing database, so the copy ends Incompleta.
    return faltan;
}

} // namespace bv::copias
