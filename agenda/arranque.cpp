#include "arranque.h"

#include "basedatos.h"
#include "bverror.h"
#include "cadenaconexion.h"
#include "dialogs.h"
#include "singleinstance.h"
#include "sysnames.h"

#include <memory>

AgendaValues AgendaState;

namespace {

const QString kCatalogo = QStringLiteral("Initial Catalog=Brivane;Data Source=");

std::unique_ptr<bv::SingleInstance> &instanciaActual()
{
    static std::unique_ptr<bv::SingleInstance> instance;
    return instance;
}

int g_codigoSalida = 0;

BvError subindice()
{
    return BvError(9, QStringLiteral("VaZov"), QStringLiteral("Subíndice fuera del intervalo"));
}

// `texto` in the standard message box of the start-up, with the icon of `flags`.
void avisarArranque(const QString &texto, int flags)
{
    bv::StandardRequest request;
    request.text = texto;
    request.flags = flags;
    request.title = QString::fromLatin1(kTituloPrograma);
    bv::dialogs().standardBox(request);
}

// A start-up step's error, with the server it was started on.
void informarArranque(const BvError &e)
{
    avisarArranque(e.descripcion() + QLatin1Char(' ') + AgendaState.NomServidor, 0);
}

// The user's name as the main database keeps it (the launch line carries only the code);
// empty when it cannot be read: the status bar then shows no name, nothing else depends on it.
QString nombreUsuario(const QString &codigo)
{
    try {
        Recordset rs;
        AbrirConsulta(rs, QStringLiteral("SELECT nom FROM usuarios WHERE usu = ") + bv::sqlQuote(codigo),
                      adOpenForwardOnly, AgendaState.CadenaConexion);
        const QString nombre = rs.EOF_() ? QString() : SinNulo(rs.value(0)).trimmed();
        CerrarConsulta(rs);
        return nombre;
    } catch (const BvError &) {
        return {};
    }
}

} // namespace

void resetAgendaState()
{
    AgendaState = AgendaValues();
}

void LeerLineaComandos(const QString &linea)
{
    if (linea.isEmpty()) {
        AgendaState.CodUsu = QStringLiteral("001");
        AgendaState.NomUsu = QStringLiteral("Usuario");
        AgendaState.NomServidor = NombreEquipoUsuarioFiltrado(false).toUpper() + QLatin1String("\\BRIVANE");
        AgendaState.CadenaConexion = ConnectionPrefix(QStringLiteral("S")) + kCatalogo + AgendaState.NomServidor;
        return;
    }
    const QStringList campos = linea.split(QLatin1Char('|'));
    AgendaState.CodUsu = campos.at(0).trimmed();
    if (campos.size() < 2) throw subindice();
    const QString login = campos.at(1).trimmed();
    if (campos.size() < 3) throw subindice();
    AgendaState.NomServidor = campos.at(2).trimmed();
    AgendaState.CadenaConexion = ConnectionPrefix(login) + kCatalogo + AgendaState.NomServidor;
}

void CrearTablaTareas()
{
    const QString &cadena = AgendaState.CadenaConexion;
    if (ProbarColumna(QStringLiteral("tareas"), QStringLiteral("id"), cadena)) {
        if (HayRegistros(QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                                        "TABLE_NAME='tareas' AND COLUMN_NAME='usu'"),
                         cadena))
            return;
        EjecutarSql(QStringLiteral("ALTER TABLE tareas ADD usu nvarchar(3) NULL "), cadena);
        EjecutarSql(QStringLiteral("update tareas set usu = ") + bv::sqlQuote(AgendaState.CodUsu)
                        + QLatin1Char(' '),
                    cadena);
        return;
    }
    EjecutarSql(QStringLiteral(
                    "Create table tareas ( id int NULL,usu nvarchar(3) NULL,Asunto nvarchar(100) NULL,"
                    "Fecha_Comienzo smalldatetime NULL,Fecha_Fin smalldatetime NULL,Aviso nvarchar(1) NULL,"
                    "Tiempo_Aviso int NULL,Estado nvarchar(1) NULL,Fecha_aviso smalldatetime NULL,Nota ntext )"),
                cadena);
}

bool Main(const QString &linea, const std::function<void()> &mostrar)
{
    // Each step runs under the one handler: an error is reported and the next step follows;
    // error 87 ends the start-up silently.
    auto paso = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const BvError &e) {
            if (e.numero() == 87) return false;
            if (e.numero() != 0) informarArranque(e);
        }
        return true;
    };

    g_codigoSalida = 0;
    auto &inst = instanciaActual();
    inst = std::make_unique<bv::SingleInstance>(QStringLiteral("vazov"));
    switch (inst->start()) {
    case bv::SingleInstance::Start::First:
        break;
    case bv::SingleInstance::Start::Running:
        inst->askToShow();
        inst.reset();
        return false;
    case bv::SingleInstance::Start::CannotLock:
    case bv::SingleInstance::Start::OpenElsewhere: {
        // Not another agenda of this computer: the start cannot go on, and says why.
        avisarArranque(inst->failureText(), 16);
        inst.reset();
        g_codigoSalida = 1;
        return false;
    }
    }

    AgendaState.CadenaConexion = ConnectionPrefix(QStringLiteral("S")) + kCatalogo;
    AgendaState.LineaComandos = linea;
    if (!paso([&] { LeerLineaComandos(linea); })) return false;
    if (AgendaState.NomUsu.isEmpty())
        AgendaState.NomUsu = nombreUsuario(AgendaState.CodUsu);
    if (!paso([] { CrearTablaTareas(); })) return false;
    if (mostrar && !paso(mostrar)) return false;
    return true;
}

namespace bv::agenda {

SingleInstance *instancia()
{
    return instanciaActual().get();
}

void liberarInstancia()
{
    instanciaActual().reset();
}

int codigoSalidaArranque()
{
    return g_codigoSalida;
}

} // namespace bv::agenda
