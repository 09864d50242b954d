#pragma once
// The database tools' shell window "Copias SQL.": the frame that holds the tool's working
// window, its status bar, and its one notification-area icon while minimised.

#include <QMainWindow>
#include <QSystemTrayIcon>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace bv::sqltools {

// A backup or restore under way in this program. The program does not close under it: a
// close asked for meanwhile (the shell's button, the tray menu, Salir or Esc) is done once
// the last one ends.
class TrabajoEnCurso
{
public:
    TrabajoEnCurso();
    ~TrabajoEnCurso();
    TrabajoEnCurso(const TrabajoEnCurso &) = delete;
    TrabajoEnCurso &operator=(const TrabajoEnCurso &) = delete;
    static bool activo();
};

class Frmini1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit Frmini1(QWidget *parent = nullptr);
    ~Frmini1() override;

    // The live shell (null when there is none).
    static Frmini1 *actual();

    // Puts the working window inside the shell and shows it; the shell owns it.
    QMdiSubWindow *setTrabajo(QWidget *formulario);
    QWidget *trabajo() const { return m_trabajo; }

    // Left button on the icon: maximised, shown, with the working window.
    void restaurar();
    void mensajeBandeja(QSystemTrayIcon::ActivationReason razon);
    // "Cerrar aplicación": closes the shell, which ends the program.
    void SalirPrograma();

    // Tests: whether a notification area is taken to exist (-1 the platform's answer).
    static void setBandejaForzada(int disponible);
    bool iconoEnBandeja() const;

    QMdiArea *mdi = nullptr;
    QList<QLabel *> Stb;  // the two status panels
    QMenu *mnu = nullptr;
    QAction *mnuCerrar = nullptr;
    QSystemTrayIcon *IconoBandeja = nullptr;  // only while minimised

protected:
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void minimizado();
    void quitarIcono();
    bool bandejaDisponible() const;

    QWidget *m_trabajo = nullptr;
    QMdiSubWindow *m_sub = nullptr;
};

} // namespace bv::sqltools
