/*
 * Builds a small fixed white dialog with three lines of text and a picture. Once the dialog is
 * shown or activated, it probes one address and writes the result to AppState ConInter, then
 * accepts itself. The probed address and the TCP port are function-local statics that every
 * instance shares and that the static setters change. Both the showEvent timer and the
 * WindowActivate timer lead to ejecutar, and m_hecho lets only the first of them probe.
 */
#include "frmconex.h"

#include "appstate.h"
#include "formularios.h"
#include "iconstore.h"
#include "reachability.h"

#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QTimer>

namespace {

// The maker's server that answers the echo request.
QString &address()
{
    // A function-local static, created on first use, so the setters and every dialog read and
    // write the same value.
    static QString a = QStringLiteral("9.9.9.9");
    return a;
}

quint16 &tcpPort()
{
    static quint16 p = 443;
    return p;
}

QLabel *texto(QWidget *parent, const QString &t, const QRect &r, bool bold)
{
    auto *l = new QLabel(t, parent);
    l->setGeometry(r);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

FrmConex::FrmConex(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmConex"));
    setWindowTitle(QStringLiteral("Detección de Conexión"));
    setFixedSize(360, 130);
    setModal(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    texto(this, QStringLiteral("Detectando conexión Internet"), QRect(16, 16, 270, 22), true);
    texto(this, QStringLiteral("El proceso puede tardar unos segundos"), QRect(16, 42, 270, 22), false);
    texto(this, QStringLiteral("Espere....."), QRect(16, 92, 270, 22), true);
    auto *dibujo = new QLabel(this);
    dibujo->setGeometry(296, 30, 48, 48);
    dibujo->setPixmap(bv::IconStore::imgLbot2(6).scaled(48, 48, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
    bv::registerForm(this);
    VestirFormulario(this);
    FrmConex *self = this;
    // RehabilitarFormulario in the destructor pairs with this call, so it runs however the dialog
    // ends, including the accept from ejecutar.
    HabilitarAnterior(false, self);
}

FrmConex::~FrmConex()
{
    FrmConex *self = this;
    RehabilitarFormulario(self);
}

qint32 FrmConex::AddressStringToLong(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    quint32 value = 0;
    for (int i = 3; i >= 0; --i) {
        // Each part as a number; only its lowest byte counts.
        const qint64 n = parts.at(i).trimmed().toLongLong();
        value = (value << 8) | quint32(n & 0xff);
    }
    return qint32(value);
}

QString FrmConex::direccion()
{
    return address();
}

void FrmConex::setDireccion(const QString &a)
{
    address() = a;
}

void FrmConex::setPuertoTcp(quint16 port)
{
    tcpPort() = port;
}

void FrmConex::comprobar(QWidget *parent)
{
    // exec blocks until ejecutar accepts, and the dialog is destroyed on return.
    FrmConex f(parent);
    f.exec();
}

bool FrmConex::EnviarEco(const QString &text)
{
    const quint32 destino = quint32(AddressStringToLong(text));
    // Back from memory order to a host address: the first part is the lowest byte.
    const QHostAddress host(((destino & 0xff) << 24) | (((destino >> 8) & 0xff) << 16)
                            | (((destino >> 16) & 0xff) << 8) | (destino >> 24));
    if (destino == 0)
        return false;
    bv::reachability::Options o;
    o.timeoutMs = 200;
    o.tcpPort = tcpPort();
    return bv::reachability::probe(host, o).reached;
}

void FrmConex::ejecutar()
{
    // Either timer can arrive first, and a later one returns here at once.
    if (m_hecho)
        return;
    m_hecho = true;
    appState().ConInter = EnviarEco(address()) ? QStringLiteral("S") : QStringLiteral("N");
    accept();
}

void FrmConex::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Activation does not always reach a window (no window manager): run once shown.
    QTimer::singleShot(50, this, &FrmConex::ejecutar);
}

bool FrmConex::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &FrmConex::ejecutar);
    return QDialog::event(e);
}
