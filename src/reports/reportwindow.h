#pragma once
// A report's window: the pages of one report definition in a preview, with page navigation,
// zoom and the page count, Print through the printer dialog and Export PDF to a chosen file.
// Only the page in view is laid out and painted, from its own rows.

#include "core/screen.h"
#include "reportdata.h"
#include "reportrenderer.h"

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kovrano {

class BillReprintBar;
class Progress;

class ReportWindow : public Screen
{
    Q_OBJECT
public:
    // number: 1 to 5, the report "DataReport<number>".
    ReportWindow(ScreenId id, int number, ScreenContext &context, QWidget *parent = nullptr);
    ~ReportWindow() override;

    bool load() override;
    void refreshData() override;

    int pageCount() const;
    int currentPage() const { return m_page; } // from 0
    void showPage(int page);
    // The zoom as a share of the page's real size; 0 fits the page's width to the window.
    void setZoom(double zoom);
    // The message shown in place of the pages when the store could not be read; empty if none.
    QString failureText() const;

    void print();
    void exportPdf();

    // A row picked in the preview by a click (from 0; -1 for none): shown marked, and on the
    // bills report its number is the one the reprint tools take.
    void selectRow(qint64 row);
    qint64 selectedRow() const { return m_selectedRow; }
    // Where a row stands on the shown page, in the page's own widget; empty when it is not there.
    QRect rowPlace(qint64 row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void updatePage();
    void updateControls();
    void placeOnScreen();
    // The progress of printing or exporting, in a box made at the first page, kept in *box.
    ReportRenderer::PageProgress pageProgress(const QString &title, const char *pageText,
                                              std::unique_ptr<Progress> *box);
    double previewDpi() const;
    // The row's place on the shown page in twips from the sheet's corner; empty when not there.
    QRectF rowTwips(qint64 row) const;

    const ReportDefinition &m_definition;
    std::unique_ptr<ReportData> m_data;
    ReportRenderer m_renderer;
    bool m_readOk = false;
    int m_page = 0;
    double m_zoom = 0;
    bool m_pageStale = false; // the page waits for the window to be shown
    double m_shownDpi = 0;    // of the page in view
    qint64 m_selectedRow = -1;
    BillReprintBar *m_reprint = nullptr; // the bills report's

    QPushButton *m_first;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_last;
    QLabel *m_pageLabel;
    QComboBox *m_zoomBox;
    QPushButton *m_print;
    QPushButton *m_export;
    QLabel *m_failure;
    QScrollArea *m_scroll;
    QLabel *m_sheet;
};

} // namespace kovrano
