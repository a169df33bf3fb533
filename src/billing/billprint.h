#pragma once
// The printed copy of a bill: the restaurant's header (name, address, phones) and the bill as the
// bill screen shows it, laid out as bands on the paged painter for a printer or a PDF file.
// Printing reads nothing from the store and changes nothing.

#include <QList>
#include <QString>

class QPrinter;

namespace kovrano {

class MachineSettings;
class PagedPainter;

// The restaurant's address and telephone numbers, shown at the head of the bill screen and of
// every printed bill. They come from the machine settings, keys "bill/address1",
// "bill/address2", "bill/mobile" and "bill/landline"; a key that is not set gives a placeholder.
struct BillHeader
{
    QString address1; // the street address
    QString address2; // city, state, postal code and country
    QString mobile;
    QString landline;
};

BillHeader billHeader(const MachineSettings &settings);

inline const QString RestaurantName = QStringLiteral("Hotel Velmora");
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
    BillHeader header;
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

// Prints the bill on the printer as it is set up. False, with the reason, when the printer
// could not be started.
bool printBill(QPrinter &printer, const PrintedBill &bill, QString *error);

} // namespace kovrano
