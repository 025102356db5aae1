/*
 * Shows customer rows as a searchable, paged table or as tiles, and runs the dialogs that create a
 * customer, collect a payment and show the details. load() reads the rows into state_, and
 * refresh() redraws the widgets from it; the search, selector and pager handlers change state_ and
 * then call refresh(). buildFrame() has to run before refresh(), which uses the widgets it makes.
 * The dialogs run as coroutine flows started through runFlow(). A flow that writes sets writing_
 * during the write, reloads by itself and only then notifies the rest of the program.
 */
#include "features/customers/customers_workspace.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/progress_ring.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_pagination_bar.h"
#include "app/kit/sv_select_input.h"
#include "app/toolkit/await_dialog.h"
#include "app/toolkit/clipboard_actions.h"
#include "app/toolkit/guarded_task.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/offline/offline_repository.h"
#include "core/support/format_routines.h"
#include "features/customers/customer_credit_model.h"
#include "features/customers/customer_detail_sheet.h"
#include "features/customers/customer_dialogs.h"

namespace {

// availableWidth() subtracts this margin and the card padding, so changing either also moves the
// window widths at which the layout switches.
constexpr int kOuterMargin = 16;
constexpr int kCardPadding = 16;
// Used both for the table's row height and for the table's fixed total height in fillTable(); the
// two have to agree or rows would be cut off.
constexpr int kRowHeight = 52;
// The narrowest tile that keeps its buttons beside the name.
constexpr int kOneLineTileWidth = 600;
const QString kErrorRed = QStringLiteral("#DC2626");

// The centred ring shown while the first read runs; it turns only while shown.
class SpinnerArea final : public QWidget {
 public:
  SpinnerArea() : timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("customersSpinner"));
    setMinimumHeight(240);
    // One turn is 360 / 12 = 30 ticks of 33 ms, so about one second.
    timer_->setInterval(33);
    connect(timer_, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 12) % 360;
      update();
    });
  }

 protected:
  void showEvent(QShowEvent*) override { timer_->start(); }
  void hideEvent(QHideEvent*) override { timer_->stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A square of 32 centred in the area: half of it, 16, is taken off the middle in both
    // directions.
    const QRectF ring(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32);
    ProgressRing::paint(painter, ring, PosColors::color(PosColors::primary), angle_, 3);
  }

 private:
  QTimer* timer_;
  int angle_ = 0;
};

// Made without a parent; the layout it is added to gives it one.
QFrame* rule(QFrame::Shape shape) {
  auto* line = new QFrame;
  line->setFrameShape(shape);
  line->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
  return line;
}

// Customer figures and labels are shown character for character, never read as markup. The colour
// is set in the palette and in the style sheet, and the style sheet wins where both apply.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
  return label;
}

// Takes the first character as a reader sees it. A letter with a combining mark or an emoji can
// span several QChars, and left(1) would cut it apart. If the finder reports no boundary (-1), one
// QChar is taken.
QString firstGrapheme(const QString& text) {
  if (text.isEmpty()) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  return text.left(end > 0 ? end : 1);
}

// Out of the screen at once, deleted once the event that may be running in it (a click
// on one of its buttons) has returned.
void discard(QWidget* widget) {
  // Null is accepted, so callers can pass a dialog pointer that has been cleared in the meantime.
  if (widget == nullptr) return;
  widget->hide();
  // Without a parent the widget is no longer destroyed along with the screen; the deleteLater()
  // below is what frees it.
  widget->setParent(nullptr);
  widget->deleteLater();
}

// Takes the widget out of its host layout and discards it; the new one goes in its place.
void replaceIn(QVBoxLayout* host, QWidget*& current, QWidget* next) {
  // The pointer is taken by reference, so the caller's member follows the swap and does not keep
  // pointing at the discarded widget. A null next leaves the place empty, which refresh() uses
  // while the table is shown.
  if (current != nullptr) {
    host->removeWidget(current);
    discard(current);
  }
  current = next;
  if (next != nullptr) host->addWidget(next);
}

}  // namespace

CustomersWorkspace::CustomersWorkspace(const WorkspaceContext& context, QWidget* parent,
                                       CustomersWorkspaceMode mode)
    : QWidget(parent), context_(context), state_(mode, context.profile.businessTemplate) {
  setObjectName(QStringLiteral("customersWorkspace"));
  // The model belongs to the screen and not to the frame, so it survives rebuildFrame(). It has to
  // exist before the first refresh(), which hands it rows.
  model_ = new CustomerCreditModel(
      mode, [this](const QString& text) { return translated(text); }, this);
  // buildFrame() adds the scroll area through layout(), so this layout must be installed first.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  buildFrame();
  refresh();
  // Every fixed text is set when the frame is built: a new language builds it again.
  onLanguageChanged(this, [this] { rebuildFrame(); });
  // Changes from elsewhere (a pull from the cloud); the screen's own writes reload
  // in their flow.
  connect(&context_.changes, &DataChanges::customersChanged, this, [this] {
    if (!writing_) scheduleReload();
  });
  // The first read runs once the screen has been shown with its spinner.
  scheduleReload();
}

CustomersWorkspace::~CustomersWorkspace() = default;

QString CustomersWorkspace::translated(const QString& english) const { return svT(this, english); }

// Gathers several requests into one read: while one is queued, further calls return at once. Three
// change signals in a row therefore cause one load(). The timer is bound to this screen, so
// nothing runs after the screen is destroyed.
void CustomersWorkspace::scheduleReload() {
  if (reloadQueued_) return;
  reloadQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before load(), so a change that arrives during the read queues another one and is
    // not lost.
    reloadQueued_ = false;
    load();
  });
}

// Reads all rows and redraws in both outcomes. An exception from the read does not leave this
// method: it becomes the error text in state_, and the result is false. The flows use that result
// to stop before they announce success.
bool CustomersWorkspace::load() {
  state_.beginLoad();
  bool ok = true;
  try {
    state_.finishLoad(context_.repository.searchCustomerCredits());
  } catch (...) {
    // std::current_exception() refers to the failure only inside this handler, so the message has
    // to be made here.
    state_.failLoad(
        userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("CustomersWorkspace")));
    ok = false;
  }
  refresh();
  return ok;
}

// Creates the widgets that last as long as the frame and stores them in the members refresh()
// works on. Called by the constructor and again by rebuildFrame(). The summary, the body, the
// table and the pager are not made here but by refresh(), which puts them into the empty host
// layouts.
void CustomersWorkspace::buildFrame() {
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("customersCardContent"));
  // A resize of the card's content reaches eventFilter(), which decides whether the layout has to
  // switch.
  inner->installEventFilter(this);
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  spinner_ = new SpinnerArea;
  column->addWidget(spinner_);

  main_ = new QWidget;
  auto* mainColumn = new QVBoxLayout(main_);
  mainColumn->setContentsMargins(0, 0, 0, 0);
  mainColumn->setSpacing(14);
  column->addWidget(main_);

  auto* header = new QHBoxLayout;
  header->addStretch();
  // Only one of the two header buttons exists, depending on the mode; refresh() therefore tests
  // remindersButton_ for null.
  if (state_.isCreditMode()) {
    remindersButton_ =
        new SVButton(translated(QStringLiteral("Send reminders")), [this] { copyAllReminders(); },
                     {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("notifications_active")});
    remindersButton_->setObjectName(QStringLiteral("sendRemindersButton"));
    header->addWidget(remindersButton_);
  } else {
    // The label is joined on first, so the translation is asked for the whole phrase.
    addButton_ = new SVButton(translated(QStringLiteral("Add ") + state_.recordLabel()),
                              [this] { showCreateCustomerDialog(); }, {.icon = QStringLiteral("person_add")});
    addButton_->setObjectName(QStringLiteral("addCustomerButton"));
    header->addWidget(addButton_);
  }
  mainColumn->addLayout(header);

  // The host layouts here and further down are empty at first. They hold a place in the column, so
  // parts made or replaced later do not end up at its bottom.
  summaryHost_ = new QVBoxLayout;
  mainColumn->addLayout(summaryHost_);

  search_ = new SVInput({.hint = translated(QStringLiteral("Search by name or phone")),
                         .prefixIcon = QStringLiteral("search"),
                         .onChanged = [this](const QString& text) {
                           state_.setSearch(text);
                           refresh();
                         }});
  search_->setObjectName(QStringLiteral("customerSearch"));
  if (state_.isCreditMode()) {
    const QList<CreditFilter> filters{CreditFilter::all, CreditFilter::sevenDays, CreditFilter::thirtyDays};
    QList<QVariant> items;
    // The selector carries each choice as the integer value of its enumerator; the callbacks below
    // cast it back.
    for (const CreditFilter filter : filters) items.append(static_cast<int>(filter));
    selector_ = new SVSelectInput(
        items, static_cast<int>(state_.filter()), translated(QStringLiteral("Filter")),
        [this](const QVariant& item) {
          // The integer is used as an index, so the labels must stand in the order of the
          // enumerators' values: 1 gives "7+ Days". value() returns an empty text for an index
          // outside the list. The list stays in English and is translated on each call.
          static const QStringList labels{QStringLiteral("All"), QStringLiteral("7+ Days"),
                                          QStringLiteral("30+ Days")};
          return translated(labels.value(item.toInt()));
        },
        [this](const QVariant& item) {
          state_.setFilter(static_cast<CreditFilter>(item.toInt()));
          refresh();
        });
    selector_->setObjectName(QStringLiteral("creditFilter"));
  } else {
    QList<QVariant> items;
    for (const CustomerSort sort : {CustomerSort::recent, CustomerSort::mostSpent, CustomerSort::outstanding})
      items.append(static_cast<int>(sort));
    selector_ = new SVSelectInput(
        items, static_cast<int>(state_.sort()), translated(QStringLiteral("Sort")),
        [this](const QVariant& item) {
          // As with the filter, the position in this list must equal the value of the CustomerSort
          // enumerator.
          static const QStringList labels{QStringLiteral("Most Recent"), QStringLiteral("Most Spent"),
                                          QStringLiteral("Highest Outstanding")};
          return translated(labels.value(item.toInt()));
        },
        [this](const QVariant& item) {
          state_.setSort(static_cast<CustomerSort>(item.toInt()));
          refresh();
        });
    selector_->setObjectName(QStringLiteral("customerSort"));
  }
  // A plain QBoxLayout, because layoutToolbar() turns it between a row and a column.
  toolbar_ = new QBoxLayout(QBoxLayout::LeftToRight);
  toolbar_->setSpacing(12);
  toolbar_->addWidget(search_, 1);
  toolbar_->addWidget(selector_);
  mainColumn->addLayout(toolbar_);

  error_ = new QLabel;
  error_->setObjectName(QStringLiteral("customersError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color: %1;").arg(kErrorRed));
  // A failed read would otherwise leave the screen empty until it is opened again.
  retry_ = new SVButton(translated(QStringLiteral("Retry")), [this] { load(); },
                        {.variant = SVButtonVariant::ghost, .icon = QStringLiteral("refresh")});
  retry_->setObjectName(QStringLiteral("customersRetry"));
  auto* errorRow = new QHBoxLayout;
  errorRow->addWidget(error_, 1);
  errorRow->addWidget(retry_);
  mainColumn->addLayout(errorRow);

  tableHost_ = new QVBoxLayout;
  mainColumn->addLayout(tableHost_);
  bodyLayout_ = new QVBoxLayout;
  mainColumn->addLayout(bodyLayout_);
  pagerLayout_ = new QVBoxLayout;
  mainColumn->addLayout(pagerLayout_);
  mainColumn->addStretch();

  auto* card = new SVCard(inner, {.padding = kCardPadding});
  card->setObjectName(QStringLiteral("customersCard"));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("customersScroll"));
  // The page follows the width of the viewport, so a window resize reaches the card's content and
  // with it the event filter. With the horizontal bar switched off, the content has to fit by
  // changing its layout.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin);
  pageColumn->addWidget(card);
  pageColumn->addStretch();
  scroll->setWidget(page);
  layout()->addWidget(scroll);
  // The frame's widgets hang below this scroll area. Discarding it removes them together, and the
  // members pointing into it must then be cleared or set again.
  frame_ = scroll;
}

// Throws the whole frame away and builds it with newly translated texts. Search text and page are
// saved first, because filling the new search field runs its change handler. The rows in state_
// are kept, so no new read is needed.
void CustomersWorkspace::rebuildFrame() {
  const QString search = state_.search();
  const int page = state_.storedPage();
  discard(frame_);
  // These four are tested for null before they are made, so they have to be cleared; otherwise
  // refresh() would go on using widgets of the discarded frame. The other frame members are simply
  // set again by buildFrame(). A cleared summary_ also makes fillSummary() build the strip
  // although the figures are the same.
  summary_ = body_ = nullptr;
  table_ = nullptr;
  pager_ = nullptr;
  buildFrame();
  search_->setText(search);
  // The search field's echo reset the page; the language changed nothing of it.
  state_.setSearch(search);
  while (state_.storedPage() < page) state_.nextPage();
  refresh();
}

// The width left for the card's content, worked out from the screen and not from the content
// widget. A screen 664 wide leaves 664 - 32 - 32 = 600, just enough for tiles on one line. The
// lower bound of 0 covers a screen narrower than its margins.
int CustomersWorkspace::availableWidth() const {
  return std::max(0, width() - 2 * kOuterMargin - 2 * kCardPadding);
}

// Watches for resizes that cross a layout limit. The three flags hold what the last refresh()
// used, so a resize within the same range costs only this comparison. The event is passed on in
// every case.
bool CustomersWorkspace::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    const int available = availableWidth();
    const bool wide = available >= kToolbarBreakpoint;
    const bool table = available >= kTableBreakpoint;
    const bool oneLine = available >= kOneLineTileWidth;
    if (wide != wideToolbar_ || table != tableLayout_ || oneLine != oneLineTiles_) {
      // Put off until the resize is done, because refresh() replaces widgets inside the very
      // content that is being laid out.
      QTimer::singleShot(0, this, [this] { refresh(); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Reads wideToolbar_, so refresh() must set that flag first. In a column the search field gets no
// stretch, since that would now act on its height, and the selector's minimum width is lifted so
// it can shrink with the screen.
void CustomersWorkspace::layoutToolbar() {
  toolbar_->setDirection(wideToolbar_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  toolbar_->setStretchFactor(search_, wideToolbar_ ? 1 : 0);
  selector_->setMinimumWidth(wideToolbar_ ? 220 : 0);
}

// Brings every widget in line with state_ and the current width; to be called after each change of
// state_. The three layout flags come first because layoutToolbar(), fillSummary() and
// buildTiles() read them. Nothing is read from the repository here.
void CustomersWorkspace::refresh() {
  const int available = availableWidth();
  wideToolbar_ = available >= kToolbarBreakpoint;
  tableLayout_ = available >= kTableBreakpoint;
  oneLineTiles_ = available >= kOneLineTileWidth;

  spinner_->setVisible(state_.isLoading());
  main_->setVisible(!state_.isLoading());
  if (remindersButton_ != nullptr) remindersButton_->setVisible(!state_.longOverdue().isEmpty());
  layoutToolbar();
  fillSummary();
  error_->setText(state_.error());
  error_->setVisible(!state_.error().isEmpty());
  // The error text and the button are switched separately: runFlow() can also report a message,
  // while Retry depends on a failed read and runs load() again.
  retry_->setVisible(state_.loadFailed());

  const CustomersWorkspaceState::Page page = state_.pagedCustomers();
  // The model gets its rows before fillTable() runs, because the action buttons are attached to
  // indexes of those rows.
  model_->setRows(page.rows);
  // The table and the pager stay; only tiles and the empty table are built anew.
  const bool showTable = page.filteredCount > 0 && tableLayout_;
  if (showTable) fillTable(page.rows);
  if (table_ != nullptr) table_->setVisible(showTable);
  // Three cases: no matching row gives the empty table, a wide screen the real table, a narrow one
  // the tiles. With the real table body stays null, and replaceIn() then only removes what was
  // there before.
  QWidget* body = nullptr;
  if (page.filteredCount == 0) {
    body = buildEmptyTable();
  } else if (!tableLayout_) {
    body = buildTiles(page.rows);
  }
  replaceIn(bodyLayout_, body_, body);
  // Made on the first refresh() and only updated afterwards, so a click on one of its buttons does
  // not replace the bar it runs in. The tooltips are translated just once, which is enough because
  // a language change clears pager_.
  if (pager_ == nullptr) {
    auto* bar = new SVPaginationBar({.summary = {},
                                     .onPrevious =
                                         [this] {
                                           state_.previousPage();
                                           refresh();
                                         },
                                     .onNext =
                                         [this] {
                                           state_.nextPage();
                                           refresh();
                                         },
                                     .previousTooltip = translated(QStringLiteral("Previous page")),
                                     .nextTooltip = translated(QStringLiteral("Next page"))});
    bar->setObjectName(QStringLiteral("customersPager"));
    pagerLayout_->addWidget(bar);
    pager_ = bar;
  }
  pager_->summaryLabel()->setText(translated(page.summary()));
  pager_->previousButton()->setEnabled(page.hasPrevious());
  pager_->nextButton()->setEnabled(page.hasNext());
  pager_->setVisible(page.filteredCount > 0);
}

// Builds the strip of figures anew as a whole, side by side on a wide screen and stacked on a
// narrow one. It does so only when a figure or the arrangement has changed.
void CustomersWorkspace::fillSummary() {
  const QList<CustomerSummaryMetric> metrics = state_.summaryMetrics();
  // A keystroke in the search changes nothing here: the figures are of every row.
  if (summary_ != nullptr && metrics == shownMetrics_ && wideToolbar_ == summaryWide_) return;
  // Remembered for the comparison above on the next call.
  shownMetrics_ = metrics;
  summaryWide_ = wideToolbar_;
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("customersSummary"));
  strip->setStyleSheet(
      QStringLiteral("#customersSummary { border: 1px solid #E5E7EB; border-radius: 10px; }"));
  const QColor grey = PosColors::color(PosColors::mutedText);
  if (wideToolbar_) {
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 12, 16, 12);
    for (qsizetype i = 0; i < metrics.size(); ++i) {
      // A line goes before each cell except the first, so three figures get two lines.
      if (i > 0) row->addWidget(rule(QFrame::VLine));
      auto* cell = new QVBoxLayout;
      cell->setSpacing(4);
      // Shown as written in every language.
      cell->addWidget(plainLabel(metrics[i].label, posFont(PosTextStyle::bodySmall), grey));
      auto* value = plainLabel(metrics[i].value, posFont(PosTextStyle::titleLarge), metrics[i].color);
      value->setObjectName(QStringLiteral("summaryValue%1").arg(i));
      cell->addWidget(value);
      row->addLayout(cell, 1);
    }
  } else {
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(16, 8, 16, 8);
    for (qsizetype i = 0; i < metrics.size(); ++i) {
      if (i > 0) column->addWidget(rule(QFrame::HLine));
      auto* line = new QHBoxLayout;
      line->addWidget(plainLabel(metrics[i].label, posFont(PosTextStyle::bodyMedium), grey), 1);
      auto* value = plainLabel(metrics[i].value, posFont(PosTextStyle::titleMedium), metrics[i].color);
      // The same object names as in the wide arrangement, so a figure is found by name in either.
      value->setObjectName(QStringLiteral("summaryValue%1").arg(i));
      line->addWidget(value);
      column->addLayout(line);
    }
  }
  replaceIn(summaryHost_, summary_, strip);
}

// Makes the buttons of one customer, for a table cell or for a tile. The handlers capture the row
// by value: the page it comes from is local to refresh() and gone by the time of a click.
QWidget* CustomersWorkspace::rowActions(const CustomerCreditRow& row, bool tile) {
  auto* actions = new QWidget;
  actions->setObjectName(QStringLiteral("rowActions"));
  auto* line = new QHBoxLayout(actions);
  line->setContentsMargins(tile ? 0 : 4, 0, 4, 0);
  line->setSpacing(8);
  const bool credit = state_.isCreditMode();
  if (tile) {
    auto* view = new SVIconButton(
        QStringLiteral("visibility"), [this, row] { showCustomerDetail(row); },
        translated(QStringLiteral("View details")));
    view->setObjectName(QStringLiteral("viewCustomer"));
    line->addWidget(view);
  } else {
    auto* view = new SVButton(translated(QStringLiteral("View")), [this, row] { showCustomerDetail(row); },
                              {.variant = SVButtonVariant::ghost});
    view->setObjectName(QStringLiteral("viewCustomer"));
    line->addWidget(view);
  }
  // A balance of 0 or below leaves nothing to collect, so the button then gets an empty handler
  // and cannot start a payment. The explicit std::function is needed because a lambda and nullptr
  // have no common type for the conditional.
  const bool collectable = row.outstandingBalance > 0;
  auto* collect =
      new SVButton(translated(credit ? QStringLiteral("Collect Payment") : QStringLiteral("Collect")),
                   collectable ? std::function<void()>([this, row] { showPaymentDialog(row); }) : nullptr,
                   {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("payments")});
  collect->setObjectName(QStringLiteral("collectPayment"));
  line->addWidget(collect);
  if (credit) {
    auto* remind = new SVIconButton(
        QStringLiteral("message"), [this, row] { copyReminder(row); },
        translated(QStringLiteral("WhatsApp reminder")));
    remind->setObjectName(QStringLiteral("copyReminder"));
    line->addWidget(remind);
  }
  return actions;
}

// Creates the table on first use and afterwards only renews the buttons, the width of their column
// and the total height. The other cells come from the model, which refresh() has already filled.
void CustomersWorkspace::fillTable(const QList<CustomerCreditRow>& rows) {
  if (table_ == nullptr) {
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("customersTable"));
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    // The table is made tall enough for all its rows below, so vertical scrolling is left to the
    // page around it.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setStyleSheet(
        QStringLiteral("QTableView { border: 1px solid #E5E7EB; border-radius: 8px; background: white; }"
                       "QTableView::item { border-bottom: 1px solid #F1F5F9; padding-left: 8px; }"
                       "QHeaderView::section { background: #F8FAFC; color: #475569; border: none; "
                       "border-bottom: 1px solid #E5E7EB; padding: 8px; font-weight: 600; }"));
    QHeaderView* header = table_->horizontalHeader();
    header->setMinimumSectionSize(90);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the call for all columns, which would otherwise set this one back to Stretch.
    // The model has to be attached before this, since the column must exist.
    header->setSectionResizeMode(model_->actionColumn(), QHeaderView::Fixed);
    tableHost_->addWidget(table_);
  }
  int actionsWidth = 0;
  for (int r = 0; r < rows.size(); ++r) {
    QWidget* actions = rowActions(rows[r], false);
    // A Fixed column does not adapt to its content, so the widest set of buttons on the page
    // decides its width.
    actionsWidth = std::max(actionsWidth, actions->sizeHint().width());
    // The view takes ownership of the widget and deletes the one that was set at this index
    // before.
    table_->setIndexWidget(model_->index(r, model_->actionColumn()), actions);
  }
  table_->horizontalHeader()->resizeSection(model_->actionColumn(), actionsWidth + 8);
  // Heading, rows, 4 spare pixels and the horizontal scroll bar. Ten rows need 520, so with a
  // heading of 36 and a bar of 14 the table is 574 high. The bar is counted even while hidden, so
  // it does not cover the last row when it appears.
  table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() +
                         kRowHeight * static_cast<int>(rows.size()) + 4 +
                         table_->horizontalScrollBar()->sizeHint().height());
}

// Builds one card per customer for screens too narrow for the table. The list is returned without
// a parent, and replaceIn() puts it into the body.
QWidget* CustomersWorkspace::buildTiles(const QList<CustomerCreditRow>& rows) {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("customersTiles"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const bool credit = state_.isCreditMode();
  for (const CustomerCreditRow& row : rows) {
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* avatar = new QLabel(firstGrapheme(row.name));
    avatar->setObjectName(QStringLiteral("tileAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    // The radius is half of the fixed size of 40, which makes the label a circle.
    avatar->setStyleSheet(QStringLiteral(
        "QLabel { background: #DBEAFE; color: #1D4ED8; border-radius: 20px; font-weight: 600; }"));
    line->addWidget(avatar);

    QStringList details{state_.recordLabel(), row.phone};
    // A missing or empty city is left out, so no doubled separator appears: "9876543210 - Pune -
    // 12 days overdue" or "9876543210 - 12 days overdue" after the record label.
    if (row.city && !row.city->isEmpty()) details.append(*row.city);
    details.append(credit ? QString::number(row.daysOutstanding) + QStringLiteral(" days overdue")
                          : QStringLiteral("Spent ") + money(row.totalPurchases));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name =
        new ElidedLabel(row.name, posFont(PosTextStyle::titleSmall), PosColors::color(PosColors::text));
    name->setObjectName(QStringLiteral("tileName"));
    texts->addWidget(name);
    auto* detail = new ElidedLabel(details.join(QStringLiteral(" - ")), posFont(PosTextStyle::bodySmall),
                                   PosColors::color(PosColors::mutedText), 2);
    detail->setObjectName(QStringLiteral("tileDetail"));
    texts->addWidget(detail);
    // The texts take the spare width; the balance and the buttons keep their own.
    line->addLayout(texts, 1);
    auto* balance = plainLabel(money(row.outstandingBalance), posFont(PosTextStyle::titleSmall),
                               PosColors::color(PosColors::text));
    balance->setObjectName(QStringLiteral("tileBalance"));
    line->addWidget(balance);
    QWidget* actions = rowActions(row, true);
    QWidget* tileBody = content;
    if (oneLineTiles_) {
      line->addWidget(actions);
    } else {
      // Too narrow for the name beside the buttons: the buttons go under it.
      tileBody = new QWidget;
      auto* stack = new QVBoxLayout(tileBody);
      stack->setContentsMargins(0, 0, 0, 0);
      stack->setSpacing(8);
      stack->addWidget(content);
      stack->addWidget(actions, 0, Qt::AlignRight);
    }
    auto* tile = new SVCard(tileBody, {.variant = SVCardVariant::compact});
    tile->setObjectName(QStringLiteral("customerTile"));
    column->addWidget(tile);
  }
  return list;
}

// Stands in for the table when no row matches: a heading band with a message below it. The wording
// depends on the mode and the record label.
QWidget* CustomersWorkspace::buildEmptyTable() {
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("customersEmpty"));
  box->setMinimumHeight(260);
  box->setStyleSheet(QStringLiteral("#customersEmpty { border: 1px solid #E5E7EB; border-radius: 8px; }"));
  auto* column = new QVBoxLayout(box);
  // One pixel on each side keeps the heading band from covering the border.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  auto* band = new QWidget;
  band->setObjectName(QStringLiteral("emptyHeading"));
  band->setAttribute(Qt::WA_StyledBackground);
  band->setStyleSheet(QStringLiteral("#emptyHeading { background: #F1F5F9; }"));
  auto* bandRow = new QHBoxLayout(band);
  bandRow->setContentsMargins(12, 10, 12, 10);
  // These headings are written out here and not taken from the model. The translation is asked for
  // "Name" and the result is then put in capitals.
  for (const char* heading : {"Name", "Phone", "Balance", "Action"}) {
    auto* label = plainLabel(translated(QString::fromLatin1(heading)).toUpper(),
                             posFont(PosTextStyle::labelMedium), PosColors::color(PosColors::mutedText));
    bandRow->addWidget(label, 1);
  }
  column->addWidget(band);

  const bool credit = state_.isCreditMode();
  const QString label = state_.recordLabel();
  auto* area = new QWidget;
  area->setFixedHeight(210);
  area->setMaximumWidth(360);
  auto* centre = new QVBoxLayout(area);
  centre->setAlignment(Qt::AlignCenter);
  centre->setSpacing(6);
  auto* icon =
      MaterialIcon::label(credit ? QStringLiteral("account_balance_wallet") : QStringLiteral("groups"), 40,
                          PosColors::color(PosColors::primary));
  icon->setAlignment(Qt::AlignCenter);
  centre->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title =
      new QLabel(translated(credit ? QStringLiteral("No credit customers found.")
                                   : QStringLiteral("No ") + label + QStringLiteral(" records found.")));
  title->setObjectName(QStringLiteral("emptyTitle"));
  title->setFont(posFont(PosTextStyle::titleMedium));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  centre->addWidget(title);
  auto* message = new QLabel(translated(
      credit ? QStringLiteral("Credit customers will appear after credit billing.")
             : QStringLiteral("Create or bill a ") + label + QStringLiteral(" to show records here.")));
  message->setObjectName(QStringLiteral("emptyMessage"));
  message->setProperty("textRole", QStringLiteral("muted"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  centre->addWidget(message);
  column->addStretch();
  column->addWidget(area, 0, Qt::AlignHCenter);
  column->addStretch();
  return box;
}

// Hands the reminder text to the clipboard; this method sends nothing itself. The name is added
// after the translation, so it does not become part of the looked-up text.
void CustomersWorkspace::copyReminder(const CustomerCreditRow& row) {
  copyToClipboard(this, customerReminderText(row),
                  translated(QStringLiteral("Reminder copied for ") + row.name + "."));
}

void CustomersWorkspace::copyAllReminders() {
  const qsizetype count = state_.longOverdue().size();
  // The button is hidden when nobody is long overdue; this also keeps an empty text from replacing
  // what is on the clipboard.
  if (count == 0) return;
  copyToClipboard(this, state_.allRemindersText(),
                  translated(QStringLiteral("Reminders copied for %1 customers.").arg(count)));
}

// The common way to start a dialog flow. A QCoro task begins to run when it is called, so it has
// already reached its first wait or its end when it arrives here; an exception thrown until then
// is kept in the task. Messages from the guard are put into state_ and shown above the list.
void CustomersWorkspace::runFlow(QCoro::Task<void> flow) {
  runGuarded<void>(this, context_.crashLog, std::move(flow), {}, [this](const QString& message) {
    state_.setError(message);
    refresh();
  });
}

void CustomersWorkspace::showCreateCustomerDialog() { runFlow(createFlow()); }
void CustomersWorkspace::showPaymentDialog(const CustomerCreditRow& row) { runFlow(paymentFlow(row)); }
void CustomersWorkspace::showCustomerDetail(const CustomerCreditRow& row) { runFlow(detailFlow(row)); }

namespace {

// Runs `write` with `writing` set, so the write's own change signal is not taken for a
// change from elsewhere: the flow that writes reloads itself.
template <class Write>
auto writeWith(bool& writing, Write write) {
  writing = true;
  // The destructor clears the flag on a normal return and on an exception alike. If a failed write
  // left it set, the screen would ignore later changes from elsewhere. The flag covers only the
  // call itself: a signal delivered afterwards counts as a change from elsewhere.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{writing};
  return write();
}

}  // namespace

// Asks for the new customer, stores it, reloads the list, tells the rest of the program and
// confirms, in that order. A throw from the write skips the steps after it and reaches runFlow().
QCoro::Task<void> CustomersWorkspace::createFlow() {
  // The event loop keeps running while the dialog is open, so the screen can be destroyed
  // meanwhile; this pointer then turns null and the flow ends without touching members.
  QPointer<CustomersWorkspace> self(this);
  QPointer<CreateCustomerDialog> dialog = new CreateCustomerDialog(state_.recordLabel(), this);
  co_await awaitDialog(dialog);
  if (!self || !dialog) co_return;
  // Copied out before the dialog is discarded. An empty value means there is nothing to store.
  const std::optional<CreateCustomerInput> input = dialog->result();
  discard(dialog);
  if (!input) co_return;
  const CreateCustomerResult result =
      writeWith(writing_, [&] { return context_.repository.createCustomer(*input); });
  // After a failed reload load() has already shown its error, so the flow ends without a
  // notification or a confirmation.
  if (!load()) co_return;
  context_.notifyDataChanged();
  // Tested again because the notification runs handlers elsewhere, which could remove this screen.
  if (!self) co_return;
  showSnack(
      this,
      translated(QStringLiteral("Customer saved offline. Pending sync: %1").arg(result.pendingSyncCount)));
}

// Works like createFlow(), for a payment of one customer. The row is taken by value: the coroutine
// outlives the call, and the button whose handler held the row may be replaced by a refresh()
// while the dialog is open.
QCoro::Task<void> CustomersWorkspace::paymentFlow(CustomerCreditRow row) {
  QPointer<CustomersWorkspace> self(this);
  QPointer<RecordPaymentDialog> dialog = new RecordPaymentDialog(row, this);
  co_await awaitDialog(dialog);
  if (!self || !dialog) co_return;
  const std::optional<RecordCustomerPaymentInput> input = dialog->result();
  discard(dialog);
  if (!input) co_return;
  const RecordCustomerPaymentResult result =
      writeWith(writing_, [&] { return context_.repository.recordCustomerPayment(*input); });
  if (!load()) co_return;
  context_.notifyDataChanged();
  if (!self) co_return;
  // The balance comes from the result of the write, since row still holds the one from before the
  // payment.
  showSnack(this, translated(QStringLiteral("Payment saved. Balance ") + money(result.outstandingBalance) +
                             QStringLiteral(". Pending sync: ") + QString::number(result.pendingSyncCount)));
}

// Shows a customer's history and goes on to a payment if the sheet asks for one. Both lists are
// read before the sheet is made, so if a read fails no sheet opens and the error goes to
// runFlow().
QCoro::Task<void> CustomersWorkspace::detailFlow(CustomerCreditRow row) {
  QPointer<CustomersWorkspace> self(this);
  const QList<CustomerCreditLedgerRow> movements = context_.repository.loadCustomerCreditLedger(row.id);
  const QList<CustomerInvoiceHistoryRow> invoices = context_.repository.loadCustomerInvoiceHistory(row.id);
  QPointer<CustomerDetailSheet> sheet = new CustomerDetailSheet(row, state_.recordLabel(), movements,
                                                                invoices, row.outstandingBalance > 0, this);
  const int result = co_await awaitDialog(sheet);
  if (!self) co_return;
  // The result is already in hand, so the sheet can go before the payment dialog opens.
  discard(sheet);
  // Accepted leads on to collecting a payment. Awaiting that flow here keeps it under the same
  // guard, so its errors are reported in the same way.
  if (result == QDialog::Accepted) co_await paymentFlow(row);
}
