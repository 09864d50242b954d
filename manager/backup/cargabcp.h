#pragma once
// Loading a table export pair (format file + data file in the work folder) back into the
// server: the temporary table built from the format file, the load of the data file, the
// columns two tables share, and the numeric ending of a file name.
//
// The embedded engine reads the pair itself (BULK INSERT). A SQL Server cannot read this
// computer's work folder, so on the ODBC engine the rows are read here and sent as batched
// INSERTs in one transaction; cargarPar() hides the difference.

#include <QList>
#include <QString>
#include <QStringList>

// Builds `tabla` from the format file `fichero` (a bare name in the work folder): the table is
// dropped first, then created with one column per column line of the file. False when the
// format file is missing (nothing created) and when the table could not be built (the error
// is shown in the standard message box).
bool CrearTablaDesdeFmt(const QString &tabla, const QString &fichero, const QString &cadena);

// Column type for a host type and host length of a format file.
QString TipoSqlDeBcp(const QString &tipo, qint16 longitud);

// "BULK INSERT <tabla> FROM '<work>\<prefijo>.dat'WITH (...)" for the pair `prefijo`.
QString SentenciaBulkInsert(const QString &tabla, const QString &prefijo);

// Column names of `tabla1` that `tabla2` also has, joined by ",". Throws BvError (5, invalid
// argument) when there is none.
QString ColumnasComunes(const QString &tabla1, const QString &tabla2, const QString &cadena);

// The column names of `tabla` on `cadena`, in the server's order; empty when it has none (a
// table that does not exist).
QStringList ColumnasTabla(const QString &tabla, const QString &cadena);

// DROP TABLE; true when it went or the table did not exist.
bool EliminarTabla(const QString &tabla, const QString &cadena);

// The longest numeric ending of `texto` ("Mod110" -> "110"), "0" when none. Throws BvError
// (6, overflow) for an empty text or one over 255 characters.
QString NumeroFinal(const QString &texto);

namespace bv::backup {

// One column line of a format file.
struct ColumnaFmt
{
    QString nombre;
    QString tipoHost;
    int longitud = 0;
};

// The columns of a format file's lines (version and count lines give none). Throws BvError
// (13, type mismatch) for a column line whose length field is not a number.
QList<ColumnaFmt> leerColumnasFmt(const QStringList &lineas);

// The column names of the format file `fichero` (a bare name in the work folder); empty when
// the file is missing.
QStringList columnasFmt(const QString &fichero);

// "CREATE TABLE <tabla> ([a] INT,[b] NVARCHAR(15))" for the lines of a format file.
QString sentenciaCrearTabla(const QString &tabla, const QStringList &lineas);

// CrearTablaDesdeFmt without the message: throws BvError when the table cannot be built;
// false when the format file is missing.
bool crearTablaDesdeFmt(const QString &tabla, const QString &fichero, const QString &cadena);

// Fills `tabla` with the rows of the pair `prefijo` of the work folder, on the engine of this
// workstation. Throws BvError when the load fails; on the ODBC engine nothing is left loaded.
void cargarPar(const QString &tabla, const QString &prefijo, const QString &cadena);

// The INSERT statements (up to `lote` rows each) that put the rows of a data file into
// `tabla`, values written as T-SQL literals after the host types of the format file.
QStringList sentenciasInsercion(const QString &tabla, const QString &ficheroFmt, const QString &ficheroDat,
                                int lote = 200);

// A table name made of `base` and a part no other workstation, connection or merge uses
// ("tmpCopias_3f9c0e12ab47").
QString nombreTemporal(const QString &base);

// A temporary table of one merge: a unique name, dropped when the object goes, on every path.
class TablaTemporal
{
public:
    TablaTemporal(const QString &base, QString cadena);
    ~TablaTemporal();
    TablaTemporal(const TablaTemporal &) = delete;
    TablaTemporal &operator=(const TablaTemporal &) = delete;

    const QString &nombre() const { return m_nombre; }
    const QString &cadena() const { return m_cadena; }

private:
    QString m_nombre;
    QString m_cadena;
};

} // namespace bv::backup
