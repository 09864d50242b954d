#pragma once
// The document manager's frame "Gestión documental": every window of the program opens inside
// it. Status bar of six panels, hidden menu with "Cerrar Program Notas", the close question
// when other windows are open, and the hand-back to the application manager on exit when the
// manager started the program (application letter "G").

#include <QMainWindow>
#include <QList>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;

class Frmini1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit Frmini1(QWidget *parent = nullptr);
    ~Frmini1() override;

    // The live frame (null when there is none).
    static Frmini1 *actual();

    // Puts a window inside the frame (maximised when asked) and shows it.
    QMdiSubWindow *abrirVentana(QWidget *ventana, bool maximizada = false);
    QMdiArea *area() const { return m_area; }

    // Panels 2 to 4 from DocState: application, data folder, client (else company) name.
    void rellenarPaneles();
    // Panel 4: the company or client the document window shows now.
    void mostrarNombre(const QString &nombre);

    // The close question. True when the frame may close (with the other windows unloaded).
    bool QueryUnload();

    QStatusBar *Stb = nullptr;
    QList<QLabel *> paneles;  // panels 1..6 (index 0 unused)
    QMenu *mnu = nullptr;
    QAction *mnucerrar = nullptr;

    // Tests: whether the hand-back ran at the last close.
    bool devolvioAlGestor() const { return m_devuelto; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void actualizarReloj();

    QMdiArea *m_area = nullptr;
    bool m_cerrando = false;
    bool m_devuelto = false;
};
