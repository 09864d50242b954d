/*
 * Maps the restore tool's five program letters (O, F, N, R, C) to their list entry, settings file,
 * database file and backup-file patterns, and turns a backup file's base name into the three
 * columns describing it. Each lookup switches or searches on those same letters; any other letter
 * gives empty results rather than an error. DescribirCopia tests name prefixes in a fixed order
 * and reads numeric parts through numero, which raises BvError 13 on non-numbers.
 */
#include "copiasrecuperables.h"

#include "bverror.h"
#include "yeardigits.h"

#include <QRegularExpression>

namespace bv::sqltools {

const QList<ProgramaRecuperable> &ProgramasRecuperables()
{
    // Built once on first call and returned by reference, so callers share one list for the life
    // of the process.
    static const QList<ProgramaRecuperable> lista = {
        {QLatin1Char('O'), QStringLiteral("1.- Módulos y Estimación"), QStringLiteral("c:\\dedazire\\Dav.ini"),
         QStringLiteral("RutaOsi"), QStringLiteral("Estimacion")},
        {QLatin1Char('F'), QStringLiteral("2.- Facturación"), QStringLiteral("c:\\dedazire\\Facturas.ini"),
         QStringLiteral("RutaInf"), QStringLiteral("Facturación")},
        {QLatin1Char('N'), QStringLiteral("3.- Nómina"), QStringLiteral("c:\\dedazire\\Nomina.ini"),
         QStringLiteral("RutaNom"), QStringLiteral("Nómina")},
        {QLatin1Char('R'), QStringLiteral("4.- Renta"), QStringLiteral("c:\\dedazire\\Renta.ini"),
         QStringLiteral("RutaRen"), QStringLiteral("Renta")},
        {QLatin1Char('C'), QStringLiteral("5.- Contabilidad"), QStringLiteral("c:\\dedazire\\Conta.ini"),
         QStringLiteral("RutaCon"), QStringLiteral("Contabilidad")},
    };
    return lista;
}

ProgramaRecuperable ProgramaDeLetra(QChar letra)
{
    // Linear search; the first entry with the letter wins, and a miss returns a
    // default-constructed entry whose letra is null.
    for (const ProgramaRecuperable &p : ProgramasRecuperables())
        if (p.letra == letra)
            return p;
    return {};
}

QString BaseDatosPrograma(QChar letra, int anoActual)
{
    switch (letra.unicode()) {
    case 'O':
    case 'C': return QStringLiteral("empreConta.mdf");
    case 'F': return QStringLiteral("empresas.mdf");
    case 'N': return QStringLiteral("Brivane.mdf");
    // Income tax names its database after the previous year: anoActual 2011 passes 2010 to
    // bv::yearDigits.
    case 'R': return QStringLiteral("Renta") + bv::yearDigits(anoActual - 1) + QStringLiteral(".mdf");
    default: return {};
    }
}

QStringList PatronesPrograma(QChar letra)
{
    const QString comun = QStringLiteral("Comun.bak"), modelos = QStringLiteral("Modelos.bak"),
                  empre = QStringLiteral("EmpreConta.bak"), brivane = QStringLiteral("Brivane.bak");
    switch (letra.unicode()) {
    // The program's own numbered pattern comes first, then the shared files it also restores.
    case 'O': return {QStringLiteral("BvOsi*.bak"), comun, modelos, empre, brivane};
    case 'F': return {QStringLiteral("BvEmp*.bak"), comun, QStringLiteral("Empresas.bak"), brivane};
    case 'N': return {QStringLiteral("Nomina*.bak"), comun, modelos, brivane};
    case 'R': return {QStringLiteral("Renta*.bak"), comun, modelos, empre, brivane};
    case 'C': return {QStringLiteral("BvCon*.bak"), comun, modelos, empre, brivane};
    default: return {};
    }
}

static long numero(const QString &nombre)
{
    // Skips the first five characters whatever the prefix was: "BvEmp12" leaves "12" and gives 12;
    // "Renta10" gives 10.
    const QString resto = nombre.mid(5).trimmed();
    bool ok = false;
    const long n = resto.toLong(&ok);
    if (!ok)
        throw BvError(13, QStringLiteral("Copias"), QStringLiteral("No coinciden los tipos"));
    return n;
}

DescripcionCopia DescribirCopia(const QString &nombre, QChar letra)
{
    const QString n = nombre.toUpper();
    const QString todos = QStringLiteral("Todos");
    const QString soloDatos = QStringLiteral("Solo Datos"), comunes = QStringLiteral("Datos Comunes"),
                  empresa = QStringLiteral("Datos Empresa");
    // Payroll takes its year from the last two characters of the name, without checking they are
    // digits.
    if (n.startsWith(QLatin1String("NOM")))
        return {QStringLiteral("Nomina"), nombre.right(2), soloDatos};
    // Must come before the BVEMP test, which would also match "BVEMPBASE" and then fail in numero
    // on "BASE".
    if (n.startsWith(QLatin1String("BVEMPBASE")))
        return {QStringLiteral("Fic Base Facturas"), todos, comunes};
    if (n.startsWith(QLatin1String("BVEMP")))
        return {QStringLiteral("Empresa %1 Facturación").arg(numero(nombre)), todos, soloDatos};
    if (n.startsWith(QLatin1String("BVCON")))
        return {QStringLiteral("Empresa %1 Contabilidad").arg(numero(nombre)), todos, soloDatos};
    if (n.startsWith(QLatin1String("BVOSI")))
        return {QStringLiteral("Empresa %1 Estimación").arg(numero(nombre)), todos, soloDatos};
    if (n.startsWith(QLatin1String("COMUN")))
        return {QStringLiteral("Fichero Comun"), todos, comunes};
    if (n.startsWith(QLatin1String("BRIVANE")))
        return {QStringLiteral("Brivane"), todos, comunes};
    // Exact match only, unlike the other prefix tests, so "MODELOS2" falls through to the empty
    // description.
    if (n == QLatin1String("MODELOS"))
        return {QStringLiteral("Fichero de Impresos"), todos, comunes};
    if (n.startsWith(QLatin1String("EMPRESAS")))
        return {QStringLiteral("Empresas Facturación"), todos, empresa};
    if (n.startsWith(QLatin1String("EMPRECONTA"))) {
        QString c;
        if (letra == QLatin1Char('C'))
            c = QStringLiteral("Empresas Contabilidad");
        else if (letra == QLatin1Char('O'))
            c = QStringLiteral("Empresas Estimación");
        else if (letra == QLatin1Char('R'))
            c = QStringLiteral("Direcciones Renta");
        // For letters F and N the content stays empty while the other two columns are filled.
        return {c, todos, empresa};
    }
    if (n.startsWith(QLatin1String("RENTA")))
        return {QStringLiteral("Ejercicio %1 de Renta").arg(numero(nombre) + 2000), todos,
                QStringLiteral("Datos Declarantes")};
    // An unrecognised name gives three empty strings, not an error.
    return {};
}

bool NombreBaseValido(const QString &nombre)
{
    // Compiled once; anchored at both ends, so an empty name or one starting with a digit or '_'
    // fails.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,127}$"));
    return re.match(nombre).hasMatch();
}

} // namespace bv::sqltools
