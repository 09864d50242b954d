#pragma once
// The self-updater's one window: puts the staged manager executable in place and starts
// the manager again. The whole sequence runs in Form_Load().

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QWidget;

// Copies <folder>/dovirizovir/rovevuzu.exe over <folder>/rovevuzu.exe and deletes the staged
// copy. The staged copy is deleted only once it is in place, so a failed copy keeps it for the
// next offer. The installed file is replaced atomically. True when it was replaced.
bool ReemplazarGestor(const QString &carpeta);
// The same; on failure `motivo` receives why, in Spanish (empty when there was nothing staged).
bool ReemplazarGestor(const QString &carpeta, QString *motivo);

namespace actubrivane {

// The installed, the staged and the started executable of the manager below `folder`,
// found without regard to case ("x.exe" also finds "x"); missing files keep the given name.
QString gestorInstalado(const QString &folder);
QString gestorPreparado(const QString &folder);
QString gestorArranque(const QString &folder);

class Form1 : public QDialog
{
    Q_OBJECT

public:
    // `carpeta` is the program folder (the installation folder); empty: the folder of the
    // running program.
    explicit Form1(const QString &carpeta = {}, QWidget *parent = nullptr);

    // Runs the sequence: wait, test (once or twice), replace or report, restart the manager.
    void Form_Load();

    QString carpeta() const { return m_carpeta; }

    // Seams for tests: the blocking wait and the start of the manager.
    std::function<void(int ms)> esperar;
    std::function<bool(const QString &path)> arrancar;

    QWidget *PicDat = nullptr;
    QLabel *Image5 = nullptr;
    QLabel *Lblruta = nullptr;

private:
    QString m_carpeta;
};

} // namespace actubrivane
