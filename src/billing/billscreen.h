#pragma once
// The bill screen (Form4): one customer's bill, drawn like the bill itself, with the food list,
// the Add and Revert stacks of the six item lines, the totals and the buttons that settle, print,
// clear and leave it. Every value of the bill lives in the text of a control; the arithmetic is
// that of billtotals.h and the line stacks those of itemlines.h.
//
// Opening numbers the bill from the last stored bill and begins its row in Billl; a settled bill
// is stored as exactly one row, seen in the table before the screen says so; a bill closed
// unsettled leaves its numbered row.

#include "billprint.h"
#include "itemlines.h"

#include "core/screen.h"

#include <array>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTimer;

namespace kovrano {

class DesignSurface;

class BillScreen : public Screen
{
    Q_OBJECT
public:
    explicit BillScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~BillScreen() override;

    bool load() override;
    bool prepareClose() override;

    // The bill as it stands, as it is printed.
    PrintedBill printedBill() const;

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
    void lockLines();
    void calculateGst();
    void calculateNet();
    // Stores the bill row; true once the row is seen in Billl.
    bool storeBill(const QString &net);
    void print();
    void fail(const QString &message);

    BillHeader m_header;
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
    QTableView *m_foods = nullptr;         // DataGrid1
    QPushButton *m_calculateGst = nullptr; // Command2
    QPushButton *m_calculateNet = nullptr; // Command3
    QPushButton *m_clear = nullptr;        // Command15

    // Hidden, bound to the record sources.
    QLabel *m_lastNumber = nullptr;   // Label45
    QLineEdit *m_rowNumber = nullptr; // Text15
    QLineEdit *m_rowDate = nullptr;   // Text16
    QLineEdit *m_rowAmount = nullptr; // Text17

    RecordSource *m_adodc1 = nullptr; // food list
    RecordSource *m_adodc2 = nullptr; // table numbers
    RecordSource *m_adodc3 = nullptr; // the last stored bill
    RecordSource *m_adodc4 = nullptr; // the new bill's row
    QSqlQueryModel *m_foodModel = nullptr;
    QSqlQueryModel *m_tableModel = nullptr;
    QTimer *m_timer = nullptr;

    bool m_stored = false;
    bool m_linesLocked = false;
    // The lines as "Calculate GST" worked them out; none while the bill is not taxed.
    std::optional<LineTexts> m_taxedLines;
    // A bill row handed to the store whose arrival in the table could not be seen; the next
    // "Calculate Net Amt" looks for it before storing anything again.
    struct HandedOver
    {
        qint64 after; // where the table ended before the row was handed over
        QString date;
        QString amount;
    };
    std::optional<HandedOver> m_unconfirmed;
};

} // namespace kovrano
