// Writes the manual page kovrano.1 from the program's own help texts ("kovrano --help" and each
// command's --help), so that the page says what the program says and changes with it.
//
//   writemanpage DATE SUMMARY DESCRIPTION-FILE kovrano.1
//
// The description file (the package's long description: paragraphs parted by blank lines)
// begins the page's DESCRIPTION.
//
// A help text is blocks parted by blank lines. A block that begins with a heading ("Options:",
// "Commands:", "Usage:") holds items: a line indented by two blanks begins one (a term, two or
// more blanks, its description) and a line indented further goes on with it. Any other block is
// a paragraph.

#include "app/commandline.h"
#include "app/subcommands.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

using namespace kovrano;

namespace {

struct Item
{
    QString term, description;
};

struct Block
{
    QString heading; // empty for a paragraph
    QString text;    // a paragraph's words, or what follows the heading on its line
    QList<Item> items;
};

QList<Block> blocks(const QString &help)
{
    QList<Block> out;
    bool fresh = true;
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            fresh = true;
            continue;
        }
        const bool indented = line.startsWith(QLatin1Char(' '));
        const bool continues = line.startsWith(QLatin1String("   "));
        static const QRegularExpression heading(QStringLiteral("^([A-Z][A-Za-z ]*):(.*)$"));
        const QRegularExpressionMatch head = heading.match(line);
        if (fresh || (!indented && head.hasMatch())) {
            Block block;
            if (head.hasMatch() && !indented) {
                block.heading = head.captured(1);
                block.text = head.captured(2).trimmed();
            } else {
                block.text = line.trimmed();
            }
            out << block;
            fresh = false;
            continue;
        }
        Block &block = out.last();
        if (block.heading.isEmpty() || (!indented && block.items.isEmpty())) {
            block.text += QLatin1Char(' ') + line.trimmed();
        } else if (continues && !block.items.isEmpty()) {
            Item &item = block.items.last();
            QString &end = item.description.isEmpty() ? item.term : item.description;
            end += QLatin1Char(' ') + line.trimmed();
        } else if (indented) {
            static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
            const QString text = line.trimmed();
            const QRegularExpressionMatch split = gap.match(text);
            block.items << (split.hasMatch() ? Item{text.left(split.capturedStart()),
                                                    text.mid(split.capturedEnd())}
                                             : Item{text, QString()});
        } else {
            block.text += QLatin1Char(' ') + line.trimmed();
        }
    }
    return out;
}

// Text for roff: backslashes kept, every dash of a word that begins with one (an option) is a
// minus, and no line begins with a control character.
QString roff(const QString &text)
{
    QString out;
    bool option = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-') &&
            (i == 0 || text.at(i - 1).isSpace() || text.at(i - 1) == QLatin1Char('[') ||
             text.at(i - 1) == QLatin1Char('"')))
            option = true;
        else if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            option = false;
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\e");
        else if (c == QLatin1Char('-') && option)
            out += QLatin1String("\\-");
        else
            out += c;
    }
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QLatin1String("\\&"));
    return out;
}

QString bold(const QString &text)
{
    return QStringLiteral("\\fB%1\\fR").arg(roff(text));
}

QString paragraph(const QString &text)
{
    return QStringLiteral(".PP\n%1\n").arg(roff(text));
}

QString items(const QList<Item> &list)
{
    QString out;
    for (const Item &item : list)
        out += QStringLiteral(".TP\n%1\n%2\n").arg(bold(item.term), roff(item.description));
    return out;
}

QString synopsis(const QStringList &forms)
{
    QString out;
    for (const QString &form : forms)
        out += QStringLiteral("%1\n.br\n").arg(bold(form));
    return out;
}

const Block *find(const QList<Block> &list, const QString &heading)
{
    for (const Block &b : list)
        if (b.heading == heading)
            return &b;
    return nullptr;
}

QStringList forms(const Block *usage)
{
    QStringList out;
    if (!usage)
        return out;
    if (!usage->text.isEmpty())
        out << usage->text;
    for (const Item &item : usage->items)
        out << (item.description.isEmpty() ? item.term
                                           : item.term + QLatin1Char(' ') + item.description);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fputs("usage: writemanpage DATE SUMMARY DESCRIPTION-FILE OUTPUT\n", stderr);
        return 2;
    }
    const QString date = QString::fromLocal8Bit(argv[1]);
    const QString summary = QString::fromLocal8Bit(argv[2]);
    QFile description(QString::fromLocal8Bit(argv[3]));
    if (!description.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "writemanpage: %s\n", qPrintable(description.errorString()));
        return 1;
    }

    const QList<Block> overall = blocks(helpText());
    QString page =
        QStringLiteral(".TH KOVRANO 1 \"%1\" \"%2\" \"User Commands\"\n").arg(date, versionText());
    // Help texts are wrapped by hand: no words broken, no stretched blanks.
    page += QStringLiteral(".nh\n.ad l\n");
    page += QStringLiteral(".SH NAME\nkovrano \\- %1\n").arg(roff(summary));
    page +=
        QStringLiteral(".SH SYNOPSIS\n") + synopsis(forms(find(overall, QStringLiteral("Usage"))));
    page += QStringLiteral(".SH DESCRIPTION\n");
    for (const Block &b : blocks(QString::fromUtf8(description.readAll())))
        page += paragraph(b.text);
    for (const Block &b : overall)
        if (b.heading.isEmpty())
            page += paragraph(b.text);

    QStringList common; // the options every command takes, told once
    if (const Block *options = find(overall, QStringLiteral("Options"))) {
        page += QStringLiteral(".SH OPTIONS\n") + items(options->items);
        for (const Item &item : options->items)
            common << item.term;
    }

    QString exitStatus;
    if (const Block *commands = find(overall, QStringLiteral("Commands"))) {
        page += QStringLiteral(".SH COMMANDS\n");
        for (const Item &command : commands->items) {
            page += QStringLiteral(".SS %1\n").arg(roff(command.term));
            page += paragraph(command.description);
            const QString help = subcommandHelp(command.term);
            if (help.isEmpty())
                continue;
            const QList<Block> own = blocks(help);
            page += QStringLiteral(".PP\n") + synopsis(forms(find(own, QStringLiteral("Usage"))));
            for (const Block &b : own)
                if (b.heading.isEmpty())
                    page += paragraph(b.text);
            if (const Block *options = find(own, QStringLiteral("Options"))) {
                QList<Item> more;
                for (const Item &item : options->items)
                    if (!common.contains(item.term))
                        more << item;
                page += items(more);
            }
            if (const Block *status = find(own, QStringLiteral("Exit status")))
                exitStatus = status->text;
        }
    }
    if (!exitStatus.isEmpty())
        page += QStringLiteral(".SH EXIT STATUS\n") + paragraph(exitStatus);
    QFile file(QString::fromLocal8Bit(argv[4]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(page.toUtf8()) < 0 ||
        !file.flush()) {
        std::fprintf(stderr, "writemanpage: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
