/*
 * Generates the sample document store, and the small file formats it needs, with no office
 * library. Plain text and RTF are written in Windows-1252, spreadsheets as spreadsheet XML, PDFs
 * through QPdfWriter, and OpenDocument text, spreadsheets and presentations are packed by
 * zipSinComprimir into an uncompressed ZIP. crearAlmacenDocumentos writes templates, firm-wide
 * documents, and company and client folders under datos/VuDav through one Escritor. Escritor's
 * first error stops every later write and is the error reported. Each file's content is built in
 * memory and written as a whole through QSaveFile.
 */
#include "documentos.h"

#include "clock.h"
#include "cp1252.h"
#include "filas.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QtEndian>

#include <array>

#include <zlib.h>

namespace bv::muestra {

namespace {

// zlib's CRC-32 of the whole buffer, started from 0 as a fresh checksum. It goes into both ZIP
// headers of an entry.
quint32 crc32(const QByteArray &datos)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef *>(datos.constData()), uInt(datos.size())));
}

// Appends v low byte first, because every ZIP field is little-endian; u32 below does the same with
// four bytes.
void u16(QByteArray &b, quint16 v)
{
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}

void u32(QByteArray &b, quint32 v)
{
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}

// Prefixes the UTF-8 XML declaration, and the body is encoded as UTF-8 to match it.
QByteArray xml(const QString &cuerpo)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + cuerpo.toUtf8();
}

// Escapes &, <, > and double quotes. Every caller-supplied string placed in the XML bodies passes
// through here.
QString escapar(const QString &t) { return t.toHtmlEscaped(); }

// An OpenDocument file: mimetype, manifest and content.
QByteArray odf(const QString &tipo, const QString &cuerpo)
{
    // tipo completes the media type, e.g. text gives application/vnd.oasis.opendocument.text. The
    // same value is written as the mimetype entry and in the manifest's root entry.
    const QString mime = QStringLiteral("application/vnd.oasis.opendocument.") + tipo;
    const QString manifiesto = QStringLiteral(
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"%1\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>").arg(mime);
    const QString contenido = QStringLiteral(
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\">"
        "<office:body>%1</office:body></office:document-content>").arg(cuerpo);
    // mimetype is the first entry and is stored uncompressed, as OpenDocument packaging expects.
    // The content wrapper declares every namespace that the text, spreadsheet and presentation
    // bodies use, so one wrapper serves all three.
    return zipSinComprimir({{QStringLiteral("mimetype"), mime.toLatin1()},
                            {QStringLiteral("META-INF/manifest.xml"), xml(manifiesto)},
                            {QStringLiteral("content.xml"), xml(contenido)}});
}

// Each string becomes one escaped text:p, so an empty string gives an empty paragraph.
QByteArray odt(const QStringList &parrafos)
{
    QString c;
    for (const QString &p : parrafos)
        c += QStringLiteral("<text:p>") + escapar(p) + QStringLiteral("</text:p>");
    return odf(QStringLiteral("text"), QStringLiteral("<office:text>") + c + QStringLiteral("</office:text>"));
}

// Every cell is typed as a string, so amounts such as 1.210,00 stay exactly as written.
QByteArray ods(const QList<QStringList> &filas)
{
    QString c;
    for (const QStringList &fila : filas) {
        c += QStringLiteral("<table:table-row>");
        for (const QString &celda : fila)
            c += QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>") + escapar(celda)
                 + QStringLiteral("</text:p></table:table-cell>");
        c += QStringLiteral("</table:table-row>");
    }
    return odf(QStringLiteral("spreadsheet"),
               QStringLiteral("<office:spreadsheet><table:table table:name=\"Hoja1\">") + c
                   + QStringLiteral("</table:table></office:spreadsheet>"));
}

// Two frames on one slide, both 24 cm wide: the title 2 cm from the top and the text 7 cm from the
// top. The two-argument arg fills %1 and %2 in one pass, so a % sequence inside the title is not
// replaced again.
QByteArray odp(const QString &titulo, const QString &texto)
{
    const QString marco = QStringLiteral(
        "<draw:frame svg:x=\"2cm\" svg:y=\"%1cm\" svg:width=\"24cm\" svg:height=\"3cm\"><draw:text-box>"
        "<text:p>%2</text:p></draw:text-box></draw:frame>");
    return odf(QStringLiteral("presentation"),
               QStringLiteral("<office:presentation><draw:page draw:name=\"Diapositiva 1\">") + marco.arg("2", escapar(titulo))
                   + marco.arg("7", escapar(texto)) + QStringLiteral("</draw:page></office:presentation>"));
}

// Rich text, which word processors open under the .doc name.
QByteArray rtf(const QStringList &parrafos)
{
    // The header declares code page 1252 and Arial at 11 points, because \fs counts half-points.
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs22\n";
    for (const QString &p : parrafos) {
        // Each Windows-1252 byte at or above 0x80, and each of the RTF control characters
        // backslash and braces, is written as backslash, apostrophe and two hex digits. E.g. é,
        // 0xE9 in Windows-1252, becomes \'e9. Every other byte passes through unchanged.
        for (char c : bv::cp1252::encode(p)) {
            const quint8 b = quint8(c);
            if (b >= 0x80 || c == '\\' || c == '{' || c == '}')
                r += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            else
                r += c;
        }
        // Every paragraph ends with \par, so an empty string still gives an empty line.
        r += "\\par\n";
    }
    return r + "}\n";
}

// A spreadsheet in the XML form that spreadsheet programs open under the .xls name.
QByteArray hojaXml(const QList<QStringList> &filas)
{
    QString c;
    for (const QStringList &fila : filas) {
        c += QStringLiteral("<Row>");
        for (const QString &celda : fila)
            c += QStringLiteral("<Cell><Data ss:Type=\"String\">") + escapar(celda) + QStringLiteral("</Data></Cell>");
        c += QStringLiteral("</Row>");
    }
    // The mso-application processing instruction comes right after the XML declaration, and every
    // cell is a String cell.
    return xml(QStringLiteral("<?mso-application progid=\"Excel.Sheet\"?>\n"
                              "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                              "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                              "<Worksheet ss:Name=\"Hoja1\"><Table>")
               + c + QStringLiteral("</Table></Worksheet></Workbook>\n"));
}

// Joins the lines with CRLF, adds a final CRLF, and encodes to Windows-1252; an empty list gives
// just CRLF.
QByteArray texto(const QStringList &lineas)
{
    return bv::cp1252::encode(lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Draws at 72 dots per inch, so coordinates are points on an A4 page. The title is at (40, 60) and
// the lines start at y 100, each 18 points lower. There is no wrapping and only one page.
QByteArray pdf(const QString &titulo, const QStringList &lineas)
{
    QByteArray datos;
    {
        QBuffer buffer(&datos);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter w(&buffer);
        w.setTitle(titulo);
        w.setResolution(72);
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QPointF(40, 60), titulo);
        f.setPixelSize(11);
        f.setBold(false);
        p.setFont(f);
        qreal y = 100;
        for (const QString &l : lineas) {
            p.drawText(QPointF(40, y), l);
            y += 18;
        }
    }
    return datos;
}

// Keeps the first failure. Once error is set, every later escribir returns false without touching
// the disk, so a series of calls can ignore each result and check error once at the end.
class Escritor
{
public:
    QString error;
    bool escribir(const QString &carpeta, const QString &nombre, const QByteArray &datos)
    {
        if (!error.isEmpty())
            return false;
        const QString ruta = carpeta + QLatin1Char('/') + nombre;
        // mkpath creates every missing parent folder and succeeds when the folder already exists.
        if (!QDir().mkpath(carpeta)) {
            error = QStringLiteral("No se ha podido crear la carpeta ") + carpeta;
            return false;
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // or short write leaves an earlier file as it was.
        QSaveFile f(ruta);
        if (!f.open(QIODevice::WriteOnly) || f.write(datos) != datos.size() || !f.commit()) {
            error = QStringLiteral("No se ha podido escribir el fichero ") + ruta;
            return false;
        }
        return true;
    }
};

} // namespace

// Builds a ZIP in memory with every entry stored uncompressed. Each entry gets a local header
// followed by its raw data, while a matching central-directory record is collected with the
// entry's offset. The central directory and the end record follow the last entry. Compressed and
// uncompressed sizes are both the data's size, because nothing is compressed. All entries share
// one fixed timestamp, so the same input always gives the same bytes.
QByteArray zipSinComprimir(const QList<QPair<QString, QByteArray>> &entradas)
{
    // 1 January 2026, 09:00, in the archive's date and time form.
    const quint16 hora = 9 << 11, dia = ((2026 - 1980) << 9) | (1 << 5) | 1;
    QByteArray zip, central;
    for (const auto &[nombre, datos] : entradas) {
        const QByteArray n = nombre.toUtf8();
        // desplazamiento is where this entry's local header starts, and the central record must
        // point back to it.
        const quint32 crc = crc32(datos), desplazamiento = quint32(zip.size());
        u32(zip, 0x04034b50);
        // Version needed 20, flag 0x0800 marking the name as UTF-8, method 0 for stored data, then
        // the time and date.
        for (quint16 v : {quint16(20), quint16(0x0800), quint16(0), hora, dia})
            u16(zip, v);
        u32(zip, crc);
        u32(zip, quint32(datos.size()));
        u32(zip, quint32(datos.size()));
        u16(zip, quint16(n.size()));
        u16(zip, 0);
        zip += n + datos;

        u32(central, 0x02014b50);
        // The central record puts the version made by in front of the same fields as the local
        // header.
        for (quint16 v : {quint16(20), quint16(20), quint16(0x0800), quint16(0), hora, dia})
            u16(central, v);
        u32(central, crc);
        u32(central, quint32(datos.size()));
        u32(central, quint32(datos.size()));
        u16(central, quint16(n.size()));
        for (int i = 0; i < 4; ++i)  // extra, comment, disk, internal attributes
            u16(central, 0);
        // External attributes 0, then the offset of the local header.
        u32(central, 0);
        u32(central, desplazamiento);
        central += n;
    }
    // inicio, the central directory's offset, equals the size of every local header and its data
    // together.
    const quint32 inicio = quint32(zip.size());
    zip += central;
    // The end record holds two disk numbers of 0, the entry count for this disk and in total, the
    // directory's size and offset, and an empty comment.
    u32(zip, 0x06054b50);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, quint16(entradas.size()));
    u16(zip, quint16(entradas.size()));
    u32(zip, quint32(central.size()));
    u32(zip, inicio);
    u16(zip, 0);
    return zip;
}

// Extensions of the templates that crearAlmacenDocumentos writes, in the same case as the file
// names, e.g. Plantilla.Doc.
QStringList tiposPlantilla()
{
    return {"txt", "Doc", "xls", "ppt", "Odt", "ods", "odp"};
}

// Writes the store under datos/VuDav, putting the current year from bv::Clock into file names and
// texts. Each company gets a folder named by its NIF, holding a nested folder of the same NIF for
// internal notes and a Privado folder for one client. Each client also gets its own folder beside
// the companies. Returns true only when every write succeeded.
bool crearAlmacenDocumentos(const QString &datos, QString *error)
{
    const int ano = bv::Clock::today().year();
    const QString raiz = datos + QStringLiteral("/VuDav");
    Escritor e;

    // Templates: one per kind of new document.
    const QString plantillas = raiz + QStringLiteral("/PlantillasDoc");
    const QStringList carta{QStringLiteral("Asesoría — Documento de trabajo"), QString(),
                            QStringLiteral("Cliente:"), QStringLiteral("Asunto:"), QStringLiteral("Fecha:")};
    const QList<QStringList> hoja{{QStringLiteral("Concepto"), QStringLiteral("Importe"), QStringLiteral("Observaciones")},
                                  {QStringLiteral("Base imponible"), QString(), QString()},
                                  {QStringLiteral("Cuota de IVA"), QString(), QString()}};
    e.escribir(plantillas, QStringLiteral("Plantilla.txt"), texto(carta));
    e.escribir(plantillas, QStringLiteral("Plantilla.Doc"), rtf(carta));
    e.escribir(plantillas, QStringLiteral("Plantilla.xls"), hojaXml(hoja));
    // No writer of the binary presentation format here: the template holds an OpenDocument
    // presentation, which the office suite opens by its content.
    e.escribir(plantillas, QStringLiteral("Plantilla.ppt"), odp(QStringLiteral("Presentación al cliente"), QStringLiteral("Contenido")));
    e.escribir(plantillas, QStringLiteral("Plantilla.Odt"), odt(carta));
    e.escribir(plantillas, QStringLiteral("Plantilla.ods"), ods(hoja));
    e.escribir(plantillas, QStringLiteral("Plantilla.odp"), odp(QStringLiteral("Presentación al cliente"), QStringLiteral("Contenido")));

    // Documents of the whole firm.
    const QString general = raiz + QStringLiteral("/General");
    e.escribir(general, QStringLiteral("Calendario fiscal %1.txt").arg(ano),
               texto({QStringLiteral("Calendario del contribuyente %1").arg(ano), QString(),
                      QStringLiteral("20 de abril: IVA e IRPF del primer trimestre (modelos 303, 111, 130)."),
                      QStringLiteral("20 de julio: segundo trimestre."),
                      QStringLiteral("30 de junio: fin de la campaña de la renta.")}));
    e.escribir(general, QStringLiteral("Tarifa de honorarios.pdf"),
               pdf(QStringLiteral("Tarifa de honorarios %1").arg(ano),
                   {QStringLiteral("Contabilidad mensual: desde 90 € al mes"),
                    QStringLiteral("Nóminas: 12 € por trabajador y mes"),
                    QStringLiteral("Declaración de la renta: desde 60 €")}));

    // Each company: public and private documents; each client: its documents and the
    // company's private notes on it.
    const QStringList empresas = nifsEmpresas();
    const QStringList clientes = nifsClientes();
    for (int i = 0; i < empresas.size(); ++i) {
        const QString nif = empresas.at(i);
        const QString carpeta = raiz + QLatin1Char('/') + nif;
        e.escribir(carpeta, QStringLiteral("Escritura de constitución.pdf"),
                   pdf(QStringLiteral("Escritura de constitución"),
                       {QStringLiteral("NIF: ") + nif, QStringLiteral("Copia simple para el expediente.")}));
        e.escribir(carpeta, QStringLiteral("Modelo 303 1T %1.txt").arg(ano),
                   texto({QStringLiteral("Autoliquidación del IVA, primer trimestre de %1").arg(ano),
                          QStringLiteral("NIF: ") + nif, QStringLiteral("Resultado: a ingresar")}));
        e.escribir(carpeta + QLatin1Char('/') + nif, QStringLiteral("Notas internas.txt"),
                   texto({QStringLiteral("Notas internas del despacho sobre ") + nif}));
        // Clients are taken in turn, e.g. with three clients the fourth company (index 3) pairs
        // with the first client, because 3 % 3 = 0.
        const QString cliente = clientes.at(i % clientes.size());
        e.escribir(carpeta + QStringLiteral("/Privado/") + cliente, QStringLiteral("Seguimiento.txt"),
                   texto({QStringLiteral("Seguimiento del cliente ") + cliente + QStringLiteral(" para ") + nif}));
    }
    for (const QString &nif : clientes) {
        const QString carpeta = raiz + QLatin1Char('/') + nif;
        e.escribir(carpeta, QStringLiteral("Contrato de servicios.Odt"),
                   odt({QStringLiteral("Contrato de prestación de servicios"), QStringLiteral("Cliente: ") + nif}));
        e.escribir(carpeta, QStringLiteral("Facturas pendientes.ods"),
                   ods({{QStringLiteral("Factura"), QStringLiteral("Importe")},
                        {QStringLiteral("%1/001").arg(ano), QStringLiteral("1.210,00")}}));
    }
    // error may be null; when it is given it receives the first failure, or an empty string when
    // all writes succeeded.
    if (error)
        *error = e.error;
    return e.error.isEmpty();
}

} // namespace bv::muestra
