#pragma once
// The store's tables as CSV files for a spreadsheet or an accountant: one file per table, UTF-8,
// a header row of the tables' column names, fields quoted as RFC 4180 says, lines ending in CR LF.
// Dates are written day/month/year. The accounts are written without their password hashes and
// hints, and the shared settings not at all. The files are readable by their owner only.

#include "copyprogress.h"
#include "store.h"
#include "storefiles.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace kovrano {

// Whether a spreadsheet would take a cell as the start of a formula: it begins with "=", "+",
// "-", "@", a tab or a carriage return and is not a plain number ("-12.5" is one).
bool startsFormula(const QString &text);

// One field, for every CSV file the program writes: a text that would start a formula gets a
// leading apostrophe, so that a spreadsheet shows it rather than runs it (a plain number stays
// as it is); then it is quoted when it holds a comma, a quote, a line break or blanks at either
// end, with each quote doubled.
QString csvField(const QString &cell);

// One record of fields, each as csvField writes it, joined by commas and ended by CR LF, in UTF-8.
QByteArray csvRecord(const QStringList &fields);

// A new CSV file, written whole under another name and readable by its owner only from its
// first byte (the rows hold customers' addresses and phones). commit() syncs it and gives it its
// name, but never over a file that has come by that name meanwhile; a file not committed leaves
// nothing behind.
class CsvFile
{
public:
    explicit CsvFile(const QString &path);
    ~CsvFile();
    bool open(QString *error);
    void write(const QByteArray &bytes);
    bool commit(QString *error);
    QString fileName() const { return m_path; }

private:
    QString m_path;
    storefiles::NewFile m_file;
    int m_failure = 0; // the system's error of the first write that failed
};

// A new CSV file at path, opened; null, with the reason in error, when it cannot be.
std::unique_ptr<CsvFile> openCsvFile(const QString &path, QString *error);

enum class CsvExportResult { Written, Refused, Failed };

// Writes <table>.csv for every table into folder (made if missing). Bills, with their details and
// lines, are narrowed to those dated from..to (either may be null: no bound). Refused when one of
// the files exists already, or when cancelled (see CopyProgress); on a failure or a cancel no file
// is left behind, nor the folder when it was made for them. written receives the files' paths.
CsvExportResult exportCsv(Store &store, const QString &folder, const QDate &from, const QDate &to,
                          QStringList *written, QString *message,
                          const CopyProgress &progress = {});

} // namespace kovrano
