#pragma once
// What every subcommand is made of: its name, forms, help and options, and one run of it with
// its parsed arguments and the way to its store. Each family of subcommands lives in a file of
// its own and hands its rows to the list in subcommands.cpp.

#include "commandline.h"
#include "subcommands.h"

#include "data/store.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace kovrano {

inline void say(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

inline void complain(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

struct Subcommand;

// One run of a subcommand: its parsed arguments and the way to its store.
class Invocation
{
public:
    Invocation(const Subcommand &command, QCommandLineParser &parser, const QString &dataDir,
               const QString &database)
        : m_command(command), m_parser(parser), m_dataDir(dataDir), m_database(database)
    {
    }

    QCommandLineParser &parser() { return m_parser; }
    QStringList words() const { return m_parser.positionalArguments().mid(1); }
    QString value(const char *option) const { return m_parser.value(QString::fromLatin1(option)); }
    bool isSet(const char *option) const { return m_parser.isSet(QString::fromLatin1(option)); }

    int badArguments(const QString &message) const;
    // A refusal: the reason, and that nothing was changed.
    int refused(const QString &message) const
    {
        complain(QStringLiteral("kovrano: %1\nNothing was changed.\n").arg(message));
        return ExitRefused;
    }

    // Opens the store into *store: the one the command line names, else the environment's or
    // the settings' (see chooseStore). ExitDone when it is open; otherwise the message is told
    // and the exit status returned. What the start did (a cut-off restore finished...) is told
    // on the error output.
    int openStore(std::unique_ptr<Store> *store,
                  MissingDatabases missing = MissingDatabases::Refuse) const
    {
        QString error;
        bool badArguments = false;
        *store = chooseStore(m_dataDir, m_database, &error, &badArguments);
        if (!*store) {
            complain(QStringLiteral("kovrano: %1\n").arg(error));
            return badArguments ? ExitBadArguments : ExitRefused;
        }
        (*store)->setMissingDatabases(missing);
        const bool opened = (*store)->open(&error);
        for (const QString &notice : (*store)->notices())
            complain(QStringLiteral("kovrano: %1\n").arg(notice));
        if (!opened)
            return refused(error);
        return ExitDone;
    }

private:
    const Subcommand &m_command;
    QCommandLineParser &m_parser;
    QString m_dataDir;
    QString m_database;
};

struct Subcommand
{
    QString name;
    QString synopsis; // the forms of the command line, one per line
    QString summary;  // one line for "kovrano --help"
    QString details;  // what it does, for its own --help
    QList<QCommandLineOption> options;
    std::function<int(Invocation &)> run;
    // What it runs under: a window needs the windowing application, painting needs fonts.
    SubcommandNeeds needs = SubcommandNeeds::Nothing;

    QString help() const
    {
        QString text = QStringLiteral("Usage:\n");
        const QString start = QStringLiteral("kovrano [--data-dir DIR] ");
        for (const QString &line : synopsis.split(QLatin1Char('\n'))) {
            // A line that begins with a blank goes on with the form above it.
            const bool more = line.startsWith(QLatin1Char(' '));
            text += QStringLiteral("  %1%2\n")
                        .arg(more ? QString(start.size(), QLatin1Char(' ')) : start, line);
        }
        text += QLatin1Char('\n') + details + QLatin1Char('\n');
        text += QStringLiteral("\nOptions:\n");
        for (const QCommandLineOption &o : options) {
            QString names = QStringLiteral("--") + o.names().constLast();
            if (!o.valueName().isEmpty())
                names += QLatin1Char(' ') + o.valueName();
            text += QStringLiteral("  %1%2\n").arg(names.leftJustified(22), o.description());
        }
        text += QStringLiteral("  %1%2\n")
                    .arg(QStringLiteral("--data-dir DIR").leftJustified(22),
                         QStringLiteral("The data folder (see \"kovrano --help\")."));
        text += QStringLiteral("  %1%2\n")
                    .arg(QStringLiteral("--database URL").leftJustified(22),
                         QStringLiteral("The database server (see \"kovrano --help\")."));
        text += QStringLiteral("  %1%2\n")
                    .arg(QStringLiteral("-h, --help").leftJustified(22),
                         QStringLiteral("Show this help and end."));
        text += QStringLiteral("\nExit status: 0 done, 1 refused (nothing was changed), 2 bad "
                               "arguments.\n");
        return text;
    }
};

inline int Invocation::badArguments(const QString &message) const
{
    complain(QStringLiteral("kovrano %1: %2\nSee \"kovrano %1 --help\".\n")
                 .arg(m_command.name, message));
    return ExitBadArguments;
}

inline QCommandLineOption valueOption(const char *name, const char *valueName,
                                      const char *description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                              QString::fromLatin1(valueName));
}

// The order and kitchen ticket commands.
QList<Subcommand> orderSubcommands();

} // namespace kovrano
