/*
 * Shows a backup run's summary log. VerResumen first hands the file to the desktop's program for
 * text files through process::openChecked; when that fails and `aparte` is asked for in the backup
 * tool itself, it starts another copy of the tool with kArgumentoResumen and the path; otherwise
 * it builds an FrmResumen that deletes itself on close. FrmResumen reads the file as cp1252 into a
 * read-only fixed-width box and sizes itself for the log's width and about 30 lines within the
 * screen. AnunciarResumen only prints the path, for a run without a screen.
 */
#include "frmresumen.h"

#include "controles.h"
#include "cp1252.h"
#include "process.h"
#include "safefiles.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>

namespace bv::sqltools {

namespace {

// Whether this process is the backup tool itself (not a test or another program).
bool esHerramientaCopias()
{
    // Compares the executable's base name with "dazivoreza", ignoring case, so a test binary or
    // another program never starts a copy of itself.
    return QFileInfo(QCoreApplication::applicationFilePath())
               .baseName()
               .compare(QLatin1String("dazivoreza"), Qt::CaseInsensitive)
           == 0;
}

} // namespace

FrmResumen::FrmResumen(const QString &ruta, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , m_ruta(ruta)
{
    setObjectName(QStringLiteral("FrmResumen"));
    setWindowTitle(QStringLiteral("Resumen Copias Seguridad - ") + QFileInfo(ruta).fileName());

    txtResumen = new QPlainTextEdit(this);
    txtResumen->setObjectName(QStringLiteral("txtResumen"));
    txtResumen->setReadOnly(true);
    // The log's lines are 80 columns; an entry with a long reason wraps at a word within the window.
    txtResumen->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtResumen->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    txtResumen->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile f;
    // Three outcomes: a readable file gives its decoded text, something that is not a regular file
    // gives safefiles' description, and any other failure gives the native path with the system
    // text of errno.
    switch (safefiles::openForReading(ruta, f)) {
    case safefiles::ReadState::Ok:
        txtResumen->setPlainText(cp1252::decode(f.readAll()));
        break;
    case safefiles::ReadState::NotRegular:
        txtResumen->setPlainText(QStringLiteral("No se puede leer el resumen: %1.").arg(safefiles::notRegularText(ruta)));
        break;
    default:
        txtResumen->setPlainText(QStringLiteral("No se puede leer el fichero ") + QDir::toNativeSeparators(ruta)
                                 + QStringLiteral(" [") + qt_error_string(errno) + QLatin1Char(']'));
        break;
    }

    // Where the file is: a long path is shortened in its middle, whole in the tooltip.
    lblRuta = new QLabel(this);
    lblRuta->setObjectName(QStringLiteral("lblRuta"));
    lblRuta->setToolTip(QDir::toNativeSeparators(ruta));
    lblRuta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Cmdsalir = new VeZaviv2(QStringLiteral("&Salir"), this);
    Cmdsalir->setObjectName(QStringLiteral("Cmdsalir"));
    Cmdsalir->setFixedSize(104, 30);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &QDialog::accept);

    auto *pie = new QHBoxLayout;
    pie->addWidget(lblRuta, 1);
    pie->addWidget(Cmdsalir);
    auto *capa = new QVBoxLayout(this);
    capa->addWidget(txtResumen, 1);
    capa->addLayout(pie);

    // Room for the log's 80 columns and a screenful of lines, within the screen.
    const QFontMetrics fm(txtResumen->font());
    // Width is 86 '=' glyphs plus 40 pixels of margin; height is 30 lines plus 90 for the footer
    // and frame. For example, 8-pixel glyphs and 16-pixel lines give 728 by 570.
    QSize tam(fm.horizontalAdvance(QString(86, QLatin1Char('='))) + 40, fm.lineSpacing() * 30 + 90);
    if (QScreen *s = screen()) {
        const QRect disponible = s->availableGeometry();
        // Keeps 40 by 80 pixels clear of the available area, then centres the window on it.
        tam = tam.boundedTo(disponible.size() - QSize(40, 80));
        resize(tam);
        move(disponible.center() - rect().center());
    } else {
        resize(tam);
    }
    // Elided only after the resize, so it uses the final width; the 150 pixels left over hold the
    // 104-pixel button and the spacing.
    lblRuta->setText(lblRuta->fontMetrics().elidedText(lblRuta->toolTip(), Qt::ElideMiddle, width() - 150));
    Cmdsalir->setFocus();
}

ResumenMostrado VerResumen(const QString &ruta, bool aparte, QWidget *propietario)
{
    if (ruta.isEmpty() || !QFileInfo(ruta).isFile())
        return ResumenMostrado::Nada;
    // A viewer that took the file ends here, and no window is made.
    if (process::openChecked(ruta))
        return ResumenMostrado::Visor;
    // Nothing on this desktop opens text files: the tool's own window.
    if (aparte && esHerramientaCopias()
        && QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   {QString::fromLatin1(kArgumentoResumen), ruta}))
        return ResumenMostrado::VentanaAparte;
    // With `aparte` the window gets no parent, so it does not close with an owner that is about to
    // end; WA_DeleteOnClose frees it when it is closed.
    auto *w = new FrmResumen(ruta, aparte ? nullptr : propietario);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->raise();
    w->activateWindow();
    return ResumenMostrado::Ventana;
}

void AnunciarResumen(const QString &ruta)
{
    // Encoded in the local 8-bit code page for the console, and flushed so the line appears at
    // once even when stdout is a pipe.
    const QByteArray linea = (QStringLiteral("Resumen de las copias: ") + QDir::toNativeSeparators(ruta)).toLocal8Bit();
    fprintf(stdout, "%s\n", linea.constData());
    fflush(stdout);
}

} // namespace bv::sqltools
