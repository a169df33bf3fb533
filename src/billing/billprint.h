#pragma once
// The printed copy of a bill: the restaurant's header (name, address, phones) and the bill as the
// bill screen shows it, laid out as bands on the paged painter for a printer or a PDF file.
// Printing reads nothing from the store and changes nothing.

#include "data/restaurantheader.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QSize>
#include <QString>

class QPrinter;

namespace kovrano {

class MachineSettings;
class Store;
class PagedPainter;
struct PageFrame;

// The header this machine kept in its own settings before the store kept it: keys
// "bill/address1", "bill/address2", "bill/mobile" and "bill/landline"; a key that is not set
// keeps the fallback's value.
RestaurantHeader machineHeader(const MachineSettings &settings, const RestaurantHeader &fallback);

// The store's header, shown at the head of the bill screen and of every printed bill. A store
// that has none yet takes this machine's, so that it is kept once and shared from then on. When
// the store cannot answer, this machine's header, with the reason in error.
RestaurantHeader billHeader(Store &store, const MachineSettings &settings, QString *error);

// The restaurant's name is dark red on the screen and on paper; printed bills are in one
// typeface, normal or semibold.
inline const QColor BillDarkRed(128, 0, 0);
QFont billFont(double points, bool semibold);

inline const QString BillGreeting = QStringLiteral("Thank You Visit Again");

struct PrintedLine
{
    QString number; // the line's own number, 1 to 6
    QString item;
    QString price;
    QString quantity;
    QString amount;
};

// The bill as it stands on the screen; texts exactly as shown.
struct PrintedBill
{
    RestaurantHeader header;
    QString billNumber;
    QString table;
    QString date;
    QList<PrintedLine> lines; // the used lines only
    QString gross;
    QString cgst;
    QString sgst;
    QString discount;
    QString net;
    bool settled = false; // the greeting is printed once the bill is settled
};

// Lays the bill out as bands on the paged painter, going on over the next page if need be.
void paintBill(PagedPainter &pages, const PrintedBill &bill);

// The frame a bill is laid out in on a page of that size (twips): a sheet's margins, or a
// receipt roll's narrow ones.
PageFrame billFrame(const QSize &page);

// Prints the bill on the printer as it is set up. False, with the reason, when the printer
// could not be started.
bool printBill(QPrinter &printer, const PrintedBill &bill, QString *error);

} // namespace kovrano
