/*
 * Holds what every set-up page shares: the status line, the box that tells of a store failure,
 * grid rows that pair a caption with its box and an optional red refusal label, named buttons, and
 * readers for the stored header and tax scheme. Each reader tells of its own failure through fail,
 * so a page only has to act on the returned bool. sampleBill builds a fixed bill of two dishes.
 * Its tax figures are picked by the scheme rather than worked out, so they must change by hand
 * whenever the dishes change.
 */
#include "setuppages.h"

#include "core/billheader.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "data/restaurantheader.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kovrano {

// m_said is made here but not placed; each page puts it in its own layout. The context is held by
// reference, so it must outlive the page.
SetupPage::SetupPage(SetupContext &context, QWidget *parent)
    : QWidget(parent), m_said(new QLabel(this)), m_context(context)
{
    m_said->setObjectName(QStringLiteral("said"));
    m_said->setWordWrap(true);
}

void SetupPage::fail(const QString &what, const QString &error)
{
    // The status line is emptied before the box opens, so no earlier message stands beside the
    // failure.
    say(QString());
    m_context.dialogs.message(this, QStringLiteral("%1\n\n%2").arg(what, error),
                              QStringLiteral("Kovrano Set-up"), MessageIcon::Critical);
}

void SetupPage::say(const QString &text)
{
    m_said->setText(text);
}

void SetupPage::showChanged()
{
    say(unsaved() ? QStringLiteral("Not saved yet.") : QString());
}

QLabel *SetupPage::addRow(QGridLayout *grid, const QString &caption, QWidget *box,
                          const QString &refusalName, QWidget *buddy)
{
    // Each call appends at the grid's current row count, so rows appear in the order the calls are
    // made.
    const int row = grid->rowCount();
    auto *label = new QLabel(caption, this);
    // Read as the box's name, and Alt with its letter reaches the box.
    QWidget *named = buddy ? buddy : box;
    // When the named widget sits inside a row container, it also takes the caption, without its
    // mnemonic '&', as its accessible name: '&Name' is read as 'Name'.
    label->setBuddy(named);
    // Assistive technology looks for the buddy's label only beside it, not in a row of several.
    if (named->parentWidget() != this)
        named->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    // With no refusal name the row has only two columns and the caller gets null, so no refusal
    // can be written for that row.
    if (refusalName.isEmpty())
        return nullptr;
    auto *refusal = new QLabel(this);
    refusal->setObjectName(refusalName);
    refusal->setWordWrap(true);
    refusal->setStyleSheet(QStringLiteral("color: #a00000"));
    refusal->setMinimumWidth(320);
    grid->addWidget(refusal, row, 2);
    return refusal;
}

QPushButton *SetupPage::addButton(const char *name, const QString &text)
{
    // The button is neither placed nor connected here; the caller does both.
    auto *button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

bool SetupPage::storedHeader(RestaurantHeader *header)
{
    QString error;
    // The fallback given to the reader is this machine's header built over the defaults, used when
    // the store has none.
    if (readRestaurantHeader(m_context.store,
                             machineHeader(m_context.settings, defaultRestaurantHeader()), header,
                             &error))
        return true;
    fail(QStringLiteral("The bill's header cannot be read."), error);
    return false;
}

bool SetupPage::storedScheme(TaxScheme *scheme)
{
    QString error;
    // Unlike storedHeader, a failure here still leaves a usable value: the scheme is reset to its
    // defaults before the box opens, so the page can show them.
    if (const std::optional<TaxScheme> stored = readTaxScheme(m_context.store, &error)) {
        *scheme = *stored;
        return true;
    }
    *scheme = TaxScheme();
    fail(QStringLiteral("The tax scheme cannot be read; the defaults are shown."), error);
    return false;
}

BillDocument SetupPage::sampleBill(const RestaurantHeader &header, const TaxScheme &scheme) const
{
    BillDocument bill;
    bill.header = header;
    bill.marking = BillMarking::Sample;
    bill.billNumber = QStringLiteral("1");
    bill.table = QStringLiteral("1");
    // The date is the clock's today, so a printed sample shows the day it was made.
    bill.date = m_context.clock.today().toString(QStringLiteral("dd/MM/yyyy"));
    bill.lines = {{QStringLiteral("1"), QStringLiteral("Paneer Butter Masala"),
                   QStringLiteral("180"), QStringLiteral("2"), QStringLiteral("360")},
                  {QStringLiteral("2"), QStringLiteral("Masala Dosa"), QStringLiteral("90"),
                   QStringLiteral("1"), QStringLiteral("90")}};
    // Worked out by hand: 2.5% of 450 is 11.25 for each tax; none under the composition scheme.
    // Rounded to the paisa, the figures are written with two decimals.
    const bool composition = scheme.kind == TaxScheme::Kind::Composition;
    const bool paise = scheme.round == TaxScheme::Round::Paise;
    bill.scheme = composition ? BillScheme::Composition : BillScheme::Regular;
    bill.gross = QStringLiteral("450");
    // Under the regular scheme each tax is 11.25 whatever the rounding, since the figure already
    // has two decimals. Under composition it is zero, written 0.00 when rounding to the paisa.
    bill.cgst = composition ? (paise ? QStringLiteral("0.00") : QStringLiteral("0"))
                            : QStringLiteral("11.25");
    bill.sgst = bill.cgst;
    bill.discount = QStringLiteral("0");
    // Net is gross plus both taxes with no discount: 450 + 11.25 + 11.25 = 472.50, or 472.5 when
    // not rounded to the paisa.
    bill.net = composition ? (paise ? QStringLiteral("450.00") : QStringLiteral("450"))
                           : (paise ? QStringLiteral("472.50") : QStringLiteral("472.5"));
    return bill;
}

} // namespace kovrano
