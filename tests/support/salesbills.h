#pragma once
// Settled bills written straight into a store's bill tables, with and without their details, and
// the figures a summary of them must give, worked out here one bill at a time.

#include "data/salessummary.h"
#include "fixtures.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

namespace kovrano::test {

struct TestLine
{
    QString item;
    int quantity;
    double price;
};

struct TestBill
{
    int number;
    QDate date;
    QList<TestLine> lines; // none: a bill settled before details were kept, worth `net`
    double discount = 0;
    bool beforeTax = false;   // the discount lowers the taxed value
    bool composition = false; // no tax charged
    double net = 0;           // only for a bill without details
};

// The bill's figures as the bill's arithmetic gives them: 2.5 per cent CGST and SGST each.
SalesFigures figuresOf(const TestBill &bill);

// Stores the bills: a Billl row each, and the details and lines of those that have lines.
void storeBills(TempStore &t, const QList<TestBill> &bills);

// The figures expected of the bills dated from..to: per day and in total.
QMap<QDate, SalesFigures> expectedDays(const QList<TestBill> &bills, const QDate &from,
                                       const QDate &to);
SalesFigures expectedTotal(const QList<TestBill> &bills, const QDate &from, const QDate &to);

// A month of varied bills: several a day over 1 to 30 November 2026 and into December, some
// without details, some with a discount before tax, some under the composition scheme.
QList<TestBill> variedBills();

} // namespace kovrano::test
