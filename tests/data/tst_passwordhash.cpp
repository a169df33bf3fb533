// Password hashing: what is stored can be checked against exactly the password that made it
// and nothing else, and a damaged or foreign value in the password column never passes.

#include "data/passwordhash.h"

#include <QElapsedTimer>
#include <QTest>

#include <sodium.h>

using namespace kovrano;

// Every test except the two cost tests, emptyPasswordIsAPassword, the shape table and the timing
// test uses the one hash that initTestCase stores in m_hash. The data functions build rows from it
// as well, so it must be made before anything else runs.
class TestPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void rightPasswordIsAccepted();
    void otherPasswordsAreRefused_data();
    void otherPasswordsAreRefused();
    void emptyPasswordIsAPassword();
    void hashesAreSalted();
    void nonAsciiPasswordRoundTrips_data();
    void nonAsciiPasswordRoundTrips();
    void hashUsesTheInteractiveCost();
    void hashMadeAtAnotherCostStillVerifies();
    void malformedHashIsRefused_data();
    void malformedHashIsRefused();
    void hashShapeIsRecognised_data();
    void hashShapeIsRecognised();
    void timeOfOneLogin();

private:
    // Each refused attempt in otherPasswordsAreRefused_data, and the "cost changed" and "salt
    // changed" rows, are built from this one value and the hash made of it.
    const QString m_password = QStringLiteral("Velmora#2026");
    // This stays empty until initTestCase fills it, and it is never changed after that.
    QString m_hash;
};

void TestPasswordHash::initTestCase()
{
    m_hash = hashPassword(m_password);
    // QVERIFY2 prints the produced hash when the prefix check fails, so the wrong format can be
    // seen in the test log.
    QVERIFY2(m_hash.startsWith(QLatin1String("$argon2id$")), qPrintable(m_hash));
    QVERIFY(looksLikePasswordHash(m_hash));
    // The stored text must not carry the password in clear, not even as part of a longer string.
    QVERIFY(!m_hash.contains(m_password));
}

void TestPasswordHash::rightPasswordIsAccepted()
{
    QVERIFY(verifyPassword(m_hash, m_password));
    // Verifying leaves the hash usable for the next login.
    QVERIFY(verifyPassword(m_hash, m_password));
}

void TestPasswordHash::otherPasswordsAreRefused_data()
{
    QTest::addColumn<QString>("attempt");
    // Apart from this first row, each attempt is m_password changed in one small way: case, a
    // blank, a newline, or one character fewer or more. A check that trimmed, ignored case or
    // compared only a prefix would let one of them through.
    QTest::newRow("different") << QStringLiteral("Kovrano#2026");
    QTest::newRow("lower case") << QStringLiteral("velmora#2026");
    QTest::newRow("upper case") << QStringLiteral("VELMORA#2026");
    QTest::newRow("leading blank") << QStringLiteral(" Velmora#2026");
    QTest::newRow("trailing blank") << QStringLiteral("Velmora#2026 ");
    QTest::newRow("trailing newline") << QStringLiteral("Velmora#2026\n");
    QTest::newRow("last letter missing") << QStringLiteral("Velmora#202");
    QTest::newRow("one letter more") << QStringLiteral("Velmora#20266");
    // A null QString is the empty password. It must be refused against the hash of a non-empty
    // one.
    QTest::newRow("empty") << QString();
    QTest::newRow("the hash itself") << m_hash; // data functions run after initTestCase
}

void TestPasswordHash::otherPasswordsAreRefused()
{
    QFETCH(QString, attempt);
    QVERIFY(!verifyPassword(m_hash, attempt));
}

void TestPasswordHash::emptyPasswordIsAPassword()
{
    const QString hash = hashPassword(QString());
    QVERIFY(looksLikePasswordHash(hash));
    // The null QString and an empty Latin-1 string are both accepted, so both count as the same
    // zero-length password.
    QVERIFY(verifyPassword(hash, QString()));
    QVERIFY(verifyPassword(hash, QLatin1String("")));
    QVERIFY(!verifyPassword(hash, QStringLiteral(" ")));
    QVERIFY(!verifyPassword(hash, m_password));
}

void TestPasswordHash::hashesAreSalted()
{
    const QString again = hashPassword(m_password);
    QVERIFY(looksLikePasswordHash(again));
    QVERIFY(again != m_hash);
    // Salt and digest both differ, not just some trailing detail.
    const QStringList first = m_hash.split(QLatin1Char('$'));
    const QStringList second = again.split(QLatin1Char('$'));
    // Splitting on '$' gives six parts. These are an empty part before the leading '$',
    // "argon2id", the version, the cost list, the salt and the digest, so indexes 4 and 5 are the
    // salt and the digest.
    QCOMPARE(first.size(), 6);
    QCOMPARE(second.size(), 6);
    QVERIFY(first.at(4) != second.at(4));
    QVERIFY(first.at(5) != second.at(5));
    QVERIFY(verifyPassword(again, m_password));
}

void TestPasswordHash::nonAsciiPasswordRoundTrips_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("lookalike");
    // The second column is a password close to the first, either by look or by ASCII spelling. The
    // hash of the first must refuse it.
    QTest::newRow("accents") << QStringLiteral("Crème brûlée") << QStringLiteral("Creme brulee");
    // The lookalike is the same word with its final character dropped.
    QTest::newRow("devanagari") << QStringLiteral("नमस्ते") << QStringLiteral("नमस्त");
    // Same length, no letter in common with Latin-1: a lossy 8-bit conversion would make
    // these two the same password.
    QTest::newRow("devanagari vs cyrillic") << QStringLiteral("नमस्ते") << QStringLiteral("привет");
    QTest::newRow("euro sign") << QStringLiteral("€100 tip") << QStringLiteral("E100 tip");
    // The two passwords differ only in their leading emoji; the rest of each string is the same.
    QTest::newRow("emoji") << QStringLiteral("🍽️dinner") << QStringLiteral("🍕️dinner");
    // Precomposed and decomposed é look the same but are different passwords: nothing is
    // normalised.
    QTest::newRow("composed vs decomposed")
        << QStringLiteral("caf\u00e9") << QStringLiteral("cafe\u0301");
}

void TestPasswordHash::nonAsciiPasswordRoundTrips()
{
    QFETCH(QString, password);
    QFETCH(QString, lookalike);
    const QString hash = hashPassword(password);
    QVERIFY(looksLikePasswordHash(hash));
    QVERIFY(verifyPassword(hash, password));
    QVERIFY(!verifyPassword(hash, lookalike));
    // The UTF-8 bytes are what is hashed, so the hash also checks out outside this program.
    const QByteArray hashBytes = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    // libsodium's own check returns 0 on a match, so the stored text is a standard encoded hash of
    // the UTF-8 bytes.
    QCOMPARE(crypto_pwhash_str_verify(hashBytes.constData(), utf8.constData(), utf8.size()), 0);
    // The same bytes read as Latin-1 are a different password.
    QVERIFY(!verifyPassword(hash, QString::fromLatin1(utf8)));
}

void TestPasswordHash::hashUsesTheInteractiveCost()
{
    const QByteArray hash = m_hash.toLatin1();
    // crypto_pwhash_str_needs_rehash returns 0 only when the hash's cost parameters equal the ones
    // passed.
    QCOMPARE(crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                            crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    // The m= field is in KiB while the memory limit is in bytes, hence the division. With a 64 MiB
    // interactive limit, 67108864 / 1024 gives "$m=65536,".
    QVERIFY(
        m_hash.contains(QStringLiteral("$m=%1,").arg(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024)));
    QVERIFY(m_hash.contains(QStringLiteral(",t=%1,").arg(crypto_pwhash_OPSLIMIT_INTERACTIVE)));
}

void TestPasswordHash::hashMadeAtAnotherCostStillVerifies()
{
    // A hash stored at an older, cheaper cost must keep working: the cost is read from the hash.
    char encoded[crypto_pwhash_STRBYTES] = {};
    const QByteArray password = QByteArrayLiteral("old waiter");
    // The hash is made straight through libsodium at the minimum cost, not through hashPassword.
    // The buffer starts zeroed, so the result is a terminated C string.
    QCOMPARE(crypto_pwhash_str(encoded, password.constData(), password.size(),
                               crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
             0);
    const QString hash = QString::fromLatin1(encoded);
    QVERIFY(looksLikePasswordHash(hash));
    QVERIFY(verifyPassword(hash, QStringLiteral("old waiter")));
    // This attempt differs from the stored password only in the case of one letter.
    QVERIFY(!verifyPassword(hash, QStringLiteral("old Waiter")));
}

void TestPasswordHash::malformedHashIsRefused_data()
{
    QTest::addColumn<QString>("hash");

    // The good hash with one character of one '$'-separated field replaced by another base64
    // character.
    const auto changeField = [this](int field) {
        QStringList parts = m_hash.split(QLatin1Char('$'));
        QString &part = parts[field];
        // The middle character is changed: 'A' becomes 'B', and anything else becomes 'A'. The
        // field therefore always changes and stays within the base64 alphabet. For a 22-character
        // salt, the character at index 11 is replaced.
        const int at = part.size() / 2;
        part[at] = part.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        return parts.join(QLatin1Char('$'));
    };

    QTest::newRow("empty") << QString();
    QTest::newRow("the password in clear") << m_password;
    QTest::newRow("prefix only") << QStringLiteral("$argon2id$");
    // The prefix and costs are right, but the salt and digest are empty.
    QTest::newRow("no fields") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$$");
    // This is a well-formed hash of another algorithm, bcrypt, which must not be taken for an
    // argon2id hash.
    QTest::newRow("bcrypt") << QStringLiteral(
        "$2y$10$N9qo8uLOickgx2ZMRZoMyeIjZAgcfl7p92ldGxad68LJZdL17lhWy");
    QTest::newRow("huge") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$") +
                                 QString(5000, QLatin1Char('A')) + QStringLiteral("$AAAA");
    // The memory cost is larger than a 32-bit count can hold.
    QTest::newRow("absurd memory cost")
        << QStringLiteral("$argon2id$v=19$m=9999999999,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                          "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    // The last four characters of the digest are dropped.
    QTest::newRow("truncated") << m_hash.left(m_hash.size() - 4);
    QTest::newRow("digest changed") << changeField(5);
    QTest::newRow("salt changed") << changeField(4);
    // This row depends on m_hash containing ",t=2,", which the interactive cost gives. If the text
    // were not found, the row would equal m_hash and the first check in malformedHashIsRefused
    // would fail.
    QTest::newRow("cost changed") << QString(m_hash).replace(QLatin1String(",t=2,"),
                                                             QLatin1String(",t=3,"));
    // The salt and digest are unchanged, but the label names the argon2i variant, so verifying
    // under that variant must not match.
    QTest::newRow("relabelled argon2i")
        << QString(m_hash).replace(QLatin1String("$argon2id$"), QLatin1String("$argon2i$"));
    QTest::newRow("leading blank") << QLatin1Char(' ') + m_hash;
    QTest::newRow("trailing blank") << m_hash + QLatin1Char(' ');
    QTest::newRow("trailing newline") << m_hash + QLatin1Char('\n');
    // Cut at the NUL, this text is the good hash. It is refused only if the whole QString is
    // checked, not just its C-string prefix.
    QTest::newRow("embedded zero") << m_hash + QChar(0) + QStringLiteral("junk");
    QTest::newRow("doubled") << m_hash + m_hash;
}

void TestPasswordHash::malformedHashIsRefused()
{
    QFETCH(QString, hash);
    // This guards every row against accidentally being the good hash itself.
    QVERIFY(hash != m_hash);
    QVERIFY(!verifyPassword(hash, m_password));
    // The damaged hash is refused for the empty password too, not only for the real one.
    QVERIFY(!verifyPassword(hash, QString()));
}

void TestPasswordHash::hashShapeIsRecognised_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isHash");
    QTest::newRow("typical") << QStringLiteral(
                                    "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                                    "Zm9vYmFyYmF6Zm9vYmFyYmF6Zm9vYmFyYmF6Zm9vYmE")
                             << true;
    // Minimum costs are still the right shape. The shape check does not require the interactive
    // cost.
    QTest::newRow("minimum cost")
        << QStringLiteral(
               "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$Zm9vYmFyYmF6Zm9vYmFyYmF6")
        << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("plain password") << QStringLiteral("secret") << false;
    // The text has dollar signs but not the "$argon2id$" prefix.
    QTest::newRow("password with dollars") << QStringLiteral("$ecret$") << false;
    QTest::newRow("prefix only") << QStringLiteral("$argon2id$") << false;
    // The prefix is matched case-sensitively.
    QTest::newRow("upper-case prefix")
        << QStringLiteral("$ARGON2ID$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$Zm9vYmFyYmF6")
        << false;
    QTest::newRow("argon2i")
        << QStringLiteral("$argon2i$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$Zm9vYmFyYmF6")
        << false;
    QTest::newRow("no digest") << QStringLiteral(
                                      "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$")
                               << false;
    QTest::newRow("no salt") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$$Zm9vYmFyYmF6")
                             << false;
    QTest::newRow("cost letters")
        << QStringLiteral("$argon2id$v=19$m=lots,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$Zm9vYmFyYmF6")
        << false;
    // The cost fields must come in the order m, t, p.
    QTest::newRow("cost fields swapped")
        << QStringLiteral("$argon2id$v=19$t=2,m=65536,p=1$c2FsdHNhbHRzYWx0c2FsdA$Zm9vYmFyYmF6")
        << false;
    QTest::newRow("trailing blank")
        << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$Zm9vYmFyYmF6 ")
        << false;
    QTest::newRow("extra field")
        << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$Zm9vYmFyYmF6$Zm9v")
        << false;
    QTest::newRow("non-ASCII digest")
        << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$Zm9vYmFyYmF\u00e9")
        << false;
    // Each field is well-formed, but a 200-character salt makes the text too long to be taken as a
    // hash.
    QTest::newRow("too long") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$") +
                                     QString(200, QLatin1Char('A')) + QStringLiteral("$AAAA")
                              << false;
}

void TestPasswordHash::hashShapeIsRecognised()
{
    QFETCH(QString, text);
    QFETCH(bool, isHash);
    QCOMPARE(looksLikePasswordHash(text), isHash);
}

// This test only reports the time in the log; it fails only if the hash does not verify, never
// because it is slow.
void TestPasswordHash::timeOfOneLogin()
{
    QElapsedTimer timer;
    timer.start();
    const QString hash = hashPassword(m_password);
    const qint64 hashed = timer.elapsed();
    QVERIFY(verifyPassword(hash, m_password));
    // The elapsed time minus the time taken by hashing gives the verify time alone.
    const qint64 total = timer.elapsed();
    qInfo("hash %lld ms, verify %lld ms, together %lld ms", hashed, total - hashed, total);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
