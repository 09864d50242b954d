/*
 * Writes the copy logs and copy summaries as whole cp1252 files, backs one database up into a
 * file, and exports a program's common rows into the work folder and copy list. Log and summary
 * text is built whole in memory and handed to escribirEntero, which commits through QSaveFile, so
 * a write that fails leaves the earlier file in place. Progress reaches the caller only through
 * the optional callbacks of AvanceCopia, and every caption lets window events run. Letter T writes
 * neither log nor summary; letters without a log file are skipped without error.
 */
#include "motorcopia.h"

#include "appstate.h"
#include "basedatos.h"
#include "bverror.h"
#include "carpetacopias.h"
#include "clock.h"
#include "clsbackuprestore.h"
#include "contenido.h"
#include "cp1252.h"
#include "modbcp.h"
#include "nombres.h"
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace bv::copias {

namespace {

// Cuts or pads to exactly `width` characters so log and summary columns line up: fit("ANA", 5)
// gives "ANA  ", and fit("ABCDEFG", 5) gives "ABCDE".
QString fit(const QString &s, int width)
{
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

void escribirEntero(const QString &fichero, const QByteArray &bytes, const QString &origen)
{
    // The folder is checked first, so a missing folder raises 76 ("path not found") and not the
    // generic access error 75.
    const QString path = bv::paths::local(fichero);
    if (!QFileInfo(path).absoluteDir().exists())
        throw BvError(76, origen, QStringLiteral("No se ha encontrado la ruta de acceso"), path);
    // QSaveFile writes beside the target and replaces it only on commit; a failed open, a short
    // write or a failed commit raises 75 and leaves the previous file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw BvError(75, origen, QStringLiteral("Error de acceso a la ruta o el archivo"), path);
}


// The name of database `base` as the server lists it ("BvCon1" for "Bvcon1"); empty when the
// server has no such database.
QString nombreEnServidor(const QString &base)
{
    // Both sides are upper-cased, so a name that differs only in case still matches; only the
    // first row is read.
    Recordset rs;
    AbrirConsulta(rs,
                  QStringLiteral("SELECT name FROM master.dbo.sysdatabases WHERE UPPER(name) = UPPER(%1)").arg(bv::sqlQuote(base)),
                  adOpenForwardOnly, appState().Conexiones.Master);
    const QString nombre = rs.EOF_() ? QString() : SinNulo(rs.value(0));
    CerrarConsulta(rs);
    return nombre;
}

void texto(const AvanceCopia &a, const QString &t)
{
    // The caption callback is optional, but events are processed in every case so the window keeps
    // repainting during long steps.
    if (a.texto)
        a.texto(t);
    QCoreApplication::processEvents();
}

void valor(const AvanceCopia &a, int v)
{
    if (a.valor)
        a.valor(v);
}

} // namespace

// ---------------------------------------------------------------- copy logs

QString FicheroLogCopias(QChar letra)
{
    // Each path is the install folder plus a backslash-separated tail; the letter is upper-cased,
    // so 'c' and 'C' give the same log.
    const QString install = appState().RutaInstalacion;
    switch (letra.toUpper().unicode()) {
    case 'C': return install + QStringLiteral("\\BvCon\\CopConta.acc");
    case 'O': return install + QStringLiteral("\\BvOsi\\CopOsi.acc");
    case 'N': return install + QStringLiteral("\\BvNom\\CopNom.acc");
    case 'R': return install + QStringLiteral("\\BvRen\\CopRen.acc");
    case 'F': return install + QStringLiteral("\\BvFac\\CopFactur.acc");
    default: return {};
    }
}

QString AplicacionLogCopias(QChar letra)
{
    switch (letra.toUpper().unicode()) {
    case 'C': return QStringLiteral("Contabilidad");
    case 'O': return QStringLiteral("Módulos/Estimación Directa");
    case 'N': return QStringLiteral("Nóminas y SS");
    case 'R': return QStringLiteral("Renta");
    case 'F': return QStringLiteral("Facturación");
    default: return {};
    }
}

QString LineaLogCopias(const QDateTime &momento, const QString &usuario, const QString &empresas,
                       const QString &accion, const QString &ruta)
{
    // Columns: date dd/MM/yy, time, two blanks, user padded to 13, companies to 42, action to 3,
    // each followed by one blank, then the route unpadded. For example, user "ana" takes "ana"
    // plus ten blanks.
    const QString resto = momento.toString(QStringLiteral("dd/MM/yy")) + QLatin1Char(' ') +
                          momento.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ") + fit(usuario, 13) +
                          QLatin1Char(' ') + fit(empresas, 42) + QLatin1Char(' ') + fit(accion, 3) +
                          QLatin1Char(' ') + ruta;
    // The whole line is upper-cased, the route included, and only then the leading blank is put in
    // front.
    return QLatin1Char(' ') + resto.toUpper();
}

void EscribirLogCopias(const QString &empresas, const QString &accion, const QString &ruta, QChar letra)
{
    if (letra.toUpper() == QLatin1Char('T'))
        return;
    const QString fichero = FicheroLogCopias(letra);
    // Letters with no log file return silently, without raising an error.
    if (fichero.isEmpty())
        return;
    // The header step runs before the read, so the read below expects the file to exist; if it
    // cannot be opened, error 75 names it.
    CabeceraLogCopias(fichero, AplicacionLogCopias(letra));
    QFile in(bv::paths::local(fichero));
    if (!in.open(QIODevice::ReadOnly))
        throw BvError(75, QStringLiteral("EscribirLogCopias"), QStringLiteral("Error de acceso a la ruta o el archivo"),
                      in.fileName());
    QByteArray bytes = in.readAll();
    in.close();
    // A last line without a line end gets CRLF first, so the new entry always starts on a line of
    // its own.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += "\r\n";
    bytes += bv::cp1252::encode(LineaLogCopias(bv::Clock::now(), appState().NomUsu, empresas, accion, ruta)) + "\r\n";
    // The old content plus the new line is written back as one file; the log is never appended in
    // place.
    escribirEntero(fichero, bytes, QStringLiteral("EscribirLogCopias"));
}

// ---------------------------------------------------------------- one-database backup

bool CopiaBaseDatos(const QString &baseDatos, const QString &fichero, const AvanceCopia &avance, QString *error)
{
    const AppState &s = appState();
    // Only "S" counts as SQL authentication. Connect gets the negation as its last argument, so
    // any other value passes true.
    const bool sa = s.AutenSql == QLatin1String("S");
    const QString password = sa ? QStringLiteral("kd7243m") : QStringLiteral("sa");
    // Every failure path goes through here: it stores the reason when the caller asked for one and
    // returns false.
    auto fallo = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    try {
        // named as the server lists it, as every other message does
        const QString base = nombreEnServidor(baseDatos);
        // An empty name means the server lists no database of that name in any case; no connection
        // to the backup class is made then.
        if (base.isEmpty())
            return fallo(QStringLiteral("No existe la base de datos ") + baseDatos);
        texto(avance, QStringLiteral("Realizando copia del fichero : ") + base);
        valor(avance, 0);
        clsBackupRestore b;
        b.avisoLlano = true;
        // The backup's percentage is forwarded to the step's bar as it advances.
        b.PercentComplete = [&avance](int p) { valor(avance, p); };
        if (!b.Connect(s.NomServidor, QStringLiteral("sa"), password, !sa))
            return fallo(b.motivo());
        const bool ok = b.BackupDatabaseToFile(base, fichero);
        // The class disconnects before `ok` is looked at, so the connection is closed on both
        // outcomes; the bar is reset to 0 either way.
        b.Disconnect();
        valor(avance, 0);
        if (!ok)
            return fallo(b.motivo(fichero));
        // A reported success still fails when no regular file exists at the local form of
        // `fichero`.
        if (!QFileInfo(bv::paths::local(fichero)).isFile())
            return fallo(QStringLiteral("No se ha creado el fichero ") + fichero);
    } catch (const BvError &e) {
        // Only BvError is turned into false with its description; any other exception passes
        // through to the caller.
        return fallo(e.descripcion());
    }
    // On success the reason string is emptied, so a caller can reuse one string across calls.
    if (error)
        error->clear();
    return true;
}

// ---------------------------------------------------------------- copy summary

QString TituloResumen(QChar letra)
{
    switch (letra.toUpper().unicode()) {
    case 'C': return QStringLiteral("CONTABILIDAD");
    case 'O': return QStringLiteral("MÓDULOS Y ESTIMACIÓN");
    case 'R': return QStringLiteral("RENTA");
    case 'N': return QStringLiteral("NÓMINA");
    case 'F': return QStringLiteral("FACTURACIÓN");
    default: return {};
    }
}

QString TextoResumenCopia(const QDateTime &momento, const QString &destino, const QString &archivo,
                          const QString &empresas, const QString &ano, QChar letra)
{
    const QString nl = QStringLiteral("\r\n");
    const QChar L = letra.toUpper();
    QString t = nl + nl + nl;
    t += QString(70, QLatin1Char('-')) + nl;
    t += QStringLiteral("          COPIAS DE ") + TituloResumen(L) + QStringLiteral(". ") +
         momento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ") +
         momento.toString(QStringLiteral("hh:mm")) + nl;
    t += QString(70, QLatin1Char('-')) + nl;
    t += nl;
    t += QStringLiteral("  Ubicacion ficheros: ") + destino + nl;
    t += nl;
    // The archive name gets the copy extension here; the N layout below uses `archivo` without it.
    const QString fichero = archivo + extensionCopia();
    // C, O and F list the file with its companies; R lists it with its year; N has its own
    // columns; any other letter ends after the location line.
    if (L == QLatin1Char('C') || L == QLatin1Char('O') || L == QLatin1Char('F')) {
        t += QStringLiteral(" Fichero             Empresa/s") + QString(56, QLatin1Char(' ')) + nl;
        t += QString(80, QLatin1Char('-')) + nl;
        t += nl;
        t += QLatin1Char(' ') + fit(fichero, 19) + QStringLiteral("  ") + fit(empresas, 65) + nl;
    } else if (L == QLatin1Char('R')) {
        t += QStringLiteral(" Fichero             Año") + QString(56, QLatin1Char(' ')) + nl;
        t += QString(80, QLatin1Char('-')) + nl;
        t += nl;
        t += QLatin1Char(' ') + fit(fichero, 19) + QStringLiteral("  ") + ano + nl;
    } else if (L == QLatin1Char('N')) {
        t += QStringLiteral("  Fichero             Ejercicio   Datos   D.Generales   Impresos   Delta          ") + nl;
        t += QString(82, QLatin1Char('-')) + nl;
        // For N only names whose fifth character is D or G get a data row; other names leave the
        // table with its header alone.
        const QChar fifth = archivo.size() > 4 ? archivo.at(4) : QChar();
        if (fifth == QLatin1Char('D') || fifth == QLatin1Char('G')) {
            const qsizetype dash = archivo.indexOf(QLatin1Char('-'));
            const QString year = dash < 0 ? QStringLiteral("Todos") : (QString(5, QLatin1Char(' ')) + archivo.mid(dash + 1)).right(2);
            const bool forms = archivo.size() > 5 && archivo.at(5) == QLatin1Char('I');
            t += QStringLiteral("  ") + fit(archivo, 18) + QStringLiteral("  ") + fit(QStringLiteral("  ") + year, 9) +
                 QStringLiteral("   ") + QStringLiteral("  Si ") + QStringLiteral("   ") +
                 fit(QStringLiteral("    ") + (fifth == QLatin1Char('D') ? QStringLiteral("No") : QStringLiteral("Si")), 11) +
                 QStringLiteral("   ") + fit(QStringLiteral("   ") + (forms ? QStringLiteral("Si") : QStringLiteral("No")), 8) +
                 QStringLiteral("   ") + QStringLiteral("  Si ") + nl;
        }
    }
    return t;
}

void ResumenCopia(const QString &destino, const QString &archivo, const QString &empresas, const QString &ano,
                  QChar letra)
{
    if (letra.toUpper() == QLatin1Char('T'))
        return;
    // The letter goes into the file name as passed, without upper-casing, unlike the check for T
    // above.
    const QString fichero = appState().RutaInstalacion + QStringLiteral("\\datos\\FicCop") + QString(letra) +
                            QStringLiteral(".txt");
    escribirEntero(fichero,
                   bv::cp1252::encode(TextoResumenCopia(bv::Clock::now(), destino, archivo, empresas, ano, letra)),
                   QStringLiteral("ResumenCopia"));
}

// ---------------------------------------------------------------- common rows

void CopiaDatosComunes(const QString &carpeta, ListaCopia &lista, QChar letra, const AvanceCopia &avance, const QString &ano)
{
    const QString principal = appState().Conexiones.Principal;
    Valores v;
    v.letra = letra.toUpper();
    v.ano = ano;
    // Only BvError is absorbed, counting as passed; any other exception still leaves
    // CopiaDatosComunes.
    auto prueba = [](const std::function<bool()> &f) {
        try {
            return f();
        } catch (const BvError &) {
            return true;  // a test that cannot be made counts as passed
        }
    };
    for (const EntradaCopia &e : contenidoComun(letra)) {
        const QString select = SelectDe(e, v);
        // DirNom is exported without the column and row tests the other entries go through.
        if (e.fichero == QLatin1String("DirNom")) {
            texto(avance, QStringLiteral("Copiando Empresa: Nómina    Fichero: Direcciones"));
        } else {
            if (e.fichero == QLatin1String("Notas"))
                texto(avance, QStringLiteral("Copiando Empresa: Notas    Fichero: Notas"));
            // An entry is skipped when its table lacks the tested column or its select returns no
            // rows, so no empty pair is listed.
            if (!prueba([&] { return ExisteCampo(e.tablaFormato, e.columna, principal); }))
                continue;
            if (!prueba([&] { return HayRegistros(select, principal); }))
                continue;
            texto(avance,
                       e.fichero == QLatin1String("Notas") ? QStringLiteral("Copiando Notas:  Fichero: Notas")
                                                           : QStringLiteral("Copiando Avisos:  Fichero: Avisos"));
        }
        // A failing export raises and stops the loop; pairs exported before it stay in `lista`.
        ExportarConsulta(carpeta, select, lista, e.tablaFormato, e.fichero);
    }
}

} // namespace bv::copias
