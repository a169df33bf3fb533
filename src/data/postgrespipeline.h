#pragma once
// Several statements sent to a PostgreSQL server in one round trip over the QPSQL connection's
// own client-library handle (libpq's pipeline mode), each statement's values sent as parameters
// apart from its text, so that no server setting can make a value part of a statement.

#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariantList>

class QSqlDatabase;

namespace kovrano {

class PostgresPipeline
{
public:
    struct Step
    {
        QString command;     // a statement of ours without values (BEGIN, COMMIT)...
        QString prepared;    // ...or the name of a statement prepared on this connection
        QVariantList values; // the prepared statement's parameters, in order
    };
    enum class State {
        Done,    // ran; rows and affected hold its answer
        Failed,  // the server refused it; error says why
        Skipped, // not run: a step before it failed
    };
    struct Answer
    {
        State state = State::Skipped;
        QSqlError error;
        QList<QStringList> rows; // the answer's rows as the server writes them
        qint64 affected = 0;     // the rows an INSERT, UPDATE or DELETE touched
    };

    // Runs the steps in order and hands back one answer each. False, with the reason, where the
    // connection is not the server's, is busy, or breaks: then nothing is known of the answers.
    static bool run(const QSqlDatabase &db, const QList<Step> &steps, QList<Answer> *answers,
                    QSqlError *error);

    // A value as the server reads a text parameter; false where the text holds a character the
    // server cannot take (NUL).
    static bool parameterText(const QVariant &value, QByteArray *text, bool *isNull);
};

} // namespace kovrano
