#pragma once
// The store's tables as CSV files for a spreadsheet or an accountant: one file per table, UTF-8,
// a header row of the tables' column names, fields quoted as RFC 4180 says, lines ending in CR LF.
// Dates are written day/month/year. The accounts are written without their password hashes, and
// the shared settings not at all.

#include "store.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class QSaveFile;

namespace kovrano {

// One field: quoted when it holds a comma, a quote, a line break or blanks at either end, with
// each quote doubled.
QString csvField(const QString &text);

// One record of fields, each as csvField writes it, joined by commas and ended by CR LF, in UTF-8.
QByteArray csvRecord(const QStringList &fields);

// A new CSV file at path, written whole under another name and put in place by its commit()
// (cancelWriting() leaves nothing behind). Null, with the reason in error, when it cannot be
// opened.
std::unique_ptr<QSaveFile> openCsvFile(const QString &path, QString *error);

enum class CsvExportResult { Written, Refused, Failed };

// Writes <table>.csv for every table into folder (made if missing). Bills are narrowed to those
// dated from..to (either may be null: no bound). Refused when one of the files exists already;
// on a failure no file is left behind. written receives the files' paths.
CsvExportResult exportCsv(Store &store, const QString &folder, const QDate &from, const QDate &to,
                          QStringList *written, QString *message);

} // namespace kovrano
