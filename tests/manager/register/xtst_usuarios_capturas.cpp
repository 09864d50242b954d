// Screenshots of the users window's four pages on a real X display, saved to the
// screenshots folder for a look; the window is opened through the launcher's users hook.
#include <QtTest>

#include "capturas.h"
#include "appstate.h"

#include <QComboBox>

#include "balloontip.h"
#include "bvlabel7.h"
#include "controles.h"
#include "dialogs.h"
#include "frmusuarios.h"
#include "ganchos.h"
#include "registro_usuarios.h"
#include "usuariostestdb.h"

class XtstUsuariosCapturas : public QObject
{
    Q_OBJECT

    std::unique_ptr<UsuariosTestDb> db;
    std::unique_ptr<bv::ScriptedDialogs> dlg;

    void save(QWidget *w, const QString &name) { QVERIFY(bv::test::saveShown(w, name)); }

private slots:
    // Three users: 001 with a password, 002 with an expiry date and bloqueo 1, and 003 with an
    // empty password.
    void init()
    {
        db = std::make_unique<UsuariosTestDb>();
        dlg = std::make_unique<bv::ScriptedDialogs>();
        db->addUser("001", "Administrador", "ADMIN");
        db->addUser("002", "Ana Martínez", "ana1", "'15/03/2026'", 1);
        db->addUser("003", "Luis Pérez", "");
        db->installPrograms({"BvOsi", "BvNom", "BvCon"});
        db->createDatabase("EmpreConta", "empreconta");
        // Builds the connection string the same way createDatabase does, so these inserts reach
        // the EmpreConta database just made.
        const QString ec = bv::ConnectionString::build(appState().AutenSql, "EmpreConta",
                                                       appState().NomServidor);
        const QStringList names = {"Construcciones Alba", "Distribuciones Norte", "Talleres Vega"};
        for (int i = 0; i < names.size(); ++i) {
            // arg replaces every %1, so for i = 0 the row is emp_cod 1 with emp_cif 'B1'.
            EjecutarSql(QString("INSERT INTO empconta (emp_cod,apli,emp_cif,ndir) VALUES (%1,'C','B%1',0)")
                            .arg(i + 1),
                        ec);
            // Pairs each company's 'B' NIF with a name in dir_ape1; i = 0 gives 'B1' and
            // "Construcciones Alba".
            EjecutarSql(QString("INSERT INTO dircon (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom) VALUES "
                                "('B%1',0,'%2','','')")
                            .arg(i + 1)
                            .arg(names[i]),
                        ec);
        }
        // Gives user 002 a read-only permission on company 2 for application C, so the permissions
        // page has a row to show.
        EjecutarSql("INSERT INTO permisos (emp,usu,apli,regimen,deneg,lectura) VALUES ('2','002','C','',0,1)",
                    db->principal());
    }
    void cleanup()
    {
        // Resets in the reverse order of creation.
        dlg.reset();
        db.reset();
    }

    void pages()
    {
        appState().CodUsu = QStringLiteral("001");  // the window is the administrator's
        bv::instalarUsuarios();
        FrmUsuarios *shown = nullptr;
        // The window is run through the hook call below, and this timer fires once control is back
        // in an event loop, where the window is the active modal widget. shown is captured by
        // reference so the check after the hook can see it.
        QTimer::singleShot(0, this, [&] {
            shown = qobject_cast<FrmUsuarios *>(QApplication::activeModalWidget());
            QVERIFY(shown);
            FrmUsuarios *f = shown;
            save(f, "usuarios_lista");

            QVERIFY(selectUser(f->ListView1, "002"));
            f->LblPropiedades->clicked();
            save(f, "usuarios_datos");
            f->CmdVolDat->click();

            f->LblAccesos->clicked();
            f->CmbApliA->setCurrentIndex(2);
            save(f, "usuarios_accesos");
            f->CmdSal1->click();

            QVERIFY(selectUser(f->ListView1, "002"));
            f->LblPermisos->clicked();
            // setCurrentIndex does not emit activated, so the signal is emitted by hand to run
            // what a user's choice would trigger.
            const int i = f->CmbApli->findText("C", Qt::MatchStartsWith);
            f->CmbApli->setCurrentIndex(i);
            emit f->CmbApli->activated(i);
            // Row 0, column 2 is made current before the double click so the action applies to
            // that cell.
            f->Grid->setCurrentIndex(f->Grid->model()->index(0, 2));
            emit f->Grid->dblClick();
            save(f, "usuarios_permisos");
            f->LblSalir->clicked();
        });
        bv::callHook(bv::shellHooks().showUsers);
        // Stays null if the timer never found the window while the hook was running.
        QVERIFY(shown);
    }
};

QTEST_MAIN(XtstUsuariosCapturas)
#include "xtst_usuarios_capturas.moc"
