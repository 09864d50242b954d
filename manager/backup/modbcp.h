#pragma once
// Table export pairs: the format file and data file of one exported query, written into the
// work folder and named in the copy list. The export runs inside this process through the
// engine (no bulk-copy program is started, so no password is ever on a command line); a
// failed export raises, and only pairs that were written are listed.

#include <QChar>
#include <QString>

namespace bv::copias {
class ListaCopia;
}

// The folder of the bulk-copy program ending in a separator, or empty. Set by LocalizarBcp.
QString &CarpetaBcp();

// The bulk-copy command a pair stands for, as text: with a format file the format command for
// the source table, without one the data command for the select text. The login is "-Usa"
// or "-T"; the password is never written into it.
QString ComandoBcp(const QString &origen, const QString &datos, const QString &formato,
                   const QString &servidor, const QString &autenSql);
// The same with the server and login of AppState.
QString ComandoBcp(const QString &origen, const QString &datos, const QString &formato);

// Runs a command line hidden and waits for it while window events run. When the program is
// not found it is tried again from CarpetaBcp. Returns its exit code; raises BvError (53)
// when it cannot be started either way.
int EjecutarOculto(const QString &linea);

// Looks for the bulk-copy program in the places the server's tools are installed and sets
// CarpetaBcp; keeps the earlier value when nothing is found and empties it on an error.
void LocalizarBcp();

// "BvCon", "BvOsi", "BvEmp" for C, O, F; "Bv" for any other letter.
QString PrefijoBaseEmpresa(QChar letra);
// A company's database: the prefix and the code as given ("BvOsi12", "Bvcon007").
QString NombreBaseEmpresa(QChar letra, const QString &codigo);
// The connection string of a company's database (the code written as a number).
QString CadenaConexionEmpresa(qint32 codigo, const QString &letra);

// Writes the pair <carpeta>\<prefijo>.fmt / .dat: the columns of `tabla` (database..table)
// and the rows of `select`, then lists both paths (.fmt first). Raises BvError naming the
// pair when the export fails; nothing is listed then.
void ExportarConsulta(const QString &carpeta, const QString &select, bv::copias::ListaCopia &lista,
                      const QString &tabla, const QString &prefijo);
