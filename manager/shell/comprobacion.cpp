/*
 * Background checks of the launcher's main window: the copy reminder from Copias.ini, the choice
 * of local start page, whether a task runs now, and the agenda start. ActualizarAvisos runs once
 * through TimerSegundoPlano. It does the home page, copy reminder, connection panel and update
 * check in that order, then lays out the notification panel. The tooltips of LblCop and LblAvi
 * carry the reminder and update texts between these steps. Because steps call out to navigation
 * and hooks, a QPointer and appState().Cerrando are checked before the window is used again.
 */
#include "comprobacion.h"

#include "appstate.h"
#include "basedatos.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "paths.h"
#include "conversion.h"
#include "ficini.h"
#include "formularios.h"
#include "frmbase.h"
#include "frmini1.h"
#include "ganchos.h"
#include "lanzador.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QWebEngineView>

using bv::twips;

namespace bv {

std::optional<QString> recordatorioCopias(const QDate &today)
{
    const QString file = appState().RutaInstalacion + QStringLiteral("\\datos\\Copias.ini");
    // A value FechaValida rejects, or one that gives FechaCero, reads as no date; for a program
    // that counts as due.
    auto fecha = [&](const char *key) -> QDate {
        try {
            const QDateTime d =
                FechaValida(LeerIni(QStringLiteral("Copias"), QString::fromLatin1(key), file));
            return d == FechaCero() ? QDate() : d.date();
        } catch (const BvError &) {
            return {};  // not a date: no copy recorded
        }
    };
    if (fecha("FechaCopias") == QDate(2090, 1, 1))
        return std::nullopt;
    struct Program {
        const char *name;
        const char *key;
        quint8 code;
    };
    static const Program programs[] = {
        {"Nómina, ", "FechaNomina", 3},         {"Estimación, ", "FechaOsi", 1},
        {"Contabilidad, ", "FechaContabilidad", 5}, {"Facturación, ", "FechaFactura", 2},
        {"Renta, ", "FechaRenta", 4},
    };
    QString text = QStringLiteral("De los programas: ");
    bool due = false;
    // Only programs ProgramaInstalado confirms are checked. With a last copy on the 1st, today the
    // 11th is 10 days and not due, while the 12th is due.
    for (const Program &p : programs) {
        if (!ProgramaInstalado(p.code))
            continue;
        const QDate last = fecha(p.key);
        if (!last.isValid() || last.daysTo(today) > 10) {
            text += QString::fromUtf8(p.name);
            due = true;
        }
    }
    // The empty text, unlike nullopt, makes the caller clear LblCop's tooltip; nullopt leaves the
    // earlier tooltip as it was.
    if (!due)
        return QString();
    // Each name ends in ", ", so chopping two characters turns "De los programas: Nómina, Renta, "
    // into "De los programas: Nómina, Renta".
    text.chop(2);
    return text;
}

QString paginaLocal()
{
    const AppState &s = appState();
    return s.RutaInstalacion + (s.Colaborador.empresa.isEmpty() ? QStringLiteral("\\inicio.htm")
                                                                : QStringLiteral("\\inicio_kv.htm"));
}

bool tareaEnCurso()
{
    // The server's getdate() decides "now", so the workstation clock plays no part. BETWEEN
    // includes both bounds.
    return HayRegistros(QStringLiteral("SELECT getdate(),* FROM [tareas] where getdate() between "
                                       "fecha_comienzo and fecha_fin"),
                        appState().Conexiones.Principal);
}

} // namespace bv

void LanzarAgendaAvisos()
{
    const AppState &s = appState();
    // A step that fails counts as passed.
    if (bv::existingFile(s.RutaInstalacion + QStringLiteral("\\vazov.exe")).isEmpty())
        return;
    // respondio records only whether the server answered the question; the question's result
    // itself is not used.
    bool respondio = true;
    try {
        ExisteBaseDatos(QStringLiteral("brivane"), s.Conexiones.Master);
    } catch (const BvError &) {
        respondio = false;
    }
    // When the server answers, a main database it does not list, or lists but cannot open (its
    // file gone), is missing: the launcher's message says so once and the agenda, which would
    // only fail on it, is not started.
    if (respondio && !FrmBase::ExisteBasePrincipal())
        return;
    // If tareaEnCurso throws, hay stays true and the agenda is started as though a task ran.
    bool hay = true;
    try {
        hay = bv::tareaEnCurso();
    } catch (const BvError &) {
        hay = true;
    }
    if (!hay)
        return;
    bv::iniciarPrograma(bv::agendaCommandLine(), 6);
}

void FrmBase::TimerSegundoPlano_Timer()
{
    // Stopped first so no further timeout arrives while ActualizarAvisos runs.
    TimerSegundoPlano->stop();
    // A non-empty Tag marks that the check has already run, so a restarted timer stops without
    // repeating it.
    if (!TimerSegundoPlano->property("Tag").toString().isEmpty())
        return;
    TimerSegundoPlano->setProperty("Tag", QStringLiteral("1"));
    ActualizarAvisos(true, true);
}

void FrmBase::setConnectionPanel(bool connected)
{
    if (!m_main)
        return;
    QLabel *panel = m_main->panel(4);
    if (!panel)
        return;
    // The icon label is created on first use as the child Panel4Img and reused afterwards. It sits
    // at x 3, vertically at (height − 16) / 2 clamped to 0; a 22-pixel panel puts it at y 3. The
    // indent of 22 keeps the text clear of the 16-pixel icon.
    auto *img = panel->findChild<QLabel *>(QStringLiteral("Panel4Img"));
    if (!img) {
        img = new QLabel(panel);
        img->setObjectName(QStringLiteral("Panel4Img"));
        img->setGeometry(3, qMax(0, (panel->height() - 16) / 2), 16, 16);
        panel->setIndent(22);
    }
    img->setPixmap(connected ? ImgCor->pixmap() : ImgErr->pixmap());
    img->show();
    panel->setText(connected ? QStringLiteral("Conectado") : QStringLiteral("Desconectado"));
}

void FrmBase::esperarPortal()
{
    // The flag is set before the main-window check, so it is set even when there is no panel to
    // blank.
    m_esperandoPortal = true;
    if (!m_main)
        return;
    if (QLabel *panel = m_main->panel(4)) {
        panel->clear();
        if (auto *img = panel->findChild<QLabel *>(QStringLiteral("Panel4Img")))
            img->hide();
    }
}

void FrmBase::ActualizarAvisos(bool avisos, bool inicio)
{
    QPointer<FrmBase> self(this);
    AppState &s = appState();
    // 1. Home page.
    if (inicio) {
        // "S" loads the remote home page and "N" the local one; any other value leaves the choice
        // to the checkInternet hook.
        if (s.ConInter == QLatin1String("S"))
            navegar(QUrl(direccionInicio()));
        else if (s.ConInter == QLatin1String("N"))
            navegar(bv::paginaLocal());
        else
            bv::callHook(bv::shellHooks().checkInternet);
    }
    // navegar or the hook may have destroyed the window; the QPointer then reads null.
    if (!self)
        return;
    // 2. Copy reminder.
    if (avisos) {
        if (const std::optional<QString> text = bv::recordatorioCopias(bv::Clock::today()))
            LblCop->setToolTip(*text);
    }
    // 3. Connection state and update check.
    if (inicio) {
        const bool online = s.ConInter == QLatin1String("S");
        // Online, the state shows once the portal has answered (its load or its error): a
        // stored "S" without a network must not read "Conectado" meanwhile.
        if (online)
            esperarPortal();
        else
            setConnectionPanel(false);
        // A check that finds nothing clears LblAvi's tooltip. A non-empty result keeps whatever
        // tooltip the hook set on the LblAvi it was given.
        if (online) {
            const auto &check = bv::shellHooks().checkUpdates;
            const QString found = check ? check(LblAvi) : QString();
            if (s.Cerrando || !self)
                return;
            if (found.isEmpty())
                LblAvi->setToolTip(QString());
        }
    }
    // 4. Notification panel.
    const bool cop = !LblCop->toolTip().isEmpty();
    const bool avi = !LblAvi->toolTip().isEmpty();
    if (!cop && !avi) {
        PicMen->hide();
    } else {
        PicMen->move(width() - PicMen->width() - twips(400),
                     height() - PicMen->height() - twips(75));
        // Positions are in twips: two notices stack at 75 and 375, and a single one sits at 200.
        if (cop && avi) {
            LblCop->move(LblCop->x(), twips(75));
            LblAvi->move(LblAvi->x(), twips(375));
        } else if (cop) {
            LblCop->move(LblCop->x(), twips(200));
        } else {
            LblAvi->move(LblAvi->x(), twips(200));
        }
        if (cop)
            LblCop->Globo(LblCop->toolTip(), QStringLiteral("Copias"), 2);
        if (avi)
            LblAvi->Globo(LblAvi->toolTip(), QStringLiteral("Actualizaciones"), 1);
        LblCop->setVisible(cop);
        LblAvi->setVisible(avi);
        PicMen->show();
        PicMen->raise();
        // The notification area's balloon, while the manager sits there.
        if (m_main && m_main->trayAvailable() && m_main->trayIcon()->isVisible()) {
            if (cop)
                m_main->trayIcon()->showMessage(QStringLiteral("Copias"), LblCop->toolTip(),
                                                QSystemTrayIcon::Warning);
            if (avi)
                m_main->trayIcon()->showMessage(QStringLiteral("Actualizaciones"),
                                                LblAvi->toolTip(), QSystemTrayIcon::Information);
        }
    }
    // 5. Closed meanwhile: leave no window behind.
    if (s.Cerrando)
        DescargarFormularios();
}

void FrmBase::WebBrowser1_NavigateError(const QUrl &url, int statusCode)
{
    if (statusCode == 200)
        return;
    const QString page = bv::paths::local(bv::paginaLocal());
    const QString failed = url.isLocalFile() ? url.toLocalFile() : url.toString();
    // A failure of the local page itself is ignored. The comparison is case-insensitive, both as
    // written and as an absolute path. Falling back to the same page would otherwise keep raising
    // its own error.
    if (failed.toUpper() == page.toUpper() ||
        QFileInfo(failed).absoluteFilePath().toUpper() == QFileInfo(page).absoluteFilePath().toUpper())
        return;
    // With ConInter at "N", a later ActualizarAvisos with inicio goes straight to the local page.
    appState().ConInter = QStringLiteral("N");
    setConnectionPanel(false);
    navegar(bv::paginaLocal());
}
