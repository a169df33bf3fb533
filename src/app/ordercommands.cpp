// The "order" and "kot" subcommands: a table's open order and its kitchen tickets from a terminal,
// through the same model and statements as the screens.

#include "subcommand.h"

#include "core/billheader.h"
#include "core/billprint.h"
#include "core/billprinter.h"
#include "core/billreprint.h"
#include "core/machinesettings.h"

#include "data/restaurantheader.h"
#include "data/sales/fooditems.h"
#include "data/sales/orderbook.h"
#include "data/storefiles.h"
#include "data/taxscheme.h"

#include "sales/kitchenticket.h"
#include "sales/order.h"
#include "sales/ordersettle.h"
#include "sales/terminal.h"
#include "sales/ticketqueue.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPageSize>
#include <QRegularExpression>

namespace kovrano {

namespace {

// A positive whole number given to an option; nothing when it is not one.
std::optional<qint64> positive(const QString &text)
{
    // Surrounding spaces are trimmed. For example, " 7 " gives 7, while "0", "-3", "2.5", an empty
    // text, a non-number and a value too large for qint64 all fail the conversion or the sign test
    // and give nothing.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

// The operator the command acts for: --by, else the login name of the user running it.
OrderActor actor(const Invocation &call)
{
    // A --by value made up only of spaces counts as not given.
    OrderActor who;
    who.user = call.isSet("by") ? call.value("by").trimmed() : QString();
    if (who.user.isEmpty())
        who.user = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME", "operator"));
    who.terminal = terminalName(QtMachineSettings());
    // The time is kept in UTC; the listings below convert it to local time only for display.
    who.at = QDateTime::currentDateTimeUtc();
    return who;
}

QString today()
{
    // The business day is worked out from local time and the machine's configured cut-off hour, so
    // a ticket made just after midnight can still belong to the previous business day.
    return businessDay(QDateTime::currentDateTime(), dayCutoffHour(QtMachineSettings()));
}

int outcomeStatus(const Invocation &call, OrderBook::Outcome outcome, const QString &message)
{
    // Any outcome other than Done becomes a refusal carrying the message, and the exit status is
    // whatever call.refused returns.
    if (outcome == OrderBook::Outcome::Done)
        return ExitDone;
    return call.refused(message);
}

// Writes the tickets into the folder as PDF files, or prints each on its station's printer;
// each printed one is marked so, one that failed stays queued. Says what became of them.
void outputTickets(OrderBook &book, const QList<TicketRow> &tickets, const QString &pdfDir,
                   const OrderActor &who)
{
    QtMachineSettings settings;
    QStringList failures;
    QStringList written;
    // printQueued calls the lambda once for each ticket and collects the failure texts. The lambda
    // returns false with its error filled in when a ticket fails.
    printQueued(
        book, tickets,
        [&](const TicketRow &ticket, QString *error) {
            // A non-empty pdfDir switches every ticket to a PDF file. When --pdf-dir is not given,
            // pdfDir is empty and each ticket goes to its station's printer.
            if (!pdfDir.isEmpty()) {
                const QString path = QDir(pdfDir).filePath(ticketFileName(ticket, false));
                // The false passed here is the same flag that kot reprint sets to true, where its
                // messages call the output a duplicate.
                if (!writeTicketPdf(path, ticket, false, error))
                    return false;
                written << path;
                return true;
            }
            return printTicketOn(stationPrinter(settings, ticket.station), ticket, false, error);
        },
        who, &failures);
    // Written paths and failures are reported only after all tickets have been handled. Failures
    // go to complain, but runOrder still exits with ExitDone after calling this.
    for (const QString &path : written)
        say(QStringLiteral("  written to %1\n").arg(QDir::toNativeSeparators(path)));
    for (const QString &failure : failures)
        complain(QStringLiteral("kovrano: %1\n").arg(failure));
}

QString ticketList(const QList<TicketRow> &tickets)
{
    QStringList parts;
    // Produces, for example, "KOT 12 (bar), KOT 13 (grill)" for two tickets, in the order they are
    // listed.
    for (const TicketRow &t : tickets)
        parts << QStringLiteral("%1 %2 (%3)")
                     .arg(t.kind == QLatin1String("KOT") ? QStringLiteral("KOT") : t.kind)
                     .arg(t.number)
                     .arg(t.station);
    return parts.join(QStringLiteral(", "));
}

// The version the operator saw (--seen), else the order as it is now.
bool seenVersion(const Invocation &call, const OrderRow &order, OrderVersion *seen)
{
    // Without --seen, the order's current version is used, so a change made by another terminal
    // before this call cannot be detected.
    if (!call.isSet("seen")) {
        *seen = order.version;
        return true;
    }
    // runOrder has already rejected an unreadable --seen before opening the store.
    const std::optional<OrderVersion> v = OrderVersion::fromText(call.value("seen"));
    if (!v)
        return false;
    *seen = *v;
    return true;
}

int runOrder(Invocation &call)
{
    const QStringList words = call.words();
    const QString verb = words.value(0);
    // The verb is the first free word; "list" is the only verb that does not need --table.
    static const QStringList verbs{"list", "show",  "add",   "send",  "void",
                                   "move", "merge", "split", "settle"};
    if (!verbs.contains(verb))
        return call.badArguments(verb.isEmpty()
                                     ? QStringLiteral("say what to do: %1.").arg(verbs.join(", "))
                                     : QStringLiteral("\"%1\" is not one of %2.")
                                           .arg(verb, verbs.join(QStringLiteral(", "))));
    // Only "add" accepts further words, namely its food items; every other verb takes options
    // alone.
    if (verb != QLatin1String("add") && words.size() > 1)
        return call.badArguments(QStringLiteral("\"order %1\" takes only options.").arg(verb));
    std::optional<qint64> table;
    if (verb != QLatin1String("list")) {
        table = positive(call.value("table"));
        if (!table)
            return call.badArguments(QStringLiteral("name the table: --table N."));
    }
    // Each verb's own arguments, checked before the store is touched.
    QList<std::pair<qint64, QString>> items;
    std::optional<qint64> other;
    QList<qint64> chosen;
    if (verb == QLatin1String("add")) {
        if (words.size() < 2)
            return call.badArguments(
                QStringLiteral("name at least one food item: ITEM[:QTY], for example 3:2."));
        // Matches a food number with an optional ":quantity". "3:2" gives item 3 with quantity
        // "2", and "3" gives quantity "1". "x:2" does not match, and "0:2" fails positive; both
        // are rejected.
        static const QRegularExpression form(QStringLiteral("^([0-9]+)(?::(.+))?$"));
        for (const QString &word : words.mid(1)) {
            const QRegularExpressionMatch m = form.match(word);
            const std::optional<qint64> id = m.hasMatch() ? positive(m.captured(1)) : std::nullopt;
            const QString qty = m.captured(2).isEmpty() ? QStringLiteral("1") : m.captured(2);
            if (!id || !orderQuantity(qty))
                return call.badArguments(
                    QStringLiteral("\"%1\": give a food number and a quantity above 0, for "
                                   "example 3:2 or 3:0.5.")
                        .arg(word));
            // The quantity is stored in the normalised text form that orderQuantity gives back,
            // not as it was typed.
            items.append({*id, orderQuantity(qty)->toString()});
        }
    }
    if (verb == QLatin1String("move") || verb == QLatin1String("split")) {
        other = positive(call.value("to"));
        if (!other)
            return call.badArguments(QStringLiteral("name the other table: --to M."));
    }
    if (verb == QLatin1String("merge")) {
        other = positive(call.value("into"));
        if (!other)
            return call.badArguments(QStringLiteral("name the table to merge into: --into M."));
    }
    if (verb == QLatin1String("split")) {
        // When --lines is not given, its empty value splits into one empty part, which positive
        // rejects, so the usage message appears. "2,,3" is rejected the same way.
        for (const QString &part : call.value("lines").split(QLatin1Char(','))) {
            const std::optional<qint64> n = positive(part);
            if (!n)
                return call.badArguments(
                    QStringLiteral("name the lines to split off by their numbers: --lines 2,3."));
            chosen << *n;
        }
    }
    std::optional<qint64> voidLine;
    QString voidQty;
    // --reason is not checked here; it is passed to OrderBook::voidLine as it was given.
    if (verb == QLatin1String("void")) {
        voidLine = positive(call.value("line"));
        voidQty = call.value("qty").trimmed();
        if (!voidLine || !orderQuantity(voidQty))
            return call.badArguments(
                QStringLiteral("name the line and the quantity to take off: --line K --qty Q."));
    }
    if (call.isSet("seen") && !OrderVersion::fromText(call.value("seen")))
        return call.badArguments(QStringLiteral("--seen takes the version \"order show\" gave."));
    const QString pdfDir = call.value("pdf-dir");
    // --pdf-dir must name an existing folder.
    if (call.isSet("pdf-dir") && !QFileInfo(pdfDir).isDir())
        return call.badArguments(QStringLiteral("\"%1\" is not a folder.").arg(pdfDir));
    const QString pdf = call.value("pdf");
    // The --pdf file must not exist yet, as judged by storefiles::nameTaken.
    if (call.isSet("pdf") && (pdf.isEmpty() || storefiles::nameTaken(pdf)))
        return call.badArguments(QStringLiteral("--pdf needs the name of a new file."));

    std::unique_ptr<Store> store;
    // Any status other than ExitDone from opening the store is returned unchanged.
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    OrderBook book(*store);
    const OrderActor who = actor(call);
    QString error;

    if (verb == QLatin1String("list")) {
        QList<OrderRow> orders;
        if (!book.openOrders(&orders, &error))
            return call.refused(error);
        say(QStringLiteral("TABLE\tORDER\tOPENED\tBY\tTERMINAL\tLINES\tAMOUNT\n"));
        for (const OrderRow &row : orders) {
            const Order order(row);
            // One tab-separated row per open order, with the opening time in local time and the
            // gross amount to two decimals.
            say(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                    .arg(row.table)
                    .arg(row.number)
                    .arg(row.openedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         row.openedBy, row.terminal)
                    .arg(order.lineCount())
                    .arg(order.gross().toFixed(2)));
        }
        return ExitDone;
    }

    std::optional<OrderRow> open;
    // add and send skip this lookup and leave it to OrderBook. Every other verb needs an open
    // order, and nothing returned with an empty error means the table simply has none.
    if (verb != QLatin1String("add") && verb != QLatin1String("send")) {
        open = book.openOrder(*table, &error);
        if (!open && !error.isEmpty())
            return call.refused(error);
        // A table with no open order is not an error for show, which reports it and succeeds; the
        // remaining verbs refuse.
        if (!open && verb == QLatin1String("show")) {
            say(QStringLiteral("Table %1 has no open order.\n").arg(*table));
            return ExitDone;
        }
        if (!open)
            return call.refused(QStringLiteral("Table %1 has no open order.").arg(*table));
    }

    if (verb == QLatin1String("show")) {
        QList<TicketRow> tickets;
        if (!book.ticketsOfOrder(open->number, &tickets, &error))
            return call.refused(error);
        const Order order(*open);
        say(QStringLiteral("# table %1, order %2, opened %3 by %4 on %5, version %6\n")
                .arg(open->table)
                .arg(open->number)
                .arg(open->openedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                     open->openedBy, open->terminal, open->version.text()));
        say(QStringLiteral("LINE\tROUND\tFOOD\tITEM\tQTY\tPRICE\tAMOUNT\tTICKET\n"));
        int n = 0;
        for (const OrderLine &line : order.lines()) {
            QString ticket = QStringLiteral("-");
            // The ticket column shows the KOT whose round and station match the line; if several
            // match, the last one in the list wins, and "-" stays when none does.
            for (const TicketRow &t : tickets)
                if (t.kind == QLatin1String("KOT") && t.round == line.round &&
                    t.station == line.station)
                    ticket = QStringLiteral("KOT %1").arg(t.number);
            say(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\n")
                    .arg(++n)
                    .arg(line.sent() ? QString::number(line.round) : QStringLiteral("-"))
                    .arg(line.foodId)
                    .arg(line.item, line.remaining().toString(), line.price.toString(),
                         line.amount().toString(), ticket));
        }
        say(QStringLiteral("# %1 lines, gross %2\n")
                .arg(order.lineCount())
                .arg(order.gross().toFixed(2)));
        return ExitDone;
    }

    if (verb == QLatin1String("add")) {
        QList<NewOrderLine> lines;
        for (const auto &[id, qty] : items) {
            // A lookup that finds no item and reports no error is turned into a "no food item"
            // message.
            const std::optional<FoodItem> food = readFoodItem(*store, id, &error);
            if (!food)
                return call.refused(error.isEmpty()
                                        ? QStringLiteral("There is no food item number %1.").arg(id)
                                        : error);
            // A scratch Order for the table only checks each item and builds its NewOrderLine
            // through addLine. Nothing reaches the store until addLines below, so a single bad
            // item rejects the whole command.
            Order check(*table);
            if (!check.addLine(food->id, food->name, qty, food->price, food->station, &error))
                return call.refused(error);
            lines << check.unstoredLines();
        }
        for (NewOrderLine &line : lines)
            line.note = call.value("note").trimmed();
        qint64 order = 0;
        const OrderBook::Outcome outcome = book.addLines(*table, lines, who, &order, &error);
        if (outcome != OrderBook::Outcome::Done)
            return call.refused(error);
        say(QStringLiteral("Table %1: %2 %3 added to order %4, not yet sent to the kitchen.\n")
                .arg(*table)
                .arg(lines.size())
                .arg(lines.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                .arg(order));
        return ExitDone;
    }

    if (verb == QLatin1String("send")) {
        SentRound sent;
        // An empty second argument is passed to sendRound; a round number of 0 in the result means
        // no line was waiting.
        const OrderBook::Outcome outcome = book.sendRound(*table, {}, who, today(), &sent, &error);
        if (outcome != OrderBook::Outcome::Done)
            return call.refused(error);
        if (sent.round == 0) {
            say(QStringLiteral("Table %1 has nothing new to send to the kitchen.\n").arg(*table));
            return ExitDone;
        }
        say(QStringLiteral("Round %1 of table %2 sent: %3.\n")
                .arg(sent.round)
                .arg(*table)
                .arg(ticketList(sent.tickets)));
        // The round is already stored when its tickets are output, so a print failure does not
        // undo the send.
        outputTickets(book, sent.tickets, pdfDir, who);
        return ExitDone;
    }

    if (verb == QLatin1String("void")) {
        if (*voidLine > open->lines.size())
            return call.refused(
                QStringLiteral("Table %1's order has no line %2.").arg(*table).arg(*voidLine));
        const OrderLineRow &line = open->lines[int(*voidLine) - 1];
        TicketRow cancelled;
        const OrderBook::Outcome outcome = book.voidLine(
            *table, line.key, voidQty, call.value("reason"), who, today(), &cancelled, &error);
        if (outcome != OrderBook::Outcome::Done)
            return call.refused(error);
        say(QStringLiteral("%1 x %2 taken off table %3's order%4.\n")
                .arg(orderQuantity(voidQty)->toString(), line.item)
                .arg(*table)
                .arg(cancelled.number ? QStringLiteral(": CANCELLED %1 (%2)")
                                            .arg(cancelled.number)
                                            .arg(cancelled.station)
                                      : QString()));
        // A non-zero ticket number means voidLine produced a CANCELLED ticket; only then is
        // anything printed or written.
        if (cancelled.number)
            outputTickets(book, {cancelled}, pdfDir, who);
        return ExitDone;
    }

    OrderVersion seen;
    // The outcome of seenVersion is not checked again here, because --seen was validated earlier.
    seenVersion(call, *open, &seen);
    if (verb == QLatin1String("move")) {
        const OrderBook::Outcome outcome = book.move(*table, seen, *other, who, &error);
        if (outcome == OrderBook::Outcome::Done)
            say(QStringLiteral("Table %1's order moved to table %2.\n").arg(*table).arg(*other));
        // The move is refused through outcomeStatus whenever OrderBook reports anything but Done,
        // for example a changed version or a table that is taken.
        return outcomeStatus(call, outcome, error);
    }
    if (verb == QLatin1String("merge")) {
        const OrderBook::Outcome outcome = book.merge(*table, seen, *other, who, &error);
        if (outcome == OrderBook::Outcome::Done)
            say(QStringLiteral("Table %1's order merged into table %2's.\n")
                    .arg(*table)
                    .arg(*other));
        return outcomeStatus(call, outcome, error);
    }
    if (verb == QLatin1String("split")) {
        QList<qint64> keys;
        // Each 1-based line number is turned into the stored key of that line, with the same
        // upper-bound check as void.
        for (qint64 n : chosen) {
            if (n > open->lines.size())
                return call.refused(
                    QStringLiteral("Table %1's order has no line %2.").arg(*table).arg(n));
            keys << open->lines[int(n) - 1].key;
        }
        const OrderBook::Outcome outcome = book.split(*table, seen, keys, *other, who, &error);
        if (outcome == OrderBook::Outcome::Done)
            say(QStringLiteral("%1 %2 of table %3 split onto table %4.\n")
                    .arg(keys.size())
                    .arg(keys.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                    .arg(*table)
                    .arg(*other));
        return outcomeStatus(call, outcome, error);
    }

    // settle
    const std::optional<TaxScheme> scheme = readTaxScheme(*store, &error);
    if (!scheme)
        return call.refused(error);
    // When --discount is not given, the discount is the text "0"; whatever is given is passed to
    // settleOrder unchanged.
    const QString discount = call.isSet("discount") ? call.value("discount") : QStringLiteral("0");
    const OrderSettlement settled =
        settleOrder(*store, *table, seen, discount, *scheme, who, QDate::currentDate());
    if (settled.outcome != OrderBook::Outcome::Done)
        return call.refused(settled.message);
    // The net is printed with two decimals and digit grouping; a net that does not parse prints as
    // a default Decimal.
    const QString net =
        Decimal::parse(settled.bill.net).value_or(Decimal()).toFixed(2, /*grouping=*/true);
    say(QStringLiteral("Bill %1 settled: net %2\n").arg(settled.bill.number, net));
    // The bill is already stored at this point, so a missing header or a failed PDF write is only
    // reported and the command still exits with ExitDone.
    if (call.isSet("pdf")) {
        RestaurantHeader header;
        if (!readRestaurantHeader(*store,
                                  machineHeader(QtMachineSettings(), defaultRestaurantHeader()),
                                  &header, &error)) {
            complain(
                QStringLiteral("kovrano: the bill is stored, but not written: %1\n").arg(error));
            return ExitDone;
        }
        // The document is built with duplicateOf and then marked Original, so this first copy is
        // not headed as a duplicate.
        BillDocument document = duplicateOf(settled.bill, header);
        document.marking = BillMarking::Original;
        // The page size comes from the paper configured for the bill printer on this machine.
        if (!writeBillPdf(pdf, document, billPageSize(readBillPrinter(QtMachineSettings()).paper),
                          &error))
            complain(
                QStringLiteral("kovrano: the bill is stored, but not written: %1\n").arg(error));
        else
            say(QStringLiteral("  written to %1\n").arg(QDir::toNativeSeparators(pdf)));
    }
    return ExitDone;
}

int runKot(Invocation &call)
{
    const QStringList words = call.words();
    const QString verb = words.value(0);
    std::optional<qint64> number;
    if (verb == QLatin1String("list")) {
        // "kot list" accepts no further words, and "kot reprint" needs exactly one, a positive
        // ticket number.
        if (words.size() != 1)
            return call.badArguments(QStringLiteral("\"kot list\" takes only --date."));
    } else if (verb == QLatin1String("reprint")) {
        number = positive(words.value(1));
        if (words.size() != 2 || !number)
            return call.badArguments(QStringLiteral("name the ticket: kot reprint N."));
    } else {
        return call.badArguments(QStringLiteral("say \"list\" or \"reprint N\"."));
    }
    // Tickets are looked up by business day, which is today's unless --date gives a valid ISO
    // date; the date is re-written in ISO form.
    QString day = today();
    if (call.isSet("date")) {
        const QDate d = QDate::fromString(call.value("date").trimmed(), Qt::ISODate);
        if (!d.isValid())
            return call.badArguments(QStringLiteral("write the date as 2026-12-31."));
        day = d.toString(Qt::ISODate);
    }
    const QString pdf = call.value("pdf");
    if (call.isSet("pdf") && (pdf.isEmpty() || storefiles::nameTaken(pdf)))
        return call.badArguments(QStringLiteral("--pdf needs the name of a new file."));

    std::unique_ptr<Store> store;
    if (const int status = call.openStore(&store); status != ExitDone)
        return status;
    OrderBook book(*store);
    QString error;
    if (verb == QLatin1String("list")) {
        QList<TicketRow> tickets;
        if (!book.ticketsOfDay(day, &tickets, &error))
            return call.refused(error);
        say(QStringLiteral("TICKET\tKIND\tTABLE\tROUND\tSTATION\tWAITER\tTIME\tSTATE\n"));
        for (const TicketRow &t : tickets)
            say(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\n")
                    .arg(t.number)
                    .arg(t.kind)
                    .arg(t.table)
                    .arg(t.round)
                    .arg(t.station, t.waiter,
                         t.createdAt.toLocalTime().toString(QStringLiteral("HH:mm")), t.state));
        return ExitDone;
    }
    // Ticket numbers repeat from day to day, so the day is part of the lookup; nothing returned
    // with an empty error means no such ticket.
    const std::optional<TicketRow> ticket = book.ticket(day, int(*number), &error);
    if (!ticket)
        return call.refused(
            error.isEmpty()
                ? QStringLiteral("There is no kitchen ticket %1 on %2.").arg(*number).arg(day)
                : error);
    if (call.isSet("pdf")) {
        // The true flag marks the output as a duplicate, both in the PDF and on the printer below.
        if (!writeTicketPdf(pdf, *ticket, true, &error))
            return call.refused(error);
        say(QStringLiteral("KOT %1 of %2 written to %3 as a duplicate.\n")
                .arg(ticket->number)
                .arg(day, QDir::toNativeSeparators(pdf)));
        return ExitDone;
    }
    // Without --pdf, the ticket goes back to the printer of its own station, as read from this
    // machine's settings.
    if (!printTicketOn(stationPrinter(QtMachineSettings(), ticket->station), *ticket, true, &error))
        return call.refused(QStringLiteral("The ticket could not be printed: %1.").arg(error));
    say(QStringLiteral("KOT %1 of %2 printed again as a duplicate.\n")
            .arg(ticket->number)
            .arg(day));
    return ExitDone;
}

} // namespace

QList<Subcommand> orderSubcommands()
{
    // Two entries, order and kot, each made up of its usage, summary, help, options and run
    // function. The option names listed here are the ones that runOrder and runKot read through
    // isSet and value.
    return {
        {QStringLiteral("order"),
         QStringLiteral("order list\n"
                        "order show --table N\n"
                        "order add --table N ITEM[:QTY]... [--note TEXT] [--by NAME]\n"
                        "order send --table N [--pdf-dir DIR] [--by NAME]\n"
                        "order void --table N --line K --qty Q --reason TEXT [--pdf-dir DIR]\n"
                        "order move --table N --to M\n"
                        "order merge --table N --into M\n"
                        "order split --table N --lines K,L... --to M\n"
                        "order settle --table N [--discount D] [--pdf FILE]"),
         QStringLiteral("Keep a table's order open over the meal and send its rounds to the "
                        "kitchen."),
         QStringLiteral(
             "A table's order stays open until it is settled as a bill, on any terminal.\n"
             "  list: one row per open table (tab-separated columns).\n"
             "  show: one row per item line: number, round, food ID, item, quantity, price,\n"
             "    amount and its kitchen ticket; the first line gives the order's version.\n"
             "  add: adds food items by their ID, each with a quantity (1 if none), opening the\n"
             "    table's order if it has none; they wait there until sent.\n"
             "  send: sends every line not yet sent as the next round, with one kitchen ticket\n"
             "    (KOT) per station; a line is never sent twice. --pdf-dir writes each ticket\n"
             "    into that folder as a PDF instead of printing it.\n"
             "  void: takes a quantity off line K; a line already sent needs a reason and gets\n"
             "    a CANCELLED ticket at its station.\n"
             "  move, merge, split: to a free table, into another table's order, or the chosen\n"
             "    lines onto a free table.\n"
             "  settle: bills the order under the next bill number and closes it.\n"
             "What changes the whole order is refused when another terminal changed it since\n"
             "--seen VERSION (from \"order show\"); without --seen, the order as it is now."),
         {valueOption("table", "N", "The table."),
          valueOption("to", "M", "The other table (move, split)."),
          valueOption("into", "M", "The table merged into."),
          valueOption("lines", "K,L", "The lines split off."),
          valueOption("line", "K", "The line taken off."),
          valueOption("qty", "Q", "The quantity taken off."),
          valueOption("reason", "TEXT", "Why a sent line is taken off."),
          valueOption("note", "TEXT", "A note for the kitchen on the lines added."),
          valueOption("by", "NAME", "Who does it (the login name if not given)."),
          valueOption("discount", "D", "The discount of the bill (0 if not given)."),
          valueOption("pdf", "FILE", "Write the settled bill into this new PDF file."),
          valueOption("pdf-dir", "DIR", "Write the kitchen tickets into this folder."),
          valueOption("seen", "VERSION", "The order's version as it was shown.")},
         runOrder,
         SubcommandNeeds::Painting},
        {QStringLiteral("kot"),
         QStringLiteral("kot list [--date D]\nkot reprint N [--date D] [--pdf FILE]"),
         QStringLiteral("List the kitchen tickets of a day, or print one again."),
         QStringLiteral("Kitchen tickets are numbered from 1 each business day, which begins at "
                        "04:00.\n\"kot list\" lists the day's tickets (today's unless --date "
                        "2026-12-31 is given)\nwith their state: queued, printed or handed over. "
                        "\"kot reprint N\" prints ticket N\nagain, headed \"DUPLICATE\", on its "
                        "station's printer, or with --pdf into a new\nPDF file."),
         {valueOption("date", "DATE", "The business day, as 2026-12-31."),
          valueOption("pdf", "FILE", "Write the ticket into this new PDF file.")},
         runKot,
         SubcommandNeeds::Painting},
    };
}

} // namespace kovrano
