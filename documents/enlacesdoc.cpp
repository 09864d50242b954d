/*
 * Fills the browser window's hooks (EnlacesDocumentos) with lambdas that hand each call on to the
 * selection, mail and help routines, then installs the set. Each selection hook builds a fresh
 * ControlesSeleccion from the window's widgets. Its callbacks reach the window through a QPointer,
 * so they do nothing once the window is gone. Mail state is kept per window in a static hash: it
 * is created on first use and deleted when the window is destroyed.
 */
#include "enlacesdoc.h"

#include "controles.h"
#include "correo.h"
#include "frmayuda.h"
#include "frmdocumentos.h"
#include "seleccion.h"

#include <QHash>
#include <QLabel>
#include <QPointer>

namespace {

// Copies the window's widget pointers into a new ControlesSeleccion on every call, so each hook
// sees the window's current widgets.
ControlesSeleccion controles(frmDocumentos &f)
{
    ControlesSeleccion c;
    c.form = &f;
    c.CmbApli = f.CmbApli;
    c.LblRegimen = f.LblRegimen;
    c.txtRegimen = f.txtRegimen;
    c.TxtEmp = f.TxtEmp;
    c.LblTitemp = f.LblTitemp;
    c.LblEmp = f.LblEmp;
    c.Lbldes = f.Lbldes;
    c.PicCli = f.PicCli;
    c.lblCli = f.lblCli;
    c.txtNifCli = f.txtNifCli;
    c.NifEmpresaElegida = &f.NifEmpresaElegida;
    // A QPointer turns null when the window is destroyed, so a callback kept beyond the window's
    // life skips the call.
    QPointer<frmDocumentos> w(&f);
    c.CambiarVista = [w](bool general) {
        if (w)
            w->CambiarVista(general);
    };
    c.botonCliente = [w] {
        if (w)
            w->CmdCli_Click();
    };
    c.marcarCliente = [w] {
        if (w)
            w->marcarCabecera(2);
    };
    return c;
}

// The mail state of each open browser window.
QHash<const frmDocumentos *, EstadoCorreo *> &estados()
{
    static QHash<const frmDocumentos *, EstadoCorreo *> h;
    return h;
}

EstadoCorreo &estado(frmDocumentos &f)
{
    // operator[] inserts a null entry on the first lookup for a window; that null is the cue to
    // create its state.
    EstadoCorreo *&e = estados()[&f];
    if (!e) {
        e = new EstadoCorreo;
        // take() removes the entry and returns its pointer for deletion. The captured pointer is
        // only used as a key and is never dereferenced after destruction.
        QObject::connect(&f, &QObject::destroyed, [p = &f] { delete estados().take(p); });
    }
    return *e;
}

} // namespace

namespace bv::documentos {

void instalarEnlaces()
{
    // Starts from the hooks already installed, so any hook not set below keeps its previous value.
    bv::docs::EnlacesDocumentos e = bv::docs::enlacesDocumentos();
    e.CargarConfCorreo = [](frmDocumentos &f) {
        EstadoCorreo &s = estado(f);
        CargarConfCorreo(s);
        // The loaded settings are copied into the window's own fields, which the window reads.
        f.CorreoDisponible = s.CorreoDisponible;
        f.UsarOutlook = s.UsarOutlook;
        f.VerMensajeOutlook = s.VerMensajeOutlook;
        f.CorreoCliente = s.CorreoCliente;
    };
    e.EnviarDocumentos = [](frmDocumentos &f) {
        QStringList ficheros;
        const QString carpeta = f.carpetaListada();
        for (const QString &n : f.ficherosSeleccionados())
            ficheros << carpeta + QLatin1Char('/') + n;
        EnviarDocumentos(estado(f), ficheros);
    };
    e.MostrarAyuda = [](frmDocumentos &f) { MostrarAyuda(&f, QString()); };
    e.CmbApli_Click = [](frmDocumentos &f) {
        ControlesSeleccion c = controles(f);
        CmbApli_Click(c);
    };
    e.CmbApli_KeyPress = [](frmDocumentos &f, int tecla) {
        ControlesSeleccion c = controles(f);
        return CmbApli_KeyPress(c, tecla);
    };
    e.TxtEmp_Intro = [](frmDocumentos &f) {
        ControlesSeleccion c = controles(f);
        TxtEmp_Intro(c);
    };
    e.lblCli_Click = [](frmDocumentos &f) {
        ControlesSeleccion c = controles(f);
        lblCli_Click(c);
    };
    e.ElegirCliente = [](frmDocumentos &f) {
        ControlesSeleccion c = controles(f);
        ElegirCliente(c);
    };
    e.ActualizarSesion = [](frmDocumentos &f, const QString &nif) {
        ControlesSeleccion c = controles(f);
        // A rejected NIF resets the client display through ClienteRechazado and returns false. An
        // accepted one updates the display and the session panel with the tag txtNifCli now holds.
        if (!ActualizarSesion(f.NifEmpresaElegida, nif)) {
            ClienteRechazado(c);
            return false;
        }
        ClienteAceptado(c);
        PanelSesion(f.txtNifCli->tag());
        return true;
    };
    e.MiraP = [](int prog) { return MiraP(prog); };
    bv::docs::instalarEnlacesDocumentos(e);
}

} // namespace bv::documentos
