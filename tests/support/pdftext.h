#pragma once
// The text of a PDF file as pdftotext reads it, one string per page, for checking what a
// printout holds and on which page.

#include <QSize>
#include <QString>
#include <QStringList>

namespace kovrano::test {

// Whether pdftotext is there to read PDF files with.
bool canReadPdf();

// The pages' texts, with pdftotext's layout kept; empty when the file cannot be read.
QStringList pdfPages(const QString &path);

// The first page's size in millimetres, rounded to whole ones, as the file's media box gives
// it; empty when the file has none.
QSize pdfPageMillimetres(const QString &path);

} // namespace kovrano::test
