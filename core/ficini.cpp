/*
 * Reads and writes settings files through bv::profile after resolving each path with
 * bv::paths::local(). Every call runs inside withError, so any failure reaches the caller as a
 * BvError carrying that routine's own source. A read also tightens the workstation settings file,
 * once per path per process. The two Confi flags, truth tests and check-box values build on
 * LeerIni.
 */
#include "ficini.h"

#include "bverror.h"
#include "paths.h"
#include "profile.h"
#include "scrambler.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <exception>
#include <new>

namespace {

const QString kConfi = QStringLiteral("Confi");

// The profile functions' buffer holds 1024 characters with the terminating NUL.
constexpr int kMaxValue = 1023;

// Any failure inside a settings routine reaches the caller as that routine's error, with
// the underlying error's text kept as help.
template<typename F>
auto withError(const QString &origen, const QString &descripcion, F body)
{
    try {
        return body();
    } catch (const BvError &e) {
        if (e.origen() == origen)
            throw;
        throw BvError(e.numero(), origen, descripcion, e.descripcion());
    } catch (const std::bad_alloc &e) {
        throw BvError(7, origen, descripcion, QString::fromLocal8Bit(e.what()));
    } catch (const std::exception &e) {
        throw BvError(51, origen, descripcion, QString::fromLocal8Bit(e.what()));
    }
}

// The workstation's settings file keeps the update account's password: one that an earlier
// version left open to all is closed to its owner when a program first reads it (a write
// closes it too, but unchanged values are never written).
void cerrarAjustesEquipo(const QString &fichero)
{
    // The name check ignores case and ignores the folder, so only a file named VurUdo.ini is
    // handled.
    if (QFileInfo(fichero).fileName().compare(QLatin1String("VurUdo.ini"), Qt::CaseInsensitive) != 0)
        return;
    // Shared by all threads: the lock makes check-and-insert one step. A path is marked before its
    // permissions change, so each path is handled only once per process, even if that change
    // fails.
    static QMutex mutex;
    static QSet<QString> vistos;
    {
        const QMutexLocker cerrojo(&mutex);
        if (vistos.contains(fichero))
            return;
        vistos.insert(fichero);
    }
    if (bv::paths::isMachineSettingsFile(fichero))
        bv::paths::keepToOwner(fichero);
}

bool flagOn(const QString &key)
{
    // The stored value is passed through Decodificar and then compared case-sensitively with "S".
    return Decodificar(LeerIni(kConfi, key, bv::paths::sharedSettingsFile())) ==
           QLatin1String("S");
}

} // namespace

QString LeerIni(const QString &seccion, const QString &clave, const QString &fichero)
{
    static const QString origen = QStringLiteral("Leer Valor Ini");
    static const QString descripcion = QStringLiteral("No se Puede Leer del Archivo .INI");
    return withError(origen, descripcion, [&] {
        const QString local = bv::paths::local(fichero);
        cerrarAjustesEquipo(local);
        const bv::profile::ReadResult r = bv::profile::readString(seccion, clave, local);
        // The throw uses this routine's own source, so withError passes it through as it is, with
        // the native path in front of the profile's error text.
        if (!r.ok)
            throw BvError(75, origen, descripcion,
                          QDir::toNativeSeparators(local) + QStringLiteral(": ") + r.error);
        return r.value.left(kMaxValue);
    });
}

bool GrabarIni(const QString &seccion, const QString &clave, const QString &valor,
               const QString &fichero)
{
    return withError(QStringLiteral("Grabar Valor en Fichero INI"),
                     QStringLiteral("No se puede escribir en el Fichero INI"), [&] {
                         return bv::profile::writeString(seccion, clave, valor,
                                                         bv::paths::local(fichero));
                     });
}

bool BorrarSeccionIni(const QString &seccion, const QString &fichero)
{
    return withError(QStringLiteral("Borrar Valor en Fichero INI"),
                     QStringLiteral("No se puede escribir en el Fichero INI"), [&] {
                         return bv::profile::removeSection(seccion, bv::paths::local(fichero));
                     });
}

bool PedirUsuario()
{
    return flagOn(QStringLiteral("Pedusu"));
}

bool AplicacionBloqueada()
{
    return flagOn(QStringLiteral("BloqueoApli"));
}

bool EsVerdadero(const QVariant &valor)
{
    // A null or invalid variant counts as false before its type is looked at.
    if (valor.isNull() || !valor.isValid())
        return false;
    switch (valor.typeId()) {
    case QMetaType::Bool:
        return valor.toBool();
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar: {
        // Text is tested as text only: "s" and "S" are true, but "x" and "si" are false. The
        // string "1" is false too, because this branch returns before the numeric test.
        const QString s = valor.toString();
        return s.toUpper() == QLatin1String("S") || s == QLatin1String("X");
    }
    default:
        break;
    }
    // Any other type goes through a numeric conversion, so int 1 and -1 are true while 2 is false.
    bool ok = false;
    const double d = valor.toDouble(&ok);
    return ok && (d == 1 || d == -1);
}

QString ValorCheck(int valor, const QString &tag)
{
    // Only 1 counts as ticked, so the greyed state 2 gives "N".
    if (valor != 1)
        return QStringLiteral("N");
    return tag == QLatin1String("X") ? QStringLiteral("X") : QStringLiteral("S");
}

QString ValorCheck(Qt::CheckState estado, const QString &tag)
{
    // Qt::PartiallyChecked maps to 0 and gives "N".
    return ValorCheck(estado == Qt::Checked ? 1 : 0, tag);
}
