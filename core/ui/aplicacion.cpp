/*
 * Routes errors that no handler caught to one message box at a time, and installs Qt's Spanish
 * translator when the application starts. The two mostrarErrorNoCapturado overloads build the text
 * and pass it to mostrar, which holds it in g_pendientes while an earlier box is still open.
 * Aplicacion::notify catches a BvError or a standard exception thrown while an event is delivered,
 * and sends it down the same path.
 */
#include "aplicacion.h"

#include "bverror.h"
#include "mensajes.h"

#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace {

// Texts that arrived while a box was open, kept in arrival order; a text already waiting is not
// added again.
QStringList g_pendientes;
bool g_mostrando = false;

// A call made while an earlier call is still inside MostrarMensaje only queues its text. The outer
// call then shows each queued text in turn and clears g_mostrando only when the queue is empty.
void mostrar(const QString &texto)
{
    qWarning().noquote() << "Error no controlado:" << texto;
    if (g_mostrando) {
        if (!g_pendientes.contains(texto))
            g_pendientes.append(texto);
        return;
    }
    g_mostrando = true;
    QString siguiente = texto;
    for (;;) {
        MostrarMensaje(siguiente, 16);
        if (g_pendientes.isEmpty())
            break;
        siguiente = g_pendientes.takeFirst();
    }
    g_mostrando = false;
}

} // namespace

namespace bv {

bool cargarTraduccionesQt()
{
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale espanol(QLocale::Spanish, QLocale::Spain);
    // Parented to the application object, so it lives as long as the application; it is deleted
    // here only when loading fails.
    auto *qt = new QTranslator(QCoreApplication::instance());
    // "qt_es" pulls in the module catalogues (qtbase_es and the others installed).
    if (!qt->load(espanol, QStringLiteral("qt"), QStringLiteral("_"), carpeta)) {
        delete qt;
        qWarning().noquote() << "No se han encontrado las traducciones de Qt en" << carpeta;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

void mostrarErrorNoCapturado(const BvError &error)
{
    // Example: source "Ventas" with an empty description and number 5 gives "Ventas:\r\nError 5";
    // with no source the text starts at the description.
    QString texto = error.origen().isEmpty() ? QString() : error.origen() + QStringLiteral(":\r\n");
    texto += error.descripcion().isEmpty() ? QStringLiteral("Error %1").arg(error.numero())
                                            : error.descripcion();
    mostrar(texto);
}

void mostrarErrorNoCapturado(const std::exception &error)
{
    mostrar(QStringLiteral("Error interno del programa:\r\n") + QString::fromLocal8Bit(error.what()));
}

Aplicacion::Aplicacion(int &argc, char **argv) : QApplication(argc, argv)
{
    m_traducciones = cargarTraduccionesQt();
}

Aplicacion::~Aplicacion() = default;

bool Aplicacion::notify(QObject *receiver, QEvent *event)
{
    try {
        // After the error is shown, false reports the event as unhandled, and the exception goes
        // no further than this call.
        return QApplication::notify(receiver, event);
    } catch (const BvError &e) {
        mostrarErrorNoCapturado(e);
    } catch (const std::exception &e) {
        mostrarErrorNoCapturado(e);
    }
    return false;
}

} // namespace bv
