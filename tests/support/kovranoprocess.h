#pragma once
// The real kovrano executable run as a terminal command, for the tests of its subcommands, and a
// readable dump of a store's rows for checking that a refused command changed nothing.

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "data/catalogue.h"
#include "data/store.h"

namespace kovrano::test {

struct CommandRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString kovranoExecutable();

// Runs kovrano with the arguments. Its machine settings live in configHome (a temporary folder
// of the test), never in the user's own; KOVRANO_DATA_DIR and KOVRANO_DATABASE are those of
// environment, unset when it has none.
CommandRun runKovrano(const QStringList &arguments, const QString &configHome,
                      const QByteArray &input = {}, const QMap<QString, QString> &environment = {});

// Runs one statement on a database of the store in the folder (made if missing); fails the
// test program when it cannot.
void execInStore(const QString &folder, Database db, const QString &sql,
                 const QVariantList &binds = {});
// The same on an open store.
void execInStore(Store &store, Database db, const QString &sql, const QVariantList &binds = {});

// Every row of every table and setting of the store in the folder, one line per row, in the
// tables' own order.
QString storeDump(const QString &folder);

} // namespace kovrano::test
