/*
 * Keeps the company register, the empresas table of the main database, in step with the business
 * programs' own databases. fuentesCarga reports which program databases exist, sqlCargaEmpresas
 * joins them into empresas_tmp, and CargarEmpresas moves that list into empresas, either replacing
 * the table or updating rows by tax identifier. buscarDatosEmpresa gathers one company's codes as
 * ready SQL literals, which insertarEmpresa places into its INSERT. The remaining functions create
 * or widen the table, build the listing query with masking per user, check identifiers and start a
 * program for a company.
 */
#include "empresas.h"

#include "appstate.h"
#include "basedatos.h"
#include "clock.h"
#include "yeardigits.h"
#include "ejecucion.h"
#include "fichas.h"
#include "lanzador.h"
#include "mensajes.h"
#include "vnif.h"

#include <QMdiSubWindow>
#include <functional>
#include <optional>
#include <QWidget>

using namespace bv;

const QString &bv::principal()
{
    // Connection string of the main database, kept in the application state.
    return appState().Conexiones.Principal;
}

namespace {

const QString &master()
{
    // Connection to the server's master database, used for the ExisteBaseDatos checks.
    return appState().Conexiones.Master;
}

// The two digits naming the databases of today's year less `atras` ("09" in 2009).
QString yyTexto(int atras = 0)
{
    // atras 1 gives last year's digits, which the income-tax database names use.
    return yearDigits(Clock::today().year() - atras);
}

// "N" when the leave date is empty, of 1900 or later than 1 January of this year, else "S".
QString baja(const QString &fecha)
{
    // The result is SQL text, so fecha must be a column expression. For example, o.emp_baja
    // holding 15 March of last year gives S, while null, a 1900 date or any date after 1 January
    // of this year gives N.
    return QStringLiteral("case when (isnull(year(") + fecha + QStringLiteral("),1900) = 1900 OR ") + fecha +
           QStringLiteral(" > '01/01/'+ convert(nvarchar,year(getdate()))) then 'N' else 'S' end");
}

QString numeroONull(const QVariant &v, const QString &nulo)
{
    // Returns the value's text, or nulo when the value is null, invalid or empty, so a number can
    // be placed straight into SQL.
    return v.isNull() || !v.isValid() || SinNulo(v).isEmpty() ? nulo : SinNulo(v);
}

QString codigoONull(long v)
{
    // Code 0 means the company has no entry in that program, and it becomes SQL null.
    return v == 0 ? QStringLiteral("null") : QString::number(v);
}

long valorLong(const QString &sql, const QString &cadena)
{
    Recordset rs;
    AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
    // No row gives 0. Otherwise the first column is rounded half up, so 12.5 becomes 13.
    if (rs.EOF_())
        return 0;
    return long(ValorOCero(rs.value(0)).toDouble() + 0.5);
}

} // namespace

void CrearTablaEmpresas()
{
    std::optional<BvError> error;
    // When emp_cod is absent, the table is made from scratch with every column at once.
    if (!ExisteCampo(QStringLiteral("empresas"), QStringLiteral("emp_cod"), principal(), error)) {
        // a server that could not be asked is no missing table
        if (error && !db::isMissingObject(*error))
            throw *error;
        // Suffix shared by the text columns: a case-insensitive Spanish collation, nullable,
        // followed by the separating comma.
        const QString c = QStringLiteral(" COLLATE Modern_Spanish_CI_AS NULL,");
        EjecutarSql(QStringLiteral("CREATE TABLE empresas ( ") + QStringLiteral("emp_cod int NULL,") +
                        QStringLiteral("emp_nif nvarchar (15)") + c + QStringLiteral("emp_ndir tinyint NULL,") +
                        QStringLiteral("emp_osi int NULL,") + QStringLiteral("emp_fac int NULL,") +
                        QStringLiteral("emp_ren nvarchar (1)") + c + QStringLiteral("emp_con int NULL,") +
                        QStringLiteral("g nvarchar (3)") + c + QStringLiteral("a nvarchar (3)") + c +
                        QStringLiteral("t nvarchar (3)") + c + QStringLiteral("m nvarchar (3)") + c +
                        QStringLiteral("baja_G nvarchar (1)") + c + QStringLiteral("baja_A nvarchar (1)") + c +
                        QStringLiteral("baja_T nvarchar (1)") + c + QStringLiteral("baja_M nvarchar (1)") + c +
                        QStringLiteral("baja_osi nvarchar (1)") + c + QStringLiteral("baja_con nvarchar (1)") + c +
                        QStringLiteral("baja_fac nvarchar (1) COLLATE Modern_Spanish_CI_AS NULL)"),
                    principal());
        return;
    }
    // An existing table is widened in two steps, each probed by one of its columns: m for the g,
    // a, t and m group, and baja_G for the seven leave flags.
    const QString columnas = QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS ");
    if (!HayRegistros(columnas + QStringLiteral("WHERE TABLE_NAME='empresas' AND COLUMN_NAME='m'"), principal()))
        EjecutarSql(QStringLiteral("ALTER TABLE empresas ADD g nvarchar(3) NULL,a nvarchar(3) NULL,t "
                                   "nvarchar(3) NULL,m nvarchar(3) NULL "),
                    principal());
    if (!HayRegistros(columnas + QStringLiteral("WHERE TABLE_NAME='empresas' AND COLUMN_NAME='baja_G'"),
                      principal()))
        EjecutarSql(QStringLiteral("ALTER TABLE empresas ADD baja_G nvarchar(1) NULL,baja_A nvarchar(1) "
                                   "NULL,baja_T nvarchar(1) NULL,baja_M nvarchar(1) NULL,") +
                        QStringLiteral("baja_osi nvarchar(1) NULL,baja_con nvarchar(1) NULL,baja_fac "
                                       "nvarchar(1) NULL"),
                    principal());
}

QString ConsultaDirecciones(bool elegir)
{
    QString s;
    // With elegir, the union is wrapped as a picker query returning Nif, Nombre and Num, ending in
    // where 1=1 so that callers can append and-conditions.
    if (elegir)
        s = QStringLiteral("select dir_nif as Nif,(dir_ape1 + ' '+ dir_ape2+ ' ' + dir_nom ) as Nombre,"
                           "dir_ndir as Num FROM ( ");
    const QString columnas = QStringLiteral(
        "(select dir_nif,dir_ndir,Dir_Ape1,Dir_Ape2,Dir_nom,Dir_sig,Dir_dom,dir_num,dir_pis,dir_pue,"
        "dir_esc,Dir_cpo,dir_pro,Dir_tel,dir_movil,Dir_fax,dir_web,dir_pob,dir_email ");
    s += columnas + QStringLiteral(" FROM brivane.dbo.direccio) ");
    // Addresses from Empreconta.dbo.dircon are added only when that database exists, and only for
    // nif and address-number pairs not already in direccio. For example, a nif with ndir 1 in both
    // tables is taken from direccio.
    if (ExisteBaseDatos(QStringLiteral("empreconta"), master()))
        s += QStringLiteral(" UNION ") + columnas + QStringLiteral(" FROM Empreconta.dbo.dircon ") +
             QStringLiteral(" WHERE dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) not in ") +
             QStringLiteral("(SELECT dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) FROM "
                            "brivane.dbo.direccio)") +
             QStringLiteral(") ");
    if (elegir)
        s += QStringLiteral(") dir where 1=1 ");
    return s;
}

bool ValidarCif(const QString &texto)
{
    auto digito = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // The digit check runs only when the text starts with a non-digit and ends with a digit. Any
    // other text goes to Vnif and must come back unchanged.
    if (!texto.isEmpty() && !digito(texto.front()) && digito(texto.back())) {
        int suma = 0;
        // Positions count from the first character even when it is skipped. Digits at even 0-based
        // positions are added, and digits at odd positions are doubled with the digits of the
        // double summed.
        for (int i = 0; i < texto.size() - 1; ++i) {
            if (!digito(texto[i]))
                continue;
            const int v = texto[i].digitValue();
            if ((i + 1) % 2 == 1) {
                suma += v;
            } else {
                const int d = v * 2;
                suma += d < 10 ? d : d / 10 + d % 10;
            }
        }
        const int ultimo = suma % 10;
        // Worked example B1234569: the doubled digits 1, 3 and 5 give 2, 6 and 1, and the added
        // digits are 2, 4 and 6. The sum is 21, its last digit is 1, and the expected check is 9,
        // which matches.
        const QString esperado = QString::number(ultimo == 0 ? 0 : 10 - ultimo);
        return QString(texto.back()) == esperado;
    }
    Vnif v;
    v.setNif(texto);
    return texto == v.Validar(texto);
}

long PrimerCodigoLibre()
{
    // Runs one query per code from 1 upward and returns the lowest code not in empresas, or 0 when
    // all 9999 are taken.
    for (long i = 1; i <= 9999; ++i) {
        Recordset rs;
        AbrirConsulta(rs, QStringLiteral("SELECT emp_cod FROM empresas WHERE emp_cod = ") + QString::number(i),
                      adOpenForwardOnly, principal());
        if (rs.EOF_())
            return i;
    }
    return 0;
}

bool PermisoEmpresa(const QString &clave, const QString &letra, const QString &regimen)
{
    const AppState &s = appState();
    // User 001 is let through without a query.
    if (s.CodUsu == QLatin1String("001"))
        return true;
    // A permisos row with deneg = 1 denies access. Income tax (R) is matched on dec, which holds a
    // tax identifier, and the other programs on emp; payroll (N) must also match the regime.
    QString sql = QStringLiteral("Select emp from permisos Where ") +
                  (letra == QLatin1String("R") ? QStringLiteral(" dec = '") : QStringLiteral(" emp = '")) +
                  sqlText(clave) + QStringLiteral("' ") + QStringLiteral("And usu = '") + sqlText(s.CodUsu) +
                  QStringLiteral("' And ") + QStringLiteral("apli = '") + sqlText(letra) +
                  QStringLiteral("' And deneg = 1 ");
    if (letra == QLatin1String("N"))
        sql += QStringLiteral(" And regimen = '") + sqlText(regimen) + QStringLiteral("'");
    if (HayRegistros(sql, principal())) {
        MostrarMensaje(QStringLiteral("No tiene acceso a la empresa o declaración: ") + clave);
        return false;
    }
    return true;
}

QString bv::ejecutableEmpresa(quint8 codigo)
{
    static const char *const stems[] = {"BVosi\\Dav", "Bvfac\\Factur", "Bvnom\\NomSql", "Bvren\\Renta",
                                        "Bvcon\\Conta"};
    // Codes outside 1 to 5 give an empty path. Otherwise, code 5 for example gives Bvcon\Conta
    // plus the two year digits that programYearDigits picks for that program, plus .Exe.
    if (codigo < 1 || codigo > 5)
        return {};
    return QString::fromLatin1(stems[codigo - 1]) + programYearDigits(codigo, Clock::today()) +
           QStringLiteral(".Exe");
}

void LanzarEmpresa(quint8 codigo, const QString &palabra, const QString &clave, const QString &regimen,
                   QWidget *ventana)
{
    const AppState &s = appState();
    // If the program is not installed, a message with the support phone is shown and nothing is
    // started.
    if (!ProgramaInstalado(codigo)) {
        MostrarMensaje(QStringLiteral("No tiene instalada la aplicación de ") + palabra + QStringLiteral("\r\n\r\n") +
                           QStringLiteral("Consulte con su distribuidor ") + telefonoSoporte(),
                       64);
        return;
    }
    const QString rel = ejecutableEmpresa(codigo);
    if (!ExistePrograma(s.RutaInstalacion, rel))
        return;
    // Payroll (code 3) first records the chosen regime; if that fails, nothing starts.
    if (codigo == 3 && !grabarRegimen(regimen))
        return;
    minimizarPrincipal();
    // The command line is the program path under the installation followed by one argument: user
    // code;user name;clave.
    iniciarPrograma(s.RutaInstalacion + QStringLiteral("\\") + rel + QStringLiteral(" ") + s.CodUsu +
                        QStringLiteral(";") + s.NomUsu + QStringLiteral(";") + clave,
                    3);
    if (ventana) {
        // After the program has started, the calling window, or the MDI sub-window that frames it,
        // is shown and then minimized.
        QWidget *w = ventana;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(ventana->parentWidget()))
            w = sub;
        w->show();
        w->showMinimized();
    }
}

const std::array<ColumnaEmpresas, 18> &bv::columnasEmpresas()
{
    // Each entry holds a caption, a column and, for program columns, the leave-flag column that
    // goes with it. The last seven entries show the leave flags themselves.
    static const std::array<ColumnaEmpresas, 18> c = {{
        {"Cod", "emp_cod", nullptr},
        {"Cif", "emp_nif", nullptr},
        {"Nombre", "dir_raz", nullptr},
        {"Estim.", "emp_osi", "baja_osi"},
        {"Factur.", "emp_fac", "baja_fac"},
        {"Nom G", "G", "baja_G"},
        {"Nom A", "a", "baja_A"},
        {"Nom M", "m", "baja_M"},
        {"Nom T", "t", "baja_T"},
        {"Renta", "emp_ren", nullptr},
        {"Conta", "emp_con", "baja_con"},
        {"B.Est", "baja_osi", nullptr},
        {"B.Fac", "baja_fac", nullptr},
        {"B.G", "baja_G", nullptr},
        {"B.A", "baja_A", nullptr},
        {"B.M", "baja_M", nullptr},
        {"B.T", "baja_T", nullptr},
        {"B.Con", "baja_con", nullptr},
    }};
    return c;
}

QString bv::sqlListarEmpresas(const QString &campoOrden, const QString &sentido, bool administrador,
                              const QString &usuario)
{
    QString s = QStringLiteral("SELECT emp_cod,emp_nif,(dir_ape1 + ' '+ dir_ape2+ ' ' + dir_nom ) as dir_raz,");
    // Each row holds a permisos alias, a program column and a result name. For a
    // non-administrator, mask makes the column null when that alias found a denying row.
    static const char *const masks[][3] = {{"permisos", "emp_osi", "emp_osi"}, {"perfac", "emp_fac", "emp_fac"},
                                           {"pernomg", "g", "g"},              {"pernoma", "a", "a"},
                                           {"pernomt", "t", "t"},              {"pernomm", "m", "m"},
                                           {"perren", "emp_ren", "emp_ren"},   {"percon", "emp_con", "emp_con"}};
    auto mask = [](const char *const *m) {
        return QStringLiteral("case when ") + QLatin1String(m[0]) + QStringLiteral(".deneg =1 then null else ") +
               QLatin1String(m[1]) + QStringLiteral(" end");
    };
    if (administrador) {
        // Administrators see every program code unmasked and every row (WHERE 1=1).
        s += QStringLiteral("emp_osi,emp_fac,g,a,t,m,emp_ren,emp_con,");
    } else {
        for (const auto &m : masks)
            s += mask(m) + QStringLiteral(" as ") + QLatin1String(m[2]) + QStringLiteral(",");
    }
    s += QStringLiteral("baja_osi,baja_con,baja_fac,baja_G,baja_A,baja_T,baja_M,") +
         QStringLiteral("emp_ndir,dir_ndir,Dir_Ape1,Dir_Ape2,Dir_nom,Dir_sig,Dir_dom,dir_num,dir_pis,dir_pue,") +
         QStringLiteral("dir_esc,Dir_cpo,dir_pro,Dir_tel,dir_movil,Dir_fax,dir_web,dir_pob,dir_email ");
    s += QStringLiteral("FROM brivane.dbo.empresas e left Join ( ") + ConsultaDirecciones(false) +
         QStringLiteral(" ) d ") + QStringLiteral("on d.dir_nif =e.emp_nif and d.dir_ndir=e.emp_ndir ");
    if (administrador) {
        s += QStringLiteral("WHERE 1=1 ");
    } else {
        const QString u = sqlText(usuario);
        // Each program gets its own join to permisos on code, program letter and user. Income tax
        // joins on the tax identifier, and the four payroll joins also match the regime.
        s += QStringLiteral("left join permisos on permisos.emp =emp_osi and permisos.apli='O' and permisos.usu ='") +
             u + QStringLiteral("' ");
        s += QStringLiteral("left join permisos percon on percon.emp =emp_con and percon.apli='C' and percon.usu ='") +
             u + QStringLiteral("' ");
        s += QStringLiteral("left join permisos perfac on perfac.emp =emp_fac and perfac.apli='F' and perfac.usu ='") +
             u + QStringLiteral("' ");
        s += QStringLiteral("left join permisos perren on perren.dec =emp_nif and perren.apli='R' and perren.usu ='") +
             u + QStringLiteral("' ");
        static const char *const nom[][3] = {{"pernomg", "g", "G"}, {"pernoma", "a", "A"}, {"pernomt", "t", "T"},
                                             {"pernomm", "m", "M"}};
        for (const auto &n : nom) {
            const QString al = QLatin1String(n[0]);
            s += QStringLiteral("left join permisos ") + al + QStringLiteral(" on ") + al + QStringLiteral(".emp =") +
                 QLatin1String(n[1]) + QStringLiteral(" and ") + al + QStringLiteral(".apli='N' and ") + al +
                 QStringLiteral(".usu ='") + u + QStringLiteral("' and ") + al + QStringLiteral(".regimen='") +
                 QLatin1String(n[2]) + QStringLiteral("' ");
        }
        static const int orden[] = {0, 1, 2, 3, 4, 5, 6, 7};
        bool primero = true;
        // A non-administrator sees a company only when at least one of its eight program columns
        // survives masking. For example, a company with only emp_fac set and denied in perfac is
        // dropped.
        for (int i : orden) {
            s += (primero ? QStringLiteral("WHERE ") : QStringLiteral("or ")) + mask(masks[i]) +
                 QStringLiteral(" is not null ");
            primero = false;
        }
    }
    s += QStringLiteral("order by ") + campoOrden + QStringLiteral(" ") + sentido;
    return s;
}

FuentesCarga bv::fuentesCarga()
{
    FuentesCarga f;
    // Uses this year's payroll database and last year's income-tax database: in 2026, nomina26 and
    // renta25.
    f.nomina = QStringLiteral("nomina") + yyTexto();
    f.renta = QStringLiteral("renta") + yyTexto(1);
    // A source counts only when its program is installed and its database exists. Modules and
    // accounting share empreconta, so either program 1 or program 5 brings it in.
    f.ec = (ProgramaInstalado(1) || ProgramaInstalado(5)) && ExisteBaseDatos(QStringLiteral("empreconta"), master());
    f.fa = ProgramaInstalado(2) && ExisteBaseDatos(QStringLiteral("empresas"), master());
    f.no = ProgramaInstalado(3) && ExisteBaseDatos(f.nomina, master());
    f.re = ProgramaInstalado(4) && ExisteBaseDatos(f.renta, master());
    return f;
}

QString bv::sqlCargaEmpresas(const FuentesCarga &f, bool sinSoloRenta)
{
    // IDENTITY in the SELECT INTO renumbers the codes from 1, so emp_cod is not any program's own
    // code.
    QString s = QStringLiteral("SELECT IDENTITY(int, 1,1) AS emp_cod, ");
    // The tax identifier and the address number come from the first source that has the company,
    // in the order modules, accounting, payroll, invoicing, income tax.
    s += QStringLiteral("coalesce(");
    if (f.ec) s += QStringLiteral("o.emp_cif,c.emp_cif,");
    if (f.no) s += QStringLiteral("N.empcif,");
    if (f.fa) s += QStringLiteral("F.emp_cif,");
    if (f.re) s += QStringLiteral("R.dec,");
    s += QStringLiteral("null) ") + QStringLiteral(" as emp_nif, ");
    s += QStringLiteral("coalesce(");
    if (f.ec) s += QStringLiteral("o.ndir,c.ndir,");
    if (f.no) s += QStringLiteral("n.ndir,");
    if (f.fa) s += QStringLiteral("f.emp_ndir,");
    if (f.re) s += QStringLiteral("r.ndir,");
    s += QStringLiteral("null) ") + QStringLiteral(" as emp_ndir, ");
    if (f.ec)
        s += QStringLiteral("o.emp_cod as emp_osi,c.emp_cod as emp_con,") + baja(QStringLiteral("o.emp_baja")) +
             QStringLiteral(" as baja_osi,") + baja(QStringLiteral("c.emp_baja")) + QStringLiteral(" as baja_con,");
    else
        s += QStringLiteral("null as emp_osi,null as emp_con,'N' as baja_osi,'N' as baja_con,");
    if (f.no)
        s += QStringLiteral("g,a,t,m,baja_G,baja_A,baja_T,baja_M,");
    else
        s += QStringLiteral("null as g,null as a,null as t,null as m,'N' as baja_G,'N' as baja_A,'N' as "
                            "baja_T,'N' as baja_M,");
    if (f.fa)
        s += QStringLiteral("f.emp_cod as emp_fac,") + baja(QStringLiteral("f.emp_baja")) + QStringLiteral(" as baja_fac,");
    else
        s += QStringLiteral("null as emp_fac,'N' as baja_fac,");
    if (f.re)
        s += QStringLiteral("CASE WHEN isnull(r.dec,'') = '' THEN 'N' ELSE 'S' END as emp_ren ");
    else
        s += QStringLiteral("'N' as emp_ren ");
    s += QStringLiteral("Into empresas_tmp ") + QStringLiteral("From ");
    // Empconta is joined to itself on cif, with c for accounting rows and o for modules rows; the
    // WHERE clause further down also keeps only apli C on c and apli O on o.
    if (f.ec)
        s += QStringLiteral(" empreconta.dbo.Empconta c full join empreconta.dbo.Empconta o ") +
             QStringLiteral(" on c.emp_cif=o.emp_cif AND c.apli='C' AND o.apli='O' ");
    if (f.no) {
        if (f.ec) s += QStringLiteral(" full join ");
        // Payroll rows are folded into one row per cif, holding the company code and the leave
        // flag for each regime G, A, T and M, plus the lowest address number.
        s += QStringLiteral("(Select n.empcif,max(case when regimen='G' then empcod else null end) as G");
        for (const char *r : {"A", "T", "M"})
            s += QStringLiteral(",max(case when regimen='%1' then empcod else null end) as %1").arg(QLatin1String(r));
        for (const char *r : {"G", "A", "T", "M"})
            s += QStringLiteral(",max(case when regimen='%1' then ").arg(QLatin1String(r)) + baja(QStringLiteral("empfecb")) +
                 QStringLiteral(" else null end) as baja_%1").arg(QLatin1String(r));
        s += QStringLiteral(",min(ndir) as ndir ") + QStringLiteral("from ") + f.nomina +
             QStringLiteral(".dbo.empresas n ") + QStringLiteral("group by n.empcif") + QStringLiteral(") as  n ");
        if (f.ec) s += QStringLiteral("on coalesce(c.emp_cif,o.emp_cif)=n.empcif ");
    }
    if (f.fa) {
        const bool antes = f.ec || f.no;
        if (antes) s += QStringLiteral(" full join ");
        s += QStringLiteral(" empresas.dbo.empresas f ");
        if (antes) {
            // Each later source joins on the first identifier found by the sources before it,
            // coalesced to '' when all of them are null.
            s += QStringLiteral("on coalesce(");
            if (f.ec) s += QStringLiteral("c.emp_cif,o.emp_cif, ");
            if (f.no) s += QStringLiteral("n.empcif, ");
            s += QStringLiteral("'')=F.emp_cif ");
        }
    }
    if (f.re) {
        const bool antes = f.ec || f.fa || f.no;
        if (antes) s += QStringLiteral(" full join ");
        s += QStringLiteral(" ") + f.renta + QStringLiteral(".dbo.personal r ");
        if (antes) {
            s += QStringLiteral("on coalesce(");
            if (f.ec) s += QStringLiteral("c.emp_cif,o.emp_cif, ");
            if (f.no) s += QStringLiteral("n.empcif, ");
            if (f.fa) s += QStringLiteral("F.emp_cif, ");
            s += QStringLiteral("'')=R.dec ");
        }
    }
    // A row is kept when some source has it without leave: an accounting, modules, invoicing or
    // payroll code not on leave, or any income-tax declaration.
    QStringList alternativas;
    if (f.ec)
        alternativas << QStringLiteral("(") + baja(QStringLiteral("o.emp_baja")) +
                            QStringLiteral(" <>'S' and o.emp_cod is not null)") + QStringLiteral(" or (") +
                            baja(QStringLiteral("c.emp_baja")) + QStringLiteral(" <>'S' and c.emp_cod is not null)");
    if (f.fa)
        alternativas << QStringLiteral(" (") + baja(QStringLiteral("f.emp_baja")) +
                            QStringLiteral(" <>'S' and f.emp_cod is not null)");
    if (f.no)
        alternativas << QStringLiteral(" (baja_G <>'S' and g is not null)") +
                            QStringLiteral(" Or (baja_A <>'S' and a is not null)") +
                            QStringLiteral(" Or (baja_T <>'S' and t is not null)") +
                            QStringLiteral(" Or (baja_M <>'S' and m is not null) ");
    if (f.re)
        alternativas << QStringLiteral(" (r.dec is not null) ");
    // Callers check f.alguna() first, because with no source the list here would be empty.
    s += QStringLiteral(" WHERE (") + alternativas.join(QStringLiteral(" Or ")) + QStringLiteral(") ");
    if (f.ec)
        s += QStringLiteral(" And (c.apli ='C' or c.apli is null) and (o.apli ='O' or o.apli is null) ");
    // With sinSoloRenta, rows found only in income tax are dropped; chop(2) removes the trailing
    // or.
    if (sinSoloRenta && (f.ec || f.fa || f.no)) {
        QString y = QStringLiteral(" And (");
        if (f.ec) y += QStringLiteral(" o.emp_cod is not null or c.emp_cod is not null or");
        if (f.fa) y += QStringLiteral(" f.emp_cod is not null or");
        if (f.no) y += QStringLiteral(" G is not null or A is not null or T is not null or M is not null or");
        y.chop(2);
        s += y + QStringLiteral(" ) ");
    }
    s += QStringLiteral("order by emp_nif");
    return s;
}

void CargarEmpresas(bool soloActualizar)
{
    const FuentesCarga f = fuentesCarga();
    // With no source database, nothing is loaded and the register stays as it is.
    if (!f.alguna())
        return;
    bool sinSoloRenta = false;
    if (!soloActualizar) {
        // These questions are asked only for a full load. An answer of 7 to the first question
        // stops the load; 7 to the second sets sinSoloRenta, which leaves out companies that have
        // only an income-tax declaration.
        if (MostrarMensaje(QStringLiteral("Se borrarán los datos existentes y a continuación se cargará la "
                                          "relación de empresas y declaraciones actuales ¿ Desea continuar ?"),
                           292) == 7)
            return;
        if (f.re && MostrarMensaje(QStringLiteral("¿Desea incluir registros que solo tengan declaración de la renta?"),
                                   292) == 7)
            sinSoloRenta = true;
    }
    const QString &p = principal();
    // Any temporary table left from an earlier run is dropped first, because SELECT INTO needs a
    // table that does not yet exist.
    BorrarTabla(QStringLiteral("empresas_tmp"), p);
    // The new list is built before the register is touched, so a failing build leaves it whole.
    EjecutarSql(sqlCargaEmpresas(f, sinSoloRenta), p);
    if (soloActualizar) {
        Recordset rs;
        // Update mode matches rows on emp_nif, so the register's codes, address numbers and leave
        // flags stay. Companies not yet registered are not added.
        AbrirConsulta(rs, QStringLiteral("SELECT * FROM empresas_tmp order by emp_nif,emp_cod"), adOpenForwardOnly, p);
        // Every company updated or none.
        db::Transaction tr(p);
        for (; !rs.EOF_(); rs.MoveNext()) {
            const QVariant ren = rs.value(QStringLiteral("emp_ren"));
            auto texto = [&rs](const char *c) { return sqlText(SinNulo(rs.value(QLatin1String(c)))); };
            // Numeric codes go in bare or as Null, while the four payroll codes are always written
            // as quoted text.
            EjecutarSql(QStringLiteral("UPDATE empresas SET emp_osi=") +
                            numeroONull(rs.value(QStringLiteral("emp_osi")), QStringLiteral("Null")) +
                            QStringLiteral(",emp_fac=") +
                            numeroONull(rs.value(QStringLiteral("emp_fac")), QStringLiteral("Null")) +
                            QStringLiteral(",emp_ren=") +
                            (ren.isNull() || !ren.isValid() ? QStringLiteral("Null") : sqlQuote(SinNulo(ren))) +
                            QStringLiteral(",emp_con=") +
                            numeroONull(rs.value(QStringLiteral("emp_con")), QStringLiteral("Null")) +
                            QStringLiteral(",g='") + texto("g") + QStringLiteral("',a='") + texto("a") +
                            QStringLiteral("',t='") + texto("t") + QStringLiteral("',m='") + texto("m") +
                            QStringLiteral("' ") + QStringLiteral("WHERE emp_nif ='") + texto("emp_nif") +
                            QStringLiteral("' "),
                        p);
        }
        tr.commit();
    } else {
        // A full load runs its delete and insert in one transaction, so a failure keeps the old
        // register.
        db::Transaction tr(p);
        EjecutarSql(QStringLiteral("DELETE FROM empresas"), p);
        EjecutarSql(QStringLiteral("INSERT INTO empresas ([emp_cod],[emp_nif],[emp_ndir],[emp_osi],[emp_fac],[emp_ren],") +
                        QStringLiteral("[emp_con],g,a,t,m,baja_G,baja_A,baja_T,baja_M,baja_osi,baja_con,baja_fac) "
                                       "SELECT [emp_cod],[emp_nif],[emp_ndir],[emp_osi],[emp_fac],") +
                        QStringLiteral("[emp_ren],[emp_con],g,a,t,m,baja_G,baja_A,baja_T,baja_M,baja_osi,baja_con,"
                                       "baja_fac FROM empresas_tmp"),
                    p);
        tr.commit();
    }
    // The temporary table is dropped only after a successful copy; a thrown error leaves it for
    // the next run's BorrarTabla.
    BorrarTabla(QStringLiteral("empresas_tmp"), p);
}

DatosEmpresa bv::buscarDatosEmpresa(const QString &nif)
{
    DatosEmpresa d;
    const QString &m = master();
    const QString q = sqlQuote(nif);
    const QString yy = yyTexto();
    // Income tax checks last year's database, or else the one from two years back, and asks only
    // the first that exists; with neither, renta keeps its default.
    for (int atras : {1, 2}) {
        const QString base = QStringLiteral("Renta") + yyTexto(atras);
        if (ExisteBaseDatos(base, m)) {
            d.renta = HayRegistros(QStringLiteral("SELECT dec FROM ") + base +
                                       QStringLiteral(".dbo.personal WHERE dec = ") + q,
                                   m)
                          ? QStringLiteral("S")
                          : QStringLiteral("N");
            break;
        }
    }
    if (ExisteBaseDatos(QStringLiteral("nomina") + yy, m)) {
        Recordset rs;
        // Payroll codes for each regime come from this year's database and are stored as quoted
        // literals or the word null, ready for insertarEmpresa's VALUES.
        AbrirConsulta(rs,
                      QStringLiteral("SELECT max(case when regimen='G' then empcod else null end) as G") +
                          QStringLiteral(",max(case when regimen='A' then empcod else null end) as A") +
                          QStringLiteral(",max(case when regimen='T' then empcod else null end) as T") +
                          QStringLiteral(",max(case when regimen='M' then empcod else null end) as M ") +
                          QStringLiteral("FROM nomina") + yy + QStringLiteral(".dbo.empresas WHERE empcif =") + q +
                          QStringLiteral(" ") + QStringLiteral("group by empcif "),
                      adOpenForwardOnly, m);
        if (!rs.EOF_()) {
            auto v = [&rs](const char *c) {
                const QString t = SinNulo(rs.value(QLatin1String(c)));
                return t.isEmpty() ? QStringLiteral("null") : sqlQuote(t);
            };
            d.g = v("G");
            d.a = v("A");
            d.t = v("T");
            d.m = v("M");
        }
    }
    {
        Recordset rs;
        // Takes the lowest address number for the identifier across both address tables.
        AbrirConsulta(rs,
                      QStringLiteral("SELECT dir_ndir from (") + ConsultaDirecciones(false) + QStringLiteral(") d ") +
                          QStringLiteral("WHERE dir_nif=") + q + QStringLiteral(" order by dir_ndir"),
                      adOpenForwardOnly, m);
        if (!rs.EOF_())
            d.ndir = ValorOCero(rs.value(0)).toInt();
    }
    if (ExisteBaseDatos(QStringLiteral("empreconta"), m)) {
        // The lowest modules and accounting codes come from empreconta through its own connection.
        // A missing code gives 0, which insertarEmpresa turns into null.
        const QString base = QStringLiteral("SELECT min(emp_cod) as emp_cod FROM empreconta.dbo.empconta where emp_cif=") + q;
        d.osi = valorLong(base + QStringLiteral(" And apli ='O'"), appState().Conexiones.EmpreConta);
        d.con = valorLong(base + QStringLiteral(" And apli ='C'"), appState().Conexiones.EmpreConta);
    }
    if (ExisteBaseDatos(QStringLiteral("empresas"), m))
        d.fac = valorLong(QStringLiteral("SELECT min(emp_cod) as emp_cod FROM empresas.dbo.empresas where emp_cif=") + q, m);
    return d;
}

void bv::insertarEmpresa(long codigo, const QString &nif, int ndir, const DatosEmpresa &d, long reemplaza)
{
    const QString &p = principal();
    db::Transaction tr(p);
    // When reemplaza is 0 or more, that code is deleted first inside the same transaction as the
    // insert; a negative value only inserts.
    if (reemplaza >= 0)
        EjecutarSql(QStringLiteral("DELETE FROM empresas WHERE emp_cod = ") + QString::number(reemplaza), p);
    // d.g to d.m are inserted as they are, because buscarDatosEmpresa already made them SQL
    // literals; renta is quoted here.
    EjecutarSql(QStringLiteral("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_osi,emp_fac,g,a,t,m,emp_ren,emp_con) "
                               "Values( ") +
                    QString::number(codigo) + QStringLiteral(",") + sqlQuote(nif) + QStringLiteral(",") +
                    QString::number(ndir) + QStringLiteral(",") + codigoONull(d.osi) + QStringLiteral(",") +
                    codigoONull(d.fac) + QStringLiteral(",") + d.g + QStringLiteral(",") + d.a + QStringLiteral(",") +
                    d.t + QStringLiteral(",") + d.m + QStringLiteral(",") + sqlQuote(d.renta) + QStringLiteral(",") +
                    codigoONull(d.con) + QStringLiteral(")"),
                p);
    tr.commit();
}

std::array<QString, 5> bv::codigosCliente(const QString &nif)
{
    // Each slot holds the codes found in that program, each preceded by three spaces, e.g. payroll
    // "   G-12   A-3". A slot stays empty when its database is missing.
    std::array<QString, 5> r;  // O, F, N, R, C
    const ConnectionSet &c = appState().Conexiones;
    const QString q = sqlQuote(nif);
    auto lista = [](const QString &sql, const QString &cadena, const std::function<QString(const Recordset &)> &item) {
        QString s;
        Recordset rs;
        AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
        for (; !rs.EOF_(); rs.MoveNext())
            s += QStringLiteral("   ") + item(rs);
        return s;
    };
    auto campo = [](const char *n) {
        return [n](const Recordset &rs) { return SinNulo(rs.value(QLatin1String(n))); };
    };
    const QString yy = yyTexto();
    if (ExisteBaseDatos(QStringLiteral("EmpreConta"), c.Master)) {
        r[4] = lista(QStringLiteral("SELECT emp_cod FROM Empconta Where apli = 'C' and emp_cif=") + q +
                         QStringLiteral(" Order by emp_cod"),
                     c.EmpreConta, campo("emp_cod"));
        r[0] = lista(QStringLiteral("SELECT emp_cod FROM Empconta Where apli = 'O' and emp_cif=") + q +
                         QStringLiteral(" Order by emp_cod"),
                     c.EmpreConta, campo("emp_cod"));
    }
    // Payroll lists pairs of regime and code from this year's database.
    if (ExisteBaseDatos(QStringLiteral("Nomina") + yy, c.Master))
        r[2] = lista(QStringLiteral("SELECT EmpCod, Regimen FROM EMPRESAS Where empcif=") + q +
                         QStringLiteral(" Order by EmpCod"),
                     c.Nomina, [](const Recordset &rs) {
                         return SinNulo(rs.value(QStringLiteral("Regimen"))) + QStringLiteral("-") +
                                SinNulo(rs.value(QStringLiteral("EmpCod")));
                     });
    // The previous year's income-tax database, its year in two digits as the programs name it.
    const QString renta = QStringLiteral("Renta") + yyTexto(1);
    // Income tax has no fixed connection, so one is built for last year's database with the
    // application's server and authentication.
    if (ExisteBaseDatos(renta, c.Master))
        r[3] = lista(QStringLiteral("SELECT dec FROM Personal Where dec=") + q +
                         QStringLiteral(" Group By dec Order by dec"),
                     ConnectionString::build(appState().AutenSql, renta, appState().NomServidor),
                     campo("dec"));
    if (ExisteBaseDatos(QStringLiteral("Empresas"), c.Master))
        r[1] = lista(QStringLiteral("SELECT Emp_cod FROM empresas Where emp_cif =") + q +
                         QStringLiteral(" order by emp_cod"),
                     c.Empresas, campo("Emp_cod"));
    return r;
}

QString bv::formatoTelefono(const QString &t)
{
    // Blank input gives an empty string, and any text containing a non-digit comes back unchanged
    // and untrimmed.
    const QString v = t.trimmed();
    if (v.isEmpty())
        return {};
    for (QChar c : v)
        if (!c.isDigit())
            return t;
    // "### ## ## ##" filled from the right; digits beyond the mask stay in front
    const QString mask = QStringLiteral("### ## ## ##");
    QString out;
    int d = int(v.size()) - 1;
    // Examples: 912345678 gives 912 34 56 78, and 1234 gives 12 34. 34912345678 gives 34912 34 56
    // 78, with the two extra digits left in front.
    for (int i = int(mask.size()) - 1; i >= 0 && d >= 0; --i) {
        if (mask[i] == QLatin1Char('#'))
            out.prepend(v[d--]);
        else
            out.prepend(mask[i]);
    }
    if (d >= 0)
        out.prepend(v.left(d + 1));
    return out;
}
