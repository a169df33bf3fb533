#include "billscreen.h"

#include "data/numberconversions.h"
#include "sales/billtotals.h"

#include "core/billdocument.h"
#include "core/billheader.h"
#include "core/billprint.h"
#include "core/billprinter.h"
#include "core/choicelist.h"
#include "core/clock.h"
#include "core/designsurface.h"
#include "core/dialogs.h"
#include "core/keystrokefilter.h"
#include "data/billrecords.h"
#include "data/datetext.h"
#include "data/recordsource.h"
#include "data/sales/fooditems.h"
#include "sales/order.h"
#include "sales/terminal.h"
#include "sales/ticketqueue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include <algorithm>

namespace kovrano {

namespace {

QString Name(const char *name)
{
    return QString::fromLatin1(name);
}

void paintDarkRed(QLabel *label)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, BillDarkRed);
    label->setPalette(pal);
}

const Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignTop;
const Qt::Alignment LeftAligned = Qt::AlignLeft | Qt::AlignTop;

// Places of the design, in twips.
constexpr int LineTop(int index)
{
    return 4320 + 720 * index;
}
constexpr int LineHeight = 495;
const QRect AddStackPlace(16920, 960, 1695, 735);
const QRect RevertStackPlace(16920, 2040, 1695, 735);

// A food item's price as the bill shows it: a number in the form NumberText writes, under any
// locale; anything else as it is stored.
QString priceText(const QVariant &price)
{
    switch (price.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return NumberText(price.toDouble());
    default:
        return price.toString();
    }
}

// The food list's price column, written as the item lines will show it.
class PriceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return priceText(value);
    }
};

// The store's header; this machine's when the store cannot answer (the bill book, opened next,
// tells the operator what is wrong with the store).
RestaurantHeader storedHeader(ScreenContext &context)
{
    QString ignored;
    return billHeader(context.store, context.settings, &ignored);
}

} // namespace

BillScreen::BillScreen(ScreenContext &context, QWidget *parent)
    : Screen(ScreenId::Form4, context, parent), m_header(storedHeader(context)),
      m_book(context.store)
{
    setWindowTitle(QString()); // the bill screen has no title text
    auto *surface = new DesignSurface(QSize(22800, 12375), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);

    buildHeader(surface);
    buildItemTable(surface);
    buildTotals(surface);
    buildWorkingArea(surface);
    buildHiddenBoundControls();

    m_adodc1 = new RecordSource(context.store, Database::Table, Name("Adodc1"), this);
    m_adodc1->setRecordSource(QStringLiteral("select * from Food;"));
    m_adodc2 = new RecordSource(context.store, Database::Table, Name("Adodc2"), this);
    m_adodc2->setRecordSource(QStringLiteral("SELECT * FROM REST_TABLE;"));
    // The bill's own rows go through the bill book, whose failures are told with what they
    // mean for the bill, where they happen.
    for (RecordSource *source : {m_adodc1, m_adodc2})
        reportFailures(source);

    m_timer = new QTimer(this);
    m_timer->setObjectName(Name("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &BillScreen::tick);
}

BillScreen::~BillScreen()
{
    // The lists' queries go before the connections they run on.
    delete m_foodModel;
    delete m_tableModel;
}

void BillScreen::buildHeader(DesignSurface *surface)
{
    surface->addShape(Name("Shape1"), QRect(3960, 360, 7335, 11295));
    paintDarkRed(surface->addLabel(Name("Label1"), m_header.name, QRect(4320, 600, 6615, 495),
                                   semibold(20.25), Centred));
    surface->addLabel(Name("Label2"), m_header.address, QRect(4320, 1200, 6615, 495),
                      semibold(11.25), Centred);
    surface->addLabel(Name("Label3"), m_header.city, QRect(4320, 1560, 6615, 375), semibold(11.25),
                      Centred);
    paintDarkRed(surface->addLabel(Name("Label4"), QStringLiteral("Phone No --:"),
                                   QRect(4080, 2040, 1335, 375), semibold(11.25), LeftAligned));
    surface->addLabel(Name("Label5"), m_header.mobile, QRect(5400, 2040, 1575, 375),
                      semibold(11.25), LeftAligned);
    paintDarkRed(surface->addLabel(Name("Label6"), QStringLiteral("Landline No --:"),
                                   QRect(7800, 2040, 1695, 375), semibold(11.25), LeftAligned));
    surface->addLabel(Name("Label7"), m_header.landline, QRect(9480, 2040, 1815, 375),
                      semibold(11.25), LeftAligned);
    surface->addLine(Name("Line1"), QPoint(3960, 2400), QPoint(11280, 2400));

    const FontSpec rowFont{9.75};
    surface->addLabel(Name("Label44"), QStringLiteral("Bill No:-"), QRect(4080, 2640, 1095, 375),
                      rowFont, Centred);
    m_billNumber = surface->addLabel(Name("Label48"), QString(), QRect(4920, 2640, 735, 255),
                                     rowFont, Centred);
    surface->addLabel(Name("Label8"), QStringLiteral("Table No:-"), QRect(6240, 2640, 1095, 375),
                      rowFont, Centred);
    m_tables =
        surface->place(new QComboBox, Name("DataCombo2"), QRect(7440, 2640, 975, 330), rowFont);
    m_tables->setAccessibleName(QStringLiteral("Table No"));
    surface->addLabel(Name("Label10"), QStringLiteral("Date:-"), QRect(9000, 2640, 615, 375),
                      rowFont, LeftAligned);
    m_date = surface->addLabel(Name("Label11"), QString(), QRect(9720, 2640, 1215, 375), rowFont,
                               LeftAligned);
    surface->addLine(Name("Line2"), QPoint(3960, 3120), QPoint(11280, 3120));
}

void BillScreen::buildItemTable(DesignSurface *surface)
{
    const FontSpec captionFont = semibold(12);
    surface->addLabel(Name("Label12"), QStringLiteral("Item No"), QRect(3720, 3480, 1815, 375),
                      captionFont, Centred);
    surface->addLabel(Name("Label14"), QStringLiteral("Item"), QRect(6000, 3480, 1935, 375),
                      captionFont, Centred);
    surface->addLabel(Name("Label13"), QStringLiteral("Price"), QRect(7920, 3480, 1935, 375),
                      captionFont, Centred);
    QLabel *qtyCaption = surface->addLabel(Name("Label21"), QStringLiteral("Qty"),
                                           QRect(9360, 3480, 975, 375), captionFont, Centred);
    QLabel *amtCaption = surface->addLabel(Name("Label15"), QStringLiteral("Amt"),
                                           QRect(10320, 3480, 975, 375), captionFont, Centred);
    surface->addLine(Name("Line6"), QPoint(3960, 4080), QPoint(11280, 4080));
    surface->addLine(Name("Line7"), QPoint(3960, 8640), QPoint(11280, 8640));
    const std::pair<const char *, int> verticals[] = {
        {"Line3", 5160}, {"Line4", 8400}, {"Line5", 9360}, {"Line8", 10200}};
    for (const auto &[name, left] : verticals)
        surface->addLine(Name(name), QPoint(left, 3120), QPoint(left, 8640));

    const FontSpec lineFont{12};
    for (int i = 0; i < ItemLineCount; ++i) {
        const int top = LineTop(i);
        const QString number = QString::number(i + 1);
        m_numberLabels[i] = surface->addLabel(Name(LineNumberLabelNames[i]), number,
                                              QRect(4200, top, 735, LineHeight), lineFont, Centred);
        m_itemLabels[i] = surface->addLabel(Name(ItemLabelNames[i]), QString(),
                                            QRect(5280, top, 3015, LineHeight), lineFont, Centred);
        m_priceLabels[i] = surface->addLabel(Name(PriceLabelNames[i]), QString(),
                                             QRect(8520, top, 735, LineHeight), lineFont, Centred);
        m_quantityBoxes[i] =
            surface->addTextBox(Name(QuantityBoxNames[i]), QStringLiteral("1"),
                                QRect(9480, top, 615, LineHeight), lineFont, m_numberLabels[i]);
        m_quantityBoxes[i]->setAccessibleName(QStringLiteral("Qty, line %1").arg(number));
        surface->keepWhole(m_quantityBoxes[i]);
        m_quantityBoxes[i]->installEventFilter(this);
        connect(m_quantityBoxes[i], &QLineEdit::textChanged, this, [this, i](const QString &text) {
            if (m_showing)
                return;
            m_lines[m_first + i].quantity = text;
            linesChanged();
        });
        m_amountBoxes[i] = surface->addTextBox(Name(AmountBoxNames[i]), QStringLiteral("0"),
                                               QRect(10320, top, 855, LineHeight), lineFont,
                                               i == 0 ? amtCaption : nullptr);
        m_amountBoxes[i]->setAccessibleName(QStringLiteral("Amt, line %1").arg(number));
        m_amountBoxes[i]->setEnabled(false);
        surface->keepWhole(m_amountBoxes[i]);
    }
    qtyCaption->setBuddy(m_quantityBoxes[0]);
    // Beside the rows, between the bill and the food list: the lines past the sixth.
    m_scroll = new QScrollBar(Qt::Vertical);
    surface->place(m_scroll, Name("VScroll1"),
                   QRect(11310, LineTop(0), 195, LineTop(5) + LineHeight - LineTop(0)));
    m_scroll->setAccessibleName(QStringLiteral("Item lines"));
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setRange(0, 0);
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (value != m_first)
            scrollTo(value);
    });
}

void BillScreen::buildTotals(DesignSurface *surface)
{
    surface->addLine(Name("Line13"), QPoint(6960, 8640), QPoint(6960, 11640));
    surface->addLine(Name("Line9"), QPoint(6960, 9240), QPoint(11280, 9240));
    QWidget *taxRule = surface->addLine(Name("Line11"), QPoint(6960, 9840), QPoint(11280, 9840));
    surface->addLine(Name("Line10"), QPoint(6960, 10440), QPoint(11280, 10440));
    surface->addLine(Name("Line12"), QPoint(3960, 11040), QPoint(11280, 11040));

    const FontSpec captionFont = semibold(12);
    const FontSpec valueFont{12};
    auto caption = [&](const char *name, const char *text, QRect place) {
        return surface->addLabel(Name(name), QString::fromLatin1(text), place, captionFont,
                                 Centred);
    };
    auto value = [&](const char *name, int top) {
        return surface->addLabel(Name(name), QString(), QRect(9360, top, 1815, 375), valueFont,
                                 Centred);
    };
    caption("Label28", "Gross Total-:", QRect(7440, 8760, 1815, 375));
    m_gross = value("Label38", 8760);
    QLabel *cgstCaption = caption("Label29", "CGST 2.5% -:", QRect(7440, 9360, 1815, 375));
    m_cgst = value("Label40", 9360);
    QLabel *sgstCaption = caption("Label30", "SGST 2.5% -:", QRect(7440, 9960, 1815, 375));
    m_sgst = value("Label41", 9960);
    m_taxRows = {cgstCaption, m_cgst, sgstCaption, m_sgst, taxRule};
    BillDocument supply;
    supply.scheme = BillScheme::Composition;
    m_supplyNote =
        surface->addLabel(QStringLiteral("supplyNote"),
                          documentTitle(supply) + QLatin1Char('\n') + schemeStatement(supply),
                          QRect(7080, 9300, 4140, 1110), FontSpec{9.75}, Centred);
    m_supplyNote->hide();
    QLabel *discountCaption = caption("Label31", "Discount-:", QRect(7320, 10560, 2295, 375));
    m_discount = surface->addTextBox(Name("Text7"), QStringLiteral("0"),
                                     QRect(9360, 10560, 1815, 375), valueFont, discountCaption);
    m_discount->setAlignment(Qt::AlignCenter);
    surface->keepWhole(m_discount);
    KeystrokeFilter::attach(m_discount, KeyRule::DigitsOnly, dialogs());
    caption("Label39", "Net Total-:", QRect(7320, 11160, 2295, 375));
    m_net = value("Label42", 11160);

    // The greeting, shown once the bill is settled.
    m_hands = surface->addPicture(Name("Image1"), QStringLiteral(":/pictures/folded_hands.svg"),
                                  QRect(4080, 8760, 2775, 2175));
    m_hands->hide();
    m_greeting = surface->addLabel(Name("Label43"), BillGreeting, QRect(4080, 11160, 2775, 375),
                                   captionFont, Centred);
    m_greeting->hide();
}

void BillScreen::buildWorkingArea(DesignSurface *surface)
{
    m_foods = surface->place(new ChoiceList, Name("DataGrid1"), QRect(11520, 360, 4695, 8295));
    m_foods->setAccessibleName(QStringLiteral("Food list"));
    // The operator only selects a row; the food items are kept on their own screen.
    m_foods->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_foods->verticalHeader()->hide();
    // Tab leaves the list rather than moving the row that Add takes unseen.
    m_foods->setTabKeyNavigation(false);
    m_foods->setItemDelegateForColumn(2, new PriceDelegate(m_foods));

    const FontSpec buttonFont{14.25};
    // Each stack lies at one place with line 1 on top: the buttons are raised from line 6 up.
    for (int i = 0; i < ItemLineCount; ++i) {
        m_addButtons[i] = surface->addButton(Name(AddButtonNames[i]), QStringLiteral("Add"),
                                             AddStackPlace, buttonFont);
        m_revertButtons[i] = surface->addButton(
            Name(RevertButtonNames[i]), QStringLiteral("Revert"), RevertStackPlace, buttonFont);
        const int line = i + 1;
        connect(m_addButtons[i], &QPushButton::clicked, this, [this, line] { addLine(line); });
        connect(m_revertButtons[i], &QPushButton::clicked, this,
                [this, line] { revertLine(line); });
    }
    for (int i = ItemLineCount - 1; i >= 0; --i) {
        m_addButtons[i]->raise();
        m_revertButtons[i]->raise();
    }
    // Tab goes from the list to Add, then to Revert, whichever buttons of the stacks are shown.
    QWidget *previous = m_foods;
    for (QPushButton *button : m_addButtons)
        setTabOrder(std::exchange(previous, button), button);
    for (QPushButton *button : m_revertButtons)
        setTabOrder(std::exchange(previous, button), button);
    // Enter on a dish adds it, as the Add on top of its stack does.
    connect(m_foods, &ChoiceList::taken, this, [this] {
        const int top = m_stacks.topAdd();
        if (top > 0)
            m_addButtons[top - 1]->click(); // nothing when the top Add is disabled
    });
    showStacks();

    m_calculateGst = surface->addButton(Name("Command2"), QStringLiteral("Calculate GST"),
                                        QRect(11520, 8880, 3135, 735), buttonFont);
    m_calculateNet = surface->addButton(Name("Command3"), QStringLiteral("Calculate Net Amt"),
                                        QRect(11520, 9840, 3135, 735), buttonFont);
    m_calculateNet->setEnabled(false);
    m_clear = surface->addButton(Name("Command15"), QStringLiteral("Clear"),
                                 QRect(11520, 10800, 3135, 735), buttonFont);
    m_clear->setEnabled(false);
    QPushButton *print = surface->addButton(Name("Command17"), QStringLiteral("Print"),
                                            QRect(14760, 8880, 1455, 1215), buttonFont);
    QPushButton *exit = surface->addButton(Name("Command16"), QStringLiteral("Exit"),
                                           QRect(14760, 10320, 1455, 1215), buttonFont);

    connect(m_calculateGst, &QPushButton::clicked, this, &BillScreen::calculateGst);
    connect(m_calculateNet, &QPushButton::clicked, this, &BillScreen::calculateNet);
    connect(m_clear, &QPushButton::clicked, this, &BillScreen::clear);
    connect(print, &QPushButton::clicked, this, &BillScreen::print);
    connect(exit, &QPushButton::clicked, this, &BillScreen::exitScreen);

    // Table orders, beside the design's controls: the round to the kitchen, and what the table's
    // order and the kitchen's printers have to say.
    m_send = surface->addButton(Name("Command18"), QStringLiteral("Send to &kitchen"),
                                QRect(16920, 3120, 3135, 735), buttonFont);
    m_send->setToolTip(QStringLiteral("Send the new lines to the kitchen (Alt+K); the table's "
                                      "order stays open"));
    connect(m_send, &QPushButton::clicked, this, &BillScreen::sendToKitchen);
    m_notice = surface->addLabel(Name("Label49"), QString(), QRect(16920, 4080, 5640, 2295),
                                 FontSpec{11.25}, LeftAligned);
    m_notice->setWordWrap(true);
    connect(m_tables, qOverload<int>(&QComboBox::activated), this, &BillScreen::tableChosen);
}

void BillScreen::buildHiddenBoundControls()
{
    auto hiddenLabel = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(Name(name));
        label->hide();
        return label;
    };
    auto hiddenBox = [this](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(Name(name));
        box->setFocusPolicy(Qt::NoFocus);
        box->hide();
        return box;
    };
    m_lastNumber = hiddenLabel("Label45");
    m_lastDate = hiddenLabel("Label46");
    m_lastAmount = hiddenLabel("Label47");
    m_rowNumber = hiddenBox("Text15");
    m_rowDate = hiddenBox("Text16");
    m_rowAmount = hiddenBox("Text17");
}

bool BillScreen::load()
{
    m_adodc2->setVisible(false);
    m_adodc1->setVisible(false);

    // The restaurant's tax scheme, as it stands when the bill opens, holds for the whole bill.
    QString error;
    const std::optional<TaxScheme> scheme = readTaxScheme(context().store, &error);
    if (!scheme) {
        fail(QStringLiteral("The bill screen cannot be opened. %1").arg(error));
        return false;
    }
    m_scheme = *scheme;
    // A bill of supply collects no tax and says so, as it does when printed.
    const bool composition = m_scheme.kind == TaxScheme::Kind::Composition;
    for (QWidget *row : std::as_const(m_taxRows))
        row->setVisible(!composition);
    m_supplyNote->setVisible(composition);
    // The bill's number follows the last stored bill and is taken at once by a row holding only
    // that number; settling the bill fills in that row.
    if (!m_book.open(&error)) {
        fail(QStringLiteral("The bill screen cannot be opened. %1").arg(error));
        return false;
    }
    m_lastNumber->setText(m_book.lastNumber());
    m_lastDate->setText(m_book.lastDate());
    m_lastAmount->setText(m_book.lastAmount());
    m_billNumber->setText(m_book.number());
    m_rowNumber->setText(m_billNumber->text());

    if (!m_adodc1->refresh() || !m_adodc2->refresh())
        return false;
    m_foodModel = m_adodc1->createModel(nullptr);
    m_tableModel = m_adodc2->createModel(nullptr);
    if (!m_foodModel->query().isActive() || !m_tableModel->query().isActive())
        return false;
    m_foods->setModel(m_foodModel);
    // The item's name takes the room; number and price as wide as their contents.
    m_foods->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_foods->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Until the operator chooses a row, the first one is chosen.
    if (m_foodModel->rowCount() > 0)
        m_foods->chooseRow(0);
    m_tables->setModel(m_tableModel);
    m_tables->setModelColumn(0);
    m_tables->setCurrentIndex(-1);
    // The kitchen takes every item that has no station of its own; a store that cannot say
    // sends them all there.
    QString ignored;
    readFoodStations(context().store, &m_stations, &ignored);

    m_timer->start();
    return true;
}

void BillScreen::opened()
{
    QStringList missing;
    if (m_foodModel && m_foodModel->rowCount() == 0)
        missing << QStringLiteral("No dishes yet: add them on the food screen, or in Kovrano "
                                  "Set-up");
    if (m_tableModel && m_tableModel->rowCount() == 0)
        missing << QStringLiteral("No tables yet: add them in Kovrano Set-up");
    if (!missing.isEmpty())
        dialogs().message(this, missing.join(QLatin1Char('\n')), QString(),
                          MessageIcon::Information);
    // A clock set back would date this bill before the ones already stored: told once a run,
    // and never in the sale's way (a store that cannot be read for it says nothing here).
    StoreClocks clocks;
    QString ignored;
    if (!context().clockBehindTold && readStoreClocks(context().store, &clocks, &ignored)) {
        const QString behind = clockBehindText(context().clock.now(), clocks);
        if (!behind.isEmpty()) {
            context().clockBehindTold = true;
            dialogs().message(this, behind, QString(), MessageIcon::Information);
        }
    }
}

void BillScreen::tick()
{
    m_date->setText(dateText(context().clock.today()));
}

void BillScreen::addLine(int line)
{
    if (!m_foodModel || m_foodModel->rowCount() == 0) {
        fail(QStringLiteral("The food list is empty, so there is no item to add. Please enter "
                            "the food items on the food item screen first."));
        return;
    }
    const int row = std::max(0, m_foods->chosenRow());
    // The columns stand as ID, Items, Price.
    const QString item = m_foodModel->index(row, 1).data().toString();
    const QVariant price = m_foodModel->index(row, 2).data();
    if (price.isNull() || price.toString().trimmed().isEmpty()) {
        // A line without a price would stand on the bill but add nothing to it.
        fail(QStringLiteral("The food item \"%1\" has no price, so it cannot be added. Please "
                            "enter its price on the food item screen first.")
                 .arg(item));
        return;
    }
    // Past the sixth line the bill goes on: the rows move up and the new line is the last.
    const bool more = usedLines() >= ItemLineCount;
    if (more)
        m_lines.append(Line());
    Line &added = more ? m_lines.last() : m_lines[line - 1];
    added.item = item;
    added.price = priceText(price);
    added.foodId = m_foodModel->index(row, 0).data().toLongLong();
    added.station = m_stations.value(added.foodId, DefaultStation);
    if (!more)
        m_stacks.add(line);
    scrollTo(int(m_lines.size()) - ItemLineCount);
    showStacks();
    linesChanged();
}

void BillScreen::revertLine(int line)
{
    const int last = usedLines() - 1;
    if (last >= 0 && m_lines[last].key != 0) {
        fail(QStringLiteral("Line %1 is part of table %2's order in the store, so Revert cannot "
                            "take it off. Take it off with its reason: kovrano order void.")
                 .arg(last + 1)
                 .arg(chosenTable()));
        return;
    }
    if (m_lines.size() > ItemLineCount) {
        m_lines.removeLast();
    } else {
        m_lines[line - 1].item.clear();
        m_lines[line - 1].price.clear();
        m_stacks.revert(line);
    }
    scrollTo(int(m_lines.size()) - ItemLineCount);
    showStacks();
    linesChanged();
}

int BillScreen::usedLines() const
{
    int used = 0;
    for (const Line &line : m_lines)
        used += line.price.isEmpty() ? 0 : 1;
    return used;
}

void BillScreen::scrollTo(int first)
{
    m_first = std::clamp(first, 0, int(m_lines.size()) - ItemLineCount);
    showRows();
}

void BillScreen::showRows()
{
    m_showing = true;
    const bool locked = linesLocked();
    for (int r = 0; r < ItemLineCount; ++r) {
        const Line &line = m_lines[m_first + r];
        m_numberLabels[r]->setText(QString::number(m_first + r + 1));
        m_itemLabels[r]->setText(line.item);
        m_priceLabels[r]->setText(line.price);
        if (m_quantityBoxes[r]->text() != line.quantity)
            m_quantityBoxes[r]->setText(line.quantity);
        m_quantityBoxes[r]->setReadOnly(locked || line.key != 0);
        m_amountBoxes[r]->setText(line.amount);
    }
    const int most = int(m_lines.size()) - ItemLineCount;
    m_scroll->setRange(0, most);
    m_scroll->setValue(m_first);
    m_scroll->setVisible(most > 0);
    m_showing = false;
}

bool BillScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Tab from the sixth row's quantity goes on to the seventh line as to the second: the rows
    // move up under the focus; Shift+Tab from the first row goes back the same way.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool forward = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Down;
        const bool back = key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Up;
        if (watched == m_quantityBoxes[ItemLineCount - 1] && forward &&
            m_first + ItemLineCount < usedLines()) {
            scrollTo(m_first + 1);
            m_quantityBoxes[ItemLineCount - 1]->selectAll();
            return true;
        }
        if (watched == m_quantityBoxes[0] && back && m_first > 0) {
            scrollTo(m_first - 1);
            m_quantityBoxes[0]->selectAll();
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void BillScreen::showStacks()
{
    // Only the button on top of each stack takes the focus, so no key reaches one it covers;
    // the focus stays on its stack as the top changes.
    QWidget *focused = QApplication::focusWidget();
    const bool addFocused =
        std::find(m_addButtons.begin(), m_addButtons.end(), focused) != m_addButtons.end();
    const bool revertFocused =
        std::find(m_revertButtons.begin(), m_revertButtons.end(), focused) != m_revertButtons.end();
    const int topAdd = m_stacks.topAdd();
    const int topRevert = m_stacks.topRevert();
    for (int line = 1; line <= ItemLineCount; ++line) {
        QPushButton *add = m_addButtons[line - 1];
        QPushButton *revert = m_revertButtons[line - 1];
        add->setFocusPolicy(line == topAdd ? Qt::StrongFocus : Qt::NoFocus);
        revert->setFocusPolicy(line == topRevert ? Qt::StrongFocus : Qt::NoFocus);
        const ButtonState addState = m_stacks.addButton(line);
        const ButtonState revertState = m_stacks.revertButton(line);
        add->setVisible(addState.visible);
        add->setEnabled(addState.enabled && !linesLocked());
        revert->setVisible(revertState.visible);
        revert->setEnabled(revertState.enabled && !linesLocked());
    }
    // Six lines used: the sixth line's Add goes on to a seventh.
    if (usedLines() >= ItemLineCount && !linesLocked())
        m_addButtons[ItemLineCount - 1]->setEnabled(true);
    if (addFocused && topAdd > 0 && m_addButtons[topAdd - 1]->isEnabled())
        m_addButtons[topAdd - 1]->setFocus();
    else if (revertFocused && topRevert > 0 && m_revertButtons[topRevert - 1]->isEnabled())
        m_revertButtons[topRevert - 1]->setFocus();
}

BillScreen::LineTexts BillScreen::lineTexts() const
{
    LineTexts texts;
    for (const Line &line : m_lines)
        texts.append({line.price, line.quantity});
    return texts;
}

void BillScreen::linesChanged()
{
    // A bill is never stored or printed with totals other than those of its lines: a line
    // changed after "Calculate GST" takes the bill back to before it, to be worked out again.
    if (!m_taxedLines || linesLocked() || lineTexts() == *m_taxedLines)
        return;
    m_taxedLines.reset();
    for (Line &line : m_lines)
        line.amount = QStringLiteral("0");
    showRows();
    m_gross->clear();
    m_cgst->clear();
    m_sgst->clear();
    m_calculateGst->setEnabled(true);
    m_calculateNet->setEnabled(false);
}

bool BillScreen::linesLocked() const
{
    // A stored bill is final: its lines and discount stay as they were stored and printed. One
    // that may be stored stays as it was handed over until a later press has seen.
    return m_book.isStored() || m_book.isUnconfirmed();
}

void BillScreen::applyLineLock()
{
    const bool locked = linesLocked();
    showRows();
    m_discount->setReadOnly(locked);
    m_send->setEnabled(!locked);
    showStacks();
}

void BillScreen::calculateGst()
{
    QList<ItemLineTexts> lines;
    for (const Line &line : m_lines)
        lines.append({line.price, line.quantity, line.amount});
    const GstLines result = kovrano::calculateGstLines(lines, m_scheme);
    if (!result.ok()) {
        // Nothing is written; the operator corrects the line and presses again.
        fail(result.error);
        if (result.failedLine > 0) {
            const int index = result.failedLine - 1;
            if (index < m_first || index >= m_first + ItemLineCount)
                scrollTo(index - ItemLineCount + 1);
            QLineEdit *quantity = m_quantityBoxes[index - m_first];
            quantity->setFocus();
            quantity->selectAll();
        }
        return;
    }
    for (int i = 0; i < m_lines.size(); ++i)
        m_lines[i].amount = result.amounts[i];
    showRows();
    m_gross->setText(result.gross);
    m_cgst->setText(result.tax);
    m_sgst->setText(result.tax);
    m_taxedLines = lineTexts();
    m_calculateNet->setEnabled(true);
    m_calculateGst->setEnabled(false);
}

void BillScreen::calculateNet()
{
    if (m_book.isStored()) {
        // The bill's row is in the table; another would be a second copy of it.
        dialogs().message(this,
                          QStringLiteral("This bill is already stored as bill number %1. Press "
                                         "\"Clear\" for the next bill.")
                              .arg(m_billNumber->text()),
                          QString(), MessageIcon::Information);
        return;
    }
    const NetResult result = kovrano::calculateNet(m_gross->text(), m_cgst->text(), m_sgst->text(),
                                                   m_discount->text(), m_scheme);
    if (result.outcome != NetOutcome::Settled) {
        fail(result.message);
        m_discount->setFocus();
        m_discount->selectAll();
        return;
    }
    // The bill row: its number from the opening, the date as the clock shows it and the net
    // total.
    if (m_date->text().isEmpty())
        tick();
    m_rowDate->setText(m_date->text());
    m_rowAmount->setText(result.net);
    const BillBook::Settled settled = m_book.settle(settledBill(result));
    switch (settled.outcome) {
    case BillBook::Outcome::Stored:
        // Stored as it was handed over, whatever the discount box says by now, under the number
        // it was stored with; the taxes as they were worked out on it.
        m_net->setText(settled.amount);
        m_cgst->setText(result.cgst);
        m_sgst->setText(result.sgst);
        m_billNumber->setText(m_book.number());
        m_rowNumber->setText(m_book.number());
        applyLineLock();
        m_hands->show();
        m_greeting->show();
        m_clear->setEnabled(true);
        return;
    case BillBook::Outcome::NotStored:
        // Told; the bill stays taxed with everything on it. An order changed on another terminal
        // is shown afresh, to be worked out again.
        m_rowDate->clear();
        m_rowAmount->clear();
        applyLineLock();
        fail(settled.message);
        if (m_order) {
            QString error;
            if (const std::optional<OrderRow> order =
                    OrderBook(context().store).openOrder(m_order->table, &error);
                order && order->version != m_order->version)
                loadOrder(*order);
        }
        return;
    case BillBook::Outcome::Unconfirmed:
        // It may be stored: nothing of it changes until a later press has seen.
        applyLineLock();
        fail(settled.message);
        return;
    }
}

BillRecord BillScreen::settledBill(const NetResult &net) const
{
    BillRecord bill;
    bill.date = m_rowDate->text();
    bill.amount = m_rowAmount->text();
    bill.hasDetails = true;
    bill.gross = m_gross->text();
    bill.cgst = net.cgst;
    bill.sgst = net.sgst;
    bill.discount = m_discount->text();
    bill.net = net.net;
    bill.tableNo = m_tables->currentText();
    bill.userName = context().signedInUser;
    bill.scheme = schemeName(m_scheme.kind);
    bill.discountMode = discountName(m_scheme.discount);
    bill.rounding = roundingName(m_scheme.round);
    bill.settledAt = context().clock.now().toUTC();
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.price.isEmpty())
            continue; // not used
        // The quantity as "Calculate GST" read it, which took any number.
        const std::optional<double> quantity = StrictNumber(line.quantity);
        bill.lines.append({i + 1, line.item, quantity ? NumberText(*quantity) : line.quantity,
                           line.price, line.amount});
    }
    // The table's order closes with the bill, as it was shown.
    if (m_order) {
        bill.orderNumber = m_order->number;
        bill.orderSeen = m_order->version;
        bill.terminal = terminalName(context().settings);
    }
    return bill;
}

void BillScreen::clear()
{
    // The settled bill stays on the screen, which keeps working, when the next one could not
    // open.
    QString why;
    if (!kovrano::nextBillCanOpen(context().store, &why)) {
        fail(QStringLiteral("The next bill cannot be opened. %1\n\nThis bill is stored as bill "
                            "number %2 and stays on the screen. Press \"Clear\" again once the "
                            "fault is mended, or \"Exit\" for the main menu.")
                 .arg(why, m_billNumber->text()));
        return;
    }
    navigator().fire(Transition::BillCleared);
}

void BillScreen::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Bill %1").arg(m_billNumber->text()));
    // The dialog starts with this PC's printer and paper, as the set-up window chose them.
    if (!chooseBillPrinter(dialogs(), this, printer, readBillPrinter(context().settings)))
        return;
    QString error;
    if (!printBill(printer, billDocument(), &error))
        fail(QStringLiteral("The bill could not be printed: %1").arg(error));
}

BillDocument BillScreen::billDocument() const
{
    BillDocument bill;
    bill.header = m_header;
    bill.billNumber = m_billNumber->text();
    bill.table = m_tables->currentText();
    bill.date = m_date->text();
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.price.isEmpty())
            continue; // not used
        bill.lines.append(
            {QString::number(i + 1), line.item, line.price, line.quantity, line.amount});
    }
    bill.gross = m_gross->text();
    bill.cgst = m_cgst->text();
    bill.sgst = m_sgst->text();
    bill.discount = m_discount->text();
    bill.net = m_net->text();
    bill.marking = m_book.isStored() ? BillMarking::Original : BillMarking::Provisional;
    // Only a settled bill's taxes are worked out on the gross less its discount.
    if (m_book.isStored() && m_scheme.discount == TaxScheme::Discount::BeforeTax)
        bill.taxable = taxableValue(bill.gross, bill.discount);
    bill.scheme = m_scheme.kind == TaxScheme::Kind::Composition ? BillScheme::Composition
                                                                : BillScheme::Regular;
    return bill;
}

bool BillScreen::prepareClose()
{
    m_timer->stop();
    // An unsettled bill's numbered row stays, holding its number only.
    m_book.close();
    delete m_foodModel;
    delete m_tableModel;
    m_foodModel = nullptr;
    m_tableModel = nullptr;
    for (RecordSource *source : {m_adodc1, m_adodc2})
        source->close();
    return true;
}

void BillScreen::closeEvent(QCloseEvent *event)
{
    event->ignore();
    exitScreen();
}

qint64 BillScreen::chosenTable() const
{
    bool ok = false;
    const qint64 table = m_tables->currentText().trimmed().toLongLong(&ok);
    return ok && table > 0 ? table : 0;
}

void BillScreen::showNotice(const QString &text)
{
    m_notice->setText(text);
}

void BillScreen::tableChosen()
{
    if (linesLocked())
        return;
    // The lines of another table's order go; the lines typed here stay.
    QList<Line> typed;
    for (const Line &line : std::as_const(m_lines))
        if (!line.price.isEmpty() && line.key == 0)
            typed.append(line);
    m_order.reset();
    showNotice(QString());
    const qint64 table = chosenTable();
    std::optional<OrderRow> order;
    if (table > 0) {
        QString error;
        order = OrderBook(context().store).openOrder(table, &error);
        if (!order && !error.isEmpty())
            fail(QStringLiteral("Table %1's order cannot be read. %2").arg(table).arg(error));
    }
    if (order) {
        loadOrder(*order);
        return;
    }
    // No order: the typed lines alone, from the first line.
    QList<Line> lines = typed;
    while (lines.size() < ItemLineCount)
        lines.append(Line());
    const bool changed = lines.size() != m_lines.size() || usedLines() != typed.size();
    if (changed) {
        m_lines = lines;
        m_stacks = ItemLineStacks();
        for (int k = 1; k <= std::min<int>(typed.size(), ItemLineCount); ++k)
            m_stacks.add(k);
        scrollTo(int(m_lines.size()) - ItemLineCount);
        showStacks();
        linesChanged();
    }
}

void BillScreen::loadOrder(const OrderRow &stored)
{
    QList<Line> typed;
    for (const Line &line : std::as_const(m_lines))
        if (!line.price.isEmpty() && line.key == 0)
            typed.append(line);
    m_order = stored;
    const Order order(stored);
    QList<Line> lines;
    for (const OrderLine &o : order.lines()) {
        if (o.remaining().sign() <= 0)
            continue; // taken off whole
        Line line;
        line.item = o.item;
        line.price = o.price.toString();
        line.quantity = o.remaining().toString();
        line.foodId = o.foodId;
        line.station = o.station;
        line.key = o.key;
        line.round = o.round;
        lines.append(line);
    }
    lines += typed;
    const int used = int(lines.size());
    while (lines.size() < ItemLineCount)
        lines.append(Line());
    m_lines = lines;
    m_stacks = ItemLineStacks();
    for (int k = 1; k <= std::min(used, ItemLineCount); ++k)
        m_stacks.add(k);
    scrollTo(int(m_lines.size()) - ItemLineCount);
    showStacks();
    m_taxedLines.reset();
    m_calculateGst->setEnabled(true);
    m_calculateNet->setEnabled(false);
    linesChanged();
    int unsent = 0;
    for (const OrderLine &o : order.lines())
        unsent += o.sent() ? 0 : 1;
    showNotice(QStringLiteral("Table %1: open order of %2 %3 since %4, by %5 on %6.%7")
                   .arg(stored.table)
                   .arg(order.lineCount())
                   .arg(order.lineCount() == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                   .arg(stored.openedAt.toLocalTime().toString(QStringLiteral("HH:mm")),
                        stored.openedBy, stored.terminal,
                        unsent ? QStringLiteral(" %1 not yet sent to the kitchen.").arg(unsent)
                               : QString()));
}

void BillScreen::sendToKitchen()
{
    if (linesLocked())
        return;
    const qint64 table = chosenTable();
    if (table == 0) {
        fail(QStringLiteral("Choose the table first: the kitchen ticket names it."));
        m_tables->setFocus();
        return;
    }
    QList<NewOrderLine> lines;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.price.isEmpty() || line.key != 0)
            continue;
        const std::optional<Decimal> quantity = orderQuantity(line.quantity);
        if (!quantity) {
            fail(QStringLiteral("Line %1: the quantity \"%2\" is not a number above 0. Please "
                                "enter the quantity in digits.")
                     .arg(i + 1)
                     .arg(line.quantity));
            return;
        }
        lines.append(
            {line.foodId, line.item, quantity->toString(), line.price, line.station, QString()});
    }
    OrderActor who{context().signedInUser, terminalName(context().settings),
                   context().clock.now().toUTC()};
    OrderBook book(context().store);
    SentRound sent;
    QString message;
    const QString day = businessDay(context().clock.now(), dayCutoffHour(context().settings));
    if (lines.isEmpty() &&
        !(m_order && std::any_of(m_order->lines.cbegin(), m_order->lines.cend(),
                                 [](const OrderLineRow &l) { return l.round == 0; }))) {
        dialogs().message(this, QStringLiteral("Nothing new to send to the kitchen."), QString(),
                          MessageIcon::Information);
        return;
    }
    if (book.sendRound(table, lines, who, day, &sent, &message) != OrderBook::Outcome::Done) {
        fail(message);
        return;
    }
    // The lines sent are the order's now: shown as the store keeps them.
    QList<Line> kept;
    for (const Line &line : std::as_const(m_lines))
        if (line.key != 0)
            kept.append(line);
    m_lines = kept;
    while (m_lines.size() < ItemLineCount)
        m_lines.append(Line());
    QString error;
    if (const std::optional<OrderRow> order = book.openOrder(table, &error))
        loadOrder(*order);
    printTickets(sent.tickets);
}

void BillScreen::printTickets(const QList<TicketRow> &tickets)
{
    OrderBook book(context().store);
    QStringList failures;
    const OrderActor who{context().signedInUser, terminalName(context().settings),
                         context().clock.now().toUTC()};
    printQueued(
        book, tickets,
        [this](const TicketRow &ticket, QString *error) {
            return printTicketOn(stationPrinter(context().settings, ticket.station), ticket, false,
                                 error);
        },
        who, &failures);
    QList<TicketRow> queued;
    QString error;
    if (!failures.isEmpty() && book.queuedTickets(&queued, &error)) {
        const QString notice = queueNotices(queued).join(QLatin1Char('\n'));
        showNotice(m_notice->text() + QLatin1Char('\n') + notice);
    }
}

bool BillScreen::keepOrder()
{
    if (linesLocked())
        return true;
    const qint64 table = chosenTable();
    QList<NewOrderLine> lines;
    for (const Line &line : std::as_const(m_lines)) {
        const std::optional<Decimal> quantity = orderQuantity(line.quantity);
        if (line.price.isEmpty() || line.key != 0 || !quantity)
            continue;
        lines.append(
            {line.foodId, line.item, quantity->toString(), line.price, line.station, QString()});
    }
    if (table == 0 || lines.isEmpty())
        return true;
    // The items stay with the table's order, not yet sent, for whoever settles it.
    OrderBook book(context().store);
    qint64 order = 0;
    QString message;
    const OrderActor who{context().signedInUser, terminalName(context().settings),
                         context().clock.now().toUTC()};
    if (book.addLines(table, lines, who, &order, &message) != OrderBook::Outcome::Done) {
        fail(QStringLiteral("%1\n\nThe items stay on the screen.").arg(message));
        return false;
    }
    return true;
}

void BillScreen::exitScreen()
{
    if (!keepOrder())
        return;
    navigator().fire(Transition::BillExited);
}

void BillScreen::fail(const QString &message)
{
    dialogs().message(this, message, QString(), MessageIcon::Critical);
}

} // namespace kovrano
