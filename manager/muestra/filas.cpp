/*
 * Builds the sample's database contents as SQL statement text: INSERT and UPDATE strings, none of
 * them executed here. Fixed tables of addresses (kTerceros, kOperarios) and of company relations
 * (kRelaciones) feed both the shared rows from filasCompartidas and the per-database rows from
 * basesMuestra, which calls contabilidad, facturacion, nomina, renta and modelos for each base.
 * Most dated rows are produced for the given year and the year before it, so a caller passes one
 * year and gets a two-year history. The nifs tie the rows together: a client, supplier, worker or
 * family member elsewhere is referenced by the same nif and by address number 0, which is the
 * number every address row here is written with.
 */
#include "filas.h"

#include "basedatos.h"
#include "yeardigits.h"

namespace bv::muestra {

namespace {

// Every text value goes through bv::sqlQuote before being spliced into a statement; all statements
// in this file are built by plain string concatenation or QString::arg.
QString q(const QString &texto) { return bv::sqlQuote(texto); }
QString n(int v) { return QString::number(v); }
// Renders a quoted dd/mm/yyyy date: day and month are zero-padded to two digits and the year is
// written as given, so fecha(5, 3, 2024) yields the quoted text 05/03/2024.
QString fecha(int dia, int mes, int ano)
{
    return q(QStringLiteral("%1/%2/%3").arg(dia, 2, 10, QLatin1Char('0')).arg(mes, 2, 10, QLatin1Char('0')).arg(ano));
}

// One address row as UTF-8 literals, in the column order insertDireccion writes. Company rows put
// the full legal name in ape1 and a short name in raz; person rows leave raz empty, which
// nombreTercero relies on to choose how to build a title.
struct Direccion
{
    const char *nif;
    const char *ape1, *ape2, *nom, *raz;
    const char *sig, *dom, *num, *cpo, *pob, *pro, *tel, *email;
};

// Builds one INSERT into the given address table. Only the thirteen Direccion fields vary: the
// address number is always 0, floor, door, staircase, mobile, fax and web are empty, and the row
// is marked 'S' as principal and 'N' as not withdrawn. The other rows in this file that point at
// these nifs all pass ndir 0 to match.
QString insertDireccion(const QString &tabla, const Direccion &d)
{
    // Each field is decoded from UTF-8 before quoting, so the accented letters in the literals
    // reach the statement intact.
    const auto t = [](const char *s) { return q(QString::fromUtf8(s)); };
    return QStringLiteral("INSERT INTO ") + tabla
           + QStringLiteral(" (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, "
                            "dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, "
                            "dir_fax, dir_web, dir_email, dir_prin, dir_baja) VALUES (")
           + t(d.nif) + QStringLiteral(", 0, ") + t(d.ape1) + QStringLiteral(", ") + t(d.ape2) + QStringLiteral(", ")
           + t(d.nom) + QStringLiteral(", ") + t(d.raz) + QStringLiteral(", ") + t(d.sig) + QStringLiteral(", ")
           + t(d.dom) + QStringLiteral(", ") + t(d.num) + QStringLiteral(", '', '', '', ") + t(d.cpo)
           + QStringLiteral(", ") + t(d.pob) + QStringLiteral(", ") + t(d.pro) + QStringLiteral(", ") + t(d.tel)
           + QStringLiteral(", '', '', '', ") + t(d.email) + QStringLiteral(", 'S', 'N')");
}

// Clients, suppliers, partners and family members of the sample companies (the companies
// themselves come with the sample script).
const Direccion kTerceros[] = {
    {"B97412357", "DISTRIBUCIONES LEVANTE, S.L.", "", "", "Distribuciones Levante", "C/", "Islas Canarias", "145",
     "46023", "Valencia", "Valencia", "963305127", "pedidos@dlevante.es"},
    {"A46123980", "SUMINISTROS ELÉCTRICOS TURIA, S.A.", "", "", "Suministros Turia", "Avda", "del Puerto", "201",
     "46011", "Valencia", "Valencia", "963671204", "ventas@suministrosturia.es"},
    {"B12876546", "TRANSPORTES CASTELLÓN, S.L.", "", "", "Transportes Castellón", "Ctra", "de Valencia", "km 64",
     "12005", "Castellón de la Plana", "Castellón", "964250318", "trafico@tcastellon.es"},
    {"B46550125", "HORNOS Y MAQUINARIA VALENCIA, S.L.", "", "", "Hornos Valencia", "C/", "Músico Peydró", "9",
     "46001", "Valencia", "Valencia", "963523890", "info@hornosvalencia.es"},
    {"29183746N", "HERRERA", "VIDAL", "PABLO", "", "C/", "Cuba", "31", "46006", "Valencia", "Valencia", "646201839",
     "pablo.herrera@correo.es"},
    {"33517842B", "MORENO", "CANO", "SILVIA", "", "C/", "Doctor Sumsi", "4", "46005", "Valencia", "Valencia",
     "617450932", "silvia.moreno@correo.es"},
    {"52746183F", "GIL", "SOLER", "MARTA", "", "C/", "Sueca", "60", "46006", "Valencia", "Valencia", "655812044", ""},
    {"44190287L", "GIL", "SOLER", "RAÚL", "", "C/", "Sueca", "60", "46006", "Valencia", "Valencia", "655812045", ""},
    {"21654098N", "LUNA", "PRATS", "CLARA", "", "Pza", "de España", "3", "12001", "Castellón de la Plana", "Castellón",
     "964228151", ""},
    {"47382910N", "ROMERO", "LUNA", "DAVID", "", "Pza", "de España", "3", "12001", "Castellón de la Plana",
     "Castellón", "", ""},
};

// The workers of the payroll companies (payroll keeps its addresses in the main database).
const Direccion kOperarios[] = {
    {"25619873N", "PÉREZ", "MOLINA", "JORGE", "", "C/", "Jesús", "88", "46007", "Valencia", "Valencia", "640118273", ""},
    {"38042765Y", "SANZ", "IBÁÑEZ", "NURIA", "", "C/", "Cirilo Amorós", "12", "46004", "Valencia", "Valencia",
     "699301245", ""},
    {"19736482K", "CAMPOS", "REY", "ÁLVARO", "", "C/", "Alcalá", "310", "28027", "Madrid", "Madrid", "611907342", ""},
    {"26481937J", "TORRES", "VEGA", "INÉS", "", "C/", "Arturo Soria", "52", "28027", "Madrid", "Madrid", "622584013",
     ""},
};

// Who works with whom: per company of C, O and F, its clients and its supplier.
struct Relacion
{
    // Program letter: in basesMuestra, C gets a full ledger, O a modules ledger, and any other
    // letter an invoicing database.
    QChar letra;
    // Company code within its program; it names the base (BvCon1, BvOsi2, BvEmp1, ...) and scales
    // the amounts in contabilidad.
    int codigo;
    // The company's own nif, returned by empresasMuestra; the same nif can appear under two
    // letters.
    const char *nif;
    // Exactly two clients: the first becomes account 43000001 and is invoiced, the second becomes
    // account 43000002.
    const char *clientes[2];
    // Supplier nif, account 40000001 in the ledgers.
    const char *proveedor;
};
// Seven companies: three C, two O, two F. Client and supplier nifs should exist in kTerceros, or
// nombreTercero falls back to the bare nif as the account title.
const Relacion kRelaciones[] = {
    {QLatin1Char('C'), 1, "B46382917", {"B97412357", "29183746N"}, "A46123980"},
    {QLatin1Char('C'), 2, "A28471639", {"B12876546", "33517842B"}, "A46123980"},
    {QLatin1Char('C'), 3, "B03925146", {"B97412357", "33517842B"}, "B46550125"},
    {QLatin1Char('O'), 1, "48296173Z", {"33517842B", "29183746N"}, "A46123980"},
    {QLatin1Char('O'), 2, "20481937T", {"29183746N", "B12876546"}, "B97412357"},
    {QLatin1Char('F'), 1, "A28471639", {"B12876546", "33517842B"}, "A46123980"},
    {QLatin1Char('F'), 2, "B03925146", {"B97412357", "29183746N"}, "B46550125"},
};

// Account title for a third party: the short name in raz when it is set, otherwise the given name,
// a space and the first surname. A nif not found in kTerceros comes back unchanged. The lookup is
// a linear scan over the ten entries.
QString nombreTercero(const QString &nif)
{
    for (const Direccion &d : kTerceros)
        if (nif == QLatin1String(d.nif))
            return QString::fromUtf8(d.raz).isEmpty()
                       ? QString::fromUtf8(d.nom) + QLatin1Char(' ') + QString::fromUtf8(d.ape1)
                       : QString::fromUtf8(d.raz);
    return nif;
}

// The ledger of an accounting or modules company: accounts, and the entries, maturities,
// investments and depreciation of both years.
QStringList contabilidad(const Relacion &r, int ano, bool modulos)
{
    QStringList s;
    const QString c1 = QString::fromLatin1(r.clientes[0]), c2 = QString::fromLatin1(r.clientes[1]);
    const QString pr = QString::fromLatin1(r.proveedor);
    struct Cuenta { QString cuenta, titulo, nif; };
    // Seven accounts: the two clients and the supplier carry their nif with address number 0, and
    // the other four write NULL in both columns.
    const QList<Cuenta> cuentas{{"43000001", nombreTercero(c1), c1},
                                {"43000002", nombreTercero(c2), c2},
                                {"40000001", nombreTercero(pr), pr},
                                {"57200001", QStringLiteral("Banco, cuenta corriente"), {}},
                                {"70000000", QStringLiteral("Ventas de mercaderías"), {}},
                                {"60000000", QStringLiteral("Compras de mercaderías"), {}},
                                {"21600000", QStringLiteral("Mobiliario"), {}}};
    for (const Cuenta &c : cuentas)
        s << QStringLiteral("INSERT INTO mayor (may_cuenta, may_titulo, may_nif, ndir, May_Baja) VALUES (%1, %2, %3, %4, 'N')")
                 .arg(q(c.cuenta), q(c.titulo), c.nif.isEmpty() ? QStringLiteral("NULL") : q(c.nif),
                      c.nif.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("0"));
    // Plan groups and predefined entries are written only for a full ledger; the modules variant
    // still gets the accounts, payment forms and yearly rows.
    if (!modulos) {
        for (const auto &[cuenta, titulo] :
             {std::pair{"430", "Clientes"}, {"400", "Proveedores"}, {"572", "Bancos"}, {"700", "Ventas"},
              {"600", "Compras"}, {"216", "Mobiliario"}})
            s << QStringLiteral("INSERT INTO [plan] (pla_cuenta, pla_titulo) VALUES (%1, %2)")
                     .arg(q(QString::fromLatin1(cuenta)), q(QString::fromLatin1(titulo)));
        s << QStringLiteral("INSERT INTO predefin (pre_cod, pre_des) VALUES (1, 'Factura emitida')")
          << QStringLiteral("INSERT INTO predefin (pre_cod, pre_des) VALUES (2, 'Pago a proveedor')");
    }
    // The N prefix makes the accented text a Unicode literal.
    s << QStringLiteral("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (1, 'Contado')")
      << QStringLiteral("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (2, N'Transferencia a 30 días')");
    // Nine placeholders filled with strings, so numbers are formatted by n() and text by q()
    // before they are passed in.
    const QString diario = QStringLiteral(
        "INSERT INTO diario (ejer, dia_asi, dia_fec, dia_cta, dia_con, dia_debe, dia_haber, dia_nif, ndir) "
        "VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9)");
    // Entry numbers restart at 1 in each year; the ejer column tells the two years apart.
    for (int y : {ano - 1, ano}) {
        const int base = 100 * r.codigo;
        // Worked example for codigo 1 and a year with y % 7 == 1: venta = 1000 + 250 + 10 = 1260,
        // so the invoice and the collection post int(1260 * 1.21) = 1524, truncated rather than
        // rounded. base is 100, so the purchase posts 440.
        const double venta = 1000.0 + 250 * r.codigo + (y % 7) * 10;
        // Three entries per year, each one debit line and one credit line of the same amount so
        // that every entry balances: 1 is the invoice, 2 the purchase, 3 the collection into the
        // bank. Client and supplier lines carry the nif and ndir 0, and the others carry NULL.
        s << diario.arg(n(y), n(1), fecha(15, 2, y), q("43000001"), q("Factura " + n(y) + "/001"), n(int(venta * 1.21)), "0", q(c1), "0")
          << diario.arg(n(y), n(1), fecha(15, 2, y), q("70000000"), q("Factura " + n(y) + "/001"), "0", n(int(venta * 1.21)), "NULL", "NULL")
          << diario.arg(n(y), n(2), fecha(20, 3, y), q("60000000"), q(QStringLiteral("Compra a proveedor")), n(base + 340), "0", "NULL", "NULL")
          << diario.arg(n(y), n(2), fecha(20, 3, y), q("40000001"), q(QStringLiteral("Compra a proveedor")), "0", n(base + 340), q(pr), "0")
          << diario.arg(n(y), n(3), fecha(30, 4, y), q("57200001"), q(QStringLiteral("Cobro de la factura")), n(int(venta * 1.21)), "0", "NULL", "NULL")
          << diario.arg(n(y), n(3), fecha(30, 4, y), q("43000002"), q(QStringLiteral("Cobro de la factura")), "0", n(int(venta * 1.21)), q(c2), "0");
        // One maturity per year on the first client's account, a month after the invoice, for the
        // same gross amount.
        s << QStringLiteral("INSERT INTO vencim (ven_eje, ven_fec, ven_cta, ven_imp) VALUES (%1, %2, '43000001', %3)")
                 .arg(n(y), fecha(15, 3, y), n(int(venta * 1.21)));
        // Investment register amount 600 + codigo, e.g. 601 for code 1.
        s << QStringLiteral("INSERT INTO reginv (reg_ano, reg_cta, reg_imp) VALUES (%1, '21600000', %2)").arg(n(y), n(600 + r.codigo));
        // The depreciation amount is assembled as text: codigo 2 gives 62.5.
        s << QStringLiteral("INSERT INTO amortiza (amo_cta, amo_fec, amo_imp) VALUES ('21600000', %1, %2)")
                 .arg(fecha(31, 12, y), QStringLiteral("%1.5").arg(60 + r.codigo));
        // Modules bases also get one period per year for operation 1, spanning 1 January to 31
        // December.
        if (modulos)
            s << QStringLiteral("INSERT INTO RegPer (ope, ini, fin) VALUES (1, %1, %2)").arg(fecha(1, 1, y), fecha(31, 12, y));
    }
    // The operations are written once, outside the year loop: operation 1 is the first client and
    // operation 2 the supplier.
    if (modulos)
        s << QStringLiteral("INSERT INTO Ope (ope, nif, ndir) VALUES (1, %1, 0)").arg(q(c1))
          << QStringLiteral("INSERT INTO Ope (ope, nif, ndir) VALUES (2, %1, 0)").arg(q(pr));
    return s;
}

// An invoicing company's own database: its clients and the tax identifiers of its documents.
QStringList facturacion(const Relacion &r)
{
    // Unlike contabilidad, the nifs are quoted here up front, so the statements splice them in
    // directly.
    const QString c1 = q(QString::fromLatin1(r.clientes[0])), c2 = q(QString::fromLatin1(r.clientes[1]));
    const QString pr = q(QString::fromLatin1(r.proveedor));
    // The first client's bank is the company code, which for the two F rows gives bank codes 1 and
    // 2, both written to empresas.dbo.bancos by filasCompartidas. The second client uses bank 3
    // and a representative whose nif is in kTerceros.
    const QString banco = n(r.codigo);
    // Each client, transport, material and deregistration row references the relation's nifs with
    // address number 0; the other nif literals are also kTerceros entries.
    return {
        QStringLiteral("INSERT INTO clientes (cli_cod, cli_nif, cli_ndircli, cli_repnif, cli_ndirrep, cli_ban) VALUES (1, %1, 0, NULL, NULL, %2)").arg(c1, banco),
        QStringLiteral("INSERT INTO clientes (cli_cod, cli_nif, cli_ndircli, cli_repnif, cli_ndirrep, cli_ban) VALUES (2, %1, 0, '52746183F', 0, 3)").arg(c2),
        QStringLiteral("INSERT INTO doctrans (trans_num, trans_n2comp, trans_ndir2c, trans_ncvta, trans_ndircv, trans_nvend, trans_ndirv, trans_n2vend, trans_ndir2v) VALUES (1, %1, 0, %2, 0, %3, 0, NULL, NULL)").arg(c2, c1, pr),
        QStringLiteral("INSERT INTO DocMat (mat_num, mat_nvend, mat_ndirv, mat_nifcond, mat_ndircond, mat_nifrenting, mat_ndirrenting, mat_nif2t, mat_ndir2t, mat_nif3t, mat_ndir3t) VALUES (1, %1, 0, '44190287L', 0, NULL, NULL, NULL, NULL, NULL, NULL)").arg(pr),
        QStringLiteral("INSERT INTO DocBaja (baja_num, baja_nifa, baja_ndira) VALUES (1, %1, 0)").arg(c2),
    };
}

// Payroll rows for one year's base: two companies and four workers whose codes begin with their
// company code. The workers' dni values match kOperarios, whose addresses filasCompartidas writes
// to direccio with number 0.
QStringList nomina(int ano)
{
    QStringList s;
    s << QStringLiteral("INSERT INTO empresas (empcod, regimen, empcif, ndir, empfecb) VALUES ('001', 'G', 'B46382917', 0, NULL)")
      << QStringLiteral("INSERT INTO empresas (empcod, regimen, empcif, ndir, empfecb) VALUES ('002', 'G', 'A28471639', 0, NULL)");
    struct Operario { const char *cod, *dni; int altaAno; bool baja; };
    // Start dates fall on 1 March of altaAno. The second worker's year is relative to the base, so
    // nomina(2024) gives 2023 and the other three are fixed.
    const Operario ops[] = {{"001001", "25619873N", 2019, false},
                            {"001002", "38042765Y", ano - 1, false},
                            {"002001", "19736482K", 2015, false},
                            {"002002", "26481937J", 2018, true}};
    for (const Operario &o : ops) {
        // Only the withdrawn worker gets a leaving date, 31 January of the base's year; the others
        // get the fixed date 01/01/1900 in that column.
        s << QStringLiteral("INSERT INTO personal (opecod, regimen, opealt, opebaj) VALUES (%1, 'G', %2, %3)")
                 .arg(q(QString::fromLatin1(o.cod)), fecha(1, 3, o.altaAno),
                      o.baja ? fecha(31, 1, ano) : QStringLiteral("'01/01/1900'"));
        s << QStringLiteral("INSERT INTO datos (opecod, regimen, opedni, ndir) VALUES (%1, 'G', %2, 0)")
                 .arg(q(QString::fromLatin1(o.cod)), q(QString::fromLatin1(o.dni)));
    }
    return s;
}

// Takes no year, so every income-tax base gets the same rows: two declarants, the first with two
// family members whose nifs are in kTerceros, the second with one family row of person 0 with NULL
// nif and address.
QStringList renta()
{
    return {
        QStringLiteral("INSERT INTO personal (dec, cod, ndir) VALUES ('73014582R', 1, 0)"),
        QStringLiteral("INSERT INTO personal (dec, cod, ndir) VALUES ('48296173Z', 2, 0)"),
        QStringLiteral("INSERT INTO famili (dec, fam_per, fam_nif, ndir) VALUES ('73014582R', 1, '21654098N', 0)"),
        QStringLiteral("INSERT INTO famili (dec, fam_per, fam_nif, ndir) VALUES ('73014582R', 2, '47382910N', 0)"),
        QStringLiteral("INSERT INTO famili (dec, fam_per, fam_nif, ndir) VALUES ('48296173Z', 0, NULL, NULL)"),
    };
}

// Tax form rows for the Modelos base. For each of the two years there are period and recipient
// rows keyed by company number and program letter (C, O or N), plus two Mod200A rows. The two
// lookup rows at the end are written once.
QStringList modelos(int ano)
{
    QStringList s;
    // %1 is the table name, so one template serves several forms; the remaining placeholders are
    // company, letter, year, period or recipient, and amount.
    const QString fila = QStringLiteral("INSERT INTO %1 (emp, apli, ano, periodo, importe) VALUES (%2, %3, %4, %5, %6)");
    const QString perceptor = QStringLiteral("INSERT INTO %1 (emp, apli, ano, perceptor, importe) VALUES (%2, %3, %4, %5, %6)");
    for (int y : {ano - 1, ano}) {
        s << fila.arg("Mod110", "1", q("C"), n(y), q("1T"), "1250.4")
          << fila.arg("Mod110", "1", q("O"), n(y), q("1T"), "310")
          << fila.arg("Mod110", "1", q("N"), n(y), q("1T"), "2104.75")
          << fila.arg("Mod111", "2", q("C"), n(y), q("2T"), "880")
          << fila.arg("Mod111", "2", q("N"), n(y), q("2T"), "1935.2")
          << perceptor.arg("Mod190", "1", q("N"), n(y), q("25619873N"), "18500")
          << perceptor.arg("Cer190", "1", q("N"), n(y), q("25619873N"), "18500")
          << perceptor.arg("Mod190", "2", q("C"), n(y), q("29183746N"), "1200");
        s << QStringLiteral("INSERT INTO Mod200A (emp, ano, importe) VALUES (1, %1, 4300.25)").arg(n(y))
          << QStringLiteral("INSERT INTO Mod200A (emp, ano, importe) VALUES (2, %1, 12875)").arg(n(y));
    }
    s << QStringLiteral("INSERT INTO linsop (linea, texto) VALUES (1, 'Soporte de presentación')")
      << QStringLiteral("INSERT INTO act390 (codigo, descripcion) VALUES ('A01', 'Actividad general')");
    return s;
}

} // namespace

// Name of a payroll base: the prefix followed by bv::yearDigits(ano). basesMuestra names both of
// its payroll bases through this function.
QString baseNomina(int ano)
{
    return QStringLiteral("Nomina") + bv::yearDigits(ano);
}

// Name of an income-tax base, built the same way as baseNomina; basesMuestra uses it for both
// years.
QString baseRenta(int ano)
{
    return QStringLiteral("Renta") + bv::yearDigits(ano);
}

// One entry per kRelaciones row in table order, seven in all. Two nifs appear under both C and F,
// so a nif alone does not identify an entry.
QList<EmpresaMuestra> empresasMuestra()
{
    QList<EmpresaMuestra> l;
    for (const Relacion &r : kRelaciones)
        l << EmpresaMuestra{r.letra, r.codigo, QString::fromLatin1(r.nif)};
    return l;
}

// Fixed list of six nifs: the five distinct company nifs of kRelaciones plus the first income-tax
// declarant used by renta and permisos.
QStringList nifsEmpresas()
{
    return {"B46382917", "A28471639", "B03925146", "48296173Z", "20481937T", "73014582R"};
}

// Exactly the client nifs of kRelaciones. Nifs that only ever appear as suppliers, such as
// A46123980, are not listed.
QStringList nifsClientes()
{
    return {"B97412357", "29183746N", "B12876546", "33517842B"};
}

// Rows for the shared databases, for the given year and the year before. Rows bound for another
// database name it (empreconta, empresas, comun). direccio, notas, avisos, permisos, empresas and
// tareas are unqualified and land in whatever database the statements run against.
QStringList filasCompartidas(int ano)
{
    QStringList s;
    for (const Direccion &d : kTerceros)
        s << insertDireccion(QStringLiteral("empreconta.dbo.dircon"), d);
    // Workers' addresses go to the unqualified direccio table, not to dircon.
    for (const Direccion &d : kOperarios)
        s << insertDireccion(QStringLiteral("direccio"), d);

    // Accounting and modules: years, partners, masks, activities.
    for (int emp : {1, 2, 3})
        for (int y : {ano - 1, ano})
            s << QStringLiteral("INSERT INTO empreconta.dbo.EjerConta (emp, ejer) VALUES (%1, %2)").arg(n(emp), n(y));
    // Per year: two partners of 50 each for O company 2, whom the comuneros rows below name; a
    // pro-rata of 100 in the current year and 92.5 in the previous one; and the activity codes 841
    // and 659.4, which match the Epigrages rows written further down.
    for (int y : {ano - 1, ano}) {
        s << QStringLiteral("INSERT INTO empreconta.dbo.PartComu (emp, apli, cod, ejer, porcentaje) VALUES (2, 'O', 1, %1, 50)").arg(n(y))
          << QStringLiteral("INSERT INTO empreconta.dbo.PartComu (emp, apli, cod, ejer, porcentaje) VALUES (2, 'O', 2, %1, 50)").arg(n(y))
          << QStringLiteral("INSERT INTO empreconta.dbo.prorrata (emp, ejer, porcentaje) VALUES (1, %1, %2)").arg(n(y), y == ano ? "100" : "92.5")
          << QStringLiteral("INSERT INTO empreconta.dbo.ramas (ram_emp, ejer, ram_cod, ram_epi) VALUES (1, %1, 1, '841')").arg(n(y))
          << QStringLiteral("INSERT INTO empreconta.dbo.ramas (ram_emp, ejer, ram_cod, ram_epi) VALUES (2, %1, 1, '659.4')").arg(n(y))
          << QStringLiteral("INSERT INTO empreconta.dbo.indice (emp, ejer, ind_cod, ind_valor) VALUES (1, %1, 1, 0.75)").arg(n(y))
          << QStringLiteral("INSERT INTO empreconta.dbo.Variaciones (emp, ejer, var_cod, var_importe) VALUES (2, %1, 1, 120.5)").arg(n(y));
    }
    // The partner nifs and the account masks are written once, not per year.
    s << QStringLiteral("INSERT INTO empreconta.dbo.comuneros (com_emp, com_cod, apli, com_nif, com_ndir) VALUES (2, 1, 'O', '52746183F', 0)")
      << QStringLiteral("INSERT INTO empreconta.dbo.comuneros (com_emp, com_cod, apli, com_nif, com_ndir) VALUES (2, 2, 'O', '44190287L', 0)")
      << QStringLiteral("INSERT INTO empreconta.dbo.mascarasconta (emp, cod, mascara) VALUES (1, 1, '430.00000')")
      << QStringLiteral("INSERT INTO empreconta.dbo.mascarasconta2010 (emp, cod, mascara) VALUES (1, 1, '4300.0000')");

    // Invoicing companies and what their copies take from the invoicing database.
    s << QStringLiteral("INSERT INTO empresas.dbo.empresas (emp_cod, emp_nom, emp_cif, emp_ndir, emp_baja) VALUES (1, N'CONSTRUCCIONES HERMANOS GARCÍA, S.A.', 'A28471639', 0, NULL)")
      << QStringLiteral("INSERT INTO empresas.dbo.empresas (emp_cod, emp_nom, emp_cif, emp_ndir, emp_baja) VALUES (2, N'PANADERÍA LA ESPIGA, S.L.', 'B03925146', 0, NULL)")
      << QStringLiteral("INSERT INTO empresas.dbo.repres (rep_emp, rep_cod, rep_nif, rep_ndir) VALUES (1, 1, '29183746N', 0)")
      << QStringLiteral("INSERT INTO empresas.dbo.series (emp, serie, descripcion, numero) VALUES (1, 'A', 'Certificaciones de obra', 12)")
      << QStringLiteral("INSERT INTO empresas.dbo.series (emp, serie, descripcion, numero) VALUES (1, 'R', 'Rectificativas', 1)")
      << QStringLiteral("INSERT INTO empresas.dbo.series (emp, serie, descripcion, numero) VALUES (2, 'A', 'Ventas', 250)")
      << QStringLiteral("INSERT INTO empresas.dbo.config (con_emp, clave, valor) VALUES (1, 'IVA', '21')")
      << QStringLiteral("INSERT INTO empresas.dbo.config (con_emp, clave, valor) VALUES (2, 'IVA', '10')")
      << QStringLiteral("INSERT INTO empresas.dbo.traconfig (emp, clave, valor) VALUES (1, 'Copias', 'S')")
      << QStringLiteral("INSERT INTO empresas.dbo.traconfig (emp, clave, valor) VALUES (2, 'Copias', 'N')")
      << QStringLiteral("INSERT INTO empresas.dbo.bancos (ban_cod, ban_nom) VALUES (1, 'Caja Rural de Valencia')")
      << QStringLiteral("INSERT INTO empresas.dbo.bancos (ban_cod, ban_nom) VALUES (2, 'Banco del Mediterráneo')")
      << QStringLiteral("INSERT INTO empresas.dbo.bancos (ban_cod, ban_nom) VALUES (3, 'Caja de Ahorros de Castellón')")
      << QStringLiteral("INSERT INTO empresas.dbo.bancose (emp_cod, emp_ban, iban) VALUES (1, 1, 'ES7630580001112345678901')")
      << QStringLiteral("INSERT INTO empresas.dbo.bancose (emp_cod, emp_ban, iban) VALUES (2, 2, 'ES2100810216110001234567')");

    // The shared activity headings.
    s << QStringLiteral("INSERT INTO comun.dbo.Epigrages (epi_cod, epi_des) VALUES ('841', 'Fisioterapeutas')")
      << QStringLiteral("INSERT INTO comun.dbo.Epigrages (epi_cod, epi_des) VALUES ('659.4', 'Comercio al por menor de libros')")
      << QStringLiteral("INSERT INTO comun.dbo.Epigrages (epi_cod, epi_des) VALUES ('644.1', 'Comercio al por menor de pan')");

    // Notes and notices of every program, permissions, and the register's links to the
    // invoicing, payroll and income-tax companies.
    const QString nota = QStringLiteral("INSERT INTO notas (apli, emp, ejer, aux, fecha, nota) VALUES (%1, %2, %3, '', %4, %5)");
    // Five notes, one for each program letter C, O and N and two for F; the note for C company 2
    // belongs to the previous year.
    s << nota.arg(q("C"), "1", n(ano), fecha(10, 1, ano), q(QStringLiteral("Revisar el cuadro de amortizaciones.")))
      << nota.arg(q("C"), "2", n(ano - 1), fecha(20, 12, ano - 1), q(QStringLiteral("Cierre del ejercicio pendiente de firma.")))
      << nota.arg(q("O"), "1", n(ano), fecha(12, 1, ano), q(QStringLiteral("Comprobar el índice corrector.")))
      << nota.arg(q("F"), "1", n(ano), fecha(14, 1, ano), q(QStringLiteral("Serie R reservada para rectificativas.")))
      << nota.arg(q("N"), "1", n(ano), fecha(15, 1, ano), q(QStringLiteral("Tablas salariales del convenio actualizadas.")));
    // The line number is always 1. regimen is NULL except in the payroll notices, which use 'G'
    // like the payroll rows.
    const QString aviso = QStringLiteral("INSERT INTO avisos (apli, ope, regimen, linea, fecha, texto) VALUES (%1, %2, %3, 1, %4, %5)");
    s << aviso.arg(q("C"), "1", "NULL", fecha(20, 4, ano), q(QStringLiteral("Presentar el modelo 303 del primer trimestre.")))
      << aviso.arg(q("O"), "1", "NULL", fecha(20, 4, ano), q(QStringLiteral("Presentar el modelo 130.")))
      << aviso.arg(q("F"), "2", "NULL", fecha(31, 1, ano), q(QStringLiteral("Enviar el resumen anual de facturas.")))
      << aviso.arg(q("N"), "1", q("G"), fecha(28, 2, ano), q(QStringLiteral("Renovar el contrato de Nuria Sanz.")))
      << aviso.arg(q("N"), "2", q("G"), fecha(31, 1, ano), q(QStringLiteral("Baja de Inés Torres: liquidar finiquito.")));
    // Three permissions for users 003 and 002. The income-tax one is keyed by declarant and code
    // and leaves the company NULL.
    s << QStringLiteral("INSERT INTO permisos (emp, dec, cod, usu, apli, regimen, deneg, lectura) VALUES ('2', NULL, NULL, '003', 'C', NULL, 1, 0)")
      << QStringLiteral("INSERT INTO permisos (emp, dec, cod, usu, apli, regimen, deneg, lectura) VALUES ('002', NULL, NULL, '003', 'N', 'G', 0, 1)")
      << QStringLiteral("INSERT INTO permisos (emp, dec, cod, usu, apli, regimen, deneg, lectura) VALUES (NULL, '73014582R', 1, '002', 'R', NULL, 0, 1)");
    // These UPDATEs only change register rows with codes 1, 2, 3, 5 and 6 that already exist; an
    // UPDATE that matches no row changes nothing and raises no error.
    s << QStringLiteral("UPDATE empresas SET emp_fac = 1, g = '002' WHERE emp_cod = 1")
      << QStringLiteral("UPDATE empresas SET emp_fac = 2 WHERE emp_cod = 2")
      << QStringLiteral("UPDATE empresas SET g = '001' WHERE emp_cod = 3")
      << QStringLiteral("UPDATE empresas SET emp_ren = 'S' WHERE emp_cod IN (5, 6)");
    // A third task of the administrator, done last week.
    s << QStringLiteral("INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo, Fecha_Fin, Aviso, Tiempo_Aviso, Estado, Fecha_aviso, Nota) "
                        "VALUES (3, '001', 'Copia de seguridad mensual', DATEADD(day, -7, GETDATE()), DATEADD(hour, 1, DATEADD(day, -7, GETDATE())), '0', 0, 'T', NULL, '')");
    return s;
}

// Every per-company database the sample needs, twelve in all: one per kRelaciones row, named by
// prefix and company code, then a payroll and an income-tax base for the previous and the current
// year, then the single Modelos base. Each entry carries the base name, a second name string and
// its rows.
QList<BaseMuestra> basesMuestra(int ano)
{
    QList<BaseMuestra> l;
    for (const Relacion &r : kRelaciones) {
        // Any letter other than C or O falls into the invoicing branch.
        if (r.letra == QLatin1Char('C'))
            l << BaseMuestra{QStringLiteral("BvCon") + n(r.codigo), QStringLiteral("empresa_con"), contabilidad(r, ano, false)};
        else if (r.letra == QLatin1Char('O'))
            l << BaseMuestra{QStringLiteral("BvOsi") + n(r.codigo), QStringLiteral("empresa_osi"), contabilidad(r, ano, true)};
        else
            l << BaseMuestra{QStringLiteral("BvEmp") + n(r.codigo), QStringLiteral("empresa_fac"), facturacion(r)};
    }
    // nomina receives each base's own year, so its relative start and leaving dates follow that
    // base.
    for (int y : {ano - 1, ano})
        l << BaseMuestra{baseNomina(y), QStringLiteral("nomina"), nomina(y)};
    // renta takes no year, so both income-tax bases receive identical rows.
    for (int y : {ano - 1, ano})
        l << BaseMuestra{baseRenta(y), QStringLiteral("renta"), renta()};
    l << BaseMuestra{QStringLiteral("Modelos"), QStringLiteral("modelos"), modelos(ano)};
    return l;
}

} // namespace bv::muestra
