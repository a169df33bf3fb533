/*
 * Reads PDFs for checks. pdftotext, found on the PATH, turns a file into text split into pages at
 * form feeds, and the page size is read from the file's raw bytes.
 */
#include "pdftext.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kovrano::test {

bool canReadPdf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QStringList pdfPages(const QString &path)
{
    QProcess convert;
    convert.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A conversion that runs past 30 seconds or exits non-zero gives no pages.
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(convert.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends every page with a form feed, the last one too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QSize pdfPageMillimetres(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*[-0-9.]+\\s+[-0-9.]+\\s+([0-9.]+)\\s+([0-9.]+)"));
    // Only the first /MediaBox in the file's bytes counts. Its third and fourth numbers are taken
    // as width and height, which holds when the box starts at 0 0; 595.28 by 841.89 points gives
    // 210 by 297.
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(file.readAll()));
    if (!m.hasMatch())
        return {};
    auto millimetres = [](const QString &points) { return qRound(points.toDouble() / 72 * 25.4); };
    return QSize(millimetres(m.captured(1)), millimetres(m.captured(2)));
}

} // namespace kovrano::test
