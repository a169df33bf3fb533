/*
 * Runs a list of statements over the libpq connection that sits under a QPSQL QSqlDatabase, in
 * libpq's pipeline mode. run takes the raw PGconn from the driver handle and turns every step's
 * values into text parameters before anything is sent. It then enters pipeline mode, queues each
 * step and one sync, and reads the results back in the order they were queued, finishing with the
 * sync's own result. Each result becomes an Answer that holds text rows and an affected count, or
 * an error. After pipeline mode is entered, every return path leaves it again.
 */
#include "postgrespipeline.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace kovrano {

namespace {

// Returns null unless the driver is QPSQL and its handle is declared as a libpq connection
// pointer; run reports a null here as a lost connection.
PGconn *connectionHandle(const QSqlDatabase &db)
{
    // The driver names the handle's type by libpq's struct or by its typedef.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (db.driverName() != QLatin1String("QPSQL") || !handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    // The variant stores the PGconn pointer itself, so data() addresses that pointer and is read
    // through a pointer to a pointer.
    return *static_cast<PGconn *const *>(handle.data());
}

QSqlError connectionError(PGconn *conn, const QString &what)
{
    // PQerrorMessage text usually ends in a newline, hence the trim; with no connection the detail
    // stays empty.
    const QString text = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
    return QSqlError(what, text, QSqlError::ConnectionError);
}

QSqlError resultError(const PGresult *result)
{
    // The SQLSTATE can be absent, for example for errors raised on the client side; the error's
    // native code is then left empty.
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return QSqlError(QStringLiteral("Unable to run the statement"),
                     QString::fromUtf8(PQresultErrorMessage(result)).trimmed(),
                     QSqlError::StatementError, state ? QString::fromLatin1(state) : QString());
}

// Frees each PGresult with PQclear when its unique_ptr goes, including on the break and early
// exits in run.
struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A step's parameters as texts, NULL where the value is null.
struct Parameters
{
    // Owns the bytes; sized once before any pointer into it is taken, so the pointers in values
    // stay valid.
    std::vector<QByteArray> texts;
    // Passed to libpq as the parameter array: a pointer into texts, or null so that the server
    // gets SQL NULL.
    std::vector<const char *> values;
};

// Fills both arrays for one step and returns false at the first value whose text holds a NUL byte.
bool parametersOf(const PostgresPipeline::Step &step, Parameters *out)
{
    out->texts.resize(size_t(step.values.size()));
    out->values.assign(size_t(step.values.size()), nullptr);
    for (int i = 0; i < step.values.size(); ++i) {
        bool isNull = false;
        if (!PostgresPipeline::parameterText(step.values[i], &out->texts[size_t(i)], &isNull))
            return false;
        if (!isNull)
            out->values[size_t(i)] = out->texts[size_t(i)].constData();
    }
    return true;
}

// Queues one step; false when the client library could not.
bool send(PGconn *conn, const PostgresPipeline::Step &step, const Parameters &parameters)
{
    // A command with no prepared name is sent alone, through the parameterised call with zero
    // parameters.
    if (step.prepared.isEmpty()) {
        const QByteArray sql = step.command.toUtf8();
        return PQsendQueryParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    }
    const QByteArray name = step.prepared.toUtf8();
    return PQsendQueryPrepared(conn, name.constData(), int(parameters.values.size()),
                               parameters.values.data(), nullptr, nullptr, 0);
}

} // namespace

// Formats a value as a text parameter: ISO dates, ISO date-times with milliseconds, the shortest
// round-tripping form for floating-point values (0.1 gives "0.1"), and true/false for booleans. A
// null value sets isNull and leaves text untouched.
bool PostgresPipeline::parameterText(const QVariant &value, QByteArray *text, bool *isNull)
{
    *isNull = value.isNull();
    if (*isNull)
        return true;
    switch (value.typeId()) {
    case QMetaType::QDate:
        *text = value.toDate().toString(Qt::ISODate).toUtf8();
        break;
    case QMetaType::QDateTime:
        *text = value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same number.
        *text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8();
        break;
    case QMetaType::Bool:
        *text = value.toBool() ? "true" : "false";
        break;
    default:
        *text = value.toString().toUtf8();
        break;
    }
    // libpq reads each parameter as a C string, so an embedded NUL would silently cut the value
    // short; it is refused here instead.
    return !text->contains('\0');
}

bool PostgresPipeline::run(const QSqlDatabase &db, const QList<Step> &steps, QList<Answer> *answers,
                           QSqlError *error)
{
    // Cleared first, so a failed run can still leave answers for the steps that had been read.
    answers->clear();
    PGconn *conn = connectionHandle(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        *error = connectionError(conn, QStringLiteral("The connection to the server is lost"));
        return false;
    }
    // Every step's parameters are converted before pipeline mode is entered, so one bad value
    // stops the whole batch before any step runs.
    std::vector<Parameters> parameters(size_t(steps.size()));
    for (int i = 0; i < steps.size(); ++i) {
        if (!parametersOf(steps[i], &parameters[size_t(i)])) {
            *error = QSqlError(QStringLiteral("Unable to run the statement"),
                               QStringLiteral("a text holds a NUL character, which the server "
                                              "cannot store"),
                               QSqlError::StatementError);
            return false;
        }
    }
    // Only on a connection with nothing else under way.
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE || !PQenterPipelineMode(conn)) {
        *error = connectionError(conn, QStringLiteral("The connection is busy"));
        return false;
    }
    // Everything queued goes out with the sync, in one round trip.
    bool queued = true;
    // Queuing stops at the first step libpq refuses, and the sync is only queued when every step
    // got through.
    for (int i = 0; i < steps.size() && queued; ++i)
        queued = send(conn, steps[i], parameters[size_t(i)]);
    queued = queued && PQpipelineSync(conn);
    if (!queued) {
        // The client library could not queue or send them: the connection has broken.
        *error = connectionError(conn, QStringLiteral("Unable to send the statements"));
        PQexitPipelineMode(conn);
        return false;
    }
    bool whole = true;
    for (int i = 0; i < steps.size(); ++i) {
        Answer answer;
        // Results arrive in the order the steps were queued, so the i-th result read here belongs
        // to step i.
        Result r(PQgetResult(conn));
        // With no result for this step, the remaining steps get no answer and run fails below.
        if (!r) {
            whole = false;
            break;
        }
        switch (PQresultStatus(r.get())) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK: {
            answer.state = State::Done;
            // PQcmdTuples gives "3" for "UPDATE 3" and an empty string for commands without a
            // count, which toLongLong turns into 0.
            answer.affected = QByteArray(PQcmdTuples(r.get())).toLongLong();
            const int columns = PQnfields(r.get());
            // Values are kept as the server's text; an SQL NULL becomes a null QString, not an
            // empty one.
            for (int row = 0; row < PQntuples(r.get()); ++row) {
                QStringList values;
                for (int c = 0; c < columns; ++c)
                    values << (PQgetisnull(r.get(), row, c)
                                   ? QString()
                                   : QString::fromUtf8(PQgetvalue(r.get(), row, c)));
                answer.rows << values;
            }
            break;
        }
        // After one step fails, the server skips the rest up to the sync, and those steps report
        // as aborted.
        case PGRES_PIPELINE_ABORTED:
            answer.state = State::Skipped;
            break;
        default:
            answer.state = State::Failed;
            answer.error = resultError(r.get());
            break;
        }
        answers->append(answer);
        // Each step's answer ends with an empty one.
        while (Result(PQgetResult(conn))) {
        }
    }
    // Then the sync's own answer, after which the pipeline can be left.
    if (whole) {
        Result r(PQgetResult(conn));
        // Only a sync result here proves that every step's answer was read.
        whole = r && PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC;
    }
    // Leaving pipeline mode and a healthy connection are both needed for the answers to count.
    if (!PQexitPipelineMode(conn) || !whole || PQstatus(conn) != CONNECTION_OK) {
        *error = connectionError(conn, QStringLiteral("The server gave no answer"));
        return false;
    }
    return true;
}

} // namespace kovrano
