#pragma once
// The company register: the table empresas of the main database, the address rows it is
// joined with, the list statement (with the permission masks of a non-administrator), the
// save of one company looked up in every program, the rebuild from the programs' company
// tables, and the start of a program on one company. No widgets here.

#include <QString>
#include <QStringList>
#include <array>

class QWidget;

// Creates the table empresas, or adds the payroll and withdrawal columns an older one lacks.
void CrearTablaEmpresas();
// The contacts of the main database plus the accounting program's addresses that are not
// contacts already. With `elegir` the picker's form (columns Nif, Nombre, Num).
QString ConsultaDirecciones(bool elegir);
// The CIF control-digit rule, or the NIF letter rule for anything else.
bool ValidarCif(const QString &texto);
// The first register code from 1 to 9999 without a row; 0 when every one is used.
long PrimerCodigoLibre();
// False (after telling the user) when the current user is denied the company in the program.
bool PermisoEmpresa(const QString &clave, const QString &letra, const QString &regimen);
// Starts a program (code 1 to 5) on a company; `ventana` is minimised afterwards.
void LanzarEmpresa(quint8 codigo, const QString &palabra, const QString &clave,
                   const QString &regimen, QWidget *ventana = nullptr);
// The rebuild: full (the register replaced) or update-only (program codes of known NIFs).
void CargarEmpresas(bool soloActualizar);

namespace bv {

// The connection string of the main database.
const QString &principal();

// One grid column of the register window.
struct ColumnaEmpresas
{
    const char *caption;
    const char *field;
    const char *baja;  // withdrawal flag deciding the cell's style, or nullptr
};
// The 18 columns, by grid index.
const std::array<ColumnaEmpresas, 18> &columnasEmpresas();

// The list statement ordered by a column's field; `sentido` is "Desc" or empty.
QString sqlListarEmpresas(const QString &campoOrden, const QString &sentido, bool administrador,
                          const QString &usuario);

// The usable sources of the rebuild and the databases they name.
struct FuentesCarga
{
    bool ec = false, fa = false, no = false, re = false;
    QString nomina;  // "nomina26"
    QString renta;   // "renta25"
    bool alguna() const { return ec || fa || no || re; }
};
FuentesCarga fuentesCarga();
// The statement that builds empresas_tmp; `sinSoloRenta` leaves out the NIFs that only have an
// income-tax declaration.
QString sqlCargaEmpresas(const FuentesCarga &f, bool sinSoloRenta);

// What the save finds for a NIF in the programs' databases.
struct DatosEmpresa
{
    QString renta = QStringLiteral("N");
    QString g = QStringLiteral("NULL"), a = QStringLiteral("NULL"), t = QStringLiteral("NULL"),
            m = QStringLiteral("NULL");  // written as they go into the statement
    int ndir = -1;                      // -1: no contact of the NIF
    long osi = 0, con = 0, fac = 0;     // 0: none
};
DatosEmpresa buscarDatosEmpresa(const QString &nif);
// Inserts the company; with `reemplaza` >= 0 the row of that code is deleted in the same
// transaction, so a failing insert keeps it.
void insertarEmpresa(long codigo, const QString &nif, int ndir, const DatosEmpresa &d,
                     long reemplaza = -1);

// The relative executable of a program on the current date ("Bvcon\Conta26.Exe").
QString ejecutableEmpresa(quint8 codigo);

// The code lists of a client in the programs, in the order O, F, N, R, C; each item after
// three blanks.
std::array<QString, 5> codigosCliente(const QString &nif);

// A phone number as "### ## ## ##" (digits filled from the right); other texts unchanged.
QString formatoTelefono(const QString &texto);

} // namespace bv
