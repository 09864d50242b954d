// Statements kept by shape with their literals bound: the results must be those of the text
// itself (values, types, column names, NULLs, dates in both forms, + on texts and numbers, the
// Spanish collation), also when the kept shapes overflow and are dropped one at a time.
#include "dbfixture.h"

#include "funcionessqlite.h"
#include "traductor.h"

class TstFormas : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    QString db;

private slots:
    void init()
    {
        fx = std::make_unique<DbFixture>();
        db = DbFixture::create("Brivane");
        EjecutarSql("CREATE TABLE t (n int NULL, x float NULL, f datetime NULL, s nvarchar(20) NULL, d nvarchar(20) DEFAULT 'def')", db);
    }
    void cleanup()
    {
        bv::db::Translator::setCacheLimit(2000);
        fx.reset();
    }

    // The same shape with other values: each row as written, read back alike.
    void sameShapeOtherValues_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("kept") << 2000;
        QTest::newRow("one kept shape") << 1;
    }
    void sameShapeOtherValues()
    {
        QFETCH(int, limit);
        bv::db::Translator::setCacheLimit(limit);
        for (int i = 1; i <= 300; ++i)
            EjecutarSql(QStringLiteral("INSERT INTO t (n, x, f, s) VALUES (%1, %2.5, '%3/01/2025', 'Ñu %1')").arg(i).arg(i * 2).arg(i % 28 + 1, 2, 10, QLatin1Char('0')), db);
        EjecutarSql("INSERT INTO t (n, x, f, s) VALUES (NULL, NULL, '2025-02-03 10:00:00', NULL)", db);
        EjecutarSql("INSERT INTO t (n, s) VALUES ('7', '7')", db);  // a number as text into a number column
        QCOMPARE(DbFixture::rows("SELECT n, x, f, s, d FROM t WHERE n = 17", db), QStringList{"17|34.5|18/01/2025|Ñu 17|def"});
        QCOMPARE(DbFixture::rows("SELECT n, x FROM t WHERE n = 18", db), QStringList{"18|36.5"});
        QCOMPARE(DbFixture::rows("SELECT COUNT(*) FROM t WHERE n IN (1, 2, 3, 299)", db), QStringList{"4"});
        QCOMPARE(DbFixture::rows("SELECT COUNT(*) FROM t WHERE n IN (5, 6)", db), QStringList{"2"});
        QCOMPARE(DbFixture::rows("SELECT n FROM t WHERE f = '03/02/2025 10:00:00'", db), QStringList{"NULL"});
        QCOMPARE(DbFixture::rows("SELECT COUNT(*) FROM t WHERE f >= '2025-01-28'", db), QStringList{"11"});
        QCOMPARE(DbFixture::rows("SELECT s FROM t WHERE s = 'ñU 5'", db), QStringList{"Ñu 5"});
        QCOMPARE(DbFixture::rows("SELECT s FROM t WHERE n = 7 AND s = '7'", db), (QStringList{"Ñu 7", "7"}).mid(1));
        QCOMPARE(DbFixture::rows("SELECT n + 1, s + 'x', s + 1 FROM t WHERE n = 7 AND s = '7'", db), QStringList{"8|7x|8"});
        QCOMPARE(DbFixture::rows("SELECT n FROM t WHERE n = 7 ORDER BY 1", db), (QStringList{"7", "7"}));
        QCOMPARE(DbFixture::rows("SELECT TOP 2 n FROM t WHERE n > 297 ORDER BY n DESC", db), (QStringList{"300", "299"}));
        QCOMPARE(DbFixture::rows("SELECT COUNT(*) FROM t WHERE n IS NULL", db), QStringList{"1"});
    }

    // Names of unnamed literal columns are the statement's own text, as without binding.
    void literalColumnNames()
    {
        Recordset rs;
        AbrirConsulta(rs, "SELECT 'abc', 5, n FROM t WHERE n = 1 OR 1 = 1", adOpenForwardOnly, db);
        QCOMPARE(rs.fieldCount(), 3);
        QCOMPARE(rs.column(0).name, QString("'abc'"));
        QCOMPARE(rs.column(1).name, QString("5"));
        QCOMPARE(rs.column(2).name, QString("n"));
    }

    // Definitions take no parameters: they run from their text.
    void definitionsWithLiterals()
    {
        EjecutarSql("CREATE TABLE u (a nvarchar(5) DEFAULT 'x', b int DEFAULT 3, CHECK (b > 0))", db);
        EjecutarSql("INSERT INTO u (a) VALUES ('y')", db);
        QCOMPARE(DbFixture::rows("SELECT a, b FROM u", db), QStringList{"y|3"});
        QVERIFY_THROWS_EXCEPTION(BvError, EjecutarSql("INSERT INTO u (a, b) VALUES ('z', 0)", db));
    }

    // LIKE on plain ASCII texts and on accented ones answers alike.
    void like_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");
        QTest::newRow("case") << "Garcia" << "gAR%" << true;
        QTest::newRow("accent counts") << "García" << "garcia" << false;
        QTest::newRow("accent case") << "GARCÍA" << "garcía" << true;
        QTest::newRow("underscore") << "abc" << "a_c" << true;
        QTest::newRow("range") << "Bx" << "[a-c]X" << true;
        QTest::newRow("negated") << "bx" << "[^a-c]x" << false;
        QTest::newRow("percent middle") << "uno dos tres" << "%DOS%" << true;
        QTest::newRow("too short") << "ab" << "abc%" << false;
        QTest::newRow("escaped percent") << "10%" << "10!%" << true;
        QTest::newRow("escaped, other") << "10x" << "10!%" << false;
        QTest::newRow("enye range") << "ñu" << "[a-z]u" << false;
    }
    void like()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        EjecutarSql("INSERT INTO t (s) VALUES (" + bv::sqlQuote(text) + ")", db);
        const QString sql = "SELECT COUNT(*) FROM t WHERE s LIKE " + bv::sqlQuote(pattern)
            + (pattern.contains('!') ? " ESCAPE '!'" : "");
        QCOMPARE(DbFixture::rows(sql, db), QStringList{match ? "1" : "0"});
    }

    // Patterns SQLite's own matcher can answer go there; every pattern must still select exactly
    // the rows the engine's text matcher picks, as a literal and as a column's value.
    void likeSameRowsAsTextMatcher_data()
    {
        QTest::addColumn<QString>("pattern");
        for (const char *p : {"cliente 125%", "%ENTE%", "CLIENTE 12", "garc%", "garc_a", "GARCÍA", "%ñ%", "%Ñ%", "muñoz",
                              "ñandú", "%[%]%", "10[%]%", "10%", "%[_]%", "a[_]b", "a_b", "a__b", "[[]x]", "[x", "[]x", "x]",
                              "[a-c]%", "[^a]%", "[ab]%", "[^]%", "k%", "%arl", "s%", "%illa", "abc", "%abc", "_", "__", "",
                              "%", "%%", "%_%", "ab", "ab%", "ü%", "Ü%", "%B_", "_b%"})
            QTest::newRow(p) << QString::fromUtf8(p);
    }
    void likeSameRowsAsTextMatcher()
    {
        QFETCH(QString, pattern);
        // Mixed case, accents, ñ, wildcards as text, a character outside the basic plane, a
        // leading byte-order mark, the two characters that fold to ASCII letters (Kelvin sign,
        // long s), trailing blanks.
        const QStringList texts{QStringLiteral("Cliente 125"), QStringLiteral("cliente 1250"), QStringLiteral("CLIENTE 12"),
                                QStringLiteral("García"), QStringLiteral("GARCÍA"), QStringLiteral("garcia"),
                                QStringLiteral("Muñoz"), QStringLiteral("MUÑOZ"), QStringLiteral("Ñandú"),
                                QStringLiteral("niño"), QStringLiteral("10% dto"), QStringLiteral("10x dto"),
                                QStringLiteral("a_b"), QStringLiteral("axb"), QStringLiteral("[x]"), QStringLiteral("x"),
                                QString(), QStringLiteral("\u212Aarl"), QStringLiteral("\u017Filla"),
                                QStringLiteral("\uFEFFabc"), QStringLiteral("\U0001F600b"), QStringLiteral("a\U0001F600b"),
                                QStringLiteral("ab "), QStringLiteral("über"), QStringLiteral("ÜBER"), QStringLiteral("Ab")};
        EjecutarSql("CREATE TABLE lk (i int NOT NULL, s nvarchar(40) NULL)", db);
        EjecutarSql("CREATE TABLE pat (p nvarchar(40) NULL)", db);
        for (int i = 0; i < texts.size(); ++i)
            EjecutarSql(QStringLiteral("INSERT INTO lk (i, s) VALUES (%1, %2)").arg(i).arg(bv::sqlQuote(texts[i])), db);
        EjecutarSql("INSERT INTO pat (p) VALUES (" + bv::sqlQuote(pattern) + ")", db);
        QStringList expected;
        for (const QString &row : DbFixture::rows("SELECT i, s FROM lk ORDER BY i", db)) {
            const qsizetype bar = row.indexOf(QLatin1Char('|'));
            if (bv::db::likeTexts(pattern, row.mid(bar + 1))) expected << row.left(bar);
        }
        QCOMPARE(DbFixture::rows("SELECT i FROM lk WHERE s LIKE " + bv::sqlQuote(pattern) + " ORDER BY i", db), expected);
        QCOMPARE(DbFixture::rows("SELECT i FROM lk, pat WHERE s LIKE p ORDER BY i", db), expected);
    }

    // More shapes than a connection keeps: every statement still runs right.
    void manyShapes()
    {
        for (int i = 0; i < 600; ++i) {
            const QString col = i % 2 ? "n" : "x";
            EjecutarSql(QStringLiteral("INSERT INTO t (%1, s) VALUES (%2, 'v%3')").arg(col).arg(i).arg(i) + QString(" ").repeated(i % 300), db);
        }
        QCOMPARE(DbFixture::rows("SELECT COUNT(*), SUM(n), SUM(x) FROM t", db), QStringList{"600|90000|89700"});
    }

    // The text columns sort as the server's Spanish collation: case ignored, punctuation before
    // digits before letters, ñ after n, accents only break ties, trailing blanks ignored.
    void spanishOrder()
    {
        const QStringList words{"zeta", "Ñu", "nube", "Oso", "óso", "ABC", "abd", "10", "9", "-x", "a b", "ab", "Nz", "oso "};
        for (const QString &w : words) EjecutarSql(QStringLiteral("INSERT INTO t (s) VALUES ('%1')").arg(w), db);
        const QStringList got = DbFixture::rows("SELECT s FROM t ORDER BY s, n", db);
        const QStringList expected{"-x", "10", "9", "a b", "ab", "ABC", "abd", "nube", "Nz", "Ñu", "Oso", "oso ", "óso", "zeta"};
        QCOMPARE(got.size(), expected.size());
        // Oso and "oso " are equal: either order
        for (int i = 0; i < expected.size(); ++i)
            if (!expected[i].startsWith(QLatin1String("oso"), Qt::CaseInsensitive) || expected[i] == QLatin1String("óso"))
                QCOMPARE(got[i], expected[i]);
        QCOMPARE(DbFixture::rows("SELECT COUNT(*) FROM t WHERE s = 'OSO'", db), QStringList{"2"});
        QCOMPARE(DbFixture::rows("SELECT COUNT(*) FROM t WHERE s < 'abc'", db), QStringList{"5"});
    }
};

QTEST_GUILESS_MAIN(TstFormas)
#include "tst_formas.moc"
