#pragma once
// Passwords are never kept as typed. What is stored is a salted argon2id hash in the usual
// encoded form ("$argon2id$v=19$m=...,t=...,p=...$salt$digest"), which carries its own salt and
// cost, so a stored hash can always be checked even if the cost chosen for new hashes changes.
//
// The password is compared exactly as typed: letter case counts, blanks are part of it, nothing
// is trimmed or normalised, and an empty password is a password like any other.

#include <QString>

namespace kovrano {

// Hashes the UTF-8 bytes of the password with argon2id at the interactive cost. Each call uses a
// fresh random salt, so two hashes of one password differ. Returns an empty string if the hash
// could not be made (in practice: not enough memory).
QString hashPassword(const QString &password);

// True when the password matches the hash. False for a wrong password and for an empty,
// malformed or unrecognised hash; never throws.
bool verifyPassword(const QString &hash, const QString &password);

// True when a stored hash was made at a lower cost than hashPassword() uses today (or is not of
// its form), so that it is made anew from the password at the next good sign-in.
bool passwordNeedsRehash(const QString &hash);

// True when the text has the shape of a hash made by hashPassword(): the argon2id prefix,
// version, cost and two base64 fields, and nothing else. Only the form is checked; whether the
// digest is right is known only when a password is verified against it.
bool looksLikePasswordHash(const QString &text);

} // namespace kovrano
