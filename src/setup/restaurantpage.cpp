#include "setuppages.h"

#include "core/billprint.h"
#include "core/billprinter.h"
#include "printing/pagedpainter.h"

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

namespace kovrano {

namespace {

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
    const char *names[] = {"name", "address", "city", "mobile", "landline", "gstin"};
    return QString::fromLatin1(names[int(field)]);
}

// The preview is drawn at the screen's usual 96 dots to the inch.
constexpr double PreviewDpi = 96;

// The part of the page that was painted on, with a little white around it.
QImage paintedPart(const QImage &page)
{
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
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
        box->setMaxLength(field == HeaderField::Mobile ? 10 : 200);
        box->setMinimumWidth(300);
        m_boxes.insert(field, box);
        m_refusals.insert(
            field, addRow(grid, caption(field), box, boxName(field) + QStringLiteral("Refusal")));
        connect(box, &QLineEdit::textEdited, this, [this, field] {
            const QString value = headerFieldValue(field, m_boxes[field]->text());
            m_refusals[field]->setText(checkHeaderField(field, value));
            paintPreview();
        });
    }
    m_boxes[HeaderField::Gstin]->setPlaceholderText(QStringLiteral("empty: no GSTIN on the bill"));

    // The store's tax scheme and discount mode join the header here once the store keeps them.
    auto *tax = new QGroupBox(QStringLiteral("Tax scheme and discount"), this);
    tax->setObjectName(QStringLiteral("taxScheme"));
    auto *taxLayout = new QVBoxLayout(tax);
    auto *taxNote = new QLabel(QStringLiteral("Bills are taxed as CGST and SGST at 2.5% each, "
                                              "the discount taken off after tax."),
                               tax);
    taxNote->setWordWrap(true);
    taxLayout->addWidget(taxNote);

    QPushButton *save = addButton("saveRestaurant", QStringLiteral("&Save"));
    connect(save, &QPushButton::clicked, this, &RestaurantPage::save);

    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_previewArea->setWidget(m_preview);
    m_previewArea->setWidgetResizable(true);
    m_previewArea->setFocusPolicy(Qt::NoFocus);
    m_previewArea->setMinimumWidth(360);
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
    layout->addWidget(previewBox, 2);
    reload();
}

void RestaurantPage::reload()
{
    RestaurantHeader header;
    if (!storedHeader(&header))
        return;
    for (HeaderField field : headerFields()) {
        m_boxes[field]->setText(header.*headerMember(field));
        m_refusals[field]->clear();
    }
    paintPreview();
}

RestaurantHeader RestaurantPage::typedHeader() const
{
    RestaurantHeader header;
    for (HeaderField field : headerFields())
        header.*headerMember(field) = headerFieldValue(field, m_boxes[field]->text());
    return header;
}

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
        say(QStringLiteral("Nothing was saved: put right what is marked in red."));
        return false;
    }
    const RestaurantHeader header = typedHeader();
    QString error;
    if (!writeRestaurantHeader(context().store, header, &error)) {
        fail(QStringLiteral("The restaurant's details could not be saved; what you typed is "
                            "still here."),
             error);
        return false;
    }
    for (HeaderField field : headerFields())
        m_boxes[field]->setText(header.*headerMember(field));
    say(QStringLiteral("Saved. Every bill from now on is headed with these details."));
    return true;
}

void RestaurantPage::paintPreview()
{
    const QPageSize page = billPageSize(readBillPrinter(context().settings).paper);
    const QSize twips = page.sizePoints() * 20;
    QImage image((page.sizePoints().toSizeF() * PreviewDpi / 72).toSize(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(PreviewDpi / 0.0254));
    image.setDotsPerMeterY(qRound(PreviewDpi / 0.0254));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PagedPainter pages(painter, billFrame(twips));
        paintBill(pages, sampleBill(typedHeader()));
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

void RestaurantPage::resizeEvent(QResizeEvent *event)
{
    SetupPage::resizeEvent(event);
    fitPreview();
}

} // namespace kovrano
