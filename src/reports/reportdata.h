#pragma once
// The rows a report lists, read through the report's own connection to the store, apart from
// the screens. A refresh takes a snapshot (how many rows, and where they lie); afterwards any
// stretch of rows is read by key, so a page reads only its own rows.

#include "reportdefinition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace kovrano {

class Clock;
class Store;

class ReportData
{
public:
    virtual ~ReportData() = default;

    // Reads the rows afresh. False, with the reason, when the store cannot answer; the rows
    // are then none.
    virtual bool refresh(QString *error) = 0;
    virtual qint64 rowCount() const = 0;
    // The texts of the given columns for rows first .. first + count - 1 (from 0) of the
    // snapshot, in the table's own order, as the store returns them.
    virtual bool rows(qint64 first, qint64 count, QList<QStringList> *out, QString *error) = 0;
};

// The data of a report's data member; today comes from the clock.
std::unique_ptr<ReportData> createReportData(const ReportDefinition &definition, Store &store,
                                             const Clock &clock);

} // namespace kovrano
