#pragma once
// The bill screen (Form4): one customer's bill, drawn like the bill itself, with the food list,
// the Add and Revert stacks of the six item lines, the totals and the buttons that settle, print,
// clear and leave it. Every value of the bill lives in the text of a control; the arithmetic is
// that of billtotals.h, the line stacks those of itemlines.h, and numbering and storing the bill
// those of billbook.h, to which the screen hands its texts.
//
// Opening numbers the bill from the last stored bill; a settled bill is stored as exactly one
// row, seen in the table before the screen says so; a bill closed unsettled leaves its numbered
// row. A line changed after "Calculate GST" takes the bill back to before it; a stored bill's
// lines and discount can no longer change.

#include "billbook.h"
#include "billtotals.h"
#include "core/billdocument.h"
#include "itemlines.h"

#include "core/screen.h"
#include "data/taxscheme.h"

#include <array>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTimer;

namespace kovrano {

class ChoiceList;
class DesignSurface;

class BillScreen : public Screen
{
    Q_OBJECT
public:
    explicit BillScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~BillScreen() override;

    bool load() override;
    // Tells the operator when there are no dishes or no tables to make a bill with.
    void opened() override;
    bool prepareClose() override;

    // The bill as it stands, as it is printed: provisional until it is settled, under the tax
    // scheme it is worked out with.
    BillDocument billDocument() const;
    // Whether the bill is settled: stored, and so a tax invoice (or a bill of supply under the
    // composition scheme) rather than a provisional bill.
    bool isSettled() const { return m_book.isStored(); }
    // The tax scheme the bill is worked out under, read from the store when the screen opened;
    // a settled bill is stored with it.
    const TaxScheme &taxScheme() const { return m_scheme; }

public slots:
    // Timer1, every second: today's date into Label11.
    void tick();

protected:
    // Closing the window by its frame is the same as "Exit".
    void closeEvent(QCloseEvent *event) override;

private:
    void buildHeader(DesignSurface *surface);
    void buildItemTable(DesignSurface *surface);
    void buildTotals(DesignSurface *surface);
    void buildWorkingArea(DesignSurface *surface);
    void buildHiddenBoundControls();

    void addLine(int line);
    void revertLine(int line);
    void showStacks();
    // Price and quantity texts of each line, line 1 first.
    using LineTexts = std::array<std::pair<QString, QString>, ItemLineCount>;
    LineTexts lineTexts() const;
    void linesChanged();
    // Whether the bill's lines and discount are closed to changes, as the bill book says.
    bool linesLocked() const;
    void applyLineLock();
    void calculateGst();
    void calculateNet();
    // The bill as it is stored when settled with this net total and these taxes.
    BillRecord settledBill(const NetResult &net) const;
    void clear();
    void print();
    void fail(const QString &message);

    RestaurantHeader m_header;
    std::array<QLabel *, ItemLineCount> m_numberLabels{};
    std::array<QLabel *, ItemLineCount> m_itemLabels{};
    std::array<QLabel *, ItemLineCount> m_priceLabels{};
    std::array<QLineEdit *, ItemLineCount> m_quantityBoxes{};
    std::array<QLineEdit *, ItemLineCount> m_amountBoxes{};
    std::array<QPushButton *, ItemLineCount> m_addButtons{};
    std::array<QPushButton *, ItemLineCount> m_revertButtons{};
    ItemLineStacks m_stacks;

    QLabel *m_billNumber = nullptr;        // Label48
    QLabel *m_date = nullptr;              // Label11
    QLabel *m_gross = nullptr;             // Label38
    QLabel *m_cgst = nullptr;              // Label40
    QLabel *m_sgst = nullptr;              // Label41
    QLabel *m_net = nullptr;               // Label42
    QLabel *m_greeting = nullptr;          // Label43
    QWidget *m_hands = nullptr;            // Image1
    QLineEdit *m_discount = nullptr;       // Text7
    QComboBox *m_tables = nullptr;         // DataCombo2
    ChoiceList *m_foods = nullptr;         // DataGrid1
    QPushButton *m_calculateGst = nullptr; // Command2
    QPushButton *m_calculateNet = nullptr; // Command3
    QPushButton *m_clear = nullptr;        // Command15

    // Under the composition scheme, in place of the two taxes: what the Bill of Supply says.
    QLabel *m_supplyNote = nullptr;
    // The two taxes' captions, figures and the rule between them.
    QList<QWidget *> m_taxRows;

    // Hidden, the bill rows' texts: the last stored bill and this bill's row.
    QLabel *m_lastNumber = nullptr;   // Label45
    QLabel *m_lastDate = nullptr;     // Label46
    QLabel *m_lastAmount = nullptr;   // Label47
    QLineEdit *m_rowNumber = nullptr; // Text15
    QLineEdit *m_rowDate = nullptr;   // Text16
    QLineEdit *m_rowAmount = nullptr; // Text17

    RecordSource *m_adodc1 = nullptr; // food list
    RecordSource *m_adodc2 = nullptr; // table numbers
    BillBook m_book;                  // numbering and storing this bill, on one connection
    QSqlQueryModel *m_foodModel = nullptr;
    QSqlQueryModel *m_tableModel = nullptr;
    QTimer *m_timer = nullptr;

    TaxScheme m_scheme;

    // The lines as "Calculate GST" worked them out; none while the bill is not taxed.
    std::optional<LineTexts> m_taxedLines;
};

} // namespace kovrano
