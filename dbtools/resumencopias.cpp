/*
 * Writes one backup run's summary log and builds its file and weekday-folder names. A
 * ResumenCopias fixes its folder and start time when it is made. CrearResumen must come first: it
 * writes the header to a temporary file that then replaces the day's earlier log. AnadirResumen
 * and CerrarResumen then append to that file. Every write passes Windows-1252 bytes to escribir,
 * which raises BvError 76 when the folder is gone and 70 for any other failure.
 */
#include "resumencopias.h"

#include "bverror.h"
#include "cp1252.h"
#include "safefiles.h"
#include "sumacontrol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace bv::sqltools {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kOrigen = QStringLiteral("Copias");
}

QString NombreResumen(const QDate &fecha)
{
    // Only the year is padded to two digits; day and month keep a single digit when they have one.
    return QStringLiteral("Copias%1%2%3.txt")
        .arg(fecha.day())
        .arg(fecha.month())
        .arg(fecha.year() % 100, 2, 10, QLatin1Char('0'));
}

QString NombreDiaSemana(const QDate &fecha)
{
    static const char *const nombres[] = {"LUNES",   "MARTES", "MIERCOLES", "JUEVES",
                                          "VIERNES", "SABADO", "DOMINGO"};
    // dayOfWeek gives 1 for Monday through 7 for Sunday and 0 for an invalid date, which yields an
    // empty name.
    const int d = fecha.dayOfWeek();
    return d >= 1 && d <= 7 ? QString::fromLatin1(nombres[d - 1]) : QString();
}

QString resumenImpedido(const QString &ruta)
{
    // When nothing blocks the path this is empty; otherwise the sentence names the folder, made
    // absolute, followed by that reason.
    const QString enMedio = safefiles::inTheWayText(QDir::toNativeSeparators(ruta));
    if (enMedio.isEmpty())
        return {};
    return QStringLiteral("No se puede escribir el resumen de las copias en la carpeta %1: %2.")
        .arg(QDir::toNativeSeparators(QFileInfo(ruta).absolutePath()), enMedio);
}

ResumenCopias::ResumenCopias(const QString &carpeta, const QDateTime &inicio)
    : m_carpeta(carpeta), m_inicio(inicio)
{
}

QString ResumenCopias::ruta() const
{
    return rutaEn(m_carpeta);
}

QString ResumenCopias::rutaEn(const QString &otraCarpeta) const
{
    return QDir(otraCarpeta).filePath(nombre());
}

void ResumenCopias::escribir(const QByteArray &bytes, bool nuevo)
{
    // Checked first so that a missing folder gives error 76 rather than a write failure.
    if (!QFileInfo(m_carpeta).isDir())
        throw BvError(76, kOrigen, QStringLiteral("No se encuentra la ruta de acceso."));
    // The log may stand in the backup folder, where others can write: a new one is made under a
    // name of its own and put in place of the day's earlier one; later lines go to that file
    // only, never through a link put in its place.
    const QString destino = ruta();
    // Every other failure shares this error 70 text: the destination path, then a bracketed or
    // colon-led reason.
    auto fallo = [&](const QString &motivo) {
        return BvError(70, kOrigen, QStringLiteral("No se puede escribir el resumen de las copias %1%2.")
                                        .arg(QDir::toNativeSeparators(destino), motivo));
    };
    if (nuevo) {
        db::sweepBackups(m_carpeta);
        safefiles::TempFile f(m_carpeta, nombre(), db::backupTempKind());
        if (!f.write(bytes) || !f.sync())
            throw fallo(QStringLiteral(" [%1]").arg(qt_error_string(f.error())));
        // A failed placement tries resumenImpedido first, so a file or folder in the way gets its
        // own sentence before the generic text.
        if (!f.place(destino)) {
            if (const QString impedido = resumenImpedido(destino); !impedido.isEmpty())
                throw BvError(70, kOrigen, impedido);
            throw fallo(QStringLiteral(" [%1]").arg(qt_error_string(f.error())));
        }
        return;
    }
    QFile f;
    switch (safefiles::openForAppending(destino, f)) {
    case safefiles::ReadState::Ok:
        // only to the log this run wrote, never to another user's put in its place
        if (!safefiles::otherOwner(destino).isEmpty())
            throw fallo(QStringLiteral(": ") + safefiles::foreignText(destino));
        break;
    case safefiles::ReadState::NotRegular:
        throw fallo(QStringLiteral(": ") + safefiles::notRegularText(destino));
    // Any other open state is reported with the text of the current errno.
    default:
        throw fallo(QStringLiteral(" [%1]").arg(qt_error_string(errno)));
    }
    // A short write counts as a failure, as does a failed flush, so each line is on disk before
    // the call returns.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw fallo(QStringLiteral(" [%1]").arg(f.errorString()));
}

void ResumenCopias::CrearResumen()
{
    // Three blank lines, 18 spaces before the title, a rule of 80 '=' and a blank line, written
    // with nuevo true so it replaces the day's earlier log.
    const QString cabecera = kCrLf + kCrLf + kCrLf + QString(18, QLatin1Char(' '))
                             + QStringLiteral("Resumen Copias Seguridad     Dia: ")
                             + m_inicio.date().toString(QStringLiteral("dd/MM/yyyy")) + kCrLf
                             + QString(80, QLatin1Char('=')) + kCrLf + kCrLf;
    escribir(cp1252::encode(cabecera), true);
}

void ResumenCopias::AnadirResumen(const QString &texto)
{
    escribir(cp1252::encode(QLatin1Char(' ') + texto + kCrLf), false);
}

void ResumenCopias::CerrarResumen(int creados, int fallidos)
{
    // With nothing copied and nothing failed, the closing block is left out and only this warning
    // line is written.
    if (creados == 0 && fallidos == 0) {
        AnadirResumen(QStringLiteral("****** NO SE HAN ENCONTRADO FICHEROS PARA REALIZAR LAS "
                                     "COPIAS. REVISE LA CONFIGURACION. *****"));
        return;
    }
    // 29 '=' on each side of the 22-character title make an 80-character line, as wide as the
    // header's rule.
    const QString igual(29, QLatin1Char('='));
    AnadirResumen(kCrLf + igual + QStringLiteral("- F I N  C O P I A S -") + igual + kCrLf);
    // Each count is right-aligned in 10 characters after 10 spaces; with AnadirResumen's leading
    // space, a count of 7 stands in column 21.
    AnadirResumen(QString(10, QLatin1Char(' ')) + QStringLiteral("%1").arg(creados, 10)
                  + QStringLiteral(" Ficheros creados correctamente."));
    if (fallidos > 0)
        AnadirResumen(QString(10, QLatin1Char(' ')) + QStringLiteral("%1").arg(fallidos, 10)
                      + QStringLiteral(" Ficheros no copiados."));
}

static QString quince(const QString &nombre)
{
    // Keeps the database column aligned: a 19-character name loses its last 4, and "NOMINAS" gains
    // 8 trailing spaces.
    return nombre.left(15).leftJustified(15, QLatin1Char(' '));
}

QString ResumenCopias::entradaCreada(const QString &base, const QTime &hora)
{
    // H gives the hour without a leading zero, as in 9:05:03.
    return QStringLiteral("= = = COPIA CREADA DEL FICHERO:  ") + quince(base)
           + QStringLiteral(" a las ") + hora.toString(QStringLiteral("H:mm:ss"));
}

QString ResumenCopias::entradaSinFichero(const QString &base, const QString &motivo)
{
    return QStringLiteral("+ + + NO SE HA CREADO LA COPIA DEL FICHERO:  ") + quince(base)
           + (motivo.isEmpty() ? QString() : QStringLiteral(" Motivo: ") + motivo);
}

QString ResumenCopias::entradaError(const QString &base, const QString &texto)
{
    return QStringLiteral("    ++ ") + texto + QStringLiteral(" (") + base + QLatin1Char(')');
}

} // namespace bv::sqltools
