/*
 * Draws one saved invoice as a bottom sheet and passes the taps on its buttons to an
 * InvoicePreviewState, which holds the data. The constructor builds the fixed frame once, connects
 * the state's three signals and then starts the first load. A change of preview switches between a
 * loading, a not-ready and a scrolling page, and the content of the last is built anew from the
 * state each time. A busy change touches just the button labels and spinners. The card builders
 * read the loaded invoice without checking for it, so they may run only in the shown phase.
 */
#include "features/billing/invoice_preview_sheet.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_icon_button.h"
#include "app/toolkit/busy_indicator.h"
#include "app/toolkit/clipboard_actions.h"
#include "app/toolkit/flow_layout.h"
#include "app/toolkit/snack_bar_host.h"
#include "app/workspace_context.h"
#include "core/billing/invoice_pdf.h"
#include "core/billing/invoice_texts.h"
#include "core/support/format_routines.h"
#include "features/billing/invoice_preview_state.h"

namespace {

// Wrapping is on by default, so a caller that needs its text on one line has to switch it off
// afterwards. An empty name leaves the label without an object name.
QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent,
                  const QString& name = {}) {
  auto* label = new QLabel(text, parent);
  label->setFont(posFont(pixelSize, weight));
  label->setWordWrap(true);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

// The colour sits in the label's own style sheet, so a later setStyleSheet on the same label
// replaces it.
QLabel* mutedLabel(const QString& text, int pixelSize, QWidget* parent, const QString& name = {}) {
  QLabel* label = textLabel(text, pixelSize, QFont::Normal, parent, name);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(PosColors::color(PosColors::mutedText).name()));
  return label;
}

// The line is a filled frame one pixel high, so its colour comes from the style sheet and not from
// a frame shape.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(PosColors::color(PosColors::border).name()));
  return line;
}

// The card builders create their content without a parent; it gets its place in the widget tree
// through the card.
QWidget* cardOf(QWidget* content, QWidget* parent, const QString& name) {
  auto* card = new SVCard(content, {}, parent);
  card->setObjectName(name);
  return card;
}

// The fixed width keeps the blocks equal however long their values are; a long value wraps inside
// its block. The value label's name is derived from the block's, so "infoDate" holds
// "infoDateValue".
QWidget* infoBlock(const QString& label, const QString& value, QWidget* parent, const QString& name) {
  auto* block = new QWidget(parent);
  block->setObjectName(name);
  block->setFixedWidth(170);
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(mutedLabel(label, 12, block));
  layout->addWidget(textLabel(value, 14, QFont::Medium, block, name + QStringLiteral("Value")));
  return block;
}

// The label takes all the spare width, which pushes the amount to the right edge. Names are
// derived as in the info blocks: "amountTotal" holds "amountTotalLabel" and "amountTotalAmount".
QWidget* amountRow(const QString& label, double amount, bool strong, QWidget* parent, const QString& name) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 2, 0, 2);
  const int size = strong ? 18 : 14;
  const QFont::Weight weight = strong ? QFont::Medium : QFont::Normal;
  layout->addWidget(textLabel(label, size, weight, row, name + QStringLiteral("Label")), 1);
  QLabel* value = textLabel(money(amount), size, weight, row, name + QStringLiteral("Amount"));
  // A wrapped figure would be hard to read, so the amount stays on one line and a narrow sheet
  // wraps the label instead.
  value->setWordWrap(false);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(value);
  return row;
}

// The line table's columns: "#" fixed, the item three shares, the rest one share each.
QWidget* lineRow(const QStringList& cells, bool header, QWidget* parent, const QString& name) {
  // The header and the invoice lines both go through here, so their columns get the same margins,
  // spacing and shares and stay under each other.
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  if (header) {
    row->setAttribute(Qt::WA_StyledBackground);
    // The selector names the row itself, so the fill does not spread to the cell labels. The
    // object name set above must therefore match it.
    row->setStyleSheet(QStringLiteral("#%1 { background: %2; }")
                           .arg(name, PosColors::color(PosColors::pageBackground).name()));
  }
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(8);
  // There is one entry per column, so a row may hold at most seven cells, and a new column needs a
  // new entry. The shares add up to 3 + 5 x 1 = 8, which gives the item about three eighths of the
  // width left beside the fixed first column.
  const int stretches[] = {0, 3, 1, 1, 1, 1, 1};
  for (int column = 0; column < cells.size(); ++column) {
    QLabel* cell = textLabel(cells.at(column), 13, header ? QFont::Medium : QFont::Normal, row,
                             name + QStringLiteral("Cell%1").arg(column));
    if (column == 0) cell->setFixedWidth(32);
    // The last column is found from the cell count, so the header's "Amount" is aligned to the
    // right just like the figures below it.
    if (column == cells.size() - 1) cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(cell, stretches[column]);
  }
  return row;
}

}  // namespace

// The order of the steps matters: the widgets come first, then the connections, then the load,
// because the load emits its signals while it is still running and the slots use the widgets.
InvoicePreviewSheet::InvoicePreviewSheet(QWidget* context, const WorkspaceContext& workspace,
                                         const QString& invoiceLocalId, const QString& documentsFolder)
    : BottomSheet(context, kHeightFraction) {
  setObjectName(QStringLiteral("invoicePreviewSheet"));
  // As a dynamic property the id can be read from a plain QWidget or QDialog pointer, without this
  // class's header.
  setProperty("invoiceLocalId", invoiceLocalId);
  // The state is a child of the sheet and is destroyed with it, so the translate callback may hold
  // `this`. The repository and the crash log are passed by reference and by address, so both must
  // outlive the sheet.
  state_ = new InvoicePreviewState(
      {workspace.repository, documentsFolder.isEmpty() ? invoice_pdf::userDocumentsFolder() : documentsFolder,
       &workspace.crashLog, [this](const QString& text) { return svT(this, text); }},
      invoiceLocalId, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setSpacing(8);

  auto* heading = new QHBoxLayout();
  title_ = textLabel(QString(), 20, QFont::Medium, this, QStringLiteral("previewTitle"));
  heading->addWidget(title_, 1);
  // Inside this initializer the name `close` already means the button being declared, so the
  // lambda has to write `this->close()` to reach the dialog's own method.
  auto* close = new SVIconButton(
      QStringLiteral("close"), [this] { this->close(); }, svT(context, QStringLiteral("Close")), this);
  close->setObjectName(QStringLiteral("previewClose"));
  heading->addWidget(close, 0, Qt::AlignTop);
  layout->addLayout(heading);
  subtitle_ = mutedLabel(QString(), 14, this, QStringLiteral("previewSubtitle"));
  layout->addWidget(subtitle_);

  // A stacked layout shows one page at a time and starts with the first one added, which is the
  // loading page. The stretch of 1 below gives the pages all the height that the heading and the
  // actions leave.
  pages_ = new QStackedLayout();
  loadingPage_ = new QWidget(this);
  auto* loadingLayout = new QVBoxLayout(loadingPage_);
  loadingLayout->addWidget(new BusyIndicator(loadingPage_), 0, Qt::AlignCenter);
  loadingPage_->setObjectName(QStringLiteral("previewLoading"));
  pages_->addWidget(loadingPage_);
  notReadyPage_ = new QWidget(this);
  auto* notReadyLayout = new QVBoxLayout(notReadyPage_);
  auto* empty =
      new SVEmptyState(QStringLiteral("receipt_long"),
                       svT(context, QStringLiteral("Invoice preview is not ready.")), {}, notReadyPage_);
  empty->setObjectName(QStringLiteral("previewNotReady"));
  notReadyLayout->addWidget(empty, 0, Qt::AlignCenter);
  pages_->addWidget(notReadyPage_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("previewScroll"));
  // The content follows the width of the viewport, so the wrapping labels break to fit it. Without
  // this the content would keep its own size.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  pages_->addWidget(scroll_);
  layout->addLayout(pages_, 1);

  // The actions sit outside the scroll area, so they stay in view while the invoice scrolls. They
  // share one parent so that a single call can hide them all.
  actions_ = new QWidget(this);
  actions_->setObjectName(QStringLiteral("previewActions"));
  auto* flow = new FlowLayout(actions_, 8, 8);
  flow->setContentsMargins(0, 4, 0, 0);
  // The first three buttons start without a label; showBusy() fills it in, which is why the
  // constructor calls that before the first load.
  queueButton_ = new SVButton(
      QString(), [this] { state_->queuePrintJob(); }, {SVButtonVariant::primary, QStringLiteral("print")},
      actions_);
  queueButton_->setObjectName(QStringLiteral("queuePrintButton"));
  // A QCoro task starts running at once and goes on after its Task object is dropped, so the click
  // returns without waiting. The outcome arrives through the state's signals.
  sendButton_ = new SVButton(
      QString(), [this] { QCoro::Task<void> running = state_->dispatchPrintJobs(); },
      {SVButtonVariant::secondary, QStringLiteral("send")}, actions_);
  sendButton_->setObjectName(QStringLiteral("sendPendingButton"));
  exportButton_ = new SVButton(
      QString(), [this] { QCoro::Task<void> running = state_->exportPdf(); },
      {SVButtonVariant::secondary, QStringLiteral("picture_as_pdf")}, actions_);
  exportButton_->setObjectName(QStringLiteral("exportPdfButton"));
  // Copying finishes within the click, so this button has no running label and gets its text here,
  // once.
  shareButton_ = new SVButton(
      svT(context, QStringLiteral("Copy WhatsApp text")), [this] { copyShareText(); },
      {SVButtonVariant::secondary, QStringLiteral("message")}, actions_);
  shareButton_->setObjectName(QStringLiteral("copyShareButton"));
  for (QWidget* button : {queueButton_, sendButton_, exportButton_, shareButton_}) flow->addWidget(button);
  layout->addWidget(actions_);

  connect(state_, &InvoicePreviewState::previewChanged, this, &InvoicePreviewSheet::showPreview);
  connect(state_, &InvoicePreviewState::busyChanged, this, &InvoicePreviewSheet::showBusy);
  // Passing `this` as the context object ends the connection when the sheet is destroyed.
  connect(state_, &InvoicePreviewState::message, this,
          [this](const QString& text) { showSnack(this, text); });
  showBusy();
  // load() emits previewChanged twice before it returns: once for the loading phase and once for
  // the result. With the connections already made, the sheet is filled by the time the constructor
  // ends.
  state_->load();
}

// The signal does not say which action changed, so all three buttons are set again from their
// flags. While a job is being queued the first reads "Queueing" and the others keep their idle
// text, unless they are running too.
void InvoicePreviewSheet::showBusy() {
  // Each button waits only for its own action.
  const auto set = [this](SVButton* button, bool busy, const char* idle, const char* running) {
    button->setLabel(svT(this, QString::fromLatin1(busy ? running : idle)));
    button->setLoading(busy);
  };
  set(queueButton_, state_->isQueueing(), "Queue print job", "Queueing");
  set(sendButton_, state_->isSending(), "Send pending", "Sending");
  set(exportButton_, state_->isExporting(), "Export PDF", "Exporting");
}

// Runs on each phase change, so a reload passes through here twice, first for the loading page and
// then for the result. The preview is empty outside the shown phase, hence the check before it is
// read.
void InvoicePreviewSheet::showPreview() {
  const auto phase = state_->phase();
  const bool shown = phase == InvoicePreviewState::Phase::shown;
  title_->setText(shown ? state_->preview()->invoiceNumber : QString());
  title_->setVisible(shown);
  subtitle_->setText(state_->subtitle());
  subtitle_->setVisible(shown);
  actions_->setVisible(shown);
  if (phase == InvoicePreviewState::Phase::loading) {
    // The old content stays in the scroll area behind this page, so its scroll position can still
    // be read when the reload ends.
    pages_->setCurrentWidget(loadingPage_);
    return;
  }
  if (!shown) {
    pages_->setCurrentWidget(notReadyPage_);
    return;
  }
  // The scroll position survives a reload, so a queued job does not jump the view.
  const int position = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  // takeWidget() hands ownership back to the caller, so the old content must be deleted here. On
  // the first showing there is none, and deleting null does nothing. setWidget() then takes
  // ownership of the new content.
  delete scroll_->takeWidget();
  scroll_->setWidget(buildContent());
  pages_->setCurrentWidget(scroll_);
  // The bar clamps the value to its current range, so a position past the end of shorter content
  // is not an error.
  if (scroll_->verticalScrollBar()) scroll_->verticalScrollBar()->setValue(position);
}

// Returns a widget without a parent; the caller must hand it to an owner, here the scroll area.
QWidget* InvoicePreviewSheet::buildContent() {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("previewContent"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 4, 0);
  layout->setSpacing(12);
  if (state_->showsOutstanding()) {
    auto* banner = new QFrame(content);
    banner->setObjectName(QStringLiteral("outstandingBanner"));
    // The selector limits the fill and the border to the banner frame, so that the labels inside
    // do not get a box of their own.
    banner->setStyleSheet(QStringLiteral(
        "#outstandingBanner { background: #FFF7E6; border: 1px solid #F59E0B; border-radius: 8px; }"));
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(12, 12, 12, 12);
    bannerLayout->addWidget(
        MaterialIcon::label(QStringLiteral("warning_amber"), 20, QColor(0xB4, 0x53, 0x09), banner));
    QLabel* text =
        textLabel(state_->outstandingText(), 14, QFont::Medium, banner, QStringLiteral("outstandingText"));
    text->setStyleSheet(QStringLiteral("color: #92400E; border: none; background: transparent;"));
    bannerLayout->addWidget(text, 1);
    layout->addWidget(banner);
  }
  layout->addWidget(buildTaxInvoiceCard(content));
  layout->addWidget(buildReceiptCard(content));
  layout->addWidget(buildPrintJobsCard(content));
  // The stretch takes up spare height, so short content stays at the top and the cards are not
  // pulled apart.
  layout->addStretch(1);
  return content;
}

// Goes from the business and the invoice facts through the customer and the lines to the totals.
// The reference into the state's preview is valid only until the next load, so no widget may keep
// it.
QWidget* InvoicePreviewSheet::buildTaxInvoiceCard(QWidget* parent) {
  const InvoicePreview& preview = *state_->preview();
  auto* body = new QWidget();
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  auto* top = new QHBoxLayout();
  auto* names = new QVBoxLayout();
  names->setSpacing(2);
  names->addWidget(
      textLabel(preview.businessName, 20, QFont::Medium, body, QStringLiteral("cardBusinessName")));
  names->addWidget(mutedLabel(state_->ownerLine(), 13, body, QStringLiteral("cardOwner")));
  top->addLayout(names, 1);
  QLabel* kind = textLabel(svT(this, QStringLiteral("TAX INVOICE")), 13, QFont::Medium, body,
                           QStringLiteral("cardKind"));
  // font() gives read-only access, so the spacing is set on a copy that is then put back.
  QFont spaced = kind->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  kind->setFont(spaced);
  kind->setWordWrap(false);
  top->addWidget(kind, 0, Qt::AlignTop);
  layout->addLayout(top);
  layout->addWidget(divider(body));

  auto* infoRow = new QWidget(body);
  auto* info = new FlowLayout(infoRow, 24, 8);
  info->setContentsMargins(0, 0, 0, 0);
  info->addWidget(
      infoBlock(QStringLiteral("Invoice"), preview.invoiceNumber, infoRow, QStringLiteral("infoInvoice")));
  info->addWidget(infoBlock(QStringLiteral("Date"), invoice_texts::dateLabel(preview.createdAt), infoRow,
                            QStringLiteral("infoDate")));
  info->addWidget(
      infoBlock(QStringLiteral("Payment"), state_->paymentInfo(), infoRow, QStringLiteral("infoPayment")));
  if (preview.dueDate)
    info->addWidget(infoBlock(QStringLiteral("Due date"), invoice_texts::dateLabel(*preview.dueDate), infoRow,
                              QStringLiteral("infoDueDate")));
  layout->addWidget(infoRow);

  layout->addWidget(textLabel(svT(this, QStringLiteral("Billed to")), 14, QFont::Medium, body));
  // The customer's name goes through the language lookup as well, just as it does in the subtitle.
  layout->addWidget(
      textLabel(svT(this, preview.customerName), 14, QFont::Normal, body, QStringLiteral("billedName")));
  // The phone, GST and notes lines come back empty when there is nothing to show, so no bare
  // prefix or blank row appears.
  if (const auto phone = state_->phoneLine())
    layout->addWidget(textLabel(*phone, 14, QFont::Normal, body, QStringLiteral("billedPhone")));
  if (const auto gst = state_->gstLine())
    layout->addWidget(textLabel(*gst, 14, QFont::Normal, body, QStringLiteral("billedGst")));

  auto* table = new QWidget(body);
  auto* tableLayout = new QVBoxLayout(table);
  tableLayout->setContentsMargins(0, 4, 0, 0);
  tableLayout->setSpacing(0);
  // The headers must keep the order of the cells passed to lineRow() below, since the two are
  // matched by position alone.
  QStringList headers;
  for (const char* header : {"#", "Item", "HSN", "Qty", "Rate", "GST", "Amount"})
    headers << svT(this, QString::fromLatin1(header));
  tableLayout->addWidget(lineRow(headers, true, table, QStringLiteral("lineHeader")));
  // Counted from 1, because the number is both printed in the "#" column and used in the row's
  // name: the first line shows "1" and is "lineRow1".
  int position = 0;
  for (const InvoicePreviewLine& line : preview.lines) {
    ++position;
    tableLayout->addWidget(
        lineRow({QString::number(position), line.itemName,
                 line.hsnCode && !line.hsnCode->isEmpty() ? *line.hsnCode : QStringLiteral("-"),
                 quantityText(line.quantity), money(line.unitPrice),
                 quantityText(line.gstRate) + QLatin1Char('%'), money(line.totalPrice)},
                false, table, QStringLiteral("lineRow%1").arg(position)));
  }
  layout->addWidget(table);
  layout->addWidget(divider(body));

  layout->addWidget(
      amountRow(QStringLiteral("Subtotal"), preview.subtotal, false, body, QStringLiteral("amountSubtotal")));
  layout->addWidget(
      amountRow(QStringLiteral("GST"), preview.gstAmount, false, body, QStringLiteral("amountGst")));
  // The split is worked out from the lines, not from the GST amount above it. Its rows are named
  // from 0, so two of them become "amountSplit0" and "amountSplit1"; with no rows the discount
  // follows the GST directly.
  int split = 0;
  for (const invoice_texts::GstSplitRow& row : invoice_texts::gstSplit(preview.lines))
    layout->addWidget(
        amountRow(row.label, row.amount, false, body, QStringLiteral("amountSplit%1").arg(split++)));
  layout->addWidget(amountRow(QStringLiteral("Discount"), preview.discountAmount, false, body,
                              QStringLiteral("amountDiscount")));
  layout->addWidget(
      amountRow(QStringLiteral("Total"), preview.totalAmount, true, body, QStringLiteral("amountTotal")));
  layout->addWidget(
      textLabel(state_->amountInWordsLine(), 14, QFont::Normal, body, QStringLiteral("amountInWords")));
  if (const auto notes = state_->notesLine())
    layout->addWidget(textLabel(*notes, 14, QFont::Normal, body, QStringLiteral("invoiceNotes")));
  return cardOf(body, parent, QStringLiteral("taxInvoiceCard"));
}

// The receipt uses a plain QLabel instead of textLabel(), which would switch wrapping on and break
// the receipt's own lines.
QWidget* InvoicePreviewSheet::buildReceiptCard(QWidget* parent) {
  auto* body = new QWidget();
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(textLabel(svT(this, QStringLiteral("Thermal receipt payload")), 16, QFont::Medium, body));
  auto* receipt = new QLabel(state_->preview()->receiptText, body);
  receipt->setObjectName(QStringLiteral("receiptText"));
  // A fixed-width font keeps columns that are padded with spaces lined up.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(13);
  receipt->setFont(mono);
  // By default a QLabel guesses whether its text is rich text; plain text shows any angle brackets
  // in the receipt as they stand.
  receipt->setTextFormat(Qt::PlainText);
  receipt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  layout->addWidget(receipt);
  return cardOf(body, parent, QStringLiteral("receiptCard"));
}

QWidget* InvoicePreviewSheet::buildPrintJobsCard(QWidget* parent) {
  const QList<PrintJobRow>& jobs = state_->preview()->printJobs;
  auto* body = new QWidget();
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(textLabel(svT(this, QStringLiteral("Print jobs")), 16, QFont::Medium, body));
  if (jobs.isEmpty())
    layout->addWidget(mutedLabel(svT(this, QStringLiteral("No print job queued yet.")), 14, body,
                                 QStringLiteral("noPrintJobs")));
  // An empty list skips this loop, so the note above stands alone. Rows are named from 0, but the
  // labels inside repeat the same names in each row, so look them up through their row.
  for (int index = 0; index < jobs.size(); ++index) {
    const PrintJobRow& job = jobs.at(index);
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("printJob%1").arg(index));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(textLabel(job.printerName, 14, QFont::Medium, row, QStringLiteral("printJobTitle")));
    texts->addWidget(
        mutedLabel(invoice_texts::printJobSubtitle(job), 13, row, QStringLiteral("printJobSubtitle")));
    rowLayout->addLayout(texts, 1);
    rowLayout->addWidget(
        mutedLabel(invoice_texts::printJobTime(job), 13, row, QStringLiteral("printJobTime")));
    layout->addWidget(row);
  }
  return cardOf(body, parent, QStringLiteral("printJobsCard"));
}

void InvoicePreviewSheet::copyShareText() {
  // The state would return an empty text without an invoice; stopping here keeps that from
  // replacing what is on the clipboard.
  if (!state_->preview()) return;
  copyToClipboard(this, state_->shareText(), svT(this, QStringLiteral("Invoice share text copied.")));
}
