/*
 * Runs the document manager's start-up as a chain of named steps and keeps the factory that makes
 * the browser window. Each step runs through paso, which catches BvError and std::exception,
 * reports them in a box titled kTituloVuDav that names the step, and lets the next step run.
 * Settings pass from step to step through DocState. A frame that was never made ends the start-up
 * early.
 */
#include "mmain.h"

#include "bverror.h"
#include "carpetas.h"
#include "dialogs.h"
#include "docstate.h"
#include "frmini1.h"
#include "idioma.h"

#include <QMdiSubWindow>
#include <exception>

namespace bv::documentos {
namespace {
FabricaNavegador &fabrica()
{
    // Function-local static, made on first use and empty until setFabricaNavegador replaces it.
    static FabricaNavegador f;
    return f;
}
} // namespace

void setFabricaNavegador(FabricaNavegador f)
{
    fabrica() = std::move(f);
}

FabricaNavegador fabricaNavegador()
{
    // Returns a copy, so the caller keeps a usable factory even if another is set afterwards.
    return fabrica();
}

} // namespace bv::documentos

namespace {

void informar(const QString &paso, const QString &descripcion)
{
    bv::StandardRequest r;
    r.text = descripcion + QStringLiteral("\n\n(") + paso + QLatin1Char(')');
    r.flags = 0;
    r.title = QString::fromLatin1(kTituloVuDav);
    bv::dialogs().standardBox(r);
}

// Runs one step under the start-up's handler.
void paso(const QString &nombre, const std::function<void()> &f)
{
    try {
        f();
    } catch (const BvError &e) {
        // Error 87 is dropped without a message; any other thrown type is not caught here and
        // leaves MainDocumentos.
        if (e.numero() != 87)
            informar(nombre, e.descripcion());
    } catch (const std::exception &e) {
        informar(nombre, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

Frmini1 *MainDocumentos(const QString &lineaComandos)
{
    DocState.LineaComandos = lineaComandos;
    paso(QStringLiteral("Lectura de la línea de órdenes y de la configuración"),
         [] { LeerParametros(DocState.LineaComandos); });
    DocState.RutaLogCorreo = DocState.RutaAplicacion;
    paso(QStringLiteral("Preparación de las carpetas de documentos"), [] {
        // A NIF that cannot name a folder is dropped with its client (and company), so that the
        // window opens on what the folders made allow.
        DocValues &s = DocState;
        // The client is checked first; a refused company below clears the client anyway and
        // switches to the general view.
        if (!s.SoloGenerales && !s.NifCliente.isEmpty() && !AceptarNif(s.NifCliente, true)) {
            s.NifCliente.clear();
            s.NomCliente.clear();
            s.CodCliente = QStringLiteral("0");
        }
        if (!s.SoloGenerales && !AceptarNif(s.NifEmpresa, false)) {
            s.NifEmpresa.clear();
            s.NomEmpresa.clear();
            s.NifCliente.clear();
            s.NomCliente.clear();
            s.CodEmpresa = s.CodCliente = QStringLiteral("0");
            s.SoloGenerales = true;
            s.VistaEmpresa = false;
        }
        QString error;
        // A failure with no message passes silently; one with text becomes error 75, reported
        // under this step's name.
        if (!PrepararCarpetas(&error) && !error.isEmpty())
            throw BvError(75, QStringLiteral("VuDav"), error);
    });
    paso(QStringLiteral("Fichero de idioma"), [] { CargarIdioma(); });

    Frmini1 *frame = nullptr;
    paso(QStringLiteral("Ventana principal"), [&] {
        frame = new Frmini1;
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->rellenarPaneles();
        frame->show();
    });
    // Null only when the frame step threw before the frame was assigned; the browser step is then
    // skipped.
    if (!frame)
        return nullptr;
    paso(QStringLiteral("Ventana de documentos"), [frame] {
        // No factory, or one that returns null, leaves the frame open alone.
        if (const auto f = bv::documentos::fabricaNavegador()) {
            if (QWidget *navegador = f(frame))
                frame->abrirVentana(navegador, true);
        }
    });
    return frame;
}
