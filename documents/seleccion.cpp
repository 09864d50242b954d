/*
 * Builds the SQL that lists and looks up companies and clients and finds denying permissions for
 * each application letter. It also drives the company and client fields of a selection window
 * through a ControlesSeleccion of optional controls and callbacks. Database and table names carry
 * the two-digit year from AnoCorto. A company code goes through BuscarEmpresa, the permission
 * check and ActualizarSesion, which moves DocState and its folders or restores them, and only then
 * do the labels and the frame's name panel change. A field's Tag property holds the name found for
 * its code or NIF.
 */
#include "seleccion.h"

#include "basedatos.h"
#include "carpetas.h"
#include "clock.h"
#include "docstate.h"
#include "felegir.h"
#include "frmini1.h"
#include "idioma.h"
#include "mensajes.h"
#include "paths.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

using bv::sqlQuote;

namespace {

bool esNomina(const QString &letra)
{
    return letra == QLatin1String("N");
}

QString tag(const QObject *o)
{
    // Tag is a dynamic property; a null object reads as empty and is never written.
    return o ? o->property("Tag").toString() : QString();
}

void ponerTag(QObject *o, const QString &t)
{
    if (o)
        o->setProperty("Tag", t);
}

// The permissions join and filter of the companies of a letter.
QString nominaBase(const QString &alias, const QString &regimen, const QString &usuario)
{
    // Joins the year's Nomina companies to their address for a name column named by alias. It left
    // joins the user's payroll permissions for the company's regime, so deneg is empty when the
    // user has no row. The WHERE keeps one regime, and callers append ORDER BY or a code
    // condition.
    const QString yy = AnoCorto();
    return QStringLiteral("SELECT Empcod,") + CamNomDir(alias, QString(), QStringLiteral("N")) +
           QStringLiteral(",empcif as nif,deneg From Nomina") + yy + QStringLiteral(".dbo.empresas ") +
           DameInnerDireccio(QStringLiteral("E"), QString(), QStringLiteral("N")) + QLatin1Char(' ') +
           QStringLiteral("LEFT JOIN brivane.dbo.permisos permisos ON Nomina") + yy +
           QStringLiteral(".dbo.empresas.empcod = permisos.emp ") + QStringLiteral("And permisos.usu = ") +
           sqlQuote(usuario) + QStringLiteral(" And permisos.apli = 'N' And permisos.regimen = Nomina") + yy +
           QStringLiteral(".dbo.empresas.regimen ") + QStringLiteral("WHERE Nomina") + yy +
           QStringLiteral(".dbo.empresas.regimen = ") + sqlQuote(regimen);
}

} // namespace

QString AnoCorto()
{
    // Last two digits of today's year, zero-padded: 2007 gives 7, written as 07.
    return QString::number(bv::Clock::today().year() % 100).rightJustified(2, QLatin1Char('0'));
}

QString CamNomDir(const QString &nombreSalida, const QString &cualificador, const QString &apli)
{
    // Full name as surname, surname, first name. Example: empty qualifier, apli N and nombreSalida
    // Nombre give (direccio.dir_ape1 + ' ' + direccio.dir_ape2 + ' ' + direccio.dir_nom) As
    // Nombre; an empty nombreSalida leaves the expression unnamed.
    const QString q = !cualificador.isEmpty() ? cualificador + QLatin1Char('.')
                      : esNomina(apli)        ? QStringLiteral("direccio.")
                                              : QStringLiteral("dircon.");
    QString s = QLatin1Char('(') + q + QStringLiteral("dir_ape1 + ' ' + ") + q +
                QStringLiteral("dir_ape2 + ' ' + ") + q + QStringLiteral("dir_nom)");
    if (!nombreSalida.isEmpty())
        s += QStringLiteral(" As ") + nombreSalida;
    return s;
}

QString DameInnerDireccio(const QString &tipo, const QString &cualificador, const QString &apli)
{
    // The alias of the joined address table must match the qualifier CamNomDir writes, so both
    // default the same way: direccio for payroll, dircon for the rest.
    const QString q = !cualificador.isEmpty() ? cualificador
                      : esNomina(apli)        ? QStringLiteral("direccio")
                                              : QStringLiteral("dircon");
    const QString yy = AnoCorto();
    // Payroll joins the Brivane address table from the company (E) or from datos (any other type).
    // The rest join dircon from empconta (E), diario (D), the year's Renta personal table (R) or,
    // for any other type, mayor.
    if (esNomina(apli)) {
        if (tipo == QLatin1String("E"))
            return QStringLiteral("Inner join brivane.dbo.direccio ") + q + QStringLiteral(" on Nomina") + yy +
                   QStringLiteral(".dbo.empresas.empcif = ") + q + QStringLiteral(".dir_nif ") +
                   QStringLiteral("AND Nomina") + yy + QStringLiteral(".dbo.empresas.ndir = ") + q +
                   QStringLiteral(".dir_ndir ");
        return QStringLiteral("INNER JOIN Brivane.dbo.Direccio ") + q + QStringLiteral(" ON Nomina") + yy +
               QStringLiteral(".dbo.datos.opedni = ") + q + QStringLiteral(".Dir_Nif AND Nomina") + yy +
               QStringLiteral(".dbo.datos.ndir = ") + q + QStringLiteral(".dir_ndir ");
    }
    if (tipo == QLatin1String("E"))
        return QStringLiteral("Inner join empreconta.dbo.dircon ") + q +
               QStringLiteral(" on empreconta.dbo.empconta.emp_cif = ") + q + QStringLiteral(".dir_nif ") +
               QStringLiteral("AND empreconta.dbo.empconta.ndir = ") + q + QStringLiteral(".dir_ndir ");
    const QString tabla = QStringLiteral("INNER JOIN empreconta.dbo.dircon ") + q;
    if (tipo == QLatin1String("D"))
        return tabla + QStringLiteral(" ON diario.dia_nif = ") + q + QStringLiteral(".Dir_Nif ") +
               QStringLiteral("AND diario.ndir = ") + q + QStringLiteral(".dir_ndir ");
    if (tipo == QLatin1String("R"))
        return tabla + QStringLiteral(" ON Renta") + yy + QStringLiteral(".dbo.personal.dec = ") + q +
               QStringLiteral(".Dir_Nif AND Renta") + yy + QStringLiteral(".dbo.personal.ndir = ") + q +
               QStringLiteral(".dir_ndir ");
    return tabla + QStringLiteral(" ON mayor.may_nif = ") + q + QStringLiteral(".Dir_Nif ") +
           QStringLiteral("AND mayor.ndir = ") + q + QStringLiteral(".dir_ndir ");
}

bool MiraP(int prog)
{
    static const char *const carpetas[] = {"BvOsi", "BvFac", "BvNom", "BvRen", "BvCon"};
    const QString programa = bv::paths::installFolder();
    // Codes 1 to 5 pick a subfolder by position (3 gives BvNom); any other value only checks the
    // install folder itself.
    if (prog < 1 || prog > 5)
        return QFileInfo(programa).isDir();
    return QFileInfo(CarpetaSinMayusculas(programa, QString::fromLatin1(carpetas[prog - 1]))).isDir();
}

QString CodigoNumerico(const QString &codigo)
{
    const QString c = codigo.trimmed();
    // Accepts 1 to 9 ASCII digits after trimming, which keeps toLongLong in range; anything else
    // gives empty, which callers treat as no code.
    if (c.isEmpty() || c.size() > 9)
        return {};
    for (const QChar ch : c) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return {};
    }
    return c;
}

QString NormalizarCodigo(const QString &codigo, const QString &letra)
{
    // Payroll codes are padded to three digits (7 gives 007) while zero stays as typed; F, C and O
    // drop leading zeros (007 gives 7); other letters and non-numeric text come back unchanged.
    const QString c = CodigoNumerico(codigo);
    if (c.isEmpty())
        return codigo;
    const long long n = c.toLongLong();
    if (esNomina(letra))
        return n > 0 ? QString::number(n).rightJustified(3, QLatin1Char('0')) : codigo;
    if (letra == QLatin1String("F") || letra == QLatin1String("C") || letra == QLatin1String("O"))
        return QString::number(n);
    return codigo;
}

QString SqlEmpresas(const QString &letra, const QString &regimen, const QString &usuario,
                    const QString &codigo, bool abreDoc)
{
    // An empty code asks for the whole list, ordered by code; otherwise one company is looked up,
    // with a non-numeric code turned into 0.
    const bool lista = codigo.isEmpty();
    const QString numero = QString::number(CodigoNumerico(codigo).toLongLong());
    // The single-company queries return the name as Nombre or nombre and the CIF as nif, the
    // columns BuscarEmpresa reads; the lists use other name aliases and no nif.
    if (esNomina(letra)) {
        if (lista)
            return nominaBase(QStringLiteral("EmpNom"), regimen, usuario) + QStringLiteral("ORDER BY empcod");
        // empcod holds the padded text.
        return nominaBase(QStringLiteral("Nombre"), regimen, usuario) + QStringLiteral(" And Empcod = ") +
               sqlQuote(NormalizarCodigo(numero, letra));
    }
    if (letra == QLatin1String("F")) {
        const QString permisos =
            QStringLiteral("LEFT JOIN brivane.dbo.permisos permisos ON empresas.dbo.empresas.emp_cod = permisos.emp And ") +
            QStringLiteral("permisos.usu = ") + sqlQuote(usuario);
        // With abreDoc the name comes straight from Emp_nom; without it the name is built from the
        // DirCon address.
        if (abreDoc) {
            if (lista)
                return QStringLiteral("SELECT Emp_cod, Emp_nom,deneg,lectura FROM empresas.dbo.empresas ") + permisos +
                       QStringLiteral(" and permisos.apli ='F' ") + QStringLiteral("ORDER BY emp_cod");
            return QStringLiteral("SELECT Emp_cod, Emp_nom as nombre,emp_cif as nif,deneg,lectura FROM empresas.dbo.empresas ") +
                   permisos + QStringLiteral(" And permisos.apli ='F' ") +
                   QStringLiteral("WHERE empresas.dbo.empresas.emp_cod = ") + numero;
        }
        if (lista)
            return QStringLiteral("SELECT Emp_cod, (DirCon.dir_ape1 + ' ' + DirCon.dir_ape2 + ' ' + DirCon.dir_nom) as Empnom,deneg,lectura FROM empresas.dbo.empresas ") +
                   QStringLiteral("Inner join empreconta.dbo.DirCon DirCon on empresas.dbo.empresas.emp_cif = DirCon.dir_nif ") +
                   QStringLiteral("AND empresas.dbo.empresas.emp_ndir = DirCon.dir_ndir ") + permisos +
                   QStringLiteral(" and permisos.apli ='F' ") + QStringLiteral("ORDER BY emp_cod");
        return QStringLiteral("SELECT Emp_cod,(DirCon.dir_ape1 + ' ' + DirCon.dir_ape2 + ' ' + DirCon.dir_nom) as nombre,emp_cif as nif,deneg,lectura FROM empresas.dbo.empresas ") +
               QStringLiteral("Inner join empreConta.dbo.dirCon DirCon on empresas.dbo.empresas.emp_cif = DirCon.dir_nif ") +
               QStringLiteral("AND empresas.dbo.empresas.emp_ndir = DirCon.dir_ndir ") + permisos +
               QStringLiteral(" And permisos.apli ='F' ") +
               QStringLiteral("WHERE empresas.dbo.empresas.emp_cod = ") + numero;
    }
    // Other letters read empreconta's empconta rows of that application, with permissions joined
    // on the same application column.
    QString s = QStringLiteral("SELECT Emp_cod,") +
                CamNomDir(lista ? QStringLiteral("Nom") : QStringLiteral("Nombre"), QString(), letra) +
                (lista ? QStringLiteral(",deneg,lectura") : QStringLiteral(",emp_cif as nif,deneg,lectura")) +
                QStringLiteral(" FROM empreconta.dbo.empconta ") + DameInnerDireccio(QStringLiteral("E"), QString(), letra) +
                QStringLiteral("LEFT JOIN brivane.dbo.permisos permisos ON empreconta.dbo.empconta.emp_cod = permisos.emp And ") +
                QStringLiteral("permisos.apli = empreconta.dbo.empconta.apli And permisos.usu = ") + sqlQuote(usuario) +
                QStringLiteral(" WHERE empreconta.dbo.empconta.apli =") + sqlQuote(letra) + QLatin1Char(' ');
    if (lista)
        return s + QStringLiteral("ORDER BY emp_cod");
    return s + QStringLiteral("And empreconta.dbo.empconta.emp_cod = ") + numero + QLatin1Char(' ');
}

QString CadenaEmpresas(const QString &letra)
{
    // Payroll and F companies are read through the main connection, the rest through the company
    // one.
    return esNomina(letra) || letra == QLatin1String("F") ? DocState.CadenaPrincipal : DocState.CadenaEmpresa;
}

QString SqlClientes(const QString &letra, const QString &regimen, const QString &codigo)
{
    // Payroll lists the distinct NIFs and names of one regime's workers whose opecod starts with
    // the numeric code (an empty code lists all). It keeps those whose opebaj year is 1900 or
    // earlier or not before the current year.
    const QString yy = AnoCorto();
    if (esNomina(letra))
        return QStringLiteral("SELECT distinct direccio.dir_nif as nif,(direccio.dir_ape1 + ' ' + direccio.dir_ape2 + ' ' + direccio.dir_nom) as nombre ") +
               QStringLiteral("FROM Nomina") + yy + QStringLiteral(".dbo.datos datos INNER JOIN Nomina") + yy +
               QStringLiteral(".dbo.personal personal ON datos.opecod = personal.opecod ") +
               QStringLiteral("AND datos.regimen = personal.regimen AND Datos.regimen = ") + sqlQuote(regimen) + QLatin1Char(' ') +
               QStringLiteral("INNER JOIN Brivane.dbo.Direccio direccio ON datos.opedni = direccio.Dir_Nif AND datos.ndir = direccio.dir_ndir ") +
               QStringLiteral("Where Datos.Regimen = ") + sqlQuote(regimen) + QStringLiteral(" And Datos.opecod LIKE ") +
               sqlQuote(CodigoNumerico(codigo) + QLatin1Char('%')) +
               QStringLiteral(" And (year(personal.opebaj) <= 1900 Or year(personal.opebaj) >= year(getdate()))");
    // F reads the clients of database bvemp plus the code without leading zeros. Other letters
    // read Mayor accounts starting 40, 41, 43, 44 or 49 that are not marked S in May_Baja, from
    // bvOSI for O and bvCON otherwise.
    const QString numero = QString::number(CodigoNumerico(codigo).toLongLong());
    if (letra == QLatin1String("F"))
        return QStringLiteral("SELECT dir_nif as nif,(DirCon.dir_ape1 + ' ' + DirCon.dir_ape2 + ' ' + DirCon.dir_nom) As Nombre ") +
               QStringLiteral("From bvemp") + numero + QStringLiteral(".dbo.clientes clientes Inner join EmpreConta.dbo.DirCon DirCon on ") +
               QStringLiteral("Clientes.Cli_Nif = DirCon.dir_nif And Clientes.Cli_NDirCli = DirCon.dir_ndir ");
    return QStringLiteral("SELECT may_nif as Nif,may_titulo as nombre FROM bv") +
           (letra == QLatin1String("O") ? QStringLiteral("OSI") : QStringLiteral("CON")) + numero +
           QStringLiteral(".dbo.Mayor ") + QStringLiteral("WHERE (may_cuenta like '40%' Or may_cuenta like '41%' Or ") +
           QStringLiteral("may_cuenta like '43%' Or may_cuenta like '44%' Or ") +
           QStringLiteral("may_cuenta like '49%' ) AND (isnull(May_Baja,'')<>'S')");
}

QString SqlAcceso(const QString &memp, const QString &usuario, const QString &apli, const QString &regimen)
{
    // Finds only denying rows (deneg = 1); payroll rows are also told apart by regime.
    QString s = QStringLiteral("Select emp from permisos Where emp = ") + sqlQuote(memp) +
                QStringLiteral(" And usu = ") + sqlQuote(usuario) + QStringLiteral(" And ") +
                QStringLiteral("apli = ") + sqlQuote(apli) + QStringLiteral(" And deneg = 1 ");
    if (esNomina(apli))
        s += QStringLiteral(" And regimen = ") + sqlQuote(regimen);
    return s;
}

QString CadenaPermisos()
{
    return CadenaConexion(DocState.NomServidor, DocState.AutenSql, QStringLiteral("Brivane"));
}

bool TieneAcceso(const QString &memp, const QString &apli, const QString &regimen)
{
    // User 001 skips the check. Otherwise access is granted unless a denying row exists, so a user
    // with no permission rows at all gets in.
    if (DocState.CodUsu == QLatin1String("001"))
        return true;
    if (!HayRegistros(SqlAcceso(memp, DocState.CodUsu, apli, regimen), CadenaPermisos()))
        return true;
    MostrarMensaje(QStringLiteral("No tiene acceso a la empresa: ") + memp, 64);
    return false;
}

void SacaEle(const QString &sql, QObject *txt, const QString &nCnx, int orden, const QString &texCrea,
             const QString &cabe, const QString &alinea, const QString &sigCrear)
{
    // Runs a modal FElegir over the current frame with the query, connection and control it is
    // given; the call returns once the picker closes.
    FElegir picker(Frmini1::actual());
    picker.sSql = sql;
    picker.CString = nCnx;
    picker.cControl = txt;
    picker.Orden = orden;
    picker.Texto = texCrea;
    picker.SigCrear = sigCrear;
    picker.Cabecera = cabe;
    picker.mAlinea = alinea;
    picker.exec();
}

QString BuscarEmpresa(QLineEdit *txt, const QString &letra, const QString &regimen, QString &nifElegida,
                      bool abreDoc, bool avisar)
{
    // The name is cleared first, so a failed lookup never leaves the previous company's name
    // behind.
    ponerTag(txt, QString());
    const QString usuario = DocState.CodUsu;
    // An empty field or 0 opens the company list; if the field is still empty afterwards there is
    // nothing to look up.
    if (txt->text().isEmpty() || txt->text() == QLatin1String("0")) {
        SacaEle(SqlEmpresas(letra, regimen, usuario, QString(), abreDoc), txt, CadenaEmpresas(letra), 0,
                QString(), QStringLiteral("Selección de Empresas"), QStringLiteral("D,I,I,"), QString());
        if (txt->text().isEmpty())
            return {};
    }
    const QString codigo = CodigoNumerico(txt->text());
    Recordset rs;
    bool hay = false;
    // A code that is not 1 to 9 digits is never queried and counts as not found.
    if (!codigo.isEmpty()) {
        AbrirConsulta(rs, SqlEmpresas(letra, regimen, usuario, codigo, abreDoc), adOpenForwardOnly,
                      CadenaEmpresas(letra));
        hay = !rs.EOF_();
    }
    if (!hay) {
        CerrarConsulta(rs);
        // Only with avisar are the field cleared and the message shown; nifElegida is left
        // untouched on any failure.
        if (avisar) {
            txt->clear();
            MostrarMensaje(QStringLiteral("No existe la empresa"), 64);
        }
        return {};
    }
    // On success the name goes into the field's Tag and the CIF into nifElegida, and the code is
    // returned as typed.
    ponerTag(txt, SinNulo(rs.value(QStringLiteral("nombre"))));
    nifElegida = SinNulo(rs.value(QStringLiteral("nif")));
    CerrarConsulta(rs);
    return txt->text();
}

bool ActualizarSesion(const QString &nifEmpresa, const QString &nifCliente)
{
    // A NIF that cannot name a folder changes nothing: the window stays on what it showed.
    if (!AceptarNif(nifEmpresa, false) || (!nifCliente.isEmpty() && !AceptarNif(nifCliente, true)))
        return false;
    // The whole DocState is copied so that a failing folder preparation restores every field, not
    // just the three set here.
    const DocValues antes = DocState;
    DocState.NifEmpresa = nifEmpresa;
    DocState.NifCliente = nifCliente;
    DocState.SoloGenerales = false;
    QString error;
    if (PrepararCarpetas(&error))
        return true;
    DocState = antes;  // the session and its folders as they were
    if (!error.isEmpty())
        MostrarMensaje(error, 16);
    return false;
}

QString LetraElegida(const ControlesSeleccion &c)
{
    // The application letter is the first character of the combo's text; no combo gives empty.
    return c.CmbApli ? c.CmbApli->currentText().left(1) : QString();
}

void CmbApli_Click(ControlesSeleccion &c)
{
    const QString letra = LetraElegida(c);
    const bool nomina = esNomina(letra);
    // Only payroll shows the regime. The client label reads Operario for payroll, Cliente for F
    // and Cli\Prov otherwise. The client picture stays hidden until a company is accepted.
    if (c.LblRegimen)
        c.LblRegimen->setVisible(nomina);
    if (c.txtRegimen)
        c.txtRegimen->setVisible(nomina);
    if (c.lblCli)
        c.lblCli->setText(nomina                            ? QStringLiteral("Operario")
                          : letra == QLatin1String("F") ? QStringLiteral("Cliente")
                                                        : QStringLiteral("Cli\\Prov"));
    if (c.PicCli)
        c.PicCli->hide();
    if (c.CambiarVista)
        c.CambiarVista(true);
}

bool CmbApli_KeyPress(ControlesSeleccion &c, int tecla)
{
    // Only key code 13 (carriage return) is handled: focus goes to the regime when it is shown,
    // else to the company code. The result tells whether the key was used.
    if (tecla != 13)
        return false;
    if (c.txtRegimen && c.txtRegimen->isVisible())
        c.txtRegimen->setFocus();
    else if (c.TxtEmp)
        c.TxtEmp->setFocus();
    return true;
}

bool ComprobarAcceso(ControlesSeleccion &c, int modo, bool forzar)
{
    // Access is checked only in mode 1 or when forced; otherwise it is assumed.
    if (modo != 1 && !forzar)
        return true;
    const QString letra = LetraElegida(c);
    const QString regimen = c.txtRegimen ? c.txtRegimen->text() : QString();
    // The code as the permissions store it ("007" for payroll, "7" for the others).
    if (TieneAcceso(NormalizarCodigo(c.TxtEmp->text(), letra), letra, regimen))
        return true;
    // On refusal the code is cleared and focus returned, so another can be typed.
    c.TxtEmp->clear();
    c.TxtEmp->setFocus();
    return false;
}

void TxtEmp_Intro(ControlesSeleccion &c)
{
    const QString letra = LetraElegida(c);
    const QString regimen = c.txtRegimen ? c.txtRegimen->text() : QString();
    QString &nif = *c.NifEmpresaElegida;
    const QString nifAntes = nif;
    // Order matters: the lookup fills the name Tag and the NIF, the access check may clear the
    // code, normalising gives the stored form, and only then does the session move.
    BuscarEmpresa(c.TxtEmp, letra, regimen, nif);
    if (!ComprobarAcceso(c, 1, false))
        return;
    c.TxtEmp->setText(NormalizarCodigo(c.TxtEmp->text(), letra));
    if (!ActualizarSesion(nif, QString())) {
        // Refused: back to the company the window shows (none in the General view).
        nif = nifAntes;
        // codigoSesion holds the code last accepted; it and the label's name put the field back to
        // what the session shows.
        c.TxtEmp->setText(c.TxtEmp->property("codigoSesion").toString());
        ponerTag(c.TxtEmp, c.LblEmp ? c.LblEmp->text() : QString());
        c.TxtEmp->setFocus();
        return;
    }
    // With the field empty no company is shown, so focus goes back and the labels stay as they
    // are.
    if (c.TxtEmp->text().isEmpty()) {
        c.TxtEmp->setFocus();
        return;
    }
    // Remembered so that a later refusal can put this code back.
    c.TxtEmp->setProperty("codigoSesion", c.TxtEmp->text());
    if (c.CambiarVista)
        c.CambiarVista(false);
    if (c.LblEmp) {
        c.LblEmp->setText(tag(c.TxtEmp));
        c.LblEmp->show();
    }
    if (c.PicCli)
        c.PicCli->show();
    if (c.LblTitemp)
        c.LblTitemp->show();
    // The language file's .lbldes entry, when present, replaces this description.
    if (c.Lbldes)
        c.Lbldes->setText(Traducir(c.form, QStringLiteral("Documentación de la empresa."),
                                   QStringLiteral(".lbldes")) + QLatin1Char(' '));
    PanelSesion(tag(c.TxtEmp));
}

void lblCli_Click(ControlesSeleccion &c)
{
    // Without a client NIF the click asks for one through the botonCliente callback.
    if (!c.txtNifCli || c.txtNifCli->text().isEmpty()) {
        if (c.botonCliente)
            c.botonCliente();
        return;
    }
    const QString nif = c.txtNifCli->text();
    // The company is the one last found in NifEmpresaElegida; on refusal the field is restored
    // from the session.
    if (!ActualizarSesion(*c.NifEmpresaElegida, nif)) {
        ClienteRechazado(c);
        return;
    }
    ClienteAceptado(c);
    if (c.CambiarVista)
        c.CambiarVista(false);
    // The default shows the NIF and the name held in the field's Tag; a .lbldes entry in the
    // language file replaces the whole line.
    if (c.Lbldes)
        c.Lbldes->setText(Traducir(c.form, QStringLiteral("Documentos del Nif: ") + nif + QLatin1Char(' ') +
                                               tag(c.txtNifCli),
                                   QStringLiteral(".lbldes")));
    if (c.marcarCliente)
        c.marcarCliente();
    PanelSesion(tag(c.txtNifCli));
}

void ClienteAceptado(ControlesSeleccion &c)
{
    // Keeps the accepted name so that a later refusal can put it back.
    if (c.txtNifCli)
        c.txtNifCli->setProperty("nombreSesion", tag(c.txtNifCli));
}

void ClienteRechazado(ControlesSeleccion &c)
{
    if (!c.txtNifCli)
        return;
    // The field returns to the session's client; with none, its name is cleared too.
    c.txtNifCli->setText(DocState.NifCliente);
    ponerTag(c.txtNifCli, DocState.NifCliente.isEmpty() ? QString()
                                                        : c.txtNifCli->property("nombreSesion").toString());
}

void PanelSesion(const QString &nombre)
{
    if (Frmini1 *marco = Frmini1::actual())
        marco->mostrarNombre(nombre);
}

void ElegirCliente(ControlesSeleccion &c)
{
    ponerTag(c.txtNifCli, QString());
    const QString letra = LetraElegida(c);
    const QString codigo = CodigoNumerico(c.TxtEmp->text());
    // Clients are listed per company, so without a numeric code there is nothing to ask for.
    if (codigo.isEmpty()) {  // no company: nothing to list
        c.txtNifCli->clear();
        return;
    }
    const QString regimen = c.txtRegimen ? c.txtRegimen->text() : QString();
    // Clients are always read through the main connection, whatever the letter.
    SacaEle(SqlClientes(letra, regimen, c.TxtEmp->text()), c.txtNifCli, DocState.CadenaPrincipal, 0,
            QString(), QStringLiteral("Selección de cliente"), QStringLiteral("D,I,I,"), QString());
}
