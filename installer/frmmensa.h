#pragma once
// The installer's progress window: shows which step runs, runs one command (or one package
// extraction) while window events keep running, and hides itself when it has ended.

#include <QDialog>
#include <QString>

class QLabel;

namespace bvsetup {

class Frmmensa : public QDialog
{
    Q_OBJECT

public:
    explicit Frmmensa(QWidget *parent = nullptr);

    // The command line to run.
    QString Orden;
    // Which step text to show (0..5; any other value: none).
    qint16 Prog = -1;
    // A package to extract into Destino instead of running Orden.
    QString Archivo;
    QString Destino;

    // Result of the last extraction: empty when it went well.
    QString errorExtraccion() const { return m_error; }

    static QString textoPaso(qint16 prog);

    QLabel *Lblmen = nullptr;
    QLabel *Lblpro = nullptr;

    // Esc and close do nothing while the command runs (the work would go on unseen).
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void ejecutar();
    bool m_running = false;
    QString m_error;
};

} // namespace bvsetup
