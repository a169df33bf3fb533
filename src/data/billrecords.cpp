#include "billrecords.h"

#include "numberconversions.h"
#include "postgrespipeline.h"
#include "recordsource.h"
#include "storefailure.h"

#include <QAtomicInt>
#include <QSqlQuery>

namespace kovrano {

namespace {

const QString kBills = QStringLiteral("Billl");
const QString kDetails = QStringLiteral("BillDetails");
const QString kLines = QStringLiteral("BillLines");
constexpr int kMostLines = 6;

QString q(const char *identifier)
{
    return Dialect::quote(QString::fromLatin1(identifier));
}

// A column of one of the bill tables. Every text of a settled bill is read through its column:
// the tables are looked up in the catalogue once.
const ColumnDef &columnOf(const QString &table, const char *name)
{
    static const TableDef *const billTables[] = {
        catalogue::table(kBills), catalogue::table(kDetails), catalogue::table(kLines)};
    for (const TableDef *t : billTables) {
        if (t->name != table)
            continue;
        for (const ColumnDef &column : t->columns)
            if (column.name == QLatin1StringView(name))
                return column;
    }
    return *catalogue::table(table)->column(QString::fromLatin1(name));
}

// A stored value as a bound label shows it.
QString shown(const Store &store, const QString &table, const char *name, const QVariant &value)
{
    const ColumnType type = columnOf(table, name).type;
    return RecordSource::displayText(type, store.dialect().fromStore(type, value));
}

// A text as the store takes it into a column, read the way the record source reads typed texts;
// false, with the reason, when it does not fit.
bool storeValue(const Store &store, const QString &table, const char *name, const QString &text,
                QVariant *value, QString *problem)
{
    const ColumnDef &column = columnOf(table, name);
    QVariant typed;
    if (!RecordSource::valueFromText(column, text, &typed, problem))
        return false;
    *value = store.dialect().toStore(column.type, typed);
    return true;
}

// The number that follows a stored number: read through LeadingNumber, plus one, so that an
// empty number or one that starts with letters gives bill 1.
QString numberAfter(const QString &shownNumber)
{
    return NumberText(LeadingNumber(shownNumber) + 1);
}

// The columns of the details, in the order they are written and read.
const char *const kDetailColumns[] = {"Bno",      "Gross",        "CGST",     "SGST",
                                      "Discount", "Net",          "Tableno",  "Username",
                                      "Scheme",   "DiscountMode", "Rounding", "SettledAt"};
const char *const kLineColumns[] = {"LineNo", "Item", "Qty", "Price", "Amount"};

QString columnList(const char *const *names, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << q(names[i]);
    return out.join(QStringLiteral(", "));
}

// "CAST(? AS type)" for each column: a bound value's type, where the statement gives it none.
QString castPlaceholders(const Store &store, const QString &table, const char *const *names,
                         int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("CAST(? AS %1)")
                   .arg(store.dialect().columnType(columnOf(table, names[i]).type));
    return out.join(QStringLiteral(", "));
}

QString settledAtText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// Figures written with two decimals when the bill's taxes were rounded to the paisa.
QString figure(const Store &store, const QString &table, const char *name, const QVariant &value,
               bool paise)
{
    if (paise && !value.isNull())
        return QString::number(value.toDouble(), 'f', 2);
    return shown(store, table, name, value);
}

} // namespace

// --- numbering --------------------------------------------------------------------------

std::optional<NumberedBill> beginNextBill(Store &store, QSqlDatabase &db, const QVariant &date,
                                          const QVariant &amount, QSqlError *error)
{
    if (!store.dialect().beginNumbering(db, error))
        return std::nullopt;
    QSqlQuery query(db);
    auto failed = [&](const QSqlError &why) {
        *error = why;
        query.finish();
        db.rollback();
        return std::nullopt;
    };
    const QString key = Dialect::quote(catalogue::keyColumn());
    // The last row in stored order, as the bill screen has always read it.
    if (!query.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %5 DESC LIMIT 1")
                           .arg(q("Bno"), q("bdate"), q("amt"), Dialect::quote(kBills), key)) ||
        !query.exec())
        return failed(query.lastError());
    NumberedBill bill;
    if (query.next()) {
        bill.lastNumber = shown(store, kBills, "Bno", query.value(0));
        bill.lastDate = shown(store, kBills, "bdate", query.value(1));
        bill.lastAmount = shown(store, kBills, "amt", query.value(2));
    }
    query.finish();

    // The row goes in unless a stored bill holds its number already (the unique index says so).
    auto add = [&](const QString &number, bool *added) {
        QVariant value;
        QString why;
        if (!storeValue(store, kBills, "Bno", number, &value, &why)) {
            *error = QSqlError(why, QString(), QSqlError::UnknownError);
            return false;
        }
        if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?) "
                                          "ON CONFLICT DO NOTHING RETURNING %5")
                               .arg(Dialect::quote(kBills), q("Bno"), q("bdate"), q("amt"), key))) {
            *error = query.lastError();
            return false;
        }
        query.addBindValue(value);
        query.addBindValue(date);
        query.addBindValue(amount);
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
        *added = query.next();
        if (*added)
            bill.key = query.value(0).toLongLong();
        query.finish();
        return true;
    };
    bill.number = numberAfter(bill.lastNumber);
    bool added = false;
    if (!add(bill.number, &added))
        return failed(*error);
    if (!added) {
        if (!query.exec(
                QStringLiteral("SELECT MAX(%1) FROM %2").arg(q("Bno"), Dialect::quote(kBills))) ||
            !query.next())
            return failed(query.lastError());
        bill.number = numberAfter(shown(store, kBills, "Bno", query.value(0)));
        query.finish();
        if (!add(bill.number, &added))
            return failed(*error);
        if (!added)
            return failed(QSqlError(QStringLiteral("the next bill number, %1, is held by a stored "
                                                   "bill already")
                                        .arg(bill.number),
                                    QString(), QSqlError::UnknownError));
    }
    return bill;
}

std::optional<NumberedBill> reserveNextBill(Store &store, QSqlDatabase &db, QString *error)
{
    QSqlError why;
    std::optional<NumberedBill> bill = beginNextBill(store, db, QVariant(), QVariant(), &why);
    if (bill && !db.commit()) {
        why = db.lastError();
        db.rollback();
        bill.reset();
    }
    if (!bill)
        *error = storeFailureMessage(QStringLiteral("The next bill number cannot be taken."), why,
                                     store.location(Database::BillS));
    return bill;
}

bool nextBillCanOpen(Store &store, QString *why)
{
    {
        Connection bills = store.connect(Database::BillS);
        if (!bills.isOpen()) {
            *why = bills.errorText();
            return false;
        }
        // The opening's own step, taken back again.
        QSqlDatabase db = bills.database();
        QSqlError refused;
        if (!beginNextBill(store, db, QVariant(), QVariant(), &refused)) {
            *why = storeFailureMessage(QStringLiteral("The next bill number cannot be taken."),
                                       refused, store.location(Database::BillS));
            return false;
        }
        db.rollback();
    }
    Connection tables = store.connect(Database::Table);
    if (!tables.isOpen()) {
        *why = tables.errorText();
        return false;
    }
    for (const char *table : {"Food", "REST_TABLE"}) {
        QSqlQuery query(tables.database());
        if (!query.prepare(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(q(table))) ||
            !query.exec()) {
            *why = storeFailureMessage(QStringLiteral("The food items and tables cannot be read."),
                                       query.lastError(), store.location(Database::Table));
            return false;
        }
    }
    return true;
}

bool repeatedBillNumbers(Store &store, QList<std::pair<qint64, int>> *repeats, QString *error)
{
    repeats->clear();
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
    QSqlQuery query(c.database());
    if (!query.exec(QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE %1 IS NOT NULL GROUP BY %1 "
                                   "HAVING COUNT(*) > 1 ORDER BY %1")
                        .arg(q("Bno"), Dialect::quote(kBills)))) {
        *error = storeFailureMessage(QStringLiteral("The bills cannot be read."), query.lastError(),
                                     store.location(Database::BillS));
        return false;
    }
    while (query.next())
        repeats->append({query.value(0).toLongLong(), query.value(1).toInt()});
    return true;
}

bool plainBillNumberIndex(Store &store, QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("DROP INDEX IF EXISTS %1")
                        .arg(store.tableAnywhere(Database::BillS, QStringLiteral("Billl_Bno")))) ||
        !query.exec(
            QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                .arg(q("Billl_Bno"), store.tableAnywhere(Database::BillS, kBills), q("Bno")))) {
        *error = query.lastError();
        return false;
    }
    return true;
}

BillPresence findBillAfter(Store &store, qint64 afterKey, const QString &number,
                           const QString &date, const QString &amount, QString *error)
{
    QStringList conditions{Dialect::quote(catalogue::keyColumn()) + QStringLiteral(" > ?")};
    QVariantList binds{afterKey};
    const std::pair<const char *, QString> texts[] = {
        {"Bno", number}, {"bdate", date}, {"amt", amount}};
    for (const auto &[name, text] : texts) {
        QVariant value;
        // The same reading of the text as the record source's, so that equal means equal.
        if (!storeValue(store, kBills, name, text, &value, error))
            return BillPresence::Absent; // a text that cannot be stored is in no row
        if (value.isNull()) {
            conditions << q(name) + QStringLiteral(" IS NULL");
        } else {
            conditions << q(name) + QStringLiteral(" = ?");
            binds << value;
        }
    }
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return BillPresence::Unknown;
    }
    QSqlQuery query(c.database());
    const bool prepared =
        query.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                          .arg(Dialect::quote(kBills), conditions.join(QStringLiteral(" AND "))));
    for (const QVariant &v : binds)
        query.addBindValue(v);
    if (!prepared || !query.exec()) {
        *error = storeFailureMessage(QStringLiteral("The bills cannot be read."), query.lastError(),
                                     store.location(Database::BillS));
        return BillPresence::Unknown;
    }
    return query.next() ? BillPresence::Present : BillPresence::Absent;
}

namespace {
// The item lines from index `from` on, one row each, under the bill's number; false with the
// store's reason, or with *problem set when a text does not fit its column.
bool insertBillLines(const Store &store, QSqlDatabase &db, const QVariant &number,
                     const QList<BillLineRecord> &lines, int from, QSqlError *error,
                     QString *problem)
{
    constexpr int lineCount = int(std::size(kLineColumns));
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?, ?, ?, ?, ?)")
                .arg(Dialect::quote(kLines), q("Bno"), columnList(kLineColumns, lineCount)))) {
        *error = query.lastError();
        return false;
    }
    for (int i = from; i < lines.size(); ++i) {
        const BillLineRecord &line = lines[i];
        query.addBindValue(number);
        const QString texts[] = {QString::number(line.lineNo), line.item, line.quantity, line.price,
                                 line.amount};
        for (int c = 0; c < lineCount; ++c) {
            QVariant value;
            if (!storeValue(store, kLines, kLineColumns[c], texts[c], &value, problem))
                return false;
            query.addBindValue(value);
        }
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
    }
    return true;
}
} // namespace

bool storeBillDetails(Store &store, QSqlDatabase &db, const BillRecord &bill, QSqlError *error,
                      QString *problem)
{
    QVariantList details;
    const QString detailTexts[] = {bill.number,       bill.gross,    bill.cgst,
                                   bill.sgst,         bill.discount, bill.net,
                                   bill.tableNo,      bill.userName, bill.scheme,
                                   bill.discountMode, bill.rounding, settledAtText(bill.settledAt)};
    for (int i = 0; i < int(std::size(detailTexts)); ++i) {
        QVariant value;
        if (!storeValue(store, kDetails, kDetailColumns[i], detailTexts[i], &value, problem))
            return false;
        details << value;
    }
    QSqlQuery query(db);
    constexpr int detailCount = int(std::size(kDetailColumns));
    QStringList marks;
    for (int i = 0; i < detailCount; ++i)
        marks << QStringLiteral("?");
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(Dialect::quote(kDetails), columnList(kDetailColumns, detailCount),
                                marks.join(QStringLiteral(", "))))) {
        *error = query.lastError();
        return false;
    }
    for (const QVariant &v : std::as_const(details))
        query.addBindValue(v);
    if (!query.exec()) {
        *error = query.lastError();
        return false;
    }
    return insertBillLines(store, db, details.first(), bill.lines, 0, error, problem);
}

// --- settling ---------------------------------------------------------------------------

struct BillSettling::Statements
{
    explicit Statements(const QSqlDatabase &db) : fill(db), details(db), lines(db), run(db) {}
    QSqlQuery fill;    // the date and net total into the numbered row
    QSqlQuery details; // the details, only where the row holds its amount
    QSqlQuery lines;   // the item lines
    // On the server the statements are its own, named, prepared and planned there once when the
    // bill opens, so that a press only runs them, its values sent as parameters. The whole bill
    // (the row filled, the details and the lines beside it) and the look at the row once its
    // triggers have run go with the BEGIN and the COMMIT in one round trip. The details with the
    // lines also store a bill given the next number.
    bool onServer = false;
    QString detailsName, wholeName, keptName;
    QSqlQuery run; // what a press sends to the server
};

namespace {

// The statement with its ? placeholders numbered as the server's PREPARE takes them ($1, $2,
// ...). The statements here hold no ? of their own.
QString numberedPlaceholders(const QString &sql, int *count)
{
    QString out;
    *count = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            out += QLatin1Char('$') + QString::number(++*count);
        else
            out += c;
    }
    return out;
}

QAtomicInt serverStatementCount;

// The store's reason for a statement of several that gave no answer.
QSqlError unanswered(const QSqlError &error)
{
    if (error.isValid())
        return error;
    return QSqlError(QStringLiteral("the server gave no answer to the bill's statements"),
                     QString(), QSqlError::StatementError);
}

} // namespace

BillSettling::BillSettling(Store &store, QSqlDatabase db) : m_store(store), m_db(std::move(db)) {}

BillSettling::~BillSettling()
{
    if (!m_statements || !m_statements->onServer)
        return;
    // Gone with the connection anyway; let go of at once while it is still open.
    Statements &s = *m_statements;
    for (const QString &name : {s.detailsName, s.wholeName, s.keptName})
        if (!name.isEmpty())
            s.run.exec(QStringLiteral("DEALLOCATE %1").arg(name));
}

bool BillSettling::prepare(QSqlError *error)
{
    m_statements = std::make_unique<Statements>(m_db);
    Statements &s = *m_statements;
    s.onServer = m_store.onServer();
    const QString key = Dialect::quote(catalogue::keyColumn());
    constexpr int detailCount = int(std::size(kDetailColumns));
    constexpr int lineCount = int(std::size(kLineColumns));
    // Only the bill's own row while it holds its number alone: never a row put in its place.
    const QString fill = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ? AND %5 = ? "
                                        "AND %2 IS NULL AND %3 IS NULL")
                             .arg(Dialect::quote(kBills), q("bdate"), q("amt"), key, q("Bno"));
    // The details go in only where the table kept the row it was given: a trigger or rule may
    // have taken it away again. The lines follow the details.
    const QString details =
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE EXISTS (SELECT 1 FROM %4 WHERE %5 = ? "
                       "AND %6 IS NOT NULL)")
            .arg(Dialect::quote(kDetails), columnList(kDetailColumns, detailCount),
                 castPlaceholders(m_store, kDetails, kDetailColumns, detailCount),
                 Dialect::quote(kBills), key, q("amt"));
    QStringList rows;
    for (int i = 0; i < kMostLines; ++i)
        rows << QLatin1Char('(') + castPlaceholders(m_store, kLines, kLineColumns, lineCount) +
                    QLatin1Char(')');
    // Every one of the six lines is bound; a line not used has no number and is left out.
    QStringList picked;
    for (int i = 1; i <= lineCount; ++i)
        picked << QStringLiteral("v.column%1").arg(i);
    const QString linesInto =
        QStringLiteral("INSERT INTO %1 (%2, %3) ")
            .arg(Dialect::quote(kLines), q("Bno"), columnList(kLineColumns, lineCount));
    if (s.onServer) {
        // One statement for the details and the lines: one round trip to the server fewer.
        const QString chained =
            QStringLiteral("WITH d AS (%1 RETURNING %2), l AS (%3SELECT d.%2, %4 FROM d CROSS "
                           "JOIN (VALUES %5) AS v WHERE v.column1 IS NOT NULL RETURNING 1) "
                           "SELECT (SELECT COUNT(*) FROM d)")
                .arg(details, q("Bno"), linesInto, picked.join(QStringLiteral(", ")),
                     rows.join(QStringLiteral(", ")));
        // The whole bill in one statement: the row filled, and the details and the lines only
        // where it was; how many rows it filled.
        const QString whole =
            QStringLiteral("WITH f AS (%1 RETURNING %2), d AS (INSERT INTO %3 (%4) SELECT f.%2, "
                           "%5 FROM f RETURNING %2), l AS (%6SELECT d.%2, %7 FROM d CROSS JOIN "
                           "(VALUES %8) AS v WHERE v.column1 IS NOT NULL RETURNING 1) SELECT "
                           "(SELECT COUNT(*) FROM f)")
                .arg(fill, q("Bno"), Dialect::quote(kDetails),
                     columnList(kDetailColumns, detailCount),
                     castPlaceholders(m_store, kDetails, kDetailColumns + 1, detailCount - 1),
                     linesInto, picked.join(QStringLiteral(", ")), rows.join(QStringLiteral(", ")));
        // Once its triggers have run: fails (dividing by no rows) unless the row still holds
        // its amount and its details are there, so that the COMMIT sent after it does not run.
        const QString kept =
            QStringLiteral("SELECT 1 / COUNT(*) FROM %1 b JOIN %2 d ON d.%3 = b.%3 WHERE b.%4 = ? "
                           "AND b.%5 IS NOT NULL")
                .arg(Dialect::quote(kBills), Dialect::quote(kDetails), q("Bno"), key, q("amt"));
        // A bill of more than six lines, or one that closes a table's order, goes step by step:
        // the row filled first.
        if (!s.fill.prepare(fill)) {
            *error = s.fill.lastError();
            return false;
        }
        return prepareOnServer(
            {{&s.detailsName, chained}, {&s.wholeName, whole}, {&s.keptName, kept}}, error);
    }
    if (!s.fill.prepare(fill)) {
        *error = s.fill.lastError();
        return false;
    }
    if (!s.details.prepare(details)) {
        *error = s.details.lastError();
        return false;
    }
    if (!s.lines.prepare(linesInto +
                         QStringLiteral("SELECT CAST(? AS %1), %2 FROM (VALUES %3) AS "
                                        "v WHERE v.column1 IS NOT NULL")
                             .arg(m_store.dialect().columnType(columnOf(kLines, "Bno").type),
                                  picked.join(QStringLiteral(", ")),
                                  rows.join(QStringLiteral(", "))))) {
        *error = s.lines.lastError();
        return false;
    }
    return true;
}

bool BillSettling::prepareOnServer(const QList<std::pair<QString *, QString>> &statements,
                                   QSqlError *error)
{
    Statements &s = *m_statements;
    const int n = serverStatementCount.fetchAndAddRelaxed(1);
    // Each statement planned once, for whatever values it is given, rather than planned again at
    // each press. A server older than version 12 has no such setting and plans at each press.
    s.run.exec(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
    int made = 0;
    for (const auto &[name, sql] : statements) {
        *name = QStringLiteral("kovrano_bill_%1_%2").arg(n).arg(made++);
        int count = 0;
        const QString numbered = numberedPlaceholders(sql, &count);
        QStringList nulls;
        for (int i = 0; i < count; ++i)
            nulls << QStringLiteral("NULL");
        // Explaining a statement makes its plan, which the server keeps with it.
        if (!s.run.exec(QStringLiteral("PREPARE %1 AS %2").arg(*name, numbered)) ||
            !s.run.exec(QStringLiteral("EXPLAIN EXECUTE %1 (%2)")
                            .arg(*name, nulls.join(QStringLiteral(", "))))) {
            *error = s.run.lastError();
            name->clear();
            return false;
        }
    }
    s.run.finish();
    return true;
}

BillSettling::Result BillSettling::settle(qint64 key, const BillRecord &bill,
                                          const QList<std::pair<QString, QString>> &earlierPresses)
{
    Result result;
    result.key = key;
    result.number = bill.number;
    Statements &s = *m_statements;

    // Every text as its column takes it, before anything is written.
    QVariant number, date, amount;
    QVariantList details;
    QVariantList lines;
    auto convert = [&](const QString &table, const char *name, const QString &text,
                       QVariantList *into) {
        QVariant value;
        if (!storeValue(m_store, table, name, text, &value, &result.problem))
            return false;
        into->append(value);
        return true;
    };
    if (!storeValue(m_store, kBills, "Bno", bill.number, &number, &result.problem) ||
        !storeValue(m_store, kBills, "bdate", bill.date, &date, &result.problem) ||
        !storeValue(m_store, kBills, "amt", bill.amount, &amount, &result.problem))
        return result;
    const QString detailTexts[] = {bill.gross,
                                   bill.cgst,
                                   bill.sgst,
                                   bill.discount,
                                   bill.net,
                                   bill.tableNo,
                                   bill.userName,
                                   bill.scheme,
                                   bill.discountMode,
                                   bill.rounding,
                                   settledAtText(bill.settledAt)};
    for (int i = 0; i < int(std::size(detailTexts)); ++i)
        if (!convert(kDetails, kDetailColumns[i + 1], detailTexts[i], &details))
            return result;
    for (int i = 0; i < kMostLines; ++i) {
        if (i >= bill.lines.size()) {
            for (int c = 0; c < int(std::size(kLineColumns)); ++c)
                lines << QVariant();
            continue;
        }
        const BillLineRecord &line = bill.lines[i];
        const QString texts[] = {QString::number(line.lineNo), line.item, line.quantity, line.price,
                                 line.amount};
        for (int c = 0; c < int(std::size(kLineColumns)); ++c)
            if (!convert(kLines, kLineColumns[c], texts[c], &lines))
                return result;
    }

    auto failed = [&](const QSqlError &why) {
        result.error = why;
        s.fill.finish();
        s.details.finish();
        s.lines.finish();
        s.run.finish();
        m_db.rollback();
        return result;
    };
    // The values of the details and lines statement on the server: the number, the details, the
    // row's key and the lines.
    auto detailValues = [&](const QVariant &bno, qint64 rowKey) {
        QVariantList values{bno};
        values << details << rowKey << lines;
        return values;
    };
    // The details where the table kept the bill's row, with the item lines; nothing, or the
    // store's reason.
    auto writeDetails = [&](bool *kept) -> std::optional<QSqlError> {
        if (s.onServer) {
            QList<PostgresPipeline::Answer> answers;
            QSqlError broken;
            if (!PostgresPipeline::run(m_db,
                                       {{{}, s.detailsName, detailValues(number, result.key)}},
                                       &answers, &broken))
                return broken;
            if (answers[0].state != PostgresPipeline::State::Done)
                return answers[0].error;
            *kept = !answers[0].rows.isEmpty() && answers[0].rows[0].value(0).toLongLong() == 1;
            return std::nullopt;
        }
        s.details.addBindValue(number);
        for (const QVariant &v : std::as_const(details))
            s.details.addBindValue(v);
        s.details.addBindValue(result.key);
        if (!s.details.exec())
            return s.details.lastError();
        *kept = s.details.numRowsAffected() == 1;
        s.details.finish();
        if (*kept && !bill.lines.isEmpty()) {
            s.lines.addBindValue(number);
            for (const QVariant &v : std::as_const(lines))
                s.lines.addBindValue(v);
            if (!s.lines.exec())
                return s.lines.lastError();
            s.lines.finish();
        }
        return std::nullopt;
    };

    bool filled = false;
    bool kept = false;
    // The row filled in a transaction begun for it.
    auto fillRow = [&]() -> std::optional<QSqlError> {
        if (!m_db.transaction())
            return m_db.lastError();
        s.fill.bindValue(0, date);
        s.fill.bindValue(1, amount);
        s.fill.bindValue(2, key);
        s.fill.bindValue(3, number);
        if (!s.fill.exec())
            return s.fill.lastError();
        filled = s.fill.numRowsAffected() == 1;
        s.fill.finish();
        return std::nullopt;
    };
    // Lines beyond the sixth, and the order the bill closes, go step by step in the same
    // transaction, once the details are in.
    const bool plain = bill.lines.size() <= kMostLines && bill.orderNumber == 0;
    auto writeExtras = [&]() -> std::optional<QSqlError> {
        if (bill.lines.size() > kMostLines) {
            QSqlError why;
            if (!insertBillLines(m_store, m_db, number, bill.lines, kMostLines, &why,
                                 &result.problem))
                return why;
        }
        if (bill.orderNumber != 0) {
            QSqlError why;
            QString refusal;
            const OrderActor who{bill.userName, bill.terminal, bill.settledAt};
            switch (OrderBook::closeBySettle(m_store, m_db, bill.orderNumber, bill.orderSeen,
                                             number, who, &refusal, &why)) {
            case OrderBook::Outcome::Done:
                break;
            case OrderBook::Outcome::Refused:
                result.problem = refusal;
                return QSqlError();
            case OrderBook::Outcome::Failed:
                return why;
            }
        }
        return std::nullopt;
    };

    if (s.onServer && plain) {
        // The whole bill in one round trip: the transaction begun, the row filled with the
        // details and lines beside it, the row looked at once its triggers have run, and the
        // commit, each answered in turn. A statement that fails ends the transaction there,
        // before the commit.
        QVariantList values{date, amount, key, number};
        values << details << lines;
        QList<PostgresPipeline::Answer> answers;
        QSqlError broken;
        if (!PostgresPipeline::run(m_db,
                                   {{QStringLiteral("BEGIN"), {}, {}},
                                    {{}, s.wholeName, values},
                                    {{}, s.keptName, {key}},
                                    {QStringLiteral("COMMIT"), {}, {}}},
                                   &answers, &broken)) {
            // Whether the commit reached the store is not known once the statements went out.
            if (broken.type() == QSqlError::StatementError)
                return failed(broken);
            result.error = broken;
            m_db.rollback();
            result.outcome = Outcome::CommitUnknown;
            return result;
        }
        using State = PostgresPipeline::State;
        if (answers[0].state != State::Done)
            return failed(answers[0].error);
        if (answers[1].state != State::Done)
            return failed(answers[1].error);
        filled = !answers[1].rows.isEmpty() && answers[1].rows[0].value(0).toLongLong() == 1;
        if (filled) {
            if (answers[2].state != State::Done) {
                // The row was taken away again once filled, or its details were not kept.
                if (answers[2].error.nativeErrorCode() != QLatin1String("22012"))
                    return failed(unanswered(answers[2].error));
                failed(QSqlError());
                result.outcome = Outcome::NotKept;
                return result;
            }
            if (answers[3].state != State::Done) {
                // A failed commit may or may not have reached the store.
                result.error = unanswered(answers[3].error);
                m_db.rollback();
                result.outcome = Outcome::CommitUnknown;
                return result;
            }
            result.outcome = Outcome::Stored;
            result.amount = bill.amount;
            return result;
        }
        // Nothing of this press was written, whether or not its commit ran.
    } else {
        if (const std::optional<QSqlError> refused = fillRow())
            return failed(*refused);
        if (filled)
            if (const std::optional<QSqlError> refused = writeDetails(&kept))
                return failed(*refused);
        if (filled && kept)
            if (const std::optional<QSqlError> refused = writeExtras())
                return failed(*refused);
    }
    if (!filled) {
        // Nothing of this press is kept; the row is looked at as every reader sees it.
        m_db.rollback();
        // The bill's own row holds what a press of this bill handed over: stored already.
        QSqlQuery own(m_db);
        if (!own.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ? AND %4 = ? "
                                        "AND %5 = ?")
                             .arg(Dialect::quote(kBills), Dialect::quote(catalogue::keyColumn()),
                                  q("Bno"), q("bdate"), q("amt"))))
            return failed(own.lastError());
        QList<std::pair<QString, QString>> pressed = earlierPresses;
        pressed.append({bill.date, bill.amount});
        for (const auto &[pressedDate, pressedAmount] : pressed) {
            QVariant d, a;
            QString ignored;
            if (!storeValue(m_store, kBills, "bdate", pressedDate, &d, &ignored) ||
                !storeValue(m_store, kBills, "amt", pressedAmount, &a, &ignored))
                continue;
            for (const QVariant &v : {QVariant(key), number, d, a})
                own.addBindValue(v);
            if (!own.exec())
                return failed(own.lastError());
            const bool ours = own.next();
            own.finish();
            if (ours) {
                result.outcome = Outcome::Stored;
                result.amount = pressedAmount;
                return result;
            }
        }
        // The numbered row has gone (taken away, or the database put back from a copy) or holds
        // another bill: the bill is stored under the next number in one step.
        const std::optional<NumberedBill> numbered =
            beginNextBill(m_store, m_db, date, amount, &result.error);
        if (!numbered)
            return result;
        result.key = numbered->key;
        result.number = numbered->number;
        if (!storeValue(m_store, kBills, "Bno", result.number, &number, &result.problem))
            return failed(QSqlError());
        if (const std::optional<QSqlError> refused = writeDetails(&kept))
            return failed(*refused);
        if (kept)
            if (const std::optional<QSqlError> refused = writeExtras())
                return failed(*refused);
    }
    if (!kept) {
        failed(QSqlError());
        result.outcome = Outcome::NotKept;
        return result;
    }
    if (!m_db.commit()) {
        // A failed commit may or may not have reached the store.
        result.error = m_db.lastError();
        m_db.rollback();
        result.outcome = Outcome::CommitUnknown;
        return result;
    }
    result.outcome = Outcome::Stored;
    result.amount = bill.amount;
    return result;
}

// --- reading ----------------------------------------------------------------------------

std::optional<BillRecord> readBill(Store &store, qint64 number, QString *error)
{
    error->clear();
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return std::nullopt;
    }
    QSqlQuery query(c.database());
    auto run = [&](const QString &sql) {
        if (!query.prepare(sql)) {
            *error = storeFailureMessage(QStringLiteral("The bill cannot be read."),
                                         query.lastError(), store.location(Database::BillS));
            return false;
        }
        query.addBindValue(number);
        if (!query.exec()) {
            *error = storeFailureMessage(QStringLiteral("The bill cannot be read."),
                                         query.lastError(), store.location(Database::BillS));
            return false;
        }
        return true;
    };
    // Where older versions stored a number twice, the last bill stored with it.
    if (!run(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %1 = ? ORDER BY %5 DESC LIMIT 1")
                 .arg(q("Bno"), q("bdate"), q("amt"), Dialect::quote(kBills),
                      Dialect::quote(catalogue::keyColumn()))))
        return std::nullopt;
    if (!query.next())
        return std::nullopt;
    BillRecord bill;
    bill.number = shown(store, kBills, "Bno", query.value(0));
    bill.date = shown(store, kBills, "bdate", query.value(1));
    bill.amount = shown(store, kBills, "amt", query.value(2));
    query.finish();

    QStringList detailColumns;
    for (const char *name : kDetailColumns)
        detailColumns << q(name);
    if (!run(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                .arg(detailColumns.join(QStringLiteral(", ")), Dialect::quote(kDetails), q("Bno"))))
        return std::nullopt;
    if (query.next()) {
        bill.hasDetails = true;
        bill.rounding = query.value(10).toString();
        const bool paise = bill.rounding == QLatin1String("paise");
        auto text = [&](int i) {
            return shown(store, kDetails, kDetailColumns[i], query.value(i));
        };
        auto money = [&](int i) {
            return figure(store, kDetails, kDetailColumns[i], query.value(i), paise);
        };
        bill.gross = text(1);
        bill.cgst = money(2);
        bill.sgst = money(3);
        bill.discount = text(4);
        bill.net = money(5);
        bill.tableNo = text(6);
        bill.userName = text(7);
        bill.scheme = text(8);
        bill.discountMode = text(9);
        bill.settledAt = QDateTime::fromString(query.value(11).toString(), Qt::ISODateWithMs);
    }
    query.finish();

    if (!run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                 .arg(columnList(kLineColumns, int(std::size(kLineColumns))),
                      Dialect::quote(kLines), q("Bno"), q("LineNo"))))
        return std::nullopt;
    while (query.next()) {
        BillLineRecord line;
        line.lineNo = query.value(0).toInt();
        line.item = shown(store, kLines, "Item", query.value(1));
        line.quantity = shown(store, kLines, "Qty", query.value(2));
        line.price = shown(store, kLines, "Price", query.value(3));
        line.amount = shown(store, kLines, "Amount", query.value(4));
        bill.lines.append(line);
    }
    return bill;
}

QString clockBehindText(const QDateTime &now, const StoreClocks &clocks)
{
    // A few minutes apart is two clocks that were never set alike; more is a clock set back.
    constexpr qint64 kLeeway = 5 * 60;
    const QDateTime utc = now.toUTC();
    auto shown = [](const QDateTime &moment) {
        return moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    };
    const QString fix = QStringLiteral(" Bills made now would carry an earlier date and time than "
                                       "the bills before them. Please set this PC's date and time "
                                       "right; the bill can still be made.");
    if (clocks.serverNow.isValid() && clocks.thisPc.isValid() &&
        clocks.thisPc.secsTo(clocks.serverNow) > kLeeway)
        return QStringLiteral("This PC's clock says %1, but the database server's says %2.")
                   .arg(shown(clocks.thisPc), shown(clocks.serverNow)) +
               fix;
    if (clocks.lastSettled.isValid() && utc.secsTo(clocks.lastSettled) > kLeeway)
        return QStringLiteral("This PC's clock says %1, but the last bill stored was settled at "
                              "%2.")
                   .arg(shown(now), shown(clocks.lastSettled)) +
               fix;
    if (clocks.latestDate.isValid() && now.date() < clocks.latestDate)
        return QStringLiteral("This PC's clock says %1, but a stored bill is dated %2.")
                   .arg(shown(now), clocks.latestDate.toString(QStringLiteral("dd/MM/yyyy"))) +
               fix;
    return QString();
}

bool readStoreClocks(Store &store, StoreClocks *clocks, QString *error)
{
    *clocks = StoreClocks();
    Connection c = store.connect(Database::BillS);
    if (!c.isOpen()) {
        *error = c.errorText();
        return false;
    }
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    auto failed = [&] {
        *error = storeFailureMessage(QStringLiteral("The store's bills could not be read."),
                                     q.lastError(), store.location(Database::BillS));
        return false;
    };
    // The last row settled (by its key, never a scan), and the latest date through its index.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC LIMIT 1")
                    .arg(Dialect::quote(QStringLiteral("SettledAt")),
                         Dialect::quote(QStringLiteral("BillDetails")),
                         Dialect::quote(catalogue::keyColumn()))))
        return failed();
    if (q.next())
        clocks->lastSettled = QDateTime::fromString(q.value(0).toString(), Qt::ISODateWithMs);
    if (!q.exec(QStringLiteral("SELECT MAX(%1) FROM %2")
                    .arg(Dialect::quote(QStringLiteral("bdate")),
                         Dialect::quote(QStringLiteral("Billl")))))
        return failed();
    if (q.next() && !q.value(0).isNull())
        clocks->latestDate = store.dialect().fromStore(ColumnType::Date, q.value(0)).toDate();
    if (store.onServer()) {
        if (!q.exec(QStringLiteral("SELECT CURRENT_TIMESTAMP")))
            return failed();
        if (q.next()) {
            clocks->serverNow = q.value(0).toDateTime().toUTC();
            clocks->thisPc = QDateTime::currentDateTimeUtc();
        }
    }
    return true;
}

} // namespace kovrano
