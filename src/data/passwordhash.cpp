#include "passwordhash.h"

#include <QByteArray>

#include <sodium.h>

namespace kovrano {

namespace {

// libsodium must be set up once before use; a function-local static makes that happen exactly
// once even when the first calls come from several threads together.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The UTF-8 copy of a password, wiped when it goes out of scope.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes()
    {
        if (!m_bytes.isEmpty())
            sodium_memzero(m_bytes.data(), size_t(m_bytes.size()));
    }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

QString hashPassword(const QString &password)
{
    if (!sodiumReady())
        return QString();

    const SecretBytes bytes(password);
    char encoded[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(encoded, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(encoded);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    // libsodium reads the hash as a C string of bounded length; anything that is not a
    // well-formed argon2id hash is refused before it gets there.
    if (!looksLikePasswordHash(hash) || !sodiumReady())
        return false;

    const QByteArray encoded = hash.toLatin1(); // pure ASCII, checked above
    const SecretBytes bytes(password);
    return crypto_pwhash_str_verify(encoded.constData(), bytes.data(), bytes.size()) == 0;
}

bool passwordNeedsRehash(const QString &hash)
{
    if (!looksLikePasswordHash(hash) || !sodiumReady())
        return true;
    const QByteArray encoded = hash.toLatin1();
    return crypto_pwhash_str_needs_rehash(encoded.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

bool looksLikePasswordHash(const QString &text)
{
    // The encoded form is ASCII and, with its terminating zero, fits libsodium's buffer.
    if (text.isEmpty() || text.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;

    qsizetype at = 0;
    const auto literal = [&](QLatin1String part) {
        if (!QStringView(text).mid(at).startsWith(part))
            return false;
        at += part.size();
        return true;
    };
    const auto run = [&](auto accepts, qsizetype most) {
        const qsizetype from = at;
        while (at < text.size() && at - from < most && accepts(text.at(at).unicode()))
            ++at;
        return at > from;
    };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto base64 = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'+' || c == u'/';
    };
    const qsizetype unbounded = text.size();

    return literal(QLatin1String("$argon2id$v=")) && run(digit, 10) &&
           literal(QLatin1String("$m=")) && run(digit, 10) && literal(QLatin1String(",t=")) &&
           run(digit, 10) && literal(QLatin1String(",p=")) && run(digit, 3) &&
           literal(QLatin1String("$")) && run(base64, unbounded) && literal(QLatin1String("$")) &&
           run(base64, unbounded) && at == text.size();
}

} // namespace kovrano
