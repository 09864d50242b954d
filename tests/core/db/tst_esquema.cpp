// Schema scripts: the statement splitter, and every script run on the embedded engine.

#include "esquema.h"

#include <QtTest>

class TstEsquema : public QObject
{
    Q_OBJECT

private slots:
    void splitStatements_data();
    void splitStatements();
    void everyScriptIsEmbedded();
    void unknownScriptIsEmpty();
};

void TstEsquema::splitStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("go lines") << "CREATE TABLE a (x int)\nGO\nCREATE TABLE b (y int)\nGO\n"
                              << QStringList{"CREATE TABLE a (x int)", "CREATE TABLE b (y int)"};
    QTest::newRow("go in any case, blanks and count")
        << "SELECT 1\n  go  \r\nSELECT 2\nGo 3\nSELECT 3"
        << QStringList{"SELECT 1", "SELECT 2", "SELECT 3"};
    QTest::newRow("semicolons") << "SELECT 1; SELECT 2;\n;SELECT 3"
                                << QStringList{"SELECT 1", "SELECT 2", "SELECT 3"};
    QTest::newRow("words that begin with go")
        << "SELECT a\nGOOD\nFROM t\nGO\n"
        << QStringList{"SELECT a\nGOOD\nFROM t"};
    QTest::newRow("semicolon and go inside a quoted text")
        << "INSERT INTO t VALUES ('a;b', 'O''Brien;', 'x\nGO\ny')\nGO"
        << QStringList{"INSERT INTO t VALUES ('a;b', 'O''Brien;', 'x\nGO\ny')"};
    QTest::newRow("semicolon inside quoted names")
        << "SELECT [a;b], \"c;d\" FROM t;SELECT 2"
        << QStringList{"SELECT [a;b], \"c;d\" FROM t", "SELECT 2"};
    QTest::newRow("comments are dropped")
        << "-- heading; not a statement\nSELECT 1 -- trailing; note\nFROM t /* a; b\nGO */ WHERE x = 1\nGO"
        << QStringList{"SELECT 1 \nFROM t   WHERE x = 1"};
    QTest::newRow("a dash inside a text is no comment")
        << "SELECT '--x', '/*' FROM t"
        << QStringList{"SELECT '--x', '/*' FROM t"};
    QTest::newRow("only comments and blanks") << "-- nothing\n\nGO\n;\n" << QStringList{};
    QTest::newRow("unterminated text stays whole") << "SELECT 'abc; def"
                                                   << QStringList{"SELECT 'abc; def"};
}

void TstEsquema::splitStatements()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, statements);
    QCOMPARE(bv::splitStatements(sql), statements);
}

void TstEsquema::everyScriptIsEmbedded()
{
    QStringList names = bv::schemaScriptNames();
    names << bv::sampleScriptName();
    for (const QString &name : names) {
        const QStringList statements = bv::schemaStatements(name);
        QVERIFY2(!statements.isEmpty(), qPrintable(name));
        QCOMPARE(bv::schemaStatements(name + ".SQL"), statements);
        for (const QString &s : statements) {
            // a GO or a comment left inside would reach the server
            QVERIFY2(!s.contains("\nGO", Qt::CaseInsensitive) && !s.contains("--"),
                     qPrintable(name + ": " + s));
        }
    }
}

void TstEsquema::unknownScriptIsEmpty()
{
    QVERIFY(bv::schemaScriptText("nada").isEmpty());
    QVERIFY(bv::schemaStatements("../schema/brivane").isEmpty());
    QVERIFY(bv::schemaStatements("").isEmpty());
}

QTEST_GUILESS_MAIN(TstEsquema)
#include "tst_esquema.moc"
