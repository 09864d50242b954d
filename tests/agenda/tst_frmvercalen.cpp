// The date picker: the month layout, today's mark, moving between months and years, and
// what a choice writes into the field.

#include "clock.h"
#include "comuncal.h"
#include "controles.h"
#include "dialogs.h"
#include "frmvercalen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace {
// Returns an empty string for a cell with no item, so a blank cell can be compared like a filled
// one without a null check.
QString celda(const FrmVerCalen &f, int r, int c)
{
    const QTableWidgetItem *it = f.Flex->item(r, c);
    return it ? it->text() : QString();
}
} // namespace

// Tests that depend on "today" fix it with bv::Clock::setFixed, so the month shown and the marked
// day do not depend on the real date.
class TstFrmVerCalen : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function; resetting the clock keeps one test's fixed date from leaking
    // into the next.
    void cleanup() { bv::Clock::reset(); }

    // The rows cover a 31-day month, a leap February (2024 gives the 29th), and a common February
    // and a 30-day month where the input is already the last day.
    void lastDay_data()
    {
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<QDate>("ultimo");
        QTest::newRow("december") << QDate(2025, 12, 5) << QDate(2025, 12, 31);
        QTest::newRow("leap february") << QDate(2024, 2, 10) << QDate(2024, 2, 29);
        QTest::newRow("february") << QDate(2026, 2, 28) << QDate(2026, 2, 28);
        QTest::newRow("april") << QDate(2026, 4, 30) << QDate(2026, 4, 30);
    }
    void lastDay()
    {
        QFETCH(QDate, fecha);
        QTEST(UltimoDiaMes(fecha), "ultimo");
    }

    // Row 0 of the grid holds the weekday headers starting on Monday ("Lun " keeps its trailing
    // space); weeks start at row 1.
    void opensOnTodaysMonth()
    {
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(10, 0)));
        FrmVerCalen f;
        QCOMPARE(f.CmbMes->currentText(), QStringLiteral("Marzo"));
        QCOMPARE(f.Lblano->text(), QStringLiteral("2026"));
        QCOMPARE(f.Lblhoy->text(), QStringLiteral("18/03/2026"));
        QCOMPARE(celda(f, 0, 0), QStringLiteral("Lun "));
        // 1 March 2026 is a Sunday: last column of the first week row.
        QCOMPARE(celda(f, 1, 6), QStringLiteral("1"));
        // The Saturday before Sunday the 1st has no day, so it reads as blank.
        QCOMPARE(celda(f, 1, 5), QString());
        // 18 March: row 4, Wednesday; yellow, red and bold, and current.
        QTableWidgetItem *hoy = f.Flex->item(4, 2);
        // Traced: row 1 ends on Sunday the 1st, row 2 holds 2–8, row 3 holds 9–15 and row 4 holds
        // 16–22, so the 18th is column 2 (Wednesday); the 30th and 31st then fall in row 6.
        QCOMPARE(hoy->text(), QStringLiteral("18"));
        QCOMPARE(hoy->background().color(), QColor(255, 255, 0));
        QCOMPARE(hoy->foreground().color(), QColor(255, 0, 0));
        QVERIFY(hoy->font().bold());
        QCOMPARE(f.Flex->currentItem(), hoy);
        // 31 March reaches row 6.
        QCOMPARE(celda(f, 6, 1), QStringLiteral("31"));
    }

    // The rows check both year rollovers and a plain step inside the year; the expected month text
    // is matched exactly as the combo holds it.
    void movesAcrossYears_data()
    {
        QTest::addColumn<int>("mes");
        QTest::addColumn<int>("ano");
        QTest::addColumn<bool>("atras");
        QTest::addColumn<QString>("mesEsperado");
        QTest::addColumn<QString>("anoEsperado");
        QTest::newRow("back from january") << 1 << 2026 << true << "Diciembre" << "2025";
        QTest::newRow("forward from december") << 12 << 2026 << false << "Enero" << "2027";
        QTest::newRow("forward in the year") << 8 << 2026 << false << "Septiempre" << "2026";
    }
    // mostrarMes sets the month and year directly, so this test needs no fixed clock.
    void movesAcrossYears()
    {
        QFETCH(int, mes);
        QFETCH(int, ano);
        QFETCH(bool, atras);
        FrmVerCalen f;
        f.mostrarMes(mes, ano);
        (atras ? f.CmdAnt : f.CmdSig)->click();
        QTEST(f.CmbMes->currentText(), "mesEsperado");
        QTEST(f.Lblano->text(), "anoEsperado");
    }

    // Today is February 2026 and the view is February 2027: the same month in another year, so no
    // cell may be marked.
    void otherYearNotMarked()
    {
        bv::Clock::setFixed(QDateTime(QDate(2026, 2, 2), QTime(10, 0)));
        FrmVerCalen f;
        f.mostrarMes(2, 2027);  // starts on a Monday, 28 days: rows 1 to 4 exactly
        QCOMPARE(celda(f, 1, 0), QStringLiteral("1"));
        QCOMPARE(celda(f, 4, 6), QStringLiteral("28"));
        QCOMPARE(celda(f, 5, 0), QString());
        QCOMPARE(f.Flex->currentRow(), 1);
        QCOMPARE(f.Flex->currentColumn(), 0);
        // Every cell of rows 1–6 is dereferenced, so the grid must hold an item even in blank
        // cells.
        for (int r = 1; r < 7; ++r)
            for (int c = 0; c < 7; ++c) QVERIFY(!f.Flex->item(r, c)->font().bold());
        // Today's link brings today's month back.
        QTest::mouseClick(f.Lblhoy, Qt::LeftButton);
        // Clicking today's label goes back to February 2026; index 1 is February because January
        // sits at index 0.
        QCOMPARE(f.Lblano->text(), QStringLiteral("2026"));
        QCOMPARE(f.CmbMes->currentIndex(), 1);
    }

    // ScriptedDialogs records the message boxes instead of showing them; Ctl is the field that a
    // choice writes into.
    void choosing()
    {
        bv::ScriptedDialogs dlg;
        QLineEdit campo;
        campo.setText(QStringLiteral("01/01/2026"));
        FrmVerCalen f;
        f.Ctl = &campo;
        f.mostrarMes(3, 2026);
        // An empty cell is refused and the picker stays.
        f.Flex->setCurrentCell(1, 0);
        // In March 2026, cell (1, 0) is the blank Monday before the 1st, so copying it must be
        // refused.
        f.CmdCop->click();
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("La fecha especificada no es correcta")});
        QCOMPARE(dlg.messages.first().flags, 64);
        // A result of 0 means the dialog was neither accepted nor rejected, and the field keeps
        // its text.
        QCOMPARE(f.result(), 0);
        QCOMPARE(campo.text(), QStringLiteral("01/01/2026"));
        // Day 15.
        f.Flex->setCurrentCell(3, 6);
        // Row 3 runs from 9 to 15, so its Sunday column (6) holds the 15th.
        QCOMPARE(f.Flex->currentItem()->text(), QStringLiteral("15"));
        // Emitting the signal directly drives the same choice as a double click: the date is
        // written as dd/MM/yyyy and the dialog is accepted.
        emit f.Flex->cellDoubleClicked(3, 6);
        QCOMPARE(campo.text(), QStringLiteral("15/03/2026"));
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }

    void escapeLeavesField()
    {
        QLineEdit campo;
        campo.setText(QStringLiteral("02/02/2026"));
        FrmVerCalen f;
        f.Ctl = &campo;
        f.show();
        // Only a key release is sent; on it the picker must hide as rejected, leaving the field
        // untouched.
        QTest::keyRelease(&f, Qt::Key_Escape);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(campo.text(), QStringLiteral("02/02/2026"));
    }
};

QTEST_MAIN(TstFrmVerCalen)
#include "tst_frmvercalen.moc"
