#pragma once
// The rows a report lists, read through the report's own connection to the store, apart from
// the screens. A refresh takes a snapshot (how many rows, and where they lie); afterwards any
// stretch of rows is read by key, so a page reads only its own rows.

#include "reportdefinition.h"

#include "data/salessummary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kovrano {

class Clock;
class Store;

// The bills of a period and their figures, for the bills report's totals band.
struct PeriodTotals
{
    QDate from, to;
    SalesFigures figures;
};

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

    // The bills of a period only, from `from` to `to` (both days included), with the period's
    // totals; two null dates list every row again, without totals. From the next refresh on;
    // reports of other tables ignore it.
    virtual void setPeriod(const QDate &from, const QDate &to)
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
    }
    // The totals of the period read at the last refresh; none while every row is listed.
    virtual std::optional<PeriodTotals> totals() const { return std::nullopt; }
};

// The data of a report's data member; today comes from the clock.
std::unique_ptr<ReportData> createReportData(const ReportDefinition &definition, Store &store,
                                             const Clock &clock);

} // namespace kovrano
