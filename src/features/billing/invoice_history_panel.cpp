/*
 * Shows the invoice history with a header, filters, rows and a pager. User actions change model_
 * and then call rebuild(), which asks the model for one page and redraws what depends on it;
 * refresh() loads the list again first. The search field and dropdowns live as long as the panel
 * and are only rearranged, while the rows and the custom-day buttons are discarded and made anew.
 * The panel's own width chooses between table and list, and the window's width between one or two
 * lines of filters.
 */
#include "features/billing/invoice_history_panel.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_input.h"
#include "app/toolkit/date_picker.h"
#include "app/toolkit/flow_layout.h"
#include "app/toolkit/guarded_task.h"
#include "core/offline/offline_repository.h"
#include "core/support/format_routines.h"

namespace {

QString paymentLabel(LocalPaymentMethod method) {
  switch (method) {
    case LocalPaymentMethod::cash: return QStringLiteral("Cash");
    case LocalPaymentMethod::upi: return QStringLiteral("UPI");
    case LocalPaymentMethod::card: return QStringLiteral("Card");
    case LocalPaymentMethod::credit: return QStringLiteral("Credit");
  }
  return {};
}

// Brings the clock's time and the picker's answer back to a calendar day in local time, the form
// in which the model keeps its custom days.
QDate dayOf(const DateTime& moment) {
  const DateTime local = moment.toLocal();
  return QDate(local.year(), local.month(), local.day());
}

DateTime midnightOf(const QDate& day) { return DateTime::local(day.year(), day.month(), day.day()); }

// A row that reports a tap (press and release inside it).
class TapRow final : public QFrame {
 public:
  // An empty callback makes a plain row with no hand cursor and no tap; the table header uses
  // that.
  TapRow(std::function<void()> onTap, QWidget* parent = nullptr) : QFrame(parent), onTap_(std::move(onTap)) {
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Qt sends the release to the widget that got the press even if the pointer has left it, so
    // the position is checked to let a user drag off and cancel. The row is still used after
    // onTap_ returns, so a callback must not delete it directly.
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
    QFrame::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onTap_;
};

QLabel* cell(const QString& text, bool strong, QWidget* parent, int pixelSize = 13) {
  auto* label = new QLabel(parent);
  // Text that contains markup is shown as typed in the label; by default QLabel would detect and
  // render it.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Medium);
  label->setFont(font);
  // Colours through the palette: a style sheet per cell costs a polish each, and a page
  // has hundreds of cells.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, strong ? QColor(0x0F, 0x17, 0x2A) : QColor(0x47, 0x55, 0x69));
  label->setPalette(palette);
  label->setMinimumWidth(0);
  // With the width hint ignored, long text cannot widen its column, so the stretch factors alone
  // set the widths and the columns line up from row to row. Text that does not fit is cut off, and
  // the tooltip holds the whole of it.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setText(text);
  label->setToolTip(text);
  return label;
}

}  // namespace

namespace {

// A fully rounded label painted by hand: a table page holds one per row.
class StatusPill final : public QWidget {
 public:
  StatusPill(const QString& text, const QColor& colour, QWidget* parent)
      : QWidget(parent), text_(text), colour_(colour) {
    QFont pillFont = font();
    pillFont.setPixelSize(12);
    pillFont.setWeight(QFont::Medium);
    // Set on the widget and not just on the painter, because sizeHint() measures the text with
    // font().
    setFont(pillFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    // Leaves 8 pixels of padding and 1 of border on the left and right, 4 and 1 above and below. A
    // text 30 pixels wide gives a pill of 48.
    return {metrics.horizontalAdvance(text_) + 16 + 2, metrics.height() + 8 + 2};
  }
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-pixel pen is centred on the outline, so half a pixel of inset keeps the border
    // inside the widget and sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = colour_;
    // One colour serves three uses: faint for the fill, a little stronger for the border, and at
    // full strength for the text.
    fill.setAlphaF(0.10);
    QColor border = colour_;
    border.setAlphaF(0.24);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(colour_);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
  }

 private:
  QString text_;
  QColor colour_;
};

}  // namespace

// Pending keeps the starting red. So does a status that is not known here, which is shown with its
// raw word instead of a translated one.
QWidget* invoiceStatusPill(const QString& status, QWidget* parent) {
  QColor colour(0xDC, 0x26, 0x26);
  QString text = status;
  if (status == QLatin1String("paid")) {
    colour = QColor(0x15, 0x80, 0x3D);
    text = svT(parent, QStringLiteral("Paid"));
  } else if (status == QLatin1String("partial")) {
    colour = QColor(0xD9, 0x77, 0x06);
    text = svT(parent, QStringLiteral("Partial"));
  } else if (status == QLatin1String("pending")) {
    text = svT(parent, QStringLiteral("Pending"));
  }
  auto* pill = new StatusPill(text, colour, parent);
  pill->setObjectName(QStringLiteral("statusPill"));
  // Holds the raw status, so it can be read from the pill whatever language its text is in.
  pill->setProperty("status", status);
  pill->setToolTip(text);
  return pill;
}

// The parameter is moved into inputs_, so the later initialisers read inputs_ instead. Members are
// initialised in the order of their declaration, so inputs_ has to be declared before model_ and
// initialFilter_.
InvoiceHistoryPanel::InvoiceHistoryPanel(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      model_(inputs_.dateFilter),
      initialFilter_(inputs_.dateFilter) {
  setObjectName(QStringLiteral("invoiceHistoryPanel"));
  // Without a clock of its own the panel uses the system time. The date ranges and the picker's
  // "today" both go through this function.
  if (!inputs_.now) inputs_.now = [] { return DateTime::fromQDateTime(QDateTime::currentDateTime()); };
  // Has to come before buildFilterBar(), which fills the search field from the model.
  if (inputs_.query) model_.setQuery(*inputs_.query);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(
      MaterialIcon::label(QStringLiteral("receipt_long"), 22, PosColors::color(PosColors::primary)));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new QLabel(svT(this, QStringLiteral("Invoices")));
  QFont titleFont = title->font();
  titleFont.setPixelSize(18);
  titleFont.setWeight(QFont::Medium);
  title->setFont(titleFont);
  titles->addWidget(title);
  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("historySummary"));
  summary_->setStyleSheet(QStringLiteral("color: #64748B;"));
  titles->addWidget(summary_);
  header->addLayout(titles, 1);
  auto* refreshButton = new SVIconButton(
      QStringLiteral("refresh"), [this] { refresh(); }, svT(this, QStringLiteral("Refresh")));
  refreshButton->setObjectName(QStringLiteral("historyRefresh"));
  header->addWidget(refreshButton);
  column->addLayout(header);

  buildFilterBar();
  column->addWidget(filterBar_);
  customBar_ = new QWidget;
  customBar_->setObjectName(QStringLiteral("customDateBar"));
  // The layout belongs to the widget it is given, so no pointer is kept; rebuildCustomBar() gets
  // it back through layout().
  new FlowLayout(customBar_);
  column->addWidget(customBar_);

  rowsHost_ = new QVBoxLayout;
  rowsHost_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(rowsHost_, 1);

  // Pager.
  pager_ = new QWidget;
  auto* pager = new QHBoxLayout(pager_);
  pager->setContentsMargins(0, 0, 0, 0);
  pagerText_ = new QLabel;
  pagerText_->setObjectName(QStringLiteral("historyPagerText"));
  pagerText_->setStyleSheet(QStringLiteral("color: #64748B;"));
  pager->addWidget(pagerText_, 1);
  previous_ = new SVIconButton(
      QStringLiteral("chevron_left"),
      [this] {
        // Steps from the page on screen, not the requested one. If page 7 was requested and 3
        // exist, this goes to 2, where counting down from 7 would seem to do nothing.
        model_.setPage(model_.page(inputs_.now()).shownPage - 1);
        rebuild();
      },
      svT(this, QStringLiteral("Previous")));
  previous_->setObjectName(QStringLiteral("historyPrevious"));
  pager->addWidget(previous_);
  pageText_ = new QLabel;
  pageText_->setObjectName(QStringLiteral("historyPageText"));
  pager->addWidget(pageText_);
  next_ = new SVIconButton(
      QStringLiteral("chevron_right"),
      [this] {
        // May ask for a page past the end if the matches have shrunk since the last draw; page()
        // brings it back to the last one.
        model_.setPage(model_.page(inputs_.now()).shownPage + 1);
        rebuild();
      },
      svT(this, QStringLiteral("Next")));
  next_->setObjectName(QStringLiteral("historyNext"));
  pager->addWidget(next_);
  column->addWidget(pager_);

  auto* card = new SVCard(body, {}, this);
  card->setObjectName(QStringLiteral("invoiceHistoryCard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);

  // Comes last because rebuild() writes to the labels, bars and buttons created above. The panel
  // may not have its final width yet; resizeEvent() switches between table and list later if
  // needed.
  refresh();
}

void InvoiceHistoryPanel::buildFilterBar() {
  filterBar_ = new QWidget;
  filterBar_->setObjectName(QStringLiteral("historyFilterBar"));
  search_ = new SVInput({.text = model_.query(),
                         .hint = svT(this, QStringLiteral("Search invoice or customer")),
                         .prefixIcon = QStringLiteral("search"),
                         .onChanged =
                             [this](const QString& text) {
                               // Keeps the query input in step with the model. The rebuild that
                               // follows leaves this field in place, so typing is not interrupted.
                               if (inputs_.query) *inputs_.query = text;
                               model_.setQuery(text);
                               rebuild();
                             }},
                        filterBar_);
  search_->setObjectName(QStringLiteral("historySearch"));

  const auto dropdown = [this](const QString& name, const QStringList& labels, int current) {
    auto* box = new QComboBox(filterBar_);
    box->setObjectName(name);
    for (const QString& label : labels) box->addItem(svT(this, label));
    box->setCurrentIndex(current);
    box->setFixedSize(148, 42);
    return box;
  };
  // The labels must stand in the order of InvoiceDateFilter, as the index is cast to the enum and
  // back: index 3 is "Custom" and InvoiceDateFilter::custom.
  dateBox_ = dropdown(QStringLiteral("historyDateFilter"),
                      {QStringLiteral("Today"), QStringLiteral("This week"), QStringLiteral("This month"),
                       QStringLiteral("Custom"), QStringLiteral("All")},
                      static_cast<int>(model_.dateFilter()));
  // These follow the order of InvoiceStatusFilter in the same way. Index 0 is "all", the status
  // filter a new model starts with.
  statusBox_ = dropdown(QStringLiteral("historyStatusFilter"),
                        {QStringLiteral("All status"), QStringLiteral("Paid"), QStringLiteral("Pending"),
                         QStringLiteral("Partial")},
                        0);
  // activated fires for a user's choice and not for setCurrentIndex(), so setting the box from
  // code does not trigger a second rebuild. Choosing the current entry again fires too and returns
  // to page 1.
  connect(dateBox_, &QComboBox::activated, this, [this](int index) {
    model_.setDateFilter(index < 0 ? InvoiceDateFilter::month : static_cast<InvoiceDateFilter>(index));
    rebuild();
  });
  connect(statusBox_, &QComboBox::activated, this, [this](int index) {
    model_.setStatusFilter(index < 0 ? InvoiceStatusFilter::all : static_cast<InvoiceStatusFilter>(index));
    rebuild();
  });
  new QVBoxLayout(filterBar_);
  oneRowFilters_ = false;  // forces the first arrangement
  arrangeFilterBar();
}

// Moves the same three controls between a single row and a search line above two equal dropdowns.
// It runs on each resize of the panel, so it returns early unless the arrangement has to change.
void InvoiceHistoryPanel::arrangeFilterBar() {
  const QWidget* top = window();
  // Measures the window around the panel; the panel's own width counts only when it is the
  // top-level widget itself.
  const bool oneRow = (top != nullptr && top != this ? top->width() : width()) >= kOneRowFilterWidth;
  // The count is zero only before the first arrangement, which therefore goes ahead even when the
  // flag already agrees.
  if (oneRow == oneRowFilters_ && filterBar_->layout()->count() > 0) return;
  oneRowFilters_ = oneRow;
  auto* outer = static_cast<QVBoxLayout*>(filterBar_->layout());
  // The search field and the dropdowns stay; only the rows holding them go.
  while (QLayoutItem* item = outer->takeAt(0)) {
    // A nested layout is its own layout item, so row and item are the same object and must be
    // deleted once. Deleting an item that stands for a widget leaves the widget alive.
    if (QLayout* row = item->layout()) {
      while (QLayoutItem* inner = row->takeAt(0)) delete inner;
      delete row;
    } else {
      delete item;
    }
  }
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  if (oneRow) {
    dateBox_->setFixedWidth(148);
    statusBox_->setFixedWidth(148);
    dateBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    statusBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The dropdowns have fixed widths and no stretch, so the search field takes all the width left
    // over.
    row->addWidget(search_, 3);
    row->addWidget(dateBox_);
    row->addWidget(statusBox_);
  } else {
    outer->addWidget(search_);
    // A fixed width sets both the minimum and the maximum, so both have to be released before the
    // boxes can share the line. Their height stays fixed at 42.
    dateBox_->setMinimumWidth(0);
    dateBox_->setMaximumWidth(QWIDGETSIZE_MAX);
    statusBox_->setMinimumWidth(0);
    statusBox_->setMaximumWidth(QWIDGETSIZE_MAX);
    dateBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    statusBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(dateBox_, 1);
    row->addWidget(statusBox_, 1);
  }
  outer->addLayout(row);
}

// Compares with the last filter handed in, not with the one in use. If the panel opened on the
// month and the user chose today, being given the month again leaves today in place; being given
// the week switches to it.
void InvoiceHistoryPanel::setInitialDateFilter(InvoiceDateFilter filter) {
  if (filter == initialFilter_) return;
  initialFilter_ = filter;
  model_.setDateFilter(filter);
  dateBox_->setCurrentIndex(static_cast<int>(filter));
  rebuild();
}

// Reads the list again and starts at page 1, while the search text, filters and custom days stay
// as they are.
void InvoiceHistoryPanel::refresh() {
  model_.setPage(1);
  loading_ = true;
  QList<InvoiceHistoryEntry> entries;
  try {
    // A load function given in the inputs takes the place of the repository. If either throws, the
    // assignment does not happen and entries stays empty.
    entries = inputs_.load ? inputs_.load() : inputs_.repository.loadRecentInvoiceHistory();
  } catch (...) {
    // A failed read shows as an empty list.
  }
  // Done after a failure as well, so rows from an earlier load do not stay on screen as if they
  // were current.
  model_.setEntries(std::move(entries));
  loading_ = false;
  rebuild();
}

void InvoiceHistoryPanel::pickCustomDate(bool fromEnd) {
  const QDate today = dayOf(inputs_.now());
  const QDate start = model_.pickerStart(fromEnd, today);
  // The picker waits for the user, and the panel may be destroyed meanwhile; this pointer then
  // becomes null.
  QPointer<InvoiceHistoryPanel> self(this);
  // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
  // whereas captures would live in the temporary lambda object, which is gone by the time the
  // coroutine resumes.
  [](QPointer<InvoiceHistoryPanel> panel, bool fromEnd, DateTime start, DateTime first,
     DateTime last) -> QCoro::Task<void> {
    const std::optional<DateTime> picked = co_await pickDate(panel, start, first, last);
    // No date means the picker gave no choice, and the days stay unchanged. The null test has to
    // come before the first use of the panel after the wait.
    if (!picked || panel.isNull()) co_return;
    if (fromEnd)
      panel->model_.pickCustomFrom(dayOf(*picked));
    else
      panel->model_.pickCustomTo(dayOf(*picked));
    panel->rebuild();
  }(self, fromEnd, midnightOf(start), midnightOf(InvoiceHistoryModel::pickerFirstDay(today)),
                    midnightOf(InvoiceHistoryModel::pickerLastDay(today)));
}

void InvoiceHistoryPanel::rebuildCustomBar() {
  auto* flow = customBar_->layout();
  while (QLayoutItem* item = flow->takeAt(0)) {
    // Clear rebuilds the bar from its own click: out of the tree now, deleted later.
    if (QWidget* widget = item->widget()) {
      // Hiding first keeps the detached button from staying visible, since a widget without a
      // parent is a window of its own.
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  // The old buttons are removed before this test, so leaving the custom filter also empties the
  // bar.
  customBar_->setVisible(model_.dateFilter() == InvoiceDateFilter::custom);
  if (model_.dateFilter() != InvoiceDateFilter::custom) return;
  const std::optional<QDate> from = model_.customFrom();
  const std::optional<QDate> to = model_.customTo();
  // Reads "From 2025-03-07" once a day is chosen and "From date" until then. The flag given to
  // pickCustomDate() tells the from end from the to end.
  auto* fromButton = new SVButton(
      from ? svT(this, QStringLiteral("From")) + QLatin1Char(' ') + inputDateLabel(*from)
           : svT(this, QStringLiteral("From date")),
      [this] { pickCustomDate(true); },
      {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("calendar_month")}, customBar_);
  fromButton->setObjectName(QStringLiteral("customFromButton"));
  auto* toButton = new SVButton(
      to ? svT(this, QStringLiteral("To")) + QLatin1Char(' ') + inputDateLabel(*to)
         : svT(this, QStringLiteral("To date")),
      [this] { pickCustomDate(false); },
      {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("event")}, customBar_);
  toButton->setObjectName(QStringLiteral("customToButton"));
  auto* clear = new SVButton(
      svT(this, QStringLiteral("Clear")),
      [this] {
        // The custom filter stays on, so the bar remains with its unset labels and the list shows
        // all dates.
        model_.clearCustomDays();
        rebuild();
      },
      {.variant = SVButtonVariant::ghost}, customBar_);
  clear->setObjectName(QStringLiteral("customClearButton"));
  flow->addWidget(fromButton);
  flow->addWidget(toButton);
  flow->addWidget(clear);
}

// Every change of filter, page or data ends here. The page is worked out once, so the summary,
// rows and pager agree with one another and with a single reading of the clock.
void InvoiceHistoryPanel::rebuild() {
  const InvoiceHistoryPage page = model_.page(inputs_.now());
  // On the last page of 120 matches this begins "20/50 rows"; the total covers those 20 rows.
  summary_->setText(QStringLiteral("%1/%2 ").arg(page.rows.size()).arg(page.capacity) +
                    svT(this, QStringLiteral("rows")) + QStringLiteral(" - ") +
                    svT(this, QStringLiteral("Total")) + QLatin1Char(' ') + money(page.pageTotal));
  rebuildCustomBar();

  // The call may come while a widget inside the old rows is still handling an event, so they are
  // deleted later. Detaching them also takes them out of rowsHost_, which then holds just the new
  // widget. On the first call there is nothing to remove.
  if (rows_) {
    rows_->hide();
    rows_->setParent(nullptr);
    rows_->deleteLater();
  }
  // Recorded even when the empty state is shown, because resizeEvent() compares against it to see
  // whether the limit was crossed.
  table_ = width() >= kTableWidth;
  if (page.rows.isEmpty()) {
    rows_ = new SVEmptyState(QStringLiteral("receipt_long"), svT(this, QStringLiteral("No invoice found.")),
                             svT(this, QStringLiteral("Try changing the date, status, or search filter.")));
    rows_->setObjectName(QStringLiteral("historyEmpty"));
  } else {
    rows_ = table_ ? tableOf(page.rows) : listOf(page.rows);
  }
  rowsHost_->addWidget(rows_);

  pagerText_->setText(QStringLiteral("%1 ").arg(page.rows.size()) + svT(this, QStringLiteral("shown")) +
                      QStringLiteral(" / %1 ").arg(page.matching) + svT(this, QStringLiteral("invoices")));
  pageText_->setText(QStringLiteral("%1 / %2").arg(page.shownPage).arg(page.pageCount));
  // The page count is at least 1, so an empty result shows "1 / 1" with both buttons off.
  previous_->setEnabled(page.shownPage > 1);
  next_->setEnabled(page.shownPage < page.pageCount);
}

QWidget* InvoiceHistoryPanel::tableOf(const QList<InvoiceHistoryEntry>& rows) {
  // Stretch factors, not percentages: they add up to 85, so the customer column gets 18/85, about
  // a fifth, of the shared width. addRow() indexes this array by cell, so a new column needs an
  // entry here, a heading and a cell in each row.
  static const int shares[] = {15, 18, 12, 10, 8, 10, 12};
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("historyTable"));
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea#historyTable { border: 1px solid #E5E7EB; border-radius: 8px; "
                     "background: white; }"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The heading and the invoice rows both go through here, which gives them the same margins and
  // shares and so keeps the columns aligned.
  const auto addRow = [&](TapRow* row, const QList<QWidget*>& cells, const QString& background) {
    row->setFixedHeight(44);
    // Without this the widget would not paint the palette's window colour set below.
    row->setAutoFillBackground(true);
    QPalette palette = row->palette();
    palette.setColor(QPalette::Window, QColor(background));
    row->setPalette(palette);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 0, 10, 0);
    for (int i = 0; i < cells.size(); ++i) line->addWidget(cells[i], shares[i]);
    column->addWidget(row);
  };
  // Part of the scrolled content, so the heading moves along with the rows.
  auto* header = new TapRow({}, content);
  header->setObjectName(QStringLiteral("historyTableHeader"));
  QList<QWidget*> headCells;
  for (const char* name : {"Invoice", "Customer", "Date", "Payment", "Items", "Status", "Amount"})
    headCells << cell(svT(this, QString::fromLatin1(name)), true, header);
  static_cast<QLabel*>(headCells.last())->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  addRow(header, headCells, QStringLiteral("#F8FAFC"));
  for (int index = 0; index < rows.size(); ++index) {
    const InvoiceHistoryEntry& entry = rows.at(index);
    // Copied for the tap handler: entry refers to a page that rebuild() drops when it returns,
    // long before a tap.
    const QString id = entry.invoiceLocalId;
    auto* row = new TapRow(
        [this, id] {
          if (inputs_.openInvoice) inputs_.openInvoice(id);
        },
        content);
    row->setObjectName(QStringLiteral("historyRow"));
    row->setProperty("invoiceLocalId", id);
    // The pill has a fixed size, so it sits in a box that ignores its width hint like the text
    // cells do. The stretch after it keeps the pill at the left of the column.
    auto* pillBox = new QWidget(row);
    auto* pillLine = new QHBoxLayout(pillBox);
    pillLine->setContentsMargins(0, 0, 0, 0);
    pillLine->addWidget(invoiceStatusPill(entry.paymentStatus, pillBox));
    pillLine->addStretch(1);
    pillBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QLabel* amount = cell(money(entry.totalAmount), true, row, 14);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addRow(row,
           {cell(entry.invoiceNumber, true, row), cell(entry.customerName, false, row),
            cell(invoiceDateLabel(entry.createdAt), false, row),
            cell(paymentLabel(entry.paymentMethod), false, row),
            cell(QString::number(entry.lineCount), false, row), pillBox, amount},
           index % 2 == 0 ? QStringLiteral("#F8FBFF") : QStringLiteral("white"));
  }
  // Takes up the spare height so that a few rows stay together at the top.
  column->addStretch(1);
  // The scroll area takes ownership of the content, so deleting the returned widget frees the
  // whole page of rows.
  scroll->setWidget(content);
  return scroll;
}

// The narrow form of tableOf(): two lines of text on the left, amount and status on the right. It
// uses the same object name and id property for its rows, so both forms can be searched alike.
QWidget* InvoiceHistoryPanel::listOf(const QList<InvoiceHistoryEntry>& rows) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("historyList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int index = 0; index < rows.size(); ++index) {
    const InvoiceHistoryEntry& entry = rows.at(index);
    // Draws a line between rows but not above the first: three rows get two lines.
    if (index > 0) {
      auto* divider = new QFrame(content);
      divider->setFixedHeight(1);
      divider->setAutoFillBackground(true);
      QPalette line = divider->palette();
      line.setColor(QPalette::Window, QColor(0xE5, 0xE7, 0xEB));
      divider->setPalette(line);
      column->addWidget(divider);
    }
    // The handler needs its own copy here too, as the list of rows does not outlive the rebuild.
    const QString id = entry.invoiceLocalId;
    auto* row = new TapRow(
        [this, id] {
          if (inputs_.openInvoice) inputs_.openInvoice(id);
        },
        content);
    row->setObjectName(QStringLiteral("historyRow"));
    row->setProperty("invoiceLocalId", id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(cell(entry.invoiceNumber, true, row, 14));
    // Puts three table columns on one line, for example the customer's name followed by " -
    // 07/03/2025 - 3 items".
    QLabel* detail =
        cell(entry.customerName + QStringLiteral(" - ") + invoiceDateLabel(entry.createdAt) +
                 QStringLiteral(" - %1 ").arg(entry.lineCount) + svT(this, QStringLiteral("items")),
             false, row);
    detail->setObjectName(QStringLiteral("historyRowDetail"));
    left->addWidget(detail);
    line->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    QLabel* amount = cell(money(entry.totalAmount), true, row, 14);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Undoes the ignored width from cell(). This column has no stretch, so the amount has to ask
    // for the room its text needs or it could be squeezed away by the left side.
    amount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    right->addWidget(amount, 0, Qt::AlignRight);
    right->addWidget(invoiceStatusPill(entry.paymentStatus, row), 0, Qt::AlignRight);
    line->addLayout(right);
    column->addWidget(row);
  }
  column->addStretch(1);
  scroll->setWidget(content);
  return scroll;
}

void InvoiceHistoryPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrangeFilterBar();
  // Rows are costly to build, so they are made again only when the width crosses the table limit;
  // within one form the layouts adapt by themselves.
  if ((width() >= kTableWidth) != table_) rebuild();
}
