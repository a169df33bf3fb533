#pragma once
// The bill laid out on a sheet (A4, Letter): at most 16 cm wide, centred between the margins,
// in ruled rows of cells, going on over the next sheet if need be.

namespace kovrano {

class PagedPainter;
struct BillDocument;

// The margin kept on a sheet's four sides, in twips (half an inch).
constexpr int SheetMargin = 720;

void paintSheet(PagedPainter &pages, const BillDocument &bill);

} // namespace kovrano
