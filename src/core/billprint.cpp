#include "billprint.h"

#include "billdocument.h"
#include "billreceipt.h"
#include "billsheet.h"

#include "data/storefiles.h"
#include "printing/pagedpainter.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace kovrano {

void paintBill(PagedPainter &pages, const BillDocument &bill)
{
    if (isReceiptRoll(pages.frame()))
        paintReceipt(pages, bill);
    else
        paintSheet(pages, bill);
}

PageFrame billFrame(const QSize &page)
{
    PageFrame frame;
    frame.page = page;
    frame.margins = QMargins(SheetMargin, SheetMargin, SheetMargin, SheetMargin);
    // A receipt roll has no room for a sheet's margins.
    if (isReceiptRoll(frame))
        frame.margins = QMargins(ReceiptMargin, ReceiptMargin, ReceiptMargin, ReceiptMargin);
    return frame;
}

bool printBill(QPagedPaintDevice &device, const BillDocument &bill, QString *error)
{
    QPainter painter;
    PageFrame frame;
    if (!beginSheets(painter, device, SheetMargin, &frame, error))
        return false;
    frame = billFrame(frame.page);
    {
        // A bill longer than a sheet goes on over the next.
        PagedPainter pages(painter, frame, [&device] { return device.newPage(); });
        paintBill(pages, bill);
        pages.finish();
    }
    if (!painter.end()) {
        *error = QStringLiteral("The printer did not accept the bill.");
        return false;
    }
    return true;
}

bool writeBillPdf(const QString &path, const BillDocument &bill, const QPageSize &paper,
                  QString *error)
{
    // A new file only: an existing name, or a link, is refused and never followed.
    storefiles::NewFile file(path, storefiles::NewFile::Usual);
    if (!file.open(error))
        return false;
    {
        QPdfWriter writer(file.device());
        writer.setTitle(QStringLiteral("Bill %1").arg(bill.billNumber));
        writer.setCreator(QStringLiteral("Kovrano"));
        writer.setResolution(600);
        writer.setPageSize(paper);
        if (!printBill(writer, bill, error))
            return false;
    }
    return file.commit(error);
}

} // namespace kovrano
