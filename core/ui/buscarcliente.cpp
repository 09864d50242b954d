/*
 * Builds the client search over empreconta.dbo.dirCon, runs it in the FElegir picker, then checks
 * the choice. BuscarCliente clears the box's Tag and lets the picker write the tax identifier into
 * the box and the address number into direccion. It then queries again by both values to put the
 * full name into Tag; when that lookup fails, it shows a not-found box instead.
 */
#include "buscarcliente.h"

#include "textolike.h"
#include "appstate.h"
#include "basedatos.h"
#include "dialogs.h"
#include "felegir.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QRegularExpression>

namespace {

bool isNumeric(const QString &t)
{
    // Matches an optional sign, then digits with an optional comma or point decimal, with spaces
    // allowed around them. "600123456", " -3,5 " and ",5" match; "12a" and "" do not.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    return re.match(t).hasMatch();
}

// Reads the property the class marks as USER when it declares one, otherwise its "text" property;
// a null object gives empty text.
QString defaultText(QObject *o)
{
    if (!o) return {};
    const QMetaProperty user = o->metaObject()->userProperty();
    if (user.isValid()) return user.read(o).toString();
    return o->property("text").toString();
}

} // namespace

QString SqlBuscarCliente()
{
    // Nombre joins the first surname, the second surname and the given name with spaces.
    // BuscarCliente reads that column back once a client is chosen.
    return QStringLiteral("SELECT Dir_Nif as Cif,Dir_NDir as Num, Dir_Prin as Prin, dir_ape1 + ' ' + dir_ape2 + ' ' + dir_nom As Nombre, ")
        + QStringLiteral("Dir_raz as [Nombre comercial],dir_tel as Telefono,")
        + QStringLiteral("Dir_pob as Población,Dir_pro as Provincia From empreconta.dbo.dirCon dircon ")
        + QStringLiteral("WHERE isnull(dir_Baja,'')<>'S' And dir_nif not in('CONTADO','REGULARIZ','RETENCION') ");
}

QString CondicionBuscarCliente(const QString &texto)
{
    if (texto.isEmpty() || texto == QLatin1String("0")) return {};
    // Typed "%" and "_" are searched as characters, not as wildcards.
    const QString t = bv::textoLike(bv::sqlText(texto));
    // The typed text picks the search. A number searches phone and tax identifier. A single word
    // searches each name field, the trade name and the identifier. Text with a space searches the
    // trade name and the joined surnames-then-name, so "Garcia Lopez" can match across both
    // surnames.
    if (isNumeric(texto))
        return QStringLiteral(" AND (dir_tel LIKE '%") + t + QStringLiteral("%' OR Dir_Nif like '%") + t + QStringLiteral("%');");
    if (!texto.contains(QLatin1Char(' ')))
        return QStringLiteral(" AND ") + QStringLiteral("(Dir_nom LIKE '%") + t + QStringLiteral("%' or Dir_ape1 LIKE '%") + t
            + QStringLiteral("%' OR ") + QStringLiteral("Dir_ape2 LIKE '%") + t + QStringLiteral("%' or Dir_raz LIKE '%") + t
            + QStringLiteral("%' OR ") + QStringLiteral("Dir_Nif like '%") + t + QStringLiteral("%');");
    return QStringLiteral(" AND ") + QStringLiteral("(Dir_raz LIKE '%") + t + QStringLiteral("%' OR ")
        + QStringLiteral("Dir_ape1 + ' ' + Dir_ape2 + ' ' + Dir_nom LIKE '%") + t + QStringLiteral("%');");
}

QString BuscarCliente(QLineEdit *caja, QObject *direccion)
{
    // Cleared first, so a cancelled or failed search leaves no name from an earlier one.
    caja->setProperty("Tag", QString());
    const QString base = SqlBuscarCliente();
    const QString cadena = appState().Conexiones.EmpreConta;
    {
        FElegir elegir(caja->window());
        elegir.sSql = base + CondicionBuscarCliente(caja->text());
        elegir.CString = cadena;
        elegir.cControl = caja;
        elegir.cControl2 = direccion;
        elegir.Orden = 1;
        elegir.exec();
    }
    // An empty box after the picker closes is taken as no choice, and no message is shown.
    if (caja->text().isEmpty()) return {};

    bool ok = false;
    // If the address number the picker left in direccion is not a whole number, the lookup is
    // skipped and the not-found box appears.
    const qlonglong ndir = defaultText(direccion).trimmed().toLongLong(&ok);
    Recordset rs;
    bool found = false;
    QString nombre;
    if (ok) {
        AbrirConsulta(rs,
                      base + QStringLiteral(" and Dir_nif=") + bv::sqlQuote(caja->text()) + QStringLiteral(" AND Dir_NDir=")
                          + QString::number(ndir),
                      adOpenForwardOnly, cadena);
        // EOF_ right after opening means no row has that identifier and address number.
        found = !rs.EOF_();
        if (found) nombre = SinNulo(rs.value(QStringLiteral("Nombre")));
        CerrarConsulta(rs);
    }
    if (!found) {
        bv::StandardRequest req;
        req.text = QStringLiteral(" No se encontraron resultados para la búsqueda especificada. ");
        req.flags = 16;
        req.title = QCoreApplication::applicationName();
        bv::dialogs().standardBox(req);
        return {};
    }
    caja->setProperty("Tag", nombre);
    return caja->text();
}
