/*
 * Supplies two drawable screens around one invoice that sampleInvoice picks from the sample shop:
 * its preview sheet, and the first page of the PDF written from it. The PDF goes into a temporary
 * folder, pdftoppm turns it into a PNG, and a label shows that picture. Both screens leave their
 * last step, opening the sheet or scaling the picture, to a zero timer, so it runs from the event
 * loop after the window has been returned.
 */
#include "app/screens/invoice_screens.h"

#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/screens/sample_shop.h"
#include "core/billing/invoice_pdf.h"
#include "core/offline/offline_repository.h"
#include "features/billing/invoice_preview_sheet.h"

namespace {

QWidget* hostWindow(const QString& languageCode) {
  auto* window = new QWidget;
  window->setObjectName(QStringLiteral("screenHost"));
  window->setStyleSheet(QStringLiteral("#screenHost { background: #F8FAFC; }"));
  new AppLanguageScope(window, languageCode);
  return window;
}

// The newest credit sale still owed (banner, due date), else the sale with most lines.
InvoicePreview sampleInvoice(OfflineRepository& repository) {
  const QList<InvoicePreview> recent = repository.loadRecentInvoicePreviews();
  // value(0) gives a default-built preview when the list is empty, so a shop without invoices does
  // not fail here.
  InvoicePreview longest = recent.value(0);
  for (const InvoicePreview& preview : recent) {
    // The first pending entry wins over a longer sale; invoiceOf in the sample shop gives credit
    // sales this status.
    if (preview.paymentStatus == QLatin1String("pending")) return preview;
    if (preview.lines.size() > longest.lines.size()) longest = preview;
  }
  return longest;
}

QWidget* pdfPage(const QString& languageCode) {
  QWidget* window = hostWindow(languageCode);
  window->setStyleSheet(QStringLiteral("#screenHost { background: #94A3B8; }"));
  auto* layout = new QVBoxLayout(window);
  auto* page = new QLabel(window);
  page->setObjectName(QStringLiteral("pdfPage"));
  page->setAlignment(Qt::AlignCenter);
  layout->addWidget(page);
  // The folder and its files are deleted when this function returns, so the picture has to be in
  // memory before then.
  QTemporaryDir folder;
  const WorkspaceContext context = SampleShop::instance().context(languageCode);
  try {
    const QString pdf = invoice_pdf::write(sampleInvoice(context.repository), folder.path());
    const QString prefix = folder.filePath(QStringLiteral("page"));
    QProcess poppler;
    poppler.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                   QStringLiteral("-singlefile"), pdf, prefix});
    poppler.waitForFinished(60000);
    const QPixmap image(prefix + QStringLiteral(".png"));
    // One check covers a missing tool, a failed run and the 60-second limit: without a PNG the
    // pixmap is null.
    if (image.isNull()) {
      page->setText(QStringLiteral("pdftoppm drew nothing (poppler-utils missing?)"));
    } else {
      // Scaled to the window's height when it is shown.
      QTimer::singleShot(0, page, [page, image] {
        page->setPixmap(image.scaled(page->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
      });
    }
  } catch (const InvoicePdfError& error) {
    page->setText(error.message());
  }
  return window;
}

}  // namespace

QList<ScreenEntry> invoiceScreens() {
  return {
      {QStringLiteral("invoice-preview-sheet"),
       [](const QString& language, const ScreenTranslate&) {
         QWidget* window = hostWindow(language);
         // The language is captured by value because the timer runs after this builder has
         // returned.
         QTimer::singleShot(0, window, [window, language] {
           const WorkspaceContext context = SampleShop::instance().context(language);
           auto* sheet =
               new InvoicePreviewSheet(window, context, sampleInvoice(context.repository).invoiceLocalId);
           sheet->open();
         });
         return window;
       }},
      {QStringLiteral("invoice-pdf-page-1"),
       [](const QString& language, const ScreenTranslate&) { return pdfPage(language); }},
  };
}
