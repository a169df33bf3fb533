#pragma once
// The accountant's summary of a period of bills, by the bills' dates (Billl.bdate): per day the
// number of bills, their first and last numbers, gross, discount, taxable value, CGST, SGST and
// net; or per item the quantity sold and its amount. Bills settled before their details were kept
// count in the number of bills and the net only, and are counted apart so that the summary can
// say so. Every figure is summed by the store, reading only the period's bills through the index
// on their date.

#include "store.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovrano {

// The figures of the bills of one day, or of a whole period.
struct SalesFigures
{
    QDate day; // null for a whole period
    qint64 bills = 0;
    qint64 firstBill = 0; // the smallest and the largest bill number; 0 without bills
    qint64 lastBill = 0;
    qint64 withoutDetails = 0; // bills settled before details were kept
    double netWithoutDetails = 0;
    // Over the bills with details.
    double gross = 0;
    double discount = 0;
    double taxable = 0; // what the taxes were worked out on: the gross, less a before-tax discount
    double cgst = 0;
    double sgst = 0;
    // Over every bill.
    double net = 0;

    qint64 withDetails() const { return bills - withoutDetails; }
};

struct SalesByDay
{
    QList<SalesFigures> days; // only days with bills, earliest first
    SalesFigures total;
};

struct ItemSales
{
    QString item;
    double quantity = 0;
    double amount = 0;
};

struct SalesByItem
{
    QList<ItemSales> items; // by name, letter case ignored
    double quantity = 0;
    double amount = 0;
    SalesFigures period; // the period's bills, for those without details
};

// The summaries of the bills dated from `from` to `to`, both days included. False, with the
// reason, when the store cannot answer.
bool salesByDay(Store &store, const QDate &from, const QDate &to, SalesByDay *out, QString *error);
bool salesByItem(Store &store, const QDate &from, const QDate &to, SalesByItem *out,
                 QString *error);

// A sum of money as the summaries write it: rupees with two decimals, "1079.28".
QString moneyText(double amount);

} // namespace kovrano
