#pragma once
// The bill laid out for a receipt roll (80 mm and 58 mm printers): one column at the roll's
// width, every text broken into lines that fit it, the same texts and figures as the sheet.

#include <QFont>
#include <QStringList>

namespace kovrano {

class PagedPainter;
struct BillDocument;
struct PageFrame;

// Pages narrower than 100 mm are receipt rolls.
bool isReceiptRoll(const PageFrame &frame);

// The margin kept on a roll's sides, in twips (about 2.5 mm).
constexpr int ReceiptMargin = 142;

// The text broken into lines no wider than width twips: at blanks where it can, inside a word
// that is wider than a whole line.
QStringList linesToFit(const QString &text, const QFont &font, int width);

void paintReceipt(PagedPainter &pages, const BillDocument &bill);

} // namespace kovrano
