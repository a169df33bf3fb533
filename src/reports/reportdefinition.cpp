/*
 * Builds the five fixed report definitions as data, once, and hands out references to them by
 * number. The four list reports share one layout from listReport: picture and title in the report
 * header, a heading per column in the page header, a matching text box per column in the detail
 * band, and table rules in both bands. The fifth report shows a single value for today's total.
 * The bills report also gets a period totals section. All places and heights are in twips from the
 * top left of their section.
 */
#include "reportdefinition.h"

#include <array>

// The header pictures live in the core library's resources, registered by hand in a static
// library; a program that paints reports without any screen still needs them.
static void registerReportPictures()
{
    // This call sits in a function outside the namespace because Qt's resource initialisation
    // macro cannot be used inside one.
    Q_INIT_RESOURCE(resources);
}

namespace kovrano {

// Only text boxes count; labels, lines and pictures are skipped. The order matters, because the
// report data finds "bdate" and "amt" by their index in this list, and the renderer fills text
// boxes from a row's values in the same order.
QStringList ReportDefinition::boundColumns() const
{
    QStringList columns;
    for (const ReportControl &c : detail.controls)
        if (c.kind == ReportControl::Kind::TextBox)
            columns << c.text;
    return columns;
}

namespace {

constexpr int Band = 1140;   // heading and detail rows
// Heading and value text start this far down their band, so each row's text sits in the lower part
// of it, 573 twips tall.
constexpr int TextTop = 567; // their text, below the top of the band
constexpr int PageFooter = 360;
constexpr int TitleTop = 567;
constexpr int TitleHeight = 600;
// The title label runs from its left edge to this width. For example, with a title left of 1701
// the label is 7374 wide.
constexpr int ReportWidth = 9075;

ReportFont lucida(double points, bool semibold = false, bool underline = false)
{
    // Semi-bold maps to weight 600, otherwise 400.
    return ReportFont{QStringLiteral("Lucida Sans"), points, semibold ? 600 : 400, underline};
}

ReportControl label(const QString &name, const QRect &place, const QString &caption,
                    const ReportFont &font)
{
    return ReportControl{ReportControl::Kind::Label, name, place, caption, font};
}

ReportControl textBox(const QString &name, const QRect &place, const QString &column,
                      const ReportFont &font)
{
    return ReportControl{ReportControl::Kind::TextBox, name, place, column, font};
}

// A line is stored as the rectangle spanned by its two ends; the renderer draws it from the top
// left corner to the bottom right one.
ReportControl line(const QString &name, const QPoint &from, const QPoint &to)
{
    return ReportControl{ReportControl::Kind::Line, name, QRect(from, to), QString(), {}};
}

// Pictures sit at the section's origin; the control's text holds the resource path.
ReportControl picture(const QString &name, const QSize &size, const QString &file)
{
    return ReportControl{ReportControl::Kind::Picture, name, QRect(QPoint(0, 0), size), file, {}};
}

struct Column
{
    const char *heading;
    int left;
    int width;
    const char *textBox;
    const char *column;
};

struct ListReport
{
    const char *name;
    DataMember member;
    int headerHeight;
    const char *title;
    int titleLeft;
    QSize pictureSize;
    const char *picture;
    ReportFont headings;
    ReportFont values;
};

// The rules of a table band: along its top (headings only), along its bottom, and upright at
// the left edge, between the columns and at the right edge.
void addTableRules(ReportSection &section, const QList<Column> &columns, bool top, int *lineNo)
{
    // Columns must not be empty, and the last one must be the rightmost. For example, in the bills
    // report the right edge is 5102 + 2260 = 7362.
    const int right = columns.last().left + columns.last().width;
    // The counter is shared by both calls, so line names stay unique across the two sections. For
    // the bills report, the page header gets Line1 to Line6 and the detail band Line7 to Line11.
    auto next = [&] { return QStringLiteral("Line%1").arg(++*lineNo); };
    if (top)
        section.controls << line(next(), QPoint(0, 0), QPoint(right, 0));
    // Every band gets a bottom rule. Detail bands stack, so each row's bottom rule is the top of
    // the next one, and only the heading band needs a top rule.
    section.controls << line(next(), QPoint(0, Band), QPoint(right, Band));
    for (const Column &c : columns)
        section.controls << line(next(), QPoint(c.left, 0), QPoint(c.left, Band));
    section.controls << line(next(), QPoint(right, 0), QPoint(right, Band));
}

ReportDefinition listReport(const ListReport &r, const QList<Column> &columns)
{
    ReportDefinition d;
    d.name = QString::fromLatin1(r.name);
    d.title = d.name;
    d.member = r.member;

    d.reportHeader.name = QStringLiteral("Section4");
    d.reportHeader.height = r.headerHeight;
    d.reportHeader.controls << picture(QStringLiteral("Image1"), r.pictureSize,
                                       QString::fromLatin1(r.picture))
                            << label(QStringLiteral("Label1"),
                                     QRect(r.titleLeft, TitleTop, ReportWidth - r.titleLeft,
                                           TitleHeight),
                                     QString::fromLatin1(r.title), lucida(20.25, true, true));

    d.pageHeader.name = QStringLiteral("Section2");
    d.pageHeader.height = Band;
    d.detail.name = QStringLiteral("Section1");
    d.detail.height = Band;
    // The title is Label1, so the headings are numbered from Label2.
    int labelNo = 1;
    for (const Column &c : columns) {
        // A heading and its value share one rectangle, so both line up with the same rules.
        d.pageHeader.controls << label(QStringLiteral("Label%1").arg(++labelNo),
                                       QRect(c.left, TextTop, c.width, Band - TextTop),
                                       QString::fromLatin1(c.heading), r.headings);
        d.detail.controls << textBox(QString::fromLatin1(c.textBox),
                                     QRect(c.left, TextTop, c.width, Band - TextTop),
                                     QString::fromLatin1(c.column), r.values);
    }
    int lineNo = 0;
    addTableRules(d.pageHeader, columns, true, &lineNo);
    addTableRules(d.detail, columns, false, &lineNo);

    d.pageFooter.name = QStringLiteral("Section3");
    d.pageFooter.height = PageFooter;
    // The report footer keeps height 0 and no controls, so it takes no room on the last page.
    d.reportFooter.name = QStringLiteral("Section5");
    return d;
}

// The bills report's totals band: the period, then one line per figure, its caption to the left
// and its value to the right, within the table's width.
ReportSection periodTotals()
{
    ReportSection s;
    s.name = QStringLiteral("Totals");
    constexpr int Top = 300;
    constexpr int Line = 360;
    constexpr int ValueLeft = 3402;
    // 7362 is the right edge of the bills table, so the values end where its rules do; the width
    // is 3960.
    constexpr int ValueWidth = 7362 - ValueLeft;
    const std::pair<const char *, const char *> figures[] = {
        {"Period", "Period"}, {"Bills", "Bills"},
        {"Net total", "Net"}, {"Bills with details", "WithDetails"},
        {"Gross", "Gross"},   {"CGST", "CGST"},
        {"SGST", "SGST"},     {"Discount", "Discount"}};
    int top = Top;
    int labelNo = 0;
    // Labels are numbered lblTotal1 to lblTotal8. Each text box's text is the figure's name, and
    // the renderer matches that name to fill the value.
    for (const auto &[caption, figure] : figures) {
        s.controls << label(QStringLiteral("lblTotal%1").arg(++labelNo),
                            QRect(0, top, ValueLeft, Line), QString::fromLatin1(caption),
                            lucida(9, true))
                   << textBox(QStringLiteral("txtTotal%1").arg(QLatin1String(figure)),
                              QRect(ValueLeft, top, ValueWidth, Line), QString::fromLatin1(figure),
                              lucida(9));
        top += Line;
    }
    // There is equal space above and below the lines: 300 + 8 × 360 + 300 = 3480.
    s.height = top + Top;
    return s;
}

// Today's total has no report header height, a page header with the caption and a rule, and one
// detail text box bound to Expr1000.
ReportDefinition todaysTotalReport()
{
    ReportDefinition d;
    d.name = QStringLiteral("DataReport5");
    d.title = d.name;
    d.member = DataMember::Command1;
    d.reportHeader.name = QStringLiteral("Section4");
    d.pageHeader.name = QStringLiteral("Section2");
    d.pageHeader.height = 1710;
    d.pageHeader.controls << label(QStringLiteral("Label1"), QRect(0, 567, ReportWidth, 1701 - 567),
                                   QStringLiteral("Today's Total Business Is Rupees"),
                                   lucida(21.75, true))
                          << line(QStringLiteral("Line1"), QPoint(0, 1701),
                                  QPoint(ReportWidth, 1701));
    d.detail.name = QStringLiteral("Section1");
    d.detail.height = 2280;
    d.detail.controls << textBox(QStringLiteral("txtExpr1000"), QRect(567, 567, 7935, 600),
                                 QStringLiteral("Expr1000"), lucida(11.25, true));
    d.pageFooter.name = QStringLiteral("Section3");
    d.pageFooter.height = PageFooter;
    d.reportFooter.name = QStringLiteral("Section5");
    return d;
}

std::array<ReportDefinition, 5> makeDefinitions()
{
    registerReportPictures();
    // Only the food report uses this font, for its values.
    const ReportFont arial{QStringLiteral("Arial"), 8.25, 400, false};
    // The order must match the report numbers 1 to 5, since lookup indexes by number minus one;
    // index 3 is the bills report.
    std::array<ReportDefinition, 5> all = {
        listReport({"DataReport1", DataMember::Employee, 1995, "Employee Details", 1701,
                    QSize(1695, 1695), ":/pictures/report_staff.svg", lucida(12, true, true),
                    lucida(9)},
                   {{" Id", 0, 1140, "txtId", "Id"},
                    {" Name", 1134, 2268, "txtName", "Name"},
                    {"Desig", 3402, 1700, "txtDesig", "Desig"},
                    {"Ph no", 5102, 1701, "txtPhno", "Phno"},
                    {" Salary", 6803, 2268, "txtSal", "Sal"}}),
        listReport({"DataReport2", DataMember::Cust, 2280, "Customer Details", 2268,
                    QSize(2265, 1695), ":/pictures/report_shopping.svg", lucida(11.25, true),
                    lucida(9.75)},
                   {{"Cust ID", 0, 2268, "txtCust_ID", "Cust_ID"},
                    {"Name", 2268, 2834, "txtCustName", "Cust Name"},
                    {"Addr", 5102, 1710, "txtCustAdd", "Cust Add"},
                    {"Phone No", 6803, 1695, "txtPhone", "Phone"}}),
        listReport({"DataReport3", DataMember::Food, 2280, "Food Details", 2268, QSize(2268, 1701),
                    ":/pictures/report_pasta.svg", lucida(12, true), arial},
                   {{"Id", 0, 2835, "txtID", "ID"},
                    {"Items", 2835, 2834, "txtItems", "Items"},
                    {"Price", 5669, 2835, "txtPrice", "Price"}}),
        listReport({"DataReport4", DataMember::Bill, 1830, "Bill", 1701, QSize(1695, 1695),
                    ":/pictures/report_money.svg", lucida(11.25, true), lucida(9)},
                   {{"Bill No", 0, 2268, "txtBno", "Bno"},
                    {"Date", 2268, 2835, "txtbdate", "bdate"},
                    {"Amount", 5102, 2260, "txtamt", "amt"}}),
        todaysTotalReport(),
    };
    // Only the bills report has a totals section; the others keep an empty one.
    all[3].periodTotals = periodTotals();
    return all;
}

} // namespace

const ReportDefinition &reportDefinition(int number)
{
    // The array is built on the first call, which also registers the pictures. at() throws
    // std::out_of_range for a number outside 1 to 5; for example, 0 becomes a huge unsigned index.
    static const std::array<ReportDefinition, 5> definitions = makeDefinitions();
    return definitions.at(std::size_t(number - 1));
}

} // namespace kovrano
