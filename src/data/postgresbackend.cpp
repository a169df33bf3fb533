#include "storebackend.h"

#include "store.h"
#include "storefailure.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace kovrano {

namespace {

// Serialises the first start of several terminals on an empty database: one makes the schemas,
// the others wait and then find them.
constexpr qint64 kSchemaLock = 0x6b6f7672616e6f; // "kovrano"

QString passwordAdvice()
{
    return QStringLiteral("Put the password in the PGPASSWORD environment variable or in the "
                          "PostgreSQL password file (~/.pgpass, or the file PGPASSFILE names).");
}

// A server's own text, with the password taken out should it ever appear in it.
QString withoutPassword(QString text)
{
    const QString password = qEnvironmentVariable("PGPASSWORD");
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("(password)"));
    return text;
}

} // namespace

bool PostgresBackend::parse(const QString &url, Server *server, QString *error)
{
    const QString form = QStringLiteral("postgresql://USER@HOST:PORT/DBNAME");
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !Store::isServerUrl(url)) {
        *error = QStringLiteral("The database address is not of the form %1.").arg(form);
        return false;
    }
    // Checked before anything else is said about the address, so that no message repeats it.
    if (!parsed.password().isEmpty() || parsed.userInfo().contains(QLatin1Char(':'))) {
        *error = QStringLiteral("The database address must not hold the password; nothing was "
                                "done with it. Give the address as %1. ")
                     .arg(form) +
                 passwordAdvice();
        return false;
    }
    const QString database = parsed.path().mid(1);
    if (parsed.host().isEmpty() || database.isEmpty() || database.contains(QLatin1Char('/')) ||
        parsed.hasQuery() || parsed.hasFragment()) {
        *error = QStringLiteral("The database address \"%1\" is not of the form %2.")
                     .arg(parsed.toString(), form);
        return false;
    }
    server->user = parsed.userName();
    server->host = parsed.host();
    server->port = parsed.port(5432);
    server->database = database;
    return true;
}

QString PostgresBackend::schemaName(Database db)
{
    switch (db) {
    case Database::Login:
        return QStringLiteral("login");
    case Database::Employee:
        return QStringLiteral("employee");
    case Database::Customer:
        return QStringLiteral("customer");
    case Database::Table:
        return QStringLiteral("tables");
    case Database::BillS:
        return QStringLiteral("bills");
    }
    return QString();
}

QString PostgresBackend::serverLabel() const
{
    const bool ipv6 = m_server.host.contains(QLatin1Char(':'));
    return (ipv6 ? QLatin1Char('[') + m_server.host + QLatin1Char(']') : m_server.host) +
           QLatin1Char(':') + QString::number(m_server.port);
}

QString PostgresBackend::tableAnywhere(Database db, const QString &table) const
{
    return Dialect::quote(schemaName(db)) + QLatin1Char('.') + Dialect::quote(table);
}

QString PostgresBackend::place() const
{
    const QString user = m_server.user.isEmpty() ? QString() : m_server.user + QLatin1Char('@');
    return QStringLiteral("postgresql://%1%2/%3").arg(user, serverLabel(), m_server.database);
}

QString PostgresBackend::location(Database db) const
{
    return QStringLiteral("%1 (schema %2)").arg(place(), schemaName(db));
}

QStringList PostgresBackend::tables(QSqlDatabase &db, Database which, QSql::TableType type) const
{
    // The driver names tables outside the public schema with their schema in front.
    const QString prefix = schemaName(which) + QLatin1Char('.');
    QStringList out;
    for (const QString &name : db.tables(type))
        if (name.startsWith(prefix))
            out << name.mid(prefix.size());
    return out;
}

QString PostgresBackend::connectFailure(const QSqlError &error) const
{
    const QString text = withoutPassword(storeErrorText(error));
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("password")) ||
        lower.contains(QLatin1String("authentication failed"))) {
        return QStringLiteral("The database server %1 refused the user \"%2\": the password is "
                              "missing or wrong. ")
                   .arg(serverLabel(), m_server.user) +
               passwordAdvice() + QStringLiteral(" Then try again.");
    }
    if (lower.contains(QLatin1String("does not exist"))) {
        return QStringLiteral("The database server %1 refused the connection: %2. Ask the "
                              "server's administrator to make the database or the user, then "
                              "try again.")
            .arg(serverLabel(), text);
    }
    return QStringLiteral("The database server %1 cannot be reached (%2). Check that the server "
                          "is running and that this computer can reach it, then try again.")
        .arg(serverLabel(), text);
}

Connection PostgresBackend::connect(const Store &store, Database which, bool readOnly) const
{
    return connectTo(store, schemaName(which), readOnly);
}

Connection PostgresBackend::connectTo(const Store &store, const QString &schema,
                                      bool readOnly) const
{
    // Without Qt's PostgreSQL driver no server can be reached, whatever the server's state.
    if (!QSqlDatabase::isDriverAvailable(store.dialect().driver()))
        return Connection(QString(), QStringLiteral("PostgreSQL support is not installed on this "
                                                    "computer: install the package libqt6sql6-psql "
                                                    "(sudo apt install libqt6sql6-psql), then try "
                                                    "again."));
    const QString name = connectionName(schema.isEmpty() ? QStringLiteral("server") : schema);
    QSqlDatabase db = QSqlDatabase::addDatabase(store.dialect().driver(), name);
    db.setHostName(m_server.host);
    db.setPort(m_server.port);
    db.setDatabaseName(m_server.database);
    if (!m_server.user.isEmpty())
        db.setUserName(m_server.user);
    // No password is ever set here: the client library reads PGPASSWORD or the password file.
    // The connection's own settings travel with the connecting, rather than as statements of
    // their own afterwards: the schemas are plain lower-case names.
    // The driver quotes what it sends by the rule it found when connecting: the rule is pinned
    // for the connection's life, whatever the server's configuration is changed to meanwhile.
    QStringList settings{QStringLiteral("-c standard_conforming_strings=on")};
    if (!schema.isEmpty())
        settings << QStringLiteral("-c search_path=%1").arg(schema);
    if (readOnly)
        settings << QStringLiteral("-c default_transaction_read_only=on");
    // A server that has gone (a pulled cable, a switched-off machine) is told within about 15
    // seconds rather than freezing the screen for minutes: connecting gives up after 10 seconds,
    // an idle connection is probed after 5 seconds and dropped after 3 unanswered probes 2
    // seconds apart, and data the server does not acknowledge for 10 seconds drops it too.
    QString options = QStringLiteral("connect_timeout=10;keepalives=1;keepalives_idle=5;"
                                     "keepalives_interval=2;keepalives_count=3;"
                                     "application_name=kovrano");
    options += QStringLiteral(";options='%1'").arg(settings.join(QLatin1Char(' ')));
    const QString userTimeout = QStringLiteral("tcp_user_timeout=10000;");
    db.setConnectOptions(userTimeout + options);
    bool opened = db.open();
    // A client library older than PostgreSQL 12 does not know the last one.
    if (!opened && db.lastError().text().contains(QLatin1String("tcp_user_timeout"))) {
        db.setConnectOptions(options);
        opened = db.open();
    }
    if (!opened)
        return Connection(name, connectFailure(db.lastError()));
    QSqlError why;
    if (!store.dialect().prepareConnection(db, store.busyWait(), &why))
        return Connection(name, storeFailureMessage(QStringLiteral("The database cannot be used."),
                                                    why, location(Database::Login)));
    return Connection(name, QString());
}

bool PostgresBackend::objectsIn(QSqlDatabase &db, const QString &namespaceOid,
                                const QVariantList &binds, QList<StoredObject> *out,
                                QSqlError *error) const
{
    // Relations (tables, indexes, sequences, views) with the table an index is on, triggers,
    // rules and row policies on them, functions, types other than the relations' own rows, and
    // the schema itself,
    // each with its owner and whether that is this role or one it belongs to.
    const QString sql = QStringLiteral(R"(
WITH ns AS (SELECT %1 AS oid), me AS (SELECT oid FROM pg_roles WHERE rolname = current_user)
SELECT o.kind, o.name, o.tbl, pg_get_userbyid(o.owner),
       o.owner = (SELECT oid FROM me) OR EXISTS (SELECT 1 FROM pg_auth_members m
           WHERE m.roleid = o.owner AND m.member = (SELECT oid FROM me))
FROM (
  SELECT CASE c.relkind WHEN 'r' THEN 'table' WHEN 'p' THEN 'table' WHEN 'i' THEN 'index'
           WHEN 'I' THEN 'index' WHEN 'S' THEN 'sequence' WHEN 'v' THEN 'view'
           WHEN 'm' THEN 'materialized view' WHEN 'f' THEN 'foreign table' WHEN 'c' THEN 'type'
           ELSE 'relation' END AS kind,
         c.relname::text AS name, COALESCE(t.relname::text, '') AS tbl, c.relowner AS owner
    FROM pg_class c LEFT JOIN pg_index x ON x.indexrelid = c.oid
         LEFT JOIN pg_class t ON t.oid = x.indrelid
   WHERE c.relnamespace = (SELECT oid FROM ns)
  UNION ALL
  SELECT 'trigger', g.tgname::text, r.relname::text, r.relowner
    FROM pg_trigger g JOIN pg_class r ON r.oid = g.tgrelid
   WHERE NOT g.tgisinternal AND r.relnamespace = (SELECT oid FROM ns)
  UNION ALL
  SELECT 'rule', w.rulename::text, r.relname::text, r.relowner
    FROM pg_rewrite w JOIN pg_class r ON r.oid = w.ev_class
   WHERE w.rulename <> '_RETURN' AND r.relnamespace = (SELECT oid FROM ns)
  UNION ALL
  SELECT 'policy', p.polname::text, r.relname::text, r.relowner
    FROM pg_policy p JOIN pg_class r ON r.oid = p.polrelid
   WHERE r.relnamespace = (SELECT oid FROM ns)
  UNION ALL
  SELECT 'function', f.proname::text, '', f.proowner FROM pg_proc f
   WHERE f.pronamespace = (SELECT oid FROM ns)
  UNION ALL
  SELECT 'type', y.typname::text, '', y.typowner FROM pg_type y
   WHERE y.typnamespace = (SELECT oid FROM ns) AND y.typrelid = 0
     AND NOT EXISTS (SELECT 1 FROM pg_type e WHERE e.oid = y.typelem AND e.typrelid <> 0)
  UNION ALL
  SELECT 'schema', n.nspname::text, '', n.nspowner FROM pg_namespace n
   WHERE n.oid = (SELECT oid FROM ns)
) o)")
                            .arg(namespaceOid);
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        *error = q.lastError();
        return false;
    }
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    while (q.next()) {
        StoredObject object;
        object.kind = q.value(0).toString();
        object.name = q.value(1).toString();
        object.table = q.value(2).toString();
        object.owner = q.value(3).toString();
        object.ownRole = q.value(4).toBool();
        out->append(object);
    }
    return true;
}

bool PostgresBackend::objects(QSqlDatabase &db, Database which, QList<StoredObject> *out,
                              QSqlError *error) const
{
    return objectsIn(db, QStringLiteral("(SELECT oid FROM pg_namespace WHERE nspname = ?)"),
                     {schemaName(which)}, out, error);
}

bool PostgresBackend::madeObjects(Store &store, QSqlDatabase &db, Database which,
                                  QList<StoredObject> *out, QString *error) const
{
    // The program's statements make their objects in this session's temporary schema, where
    // they are listed and then rolled back: what is made is the program's, whatever its version
    // adds.
    QSqlError why;
    auto fail = [&](const QSqlError &reason) {
        *error = storeFailureMessage(
            QStringLiteral("The database \"%1\" cannot be checked.").arg(location(which)), reason,
            location(which));
        db.rollback();
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError());
    {
        QSqlQuery q(db);
        // The server's notice that the view made there is temporary is of no use on a terminal.
        if (!q.exec(QStringLiteral("SET LOCAL search_path TO pg_temp")) ||
            !q.exec(QStringLiteral("SET LOCAL client_min_messages TO warning")))
            return fail(q.lastError());
    }
    if (!store.createTables(db, which, error)) {
        db.rollback();
        return false;
    }
    if (!objectsIn(db, QStringLiteral("pg_my_temp_schema()"), {}, out, &why))
        return fail(why);
    db.rollback();
    return true;
}

bool PostgresBackend::open(Store &store, QString *error)
{
    {
        Connection server = connectTo(store, QString(), false);
        if (!server.isOpen()) {
            *error = server.errorText();
            return false;
        }
        QSqlDatabase db = server.database();
        auto fail = [&](Database which, const QSqlError &why) {
            *error = storeFailureMessage(
                QStringLiteral("The database \"%1\" could not be created.").arg(location(which)),
                why, location(which));
            db.rollback();
            return false;
        };
        QSqlError locked;
        if (!PostgresDialect::lockedTransaction(db, kSchemaLock, &locked))
            return fail(Database::Login, locked);
        QSqlQuery q(db);
        for (Database which : catalogue::databases()) {
            const QString schema = schemaName(which);
            if (!q.prepare(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?")))
                return fail(which, q.lastError());
            q.addBindValue(schema);
            if (!q.exec())
                return fail(which, q.lastError());
            if (q.next())
                continue;
            // A schema is made whole with its tables, or not at all.
            if (!q.exec(QStringLiteral("CREATE SCHEMA %1").arg(Dialect::quote(schema))) ||
                !q.exec(QStringLiteral("SET LOCAL search_path TO %1").arg(Dialect::quote(schema))))
                return fail(which, q.lastError());
            q.finish();
            if (!store.createTables(db, which, error)) {
                db.rollback();
                return false;
            }
        }
        q.finish();
        if (!db.commit())
            return fail(Database::Login, db.lastError());
    }
    for (Database which : catalogue::databases()) {
        Connection c = connect(store, which, false);
        if (!c.isOpen()) {
            *error = c.errorText();
            return false;
        }
        QSqlDatabase db = c.database();
        if (!checkRights(db, which, error) || !store.checkSchema(db, which, error) ||
            !store.ensureViews(db, which, error))
            return false;
    }
    return true;
}

bool PostgresBackend::checkRights(QSqlDatabase &db, Database which, QString *error) const
{
    // The server hides a schema from a user without the right to use it: its tables would look
    // missing. Each right the program needs is asked for by name, and the first one lacking told.
    const QString schema = schemaName(which);
    QString user = m_server.user;
    auto lacking = [&](const QString &right, const QString &on) {
        *error = QStringLiteral("The user \"%1\" lacks the right %2 on %3 on the database server "
                                "%4 (permission denied, 42501). Ask the server's administrator "
                                "to grant it (GRANT %2 ON %3 TO \"%1\"), then try again.")
                     .arg(user, right, on, serverLabel());
        return false;
    };
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT has_schema_privilege(?, 'USAGE'), current_user")))
        return true; // the checks of the schema that follow tell what is wrong
    q.addBindValue(schema);
    if (!q.exec() || !q.next())
        return true;
    user = q.value(1).toString();
    if (!q.value(0).toBool())
        return lacking(QStringLiteral("USAGE"), QStringLiteral("SCHEMA %1").arg(schema));
    for (const TableDef *t : catalogue::tables(which)) {
        const QString table = Dialect::quote(schema) + QLatin1Char('.') + Dialect::quote(t->name);
        // A table of a later version is not there yet: the upgrade makes it.
        if (!q.prepare(QStringLiteral(
                "SELECT has_table_privilege(c, 'SELECT'), has_table_privilege(c, 'INSERT'), "
                "has_table_privilege(c, 'UPDATE'), has_table_privilege(c, 'DELETE') "
                "FROM (SELECT to_regclass(?) AS c) AS named WHERE c IS NOT NULL")))
            return true;
        q.addBindValue(table);
        if (!q.exec())
            return true;
        if (!q.next())
            continue;
        const char *rights[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};
        for (int i = 0; i < 4; ++i)
            if (!q.value(i).toBool())
                return lacking(QString::fromLatin1(rights[i]),
                               QStringLiteral("TABLE %1").arg(table));
    }
    return true;
}

} // namespace kovrano
