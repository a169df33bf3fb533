#pragma once
// Printing a bill document: on a receipt roll (a page narrower than 100 mm) in the roll's
// layout, on any other page in the sheet's. Printing reads nothing from the store and changes
// nothing.

#include <QSize>
#include <QString>

class QPageSize;
class QPagedPaintDevice;

namespace kovrano {

class PagedPainter;
struct PageFrame;
struct BillDocument;

// The frame a bill is laid out in on a page of that size (twips): a sheet's margins, or a
// receipt roll's narrow ones.
PageFrame billFrame(const QSize &page);

// Lays the bill out as bands on the paged painter in the layout its page calls for.
void paintBill(PagedPainter &pages, const BillDocument &bill);

// Prints the bill on a printer as it is set up, or into a PDF writer. False, with the reason,
// when the device could not be started or did not take the bill.
bool printBill(QPagedPaintDevice &device, const BillDocument &bill, QString *error);

// Writes the bill into a PDF file on pages of that paper (the bill printer's, as for every print
// of a bill). False, with the reason, when the file cannot be written.
bool writeBillPdf(const QString &path, const BillDocument &bill, const QPageSize &paper,
                  QString *error);

} // namespace kovrano
