/*
 * The constructor builds the whole sheet once from the rows it is given: header, contact lines,
 * amount chips, invoices, then credit movements, all in one scrolling column. The helpers above it
 * return widgets without a parent, and the layout they are added to brings them under the sheet.
 * No data is kept for later, so showing newer figures takes a new sheet. The buttons end it
 * through accept() or reject(), which is how the caller learns the choice.
 */
#include "features/customers/customer_detail_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_icon_button.h"
#include "core/support/format_routines.h"
#include "features/customers/customer_form_rules.h"

namespace {

// Plain text keeps Qt from reading stored values as markup: a name such as "<b>Ravi</b>" appears
// with its tags instead of in bold.
QLabel* text(const QString& value, const QString& objectName = {}, bool muted = false) {
  auto* label = new QLabel(value);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  if (muted) label->setProperty("textRole", QStringLiteral("muted"));
  return label;
}

QLabel* chip(const QString& value, const QString& objectName) {
  auto* label = text(value, objectName);
  // text() turns wrapping on; a chip must stay on one line to keep its pill shape.
  label->setWordWrap(false);
  label->setStyleSheet(QStringLiteral(
      "QLabel { background: #EFF6FF; color: #1E3A8A; border-radius: 14px; padding: 6px 12px; }"));
  return label;
}

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
  return line;
}

// One entry of a list: title and subtitle at the left, the amount at the right.
QWidget* entry(const QString& title, const QString& subtitle, const QString& amount,
               const QString& objectName) {
  auto* row = new QWidget;
  row->setObjectName(objectName);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 6, 0, 6);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = text(title, QStringLiteral("entryTitle"));
  titleLabel->setFont(posFont(PosTextStyle::titleSmall));
  texts->addWidget(titleLabel);
  texts->addWidget(text(subtitle, QStringLiteral("entrySubtitle"), true));
  // The stretch gives the spare width to the texts, so amounts line up at the right edge.
  layout->addLayout(texts, 1);
  auto* amountLabel = text(amount, QStringLiteral("entryAmount"));
  // An amount broken over two lines would be hard to read, so the title and subtitle wrap instead.
  amountLabel->setWordWrap(false);
  amountLabel->setFont(posFont(PosTextStyle::titleSmall));
  layout->addWidget(amountLabel);
  return row;
}

QLabel* heading(const QString& value, const QString& objectName) {
  auto* label = text(value, objectName);
  label->setFont(posFont(PosTextStyle::titleMedium));
  label->setContentsMargins(0, 12, 0, 4);
  return label;
}

}  // namespace

CustomerDetailSheet::CustomerDetailSheet(const CustomerCreditRow& row, const QString& recordLabel,
                                         const QList<CustomerCreditLedgerRow>& movements,
                                         const QList<CustomerInvoiceHistoryRow>& invoices, bool canCollect,
                                         QWidget* context)
    : BottomSheet(context, kHeightFraction) {
  setObjectName(QStringLiteral("customerDetailSheet"));
  // Holds the context pointer by value and is used only while the constructor runs.
  const auto tr = [context](const QString& english) { return svT(context, english); };

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 16, 20, 20);
  column->setSpacing(6);

  auto* header = new QHBoxLayout;
  auto* name = text(row.name, QStringLiteral("detailName"));
  name->setFont(posFont(PosTextStyle::headlineSmall));
  header->addWidget(name, 1);
  // Without canCollect the button gets no action, so it cannot accept the sheet.
  auto* collect = new SVButton(tr(QStringLiteral("Collect")),
                               canCollect ? std::function<void()>([this] { accept(); }) : nullptr,
                               {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("payments")});
  collect->setObjectName(QStringLiteral("detailCollect"));
  header->addWidget(collect);
  auto* close = new SVIconButton(
      QStringLiteral("close"), [this] { reject(); }, tr(QStringLiteral("Close")));
  close->setObjectName(QStringLiteral("detailClose"));
  header->addWidget(close);
  column->addLayout(header);

  column->addWidget(
      text(tr(recordLabel + QStringLiteral(" - ") + row.phone), QStringLiteral("detailLabelPhone"), true));
  // Missing contact details take no line at all rather than leaving an empty one.
  if (row.email) column->addWidget(text(*row.email, QStringLiteral("detailEmail")));
  if (row.address) column->addWidget(text(*row.address, QStringLiteral("detailAddress")));
  // Collecting the parts first puts the separator only between two present values: "Pune" and
  // "411001" give "Pune - 411001", while a pincode alone stands without a dash.
  QStringList place;
  if (row.city) place.append(*row.city);
  if (row.pincode) place.append(*row.pincode);
  if (!place.isEmpty())
    column->addWidget(text(place.join(QStringLiteral(" - ")), QStringLiteral("detailPlace")));
  if (row.gstNumber) {
    column->addWidget(text(tr(QStringLiteral("GST: ") + *row.gstNumber), QStringLiteral("detailGst")));
  }

  auto* chips = new QHBoxLayout;
  chips->addWidget(
      chip(tr(QStringLiteral("Spent ") + money(row.totalPurchases)), QStringLiteral("detailSpent")));
  chips->addWidget(chip(tr(QStringLiteral("Outstanding ") + money(row.outstandingBalance)),
                        QStringLiteral("detailOutstanding")));
  // Takes the remaining width so the chips stay at their own size on the left.
  chips->addStretch();
  column->addLayout(chips);

  column->addWidget(heading(tr(QStringLiteral("Invoice History")), QStringLiteral("detailInvoicesHeading")));
  if (invoices.isEmpty()) {
    column->addWidget(
        text(tr(QStringLiteral("No invoice found.")), QStringLiteral("detailNoInvoices"), true));
  }
  for (qsizetype i = 0; i < invoices.size(); ++i) {
    // Dividers go between entries, not around them: three invoices get two lines.
    if (i > 0) column->addWidget(divider());
    const CustomerInvoiceHistoryRow& invoice = invoices[i];
    column->addWidget(entry(invoice.invoiceNumber, tr(invoiceSubtitle(invoice)), money(invoice.totalAmount),
                            QStringLiteral("detailInvoice")));
  }

  column->addWidget(
      heading(tr(QStringLiteral("Credit Transactions")), QStringLiteral("detailCreditHeading")));
  if (movements.isEmpty()) {
    column->addWidget(
        text(tr(QStringLiteral("No credit movement found.")), QStringLiteral("detailNoMovements"), true));
  }
  // Movements appear in the order given; nothing is sorted here.
  for (qsizetype i = 0; i < movements.size(); ++i) {
    if (i > 0) column->addWidget(divider());
    const CustomerCreditLedgerRow& movement = movements[i];
    column->addWidget(entry(creditTypeLabel(movement.type), creditMovementSubtitle(movement),
                            creditMovementAmount(movement.amount), QStringLiteral("detailMovement")));
  }
  // Keeps the entries at the top when the sheet is taller than its content.
  column->addStretch();

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("detailScroll"));
  // The content follows the viewport's width, which makes the wrapping labels wrap. With the
  // horizontal bar switched off, text that did not wrap could be cut off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership here. The content already has its layout, which Qt requires
  // before this call for the widget to show properly.
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget(), because that call turns the content's background filling on.
  content->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 8, 0, 0);
  outer->addWidget(scroll);
}
