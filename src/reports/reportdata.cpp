#include "reportdata.h"

#include "core/clock.h"
#include "data/billrecords.h"
#include "data/keyedrows.h"
#include "data/recordsource.h"
#include "data/salessummary.h"
#include "data/store.h"
#include "data/todaystotal.h"

namespace kovrano {

namespace {

// All rows of one table in its own order; the bills may be narrowed to a period, and then
// carry the period's totals.
class TableData : public ReportData
{
public:
    // dateColumn: the column a period narrows, or empty where there is none.
    TableData(Store &store, const TableDef &table, QStringList columns, QString dateColumn)
        : m_store(store), m_rows(store, table, std::move(columns)),
          m_dateColumn(std::move(dateColumn))
    {
    }

    bool refresh(QString *error) override
    {
        m_totals.reset();
        if (!m_rows.snapshot(error))
            return false;
        if (!m_from.isValid() && !m_to.isValid())
            return true;
        SalesByDay sales;
        if (!salesByDay(m_store, m_from, m_to, &sales, error))
            return false;
        m_totals = PeriodTotals{m_from, m_to, sales.total};
        return true;
    }

    qint64 rowCount() const override { return m_rows.count(); }

    bool rows(qint64 first, qint64 count, QList<QStringList> *out, QString *error) override
    {
        if (!m_rows.rows(first, count, out, error))
            return false;
        // A bill's row numbered and left before it was settled has neither date nor amount;
        // it says so rather than show as a blank line.
        if (m_dateAt >= 0 && m_amountAt >= 0)
            for (QStringList &row : *out)
                if (row.value(m_dateAt).isEmpty() && row.value(m_amountAt).isEmpty())
                    row[m_dateAt] = NotSettledText;
        return true;
    }

    void markUnsettled(int dateAt, int amountAt)
    {
        m_dateAt = dateAt;
        m_amountAt = amountAt;
    }

    void setPeriod(const QDate &from, const QDate &to) override
    {
        if (m_dateColumn.isEmpty())
            return;
        m_from = from;
        m_to = to;
        m_rows.setPeriod(m_dateColumn, from, to);
    }

    std::optional<PeriodTotals> totals() const override { return m_totals; }

private:
    Store &m_store;
    KeyedRows m_rows;
    QString m_dateColumn;
    QDate m_from, m_to;
    std::optional<PeriodTotals> m_totals;
    int m_dateAt = -1, m_amountAt = -1; // bills: where their date and amount stand in a row
};

// The one row of today's total: the sum of the amounts of the bills dated today by the clock.
class TodaysTotalData : public ReportData
{
public:
    TodaysTotalData(Store &store, const Clock &clock) : m_store(store), m_clock(clock) {}

    bool refresh(QString *error) override
    {
        m_total.reset();
        const std::optional<double> total = todaysTotal(m_store, m_clock.today(), error);
        if (!total)
            return false;
        m_total = RecordSource::displayText(ColumnType::Decimal, *total);
        return true;
    }
    qint64 rowCount() const override { return m_total ? 1 : 0; }
    bool rows(qint64 first, qint64 count, QList<QStringList> *out, QString *) override
    {
        out->clear();
        if (m_total && first == 0 && count > 0)
            out->append(QStringList{*m_total});
        return true;
    }

private:
    Store &m_store;
    const Clock &m_clock;
    std::optional<QString> m_total;
};

} // namespace

std::unique_ptr<ReportData> createReportData(const ReportDefinition &definition, Store &store,
                                             const Clock &clock)
{
    const char *table = nullptr;
    QString dateColumn;
    switch (definition.member) {
    case DataMember::Employee:
        table = "Emp";
        break;
    case DataMember::Cust:
        table = "Cust";
        break;
    case DataMember::Food:
        table = "Food";
        break;
    case DataMember::Bill:
        table = "Billl";
        dateColumn = QStringLiteral("bdate");
        break;
    case DataMember::Command1:
        return std::make_unique<TodaysTotalData>(store, clock);
    }
    const TableDef *def = catalogue::table(QString::fromLatin1(table));
    Q_ASSERT(def);
    const QStringList columns = definition.boundColumns();
    auto data = std::make_unique<TableData>(store, *def, columns, dateColumn);
    if (definition.member == DataMember::Bill)
        data->markUnsettled(int(columns.indexOf(QStringLiteral("bdate"))),
                            int(columns.indexOf(QStringLiteral("amt"))));
    return data;
}

} // namespace kovrano
