#pragma once
// A report definition as data: its data member, window title, page margin and five sections of
// controls (labels, text boxes bound to columns, lines and pictures) at twip places.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace kovrano {

// The commands of the report side's data environment, one per report.
enum class DataMember {
    Employee, // all Emp rows
    Cust,     // all Cust rows
    Food,     // all Food rows
    Bill,     // all Billl rows
    Command1, // the one row of today's total, column Expr1000
};

struct ReportFont
{
    QString family = QStringLiteral("Lucida Sans");
    double points = 9;
    int weight = 400; // 600 is semi-bold
    bool underline = false;
};

struct ReportControl
{
    enum class Kind { Label, TextBox, Line, Picture };
    Kind kind = Kind::Label;
    QString name;    // the design's control name, for the bound text boxes
    QRect place;     // twips from the section's top left corner; a line runs from its top left
                     // corner to its bottom right one
    QString text;    // a label's caption, a text box's column, a picture's file
    ReportFont font; // labels and text boxes
};

struct ReportSection
{
    QString name; // "Section4", ...
    int height = 0;
    QList<ReportControl> controls;
};

struct ReportDefinition
{
    QString name;  // "DataReport1"
    QString title; // of its window
    DataMember member = DataMember::Employee;
    int margin = 1440;          // on all four sides
    ReportSection reportHeader; // Section4, once at the start
    ReportSection pageHeader;   // Section2, at the top of every page
    ReportSection detail;       // Section1, once per row
    ReportSection pageFooter;   // Section3, at the bottom of every page
    ReportSection reportFooter; // Section5, once at the end
    // In place of the report footer when the bills report lists a period: its totals. Each text
    // box is bound to a figure of the period ("Bills", "Net", "Gross", ...).
    ReportSection periodTotals;

    // The columns of the detail section's text boxes, in the order they stand there.
    QStringList boundColumns() const;
};

// The five reports, "DataReport1" to "DataReport5"; number from 1.
const ReportDefinition &reportDefinition(int number);

} // namespace kovrano
