/*
 * Builds the page for the restaurant's header printed on every bill and the store's tax scheme,
 * with a live preview of a sample bill. Each header field gets a line edit and a refusal label,
 * kept in maps keyed by HeaderField; typing in a field re-checks it and repaints the preview.
 * reload fills the widgets and snapshots m_storedHeader and m_storedScheme from them; unsaved
 * compares against those snapshots; save checks every field, writes both to the store and renews
 * the snapshots. The preview paints on an image the size of this PC's saved paper, crops it to
 * what was drawn, and shrinks it to fit the view when it resizes.
 */
#include "setuppages.h"

#include "core/billprint.h"
#include "core/billprinter.h"
#include "printing/pagedpainter.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kovrano {

namespace {

// Name has no case of its own: it breaks out to the return after the switch, so every path returns
// a caption.
QString caption(HeaderField field)
{
    switch (field) {
    case HeaderField::Address:
        return QStringLiteral("&Address:");
    case HeaderField::City:
        return QStringLiteral("&City line:");
    case HeaderField::Mobile:
        return QStringLiteral("&Mobile:");
    case HeaderField::Landline:
        return QStringLiteral("&Landline:");
    case HeaderField::Gstin:
        return QStringLiteral("&GSTIN:");
    case HeaderField::Name:
        break;
    }
    return QStringLiteral("Restaurant's &name:");
}

QString boxName(HeaderField field)
{
    // Indexed by the field's integer value, so it relies on the fields counting from 0 in this
    // order, name first.
    const char *names[] = {"name", "address", "city", "mobile", "landline", "gstin"};
    return QString::fromLatin1(names[int(field)]);
}

// Handlers compare the said line with this text to keep the message while something stays red.
const QString kPutRight = QStringLiteral("Nothing was saved: put right what is marked in red.");

// The preview is drawn at the screen's usual 96 dots to the inch.
constexpr double PreviewDpi = 96;

// The part of the page that was painted on, with a little white around it.
QImage paintedPart(const QImage &page)
{
    // Bounds start inverted so the first non-white pixel sets all four; right still below 0
    // afterwards means nothing was painted.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            // The mask drops the top byte and compares only the colour; any pixel not exactly
            // white counts as painted.
            if ((line[x] & 0xffffff) == 0xffffff)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    if (right < 0)
        return page;
    // Adds 12 pixels on each side: drawing from x 30 to 250 gives columns 18 to 262 of the copy.
    return page.copy(QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-12, -12, 12, 12));
}

} // namespace

RestaurantPage::RestaurantPage(SetupContext &context, QWidget *parent)
    : SetupPage(context, parent), m_preview(new QLabel), m_previewArea(new QScrollArea(this))
{
    auto *grid = new QGridLayout;
    for (HeaderField field : headerFields()) {
        auto *box = new QLineEdit(this);
        box->setObjectName(boxName(field));
        // A mobile number is held to 10 characters, the other fields to 200.
        box->setMaxLength(field == HeaderField::Mobile ? 10 : 200);
        box->setMinimumWidth(300);
        m_boxes.insert(field, box);
        m_refusals.insert(
            field, addRow(grid, caption(field), box, boxName(field) + QStringLiteral("Refusal")));
        // textEdited fires only on the user's typing, not on setText, so reload and save refill
        // the boxes without re-checking or reporting a change.
        connect(box, &QLineEdit::textEdited, this, [this, field] {
            const QString value = headerFieldValue(field, m_boxes[field]->text());
            m_refusals[field]->setText(checkHeaderField(field, value));
            paintPreview();
            // "Put right what is red" holds while something is red; then the line tells the
            // change.
            const bool red = std::any_of(m_refusals.cbegin(), m_refusals.cend(),
                                         [](const QLabel *r) { return !r->text().isEmpty(); });
            // With nothing red the change is reported; while something is red, the put-right line
            // is kept and any other line gives way to the change notice.
            if (!red || m_said->text() != kPutRight)
                showChanged();
        });
    }
    m_boxes[HeaderField::Gstin]->setPlaceholderText(QStringLiteral("empty: no GSTIN on the bill"));

    // The tax scheme is the store's, like the header: every terminal bills alike.
    auto *tax = new QGroupBox(QStringLiteral("Tax scheme and discount"), this);
    tax->setObjectName(QStringLiteral("taxSchemeBox"));
    auto *taxGrid = new QGridLayout(tax);
    // Builds a combo from text and value pairs; a new choice repaints the preview and reports the
    // change unless the put-right line is showing.
    const auto choices = [this](const char *name, const QList<std::pair<QString, QString>> &items) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        for (const auto &[text, value] : items)
            box->addItem(text, value);
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            paintPreview();
            if (m_said->text() != kPutRight)
                showChanged();
        });
        return box;
    };
    using Kind = TaxScheme::Kind;
    using Discount = TaxScheme::Discount;
    using Round = TaxScheme::Round;
    // Item data holds each choice's name, which reload finds with findData and chosenScheme turns
    // back into the value.
    m_scheme =
        choices("scheme",
                {{QStringLiteral("Regular: CGST and SGST at 2.5% each"), schemeName(Kind::Regular)},
                 {QStringLiteral("Composition: no tax collected, a Bill of Supply"),
                  schemeName(Kind::Composition)}});
    m_discount = choices("discountMode",
                         {{QStringLiteral("After tax: off the total with the taxes"),
                           discountName(Discount::AfterTax)},
                          {QStringLiteral("Before tax: the taxes on the gross less the discount"),
                           discountName(Discount::BeforeTax)}});
    m_round = choices(
        "rounding",
        {{QStringLiteral("Exact: each tax as worked out"), roundingName(Round::Exact)},
         {QStringLiteral("To the paisa: each tax rounded half up"), roundingName(Round::Paise)}});
    addRow(taxGrid, QStringLiteral("Tax sch&eme:"), m_scheme);
    addRow(taxGrid, QStringLiteral("Disc&ount:"), m_discount);
    addRow(taxGrid, QStringLiteral("Ro&unding:"), m_round);
    taxGrid->setColumnStretch(1, 1);
    auto *taxNote = new QLabel(QStringLiteral("Every terminal bills this way from the next bill "
                                              "on; a bill settled already keeps the scheme it "
                                              "was settled under."),
                               tax);
    taxNote->setWordWrap(true);
    taxGrid->addWidget(taxNote, taxGrid->rowCount(), 0, 1, 2);

    QPushButton *save = addButton("saveRestaurant", QStringLiteral("&Save"));
    connect(save, &QPushButton::clicked, this, &RestaurantPage::save);

    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_previewArea->setWidget(m_preview);
    m_previewArea->setWidgetResizable(true);
    m_previewArea->setFocusPolicy(Qt::NoFocus);
    m_previewArea->setMinimumWidth(360);
    // The viewport's resize events reach eventFilter, which refits the bill to the new width.
    m_previewArea->viewport()->installEventFilter(this);
    auto *previewBox = new QGroupBox(QStringLiteral("The bill as it prints"), this);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(m_previewArea);

    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addWidget(tax);
    auto *row = new QHBoxLayout;
    row->addWidget(save);
    row->addWidget(m_said, 1);
    left->addLayout(row);
    left->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    // The fields take three parts of the width to the preview's two.
    layout->addWidget(previewBox, 2);
    reload();
}

void RestaurantPage::reload()
{
    RestaurantHeader header;
    // If the header cannot be read, reload stops and the widgets keep what they showed.
    if (!storedHeader(&header))
        return;
    TaxScheme scheme;
    storedScheme(&scheme);
    {
        // Painted once, when everything shows what is stored.
        const QSignalBlocker blockScheme(m_scheme), blockDiscount(m_discount), blockRound(m_round);
        // With the combos blocked and setText not firing textEdited, the preview is painted once,
        // at the end.
        m_scheme->setCurrentIndex(m_scheme->findData(schemeName(scheme.kind)));
        m_discount->setCurrentIndex(m_discount->findData(discountName(scheme.discount)));
        m_round->setCurrentIndex(m_round->findData(roundingName(scheme.round)));
    }
    for (HeaderField field : headerFields()) {
        m_boxes[field]->setText(header.*headerMember(field));
        m_refusals[field]->clear();
    }
    // Snapshots come from the widgets, so headerFieldValue's cleaning is the same on both sides
    // and unsaved starts false.
    m_storedHeader = typedHeader();
    m_storedScheme = chosenScheme();
    say(QString());
    paintPreview();
}

bool RestaurantPage::unsaved() const
{
    // Written with == alone, negated, for both header and scheme.
    return !(typedHeader() == m_storedHeader) || !(chosenScheme() == m_storedScheme);
}

TaxScheme RestaurantPage::chosenScheme() const
{
    TaxScheme scheme;
    // A name that matches nothing keeps the default-constructed value.
    scheme.kind = schemeFromName(m_scheme->currentData().toString()).value_or(scheme.kind);
    scheme.discount =
        discountFromName(m_discount->currentData().toString()).value_or(scheme.discount);
    scheme.round = roundingFromName(m_round->currentData().toString()).value_or(scheme.round);
    return scheme;
}

RestaurantHeader RestaurantPage::typedHeader() const
{
    RestaurantHeader header;
    for (HeaderField field : headerFields())
        header.*headerMember(field) = headerFieldValue(field, m_boxes[field]->text());
    return header;
}

// Sets every field's refusal, not just the first, and focuses the first bad field in headerFields
// order; true only when none is refused.
bool RestaurantPage::check()
{
    QLineEdit *first = nullptr;
    for (HeaderField field : headerFields()) {
        const QString refusal =
            checkHeaderField(field, headerFieldValue(field, m_boxes[field]->text()));
        m_refusals[field]->setText(refusal);
        if (!refusal.isEmpty() && !first)
            first = m_boxes[field];
    }
    if (first)
        first->setFocus();
    return !first;
}

bool RestaurantPage::save()
{
    if (!check()) {
        say(kPutRight);
        return false;
    }
    const RestaurantHeader header = typedHeader();
    QString error;
    if (!writeRestaurantSettings(context().store, header, chosenScheme(), &error)) {
        fail(QStringLiteral("The restaurant's details could not be saved; what you typed is "
                            "still here."),
             error);
        return false;
    }
    // The boxes are refilled with the cleaned values that were stored, so what is shown matches
    // what unsaved compares against.
    for (HeaderField field : headerFields())
        m_boxes[field]->setText(header.*headerMember(field));
    m_storedHeader = header;
    m_storedScheme = chosenScheme();
    say(QStringLiteral("Saved. Every bill from now on is headed and taxed this way."));
    return true;
}

void RestaurantPage::paintPreview()
{
    // The paper is read from this PC's printer settings, so the preview follows the Printing
    // page's saved paper; twips are points times 20.
    const QPageSize page = billPageSize(readBillPrinter(context().settings).paper);
    const QSize twips = page.sizePoints() * 20;
    // Points to pixels at 96 to the inch: a page 216 points wide gives an image 288 pixels wide.
    QImage image((page.sizePoints().toSizeF() * PreviewDpi / 72).toSize(), QImage::Format_RGB32);
    // About 3780 dots per metre, so text is drawn at the preview's 96 dots to the inch.
    image.setDotsPerMeterX(qRound(PreviewDpi / 0.0254));
    image.setDotsPerMeterY(qRound(PreviewDpi / 0.0254));
    image.fill(Qt::white);
    {
        // The braces end the painter before the image is cropped.
        QPainter painter(&image);
        PagedPainter pages(painter, billFrame(twips));
        paintBill(pages, sampleBill(typedHeader(), chosenScheme()));
        pages.finish();
    }
    m_bill = paintedPart(image);
    fitPreview();
}

void RestaurantPage::fitPreview()
{
    if (m_bill.isNull())
        return;
    // A bill wider than the room is shown smaller, whole, rather than cut at its right.
    const int room = m_previewArea->viewport()->width() - 2;
    m_preview->setPixmap(
        QPixmap::fromImage(m_bill.width() <= room || room < 100
                               ? m_bill
                               : m_bill.scaledToWidth(room, Qt::SmoothTransformation)));
}

bool RestaurantPage::eventFilter(QObject *watched, QEvent *event)
{
    // The room the bill has is known only once its view has been laid out.
    if (watched == m_previewArea->viewport() && event->type() == QEvent::Resize)
        fitPreview();
    // Every event still goes on to the base class.
    return SetupPage::eventFilter(watched, event);
}

} // namespace kovrano
