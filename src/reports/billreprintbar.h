#pragma once
// The bills report's reprint tools: the number of a stored bill (typed, or taken from the row
// clicked in the report) and the buttons that print that bill again, headed "DUPLICATE", through
// the printer dialog or into a PDF file.

#include <QWidget>

#include <optional>

class QLineEdit;

namespace kovrano {

struct BillDocument;
struct ScreenContext;

class BillReprintBar : public QWidget
{
    Q_OBJECT
public:
    BillReprintBar(ScreenContext &context, QWidget *parent = nullptr);

    void setNumber(const QString &number);

    void reprint();
    void reprintPdf();

private:
    // The bill the box names, as its duplicate; nothing when there is none, the operator told why.
    std::optional<BillDocument> duplicate();
    void fail(const QString &message);

    ScreenContext &m_context;
    QLineEdit *m_number;
};

} // namespace kovrano
