/*
 * Shows one report definition as a preview of a single rendered page, with navigation, zoom, Print
 * and Export PDF. refresh reads the data through ReportData and resets to page 0; updatePage then
 * asks the renderer for that page as an image at a resolution derived from the zoom, marks the
 * selected row on it and shows it, or shows the failure label instead. While the window is hidden,
 * painting is deferred through m_pageStale until showEvent. Clicks on the page are mapped back to
 * rows through rowTwips and rowPlace, and Print and Export both run ReportRenderer::print with a
 * progress box that is made lazily.
 */
#include "reportwindow.h"

#include "billreprintbar.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/waitcursor.h"
#include "data/store.h"
#include "data/storefiles.h"
#include "periodchoice.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace kovrano {

// The members are built in declaration order: m_data comes from m_definition, and m_renderer keeps
// references to both. Declaring m_renderer before m_data in the header would bind it to an
// unconstructed object.
ReportWindow::ReportWindow(ScreenId id, int number, ScreenContext &context, QWidget *parent)
    : Screen(id, context, parent), m_definition(reportDefinition(number)),
      m_data(createReportData(m_definition, context.store, context.clock)),
      m_renderer(m_definition, *m_data)
{
    setObjectName(m_definition.name);
    setWindowTitle(m_definition.title);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/kovrano.svg")));

    auto button = [this](const char *name, const QString &caption, const QString &tip) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    m_first = button("firstPage", QStringLiteral("|<"), QStringLiteral("First page (Home)"));
    m_previous =
        button("previousPage", QStringLiteral("<"), QStringLiteral("Previous page (Page Up)"));
    m_next = button("nextPage", QStringLiteral(">"), QStringLiteral("Next page (Page Down)"));
    m_last = button("lastPage", QStringLiteral(">|"), QStringLiteral("Last page (End)"));
    m_first->setAccessibleName(QStringLiteral("First page"));
    m_previous->setAccessibleName(QStringLiteral("Previous page"));
    m_next->setAccessibleName(QStringLiteral("Next page"));
    m_last->setAccessibleName(QStringLiteral("Last page"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageCount"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    m_zoomBox->setAccessibleName(QStringLiteral("Zoom"));
    // The "Page width" entry carries 0, which setZoom and previewDpi take as fit-to-width. The
    // other entries carry a factor, so 150% stores 1.5.
    m_zoomBox->addItem(QStringLiteral("Page width"), 0.0);
    for (int percent : {50, 75, 100, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    m_print = button("print", QStringLiteral("Print..."), QStringLiteral("Print (Ctrl+P)"));
    m_export = button("exportPdf", QStringLiteral("Export PDF..."),
                      QStringLiteral("Save the report as a PDF file"));
    // The bills report lists all bills or a period's (made here to come next in the tab order,
    // on the row below).
    PeriodChoice *period = nullptr;
    // Only the bills report gets a period chooser. Choosing a period rereads the data through
    // refresh, which also returns to page 0 and clears the selected row.
    if (m_definition.member == DataMember::Bill) {
        period = new PeriodChoice(dialogs(), context.clock.today(), this);
        connect(period, &PeriodChoice::chosen, this, [this](const QDate &from, const QDate &to) {
            m_data->setPeriod(from, to);
            refresh();
        });
    }

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(16);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    bar->addWidget(m_print);
    bar->addWidget(m_export);

    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("storeFailure"));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setStyleSheet(QStringLiteral("color: #800000; font-weight: 600; padding: 12px;"));
    m_failure->hide();

    m_sheet = new QLabel;
    m_sheet->setObjectName(QStringLiteral("page"));
    m_sheet->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("preview"));
    m_scroll->setWidget(m_sheet);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Mouse presses on the page label are routed to eventFilter, which turns them into row
    // selections.
    m_sheet->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    if (m_definition.member == DataMember::Bill) {
        // The bills' own rows: which bills, and a bill printed again. Beside the page buttons
        // they would make the window wider than the screen.
        m_reprint = new BillReprintBar(context, this);
        // period is non-null here because the same condition created it above. The two rows are
        // left-aligned by the stretch after each widget.
        for (QWidget *row : {static_cast<QWidget *>(period), static_cast<QWidget *>(m_reprint)}) {
            auto *line = new QHBoxLayout;
            line->addWidget(row);
            line->addStretch();
            layout->addLayout(line);
        }
    }
    layout->addWidget(m_failure);
    layout->addWidget(m_scroll, 1);

    // Each step simply asks showPage for a page, which clamps it, so asking for page -1 from the
    // first page or past the end does no harm.
    connect(m_first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { setZoom(m_zoomBox->itemData(index).toDouble()); });
    connect(m_print, &QPushButton::clicked, this, &ReportWindow::print);
    connect(m_export, &QPushButton::clicked, this, &ReportWindow::exportPdf);
    // The shortcuts work even while the matching button is disabled; clamping in showPage makes
    // that harmless.
    new QShortcut(QKeySequence(Qt::Key_Home), this, [this] { showPage(0); });
    new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] { showPage(m_page - 1); });
    new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] { showPage(m_page + 1); });
    new QShortcut(QKeySequence(Qt::Key_End), this, [this] { showPage(pageCount() - 1); });
    new QShortcut(QKeySequence::Print, this, [this] { print(); });
}

ReportWindow::~ReportWindow() = default;

// A read failure does not fail loading. refresh shows it in m_failure, and the window is still
// placed and shown.
bool ReportWindow::load()
{
    refresh();
    placeOnScreen();
    return true; // a store failure is shown in the window itself
}

// The data is reread first, so the window shows the new rows when it appears again.
void ReportWindow::refreshData()
{
    refresh();
    // Closed by the operator since: the button shows it again.
    if (isHidden())
        show();
}

void ReportWindow::refresh()
{
    QString error;
    {
        // The wait cursor covers only the store read and is gone before the page is painted.
        WaitCursor busy;
        m_readOk = m_data->refresh(&error);
    }
    // A failed read leaves m_readOk false, so pageCount returns 0, Print and Export are disabled
    // and the preview area is hidden.
    if (m_readOk) {
        m_failure->hide();
    } else {
        m_failure->setText(QStringLiteral("This report could not be read from the store, so "
                                          "it shows no rows. Nothing was changed.\n\n%1\n\n"
                                          "Press the report's button again once that is "
                                          "put right.")
                               .arg(error));
        m_failure->show();
    }
    // The page and the selection are reset because the number of rows, and so the pages, may have
    // changed.
    m_page = 0;
    m_selectedRow = -1;
    updatePage();
}

int ReportWindow::pageCount() const
{
    // The page count is recomputed from the preview frame's pagination on each call rather than
    // cached.
    return m_readOk ? m_renderer.pagination(m_renderer.previewFrame()).pageCount() : 0;
}

QString ReportWindow::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}

// The page is clamped to the valid range. With 3 pages, 5 becomes 2; with no pages, last is -1 and
// std::max makes the page 0. Repainting is skipped only when the same page is already shown; a
// null pixmap, as after deferred painting, still repaints.
void ReportWindow::showPage(int page)
{
    const int last = pageCount() - 1;
    page = std::clamp(page, 0, std::max(0, last));
    if (page == m_page && !m_sheet->pixmap().isNull())
        return;
    m_page = page;
    updatePage();
}

// When called from code, findData moves the combo to the matching entry. A value that is not
// listed still applies and leaves the combo where it is.
void ReportWindow::setZoom(double zoom)
{
    m_zoom = zoom;
    const int index = m_zoomBox->findData(zoom);
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
    updatePage();
}

// A fixed zoom scales the screen's logical DPI, so 1.5 at 96 DPI gives 144. Fit-to-width divides
// the available pixels by the page width in inches, so 827 pixels over a page 8.27 inches wide
// gives 100. The floor of 24 keeps a tiny window from giving a zero or negative resolution.
double ReportWindow::previewDpi() const
{
    const PageFrame frame = m_renderer.previewFrame();
    if (m_zoom > 0)
        return logicalDpiX() * m_zoom;
    // The page's width fits the preview beside its upright scroll bar, which a page shown
    // this wide always needs.
    const int room = m_scroll->width() - 2 * m_scroll->frameWidth() -
                     m_scroll->verticalScrollBar()->sizeHint().width() - 8;
    const double inches = frame.page.width() / double(TwipsPerInch);
    return std::max(24.0, room / inches);
}

// This is the only place the preview pixmap is set; every change of page, zoom, size, data or
// selection ends here.
void ReportWindow::updatePage()
{
    // A hidden window's page is painted once the window is shown, at the width it shows it.
    if (!isVisible()) {
        m_pageStale = true;
        return;
    }
    m_pageStale = false;
    QString error;
    QImage image;
    if (m_readOk) {
        // The page is rendered at DPI times the device pixel ratio and then tagged with that
        // ratio. It therefore keeps its logical size but stays sharp on high-density screens.
        const double ratio = devicePixelRatioF();
        m_shownDpi = previewDpi();
        image = m_renderer.pageImage(m_page, m_shownDpi * ratio, &error);
        if (const QRectF row = rowTwips(m_selectedRow); !row.isEmpty() && !image.isNull()) {
            // rowTwips gives the row in twips; this scale turns them into pixels of the
            // high-resolution image, matching the DPI it was rendered at.
            const double scale = m_shownDpi * ratio / TwipsPerInch;
            QPainter marker(&image);
            marker.fillRect(QRectF(row.topLeft() * scale, row.size() * scale),
                            QColor(255, 200, 0, 70));
        }
        image.setDevicePixelRatio(ratio);
        // A null image means rendering failed. The window then switches to the failed state, so
        // the controls and the hidden preview follow updateControls and the visibility of m_scroll
        // below.
        if (image.isNull()) {
            m_readOk = false;
            m_failure->setText(
                QStringLiteral("The report's page could not be read from the store.\n\n%1")
                    .arg(error));
            m_failure->show();
        }
    }
    m_sheet->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    // The scroll area is hidden on failure so that the failure label takes the room.
    m_scroll->setVisible(m_readOk);
    updateControls();
}

void ReportWindow::updateControls()
{
    const int pages = pageCount();
    // m_page counts from 0, so the label shows m_page + 1, as in "Page 1 of 3".
    m_pageLabel->setText(pages > 0 ? QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(pages)
                                   : QStringLiteral("No pages"));
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pages);
    m_last->setEnabled(m_page + 1 < pages);
    m_print->setEnabled(m_readOk);
    m_export->setEnabled(m_readOk);
}

ReportRenderer::PageProgress ReportWindow::pageProgress(const QString &title, const char *pageText,
                                                        std::unique_ptr<Progress> *box)
{
    // The box is created at the first call, when the total is first known. The lambda keeps the
    // address of the caller's unique_ptr, so that pointer must outlive the print call; print and
    // exportPdf keep it in a block that also closes the box before any message appears.
    return [this, title, pageText, box](int done, int total) {
        if (!*box)
            *box = dialogs().progress(this, title, total);
        return (*box)->advance(done, QString::fromLatin1(pageText).arg(done).arg(total));
    };
}

void ReportWindow::print()
{
    if (!m_readOk)
        return;
    // choosePrinter returning false means the dialog was left without a printer, so nothing is
    // printed and nothing is said.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_definition.title);
    if (!dialogs().choosePrinter(this, &printer))
        return;
    QString error;
    bool ok;
    {
        std::unique_ptr<Progress> progress;
        ok = m_renderer.print(
            printer, &error,
            pageProgress(QStringLiteral("Print"), "Printing page %1 of %2", &progress));
    }
    // Cancelled: the printer's job was aborted and there is nothing more to say.
    if (!ok && !error.isEmpty())
        dialogs().message(this, QStringLiteral("The report was not printed: %1").arg(error),
                          QString(), MessageIcon::Critical);
}

void ReportWindow::exportPdf()
{
    if (!m_readOk)
        return;
    QString path = dialogs().saveFile(this, QStringLiteral("Export PDF"),
                                      m_definition.title + QStringLiteral(".pdf"),
                                      QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".pdf", so "march" becomes "march.pdf". The existence and
    // writability checks then apply to the final name.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const bool taken = storefiles::nameTaken(path);
    if (taken || !folder.isDir() || !folder.isWritable()) {
        dialogs().message(this,
                          QStringLiteral("The report cannot be saved as \"%1\": %2 Choose "
                                         "another place.")
                              .arg(QDir::toNativeSeparators(path),
                                   taken ? QStringLiteral("something of that name is there "
                                                          "already, and it is never overwritten.")
                                         : QStringLiteral("the folder does not exist or cannot "
                                                          "be written to.")),
                          QString(), MessageIcon::Critical);
        return;
    }
    // The pages go to a new file beside the chosen name, which they take only once they are all
    // there: a cancelled or failed export leaves no file, and a name that is taken (a link
    // included) is refused, never followed or overwritten.
    QString error;
    bool ok;
    // fileFailed tells a file error, whose text is already a full sentence, apart from a rendering
    // error, which is put into the "could not be saved" message. A cancel leaves both false and
    // the error empty.
    bool fileFailed = false; // the file's own sentence is told as it is
    {
        storefiles::NewFile file(path, storefiles::NewFile::Usual);
        std::unique_ptr<Progress> progress;
        ok = file.open(&error);
        fileFailed = !ok;
        if (ok) {
            // The writer draws into the new file's device. The A4 page size matches the A4 frame
            // the preview uses.
            QPdfWriter writer(file.device());
            writer.setTitle(m_definition.title);
            writer.setCreator(QStringLiteral("Kovrano"));
            writer.setResolution(600);
            writer.setPageSize(QPageSize(QPageSize::A4));
            ok = m_renderer.print(
                writer, &error,
                pageProgress(QStringLiteral("Export PDF"), "Writing page %1 of %2", &progress));
        }
        // A successful print is committed to the chosen name only at this point. A commit failure
        // is reported as a file error.
        if (ok && !file.commit(&error))
            ok = false, fileFailed = true;
    }
    if (ok)
        dialogs().message(this,
                          QStringLiteral("The report was written to \"%1\".")
                              .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                          QString(), MessageIcon::Information);
    else if (fileFailed)
        dialogs().message(this, error, QString(), MessageIcon::Critical);
    else if (!error.isEmpty())
        dialogs().message(this,
                          QStringLiteral("The report could not be saved as \"%1\": %2")
                              .arg(QDir::toNativeSeparators(path), error),
                          QString(), MessageIcon::Critical);
}

// Pagination is recomputed here. Rows off the current page give an empty rectangle. The top is the
// top margin, plus the detail area's top on this page, plus the row's index on the page times the
// detail height. For example, with first row 40 and a detail height of 300, row 42 starts 600
// twips below the detail top.
QRectF ReportWindow::rowTwips(qint64 row) const
{
    if (!m_readOk || row < 0)
        return QRectF();
    const PageFrame frame = m_renderer.previewFrame();
    const Pagination pages = m_renderer.pagination(frame);
    const qint64 first = pages.firstRow(m_page);
    if (row < first || row >= first + pages.rowsOn(m_page))
        return QRectF();
    const int height = m_definition.detail.height;
    return QRectF(frame.margins.left(),
                  frame.margins.top() + pages.detailTop(m_page) + (row - first) * height,
                  frame.bodyWidth(), height);
}

// Widget coordinates are logical pixels, so the scale uses m_shownDpi without the device pixel
// ratio. The page is offset by half the spare room: a widget 1000 wide holding a page 800 wide
// gives a corner x of 100.
QRect ReportWindow::rowPlace(qint64 row) const
{
    const QRectF twips = rowTwips(row);
    if (twips.isEmpty() || m_sheet->pixmap().isNull())
        return QRect();
    // The page stands centred in its widget.
    const QSizeF shown = m_sheet->pixmap().deviceIndependentSize();
    const QPointF corner((m_sheet->width() - shown.width()) / 2,
                         (m_sheet->height() - shown.height()) / 2);
    const double scale = m_shownDpi / TwipsPerInch;
    return QRectF(corner + twips.topLeft() * scale, twips.size() * scale).toRect();
}

// The page is repainted first, so the marker follows even on reports without a reprint bar.
void ReportWindow::selectRow(qint64 row)
{
    m_selectedRow = row;
    updatePage();
    if (!m_reprint || row < 0)
        return;
    QList<QStringList> texts;
    QString error;
    // The bill number is the report's first column; a row that cannot be read leaves the box.
    if (m_data->rows(row, 1, &texts, &error) && !texts.isEmpty())
        m_reprint->setNumber(texts.first().value(0));
}

bool ReportWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Each row on the page is tested against its on-screen rectangle. A press on a row is
    // consumed; a press elsewhere passes on to Screen.
    if (watched == m_sheet && event->type() == QEvent::MouseButtonPress && m_readOk) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const Pagination pages = m_renderer.pagination(m_renderer.previewFrame());
        const qint64 first = pages.firstRow(m_page);
        for (qint64 row = first; row < first + pages.rowsOn(m_page); ++row)
            if (rowPlace(row).contains(at)) {
                selectRow(row);
                return true;
            }
    }
    return Screen::eventFilter(watched, event);
}

void ReportWindow::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // Only fit-to-width depends on the window's width, so fixed zooms are not repainted on resize.
    if (m_zoom == 0 && m_readOk && isVisible())
        updatePage();
}

void ReportWindow::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // This paints the page deferred by updatePage while the window was hidden, now at the width
    // the window actually has.
    if (m_pageStale)
        updatePage();
}

void ReportWindow::placeOnScreen()
{
    // As tall as the screen, so that the preview shows most of a page at the page's width;
    // each report a little to the right of the one before. The place is the inside of the
    // window: its title bar stands above it, inside the screen too.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(900, 700);
        return;
    }
    const QRect room = screen->availableGeometry();
    // number is this report's offset from the first report's id and sets the sideways step.
    const int number = int(screenId()) - int(ScreenId::DataReport1);
    const int titleBar = 32;
    // Never narrower than its tool bars, nor wider than the screen, nor past its right edge:
    // the title bar's close box stays in view.
    const int width = std::min(
        std::max(std::min(room.width() * 3 / 4, 1100), minimumSizeHint().width()), room.width());
    const QSize size(width, room.height() - titleBar - 8);
    // The window is centred and then shifted 28 pixels per report, starting two steps to the left.
    // On a 1920-pixel screen at x 0 with width 1100, report 0 gives 410 - 56 = 354. std::min keeps
    // the right edge inside the screen, and std::max below keeps the left edge inside.
    const int left = std::min(room.left() + (room.width() - width) / 2 + (number - 2) * 28,
                              room.right() + 1 - width);
    setGeometry(QRect(QPoint(std::max(left, room.left()), room.top() + titleBar), size));
}

} // namespace kovrano
