#pragma once
// The backup run's summary log in a read-only window of the backup tool, for a desktop where
// no program opens text files.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class VeZaviv2;

namespace bv::sqltools {

// Starts the backup tool only to show a summary log: "--resumen <file>".
inline constexpr const char *kArgumentoResumen = "--resumen";

class FrmResumen : public QDialog
{
    Q_OBJECT

public:
    explicit FrmResumen(const QString &ruta, QWidget *parent = nullptr);

    QPlainTextEdit *txtResumen = nullptr;
    QLabel *lblRuta = nullptr;
    VeZaviv2 *Cmdsalir = nullptr;

    QString ruta() const { return m_ruta; }

private:
    QString m_ruta;
};

// How a summary was shown.
enum class ResumenMostrado {
    Nada,           // there is no such file
    Visor,          // the desktop's program for text files has it
    Ventana,        // FrmResumen in this program
    VentanaAparte,  // FrmResumen in a backup tool of its own
};
// Shows the summary log `ruta` with the desktop's program for text files, else in FrmResumen.
// `aparte`: this program is about to end, so the window is shown by a backup tool started for
// it alone, which stays after this one (a window of this program where that cannot be done).
ResumenMostrado VerResumen(const QString &ruta, bool aparte, QWidget *propietario = nullptr);
// Prints "Resumen de las copias: <file>" on the standard output (a run without a screen).
void AnunciarResumen(const QString &ruta);

} // namespace bv::sqltools
