#include "cp1252.h"
#include "scrambler.h"

#include <QtTest>

class TstScrambler : public QObject
{
    Q_OBJECT

private slots:
    void everyByteValueRoundTrips()
    {
        // Each byte value at each key position.
        for (int offset = 0; offset < 6; ++offset) {
            QByteArray bytes(offset, 'a');
            for (int i = 0; i < 256; ++i)
                bytes.append(char(i));
            const QString text = bv::cp1252::decode(bytes);
            const QString scrambled = Codificar(text);
            QCOMPARE(scrambled.size(), text.size());
            QCOMPARE(Decodificar(scrambled), text);
            // The scrambled text is all Windows-1252 characters: it survives a file.
            QCOMPARE(bv::cp1252::decode(bv::cp1252::encode(scrambled)), scrambled);
        }
    }

    void lineBreaksStayAndAdvanceTheKey()
    {
        const QString text = QStringLiteral("ab\r\ncd\nef\"g'");
        const QString scrambled = Codificar(text);
        QCOMPARE(scrambled.at(2), QChar(13));
        QCOMPARE(scrambled.at(3), QChar(10));
        QCOMPARE(scrambled.at(6), QChar(10));
        // The characters after the breaks scramble as at their own positions.
        QCOMPARE(scrambled.mid(4, 2), Codificar(QStringLiteral("xxxxcd")).mid(4, 2));
        QCOMPARE(Decodificar(scrambled), text);
    }

    void quoteAndControlCharacters()
    {
        // Find, at position 1, the input that scrambles to a quote and back.
        for (int c = 0; c < 256; ++c) {
            const QString one(bv::cp1252::character(c));
            if (Codificar(one) == QStringLiteral("\"")) {
                QCOMPARE(Decodificar(QStringLiteral("\"")), one);
                return;
            }
        }
        QFAIL("no character scrambles to a quote");
    }

    void flagTexts()
    {
        QCOMPARE(Codificar(QString()), QString());
        const QString s = Codificar(QStringLiteral("S"));
        const QString n = Codificar(QStringLiteral("N"));
        QCOMPARE(s.size(), 1);
        QVERIFY(s != QStringLiteral("S"));
        QVERIFY(s != n);
        // Safe as a one-character settings value: not blank, quote, '=', ';' or '['.
        for (const QString &v : {s, n})
            QVERIFY(!QStringLiteral(" \t\"'=;[").contains(v) && v.at(0).unicode() > 32);
        QCOMPARE(Decodificar(s), QStringLiteral("S"));
    }

    void sameAcrossPrograms()
    {
        // The key is fixed once: stored flags and passwords depend on these values.
        QCOMPARE(bv::cp1252::encode(Codificar(QStringLiteral("ABCDEFG"))).toHex(),
                 QByteArray("7894b07690b77e"));
    }
};

QTEST_GUILESS_MAIN(TstScrambler)
#include "tst_scrambler.moc"
