/*
 * Builds the expenses screen and runs its loads, edits and deletions. A stack shows a busy, failed
 * or ready page according to the state's phase, and load() moves that phase from loading to its
 * outcome. The ready page is rebuilt whole after each load or language change, while searching,
 * sorting and paging change the state and then call refreshReady(), which rewrites texts, totals
 * and rows in place. Adding, editing and deleting run as coroutines around a dialog and end in
 * afterChange(), which announces the change and loads again. Resizing switches the rows between
 * table and list and rearranges the header and filters.
 */
#include "features/expenses/expenses_workspace.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_scroll_page.h"
#include "app/kit/sv_select_input.h"
#include "app/toolkit/await_dialog.h"
#include "app/toolkit/busy_indicator.h"
#include "app/toolkit/date_picker.h"
#include "app/toolkit/flow_layout.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/offline/offline_repository.h"
#include "core/support/format_routines.h"
#include "core/support/text_routines.h"
#include "core/support/user_message.h"
#include "features/expenses/expense_form_dialog.h"
#include "features/expenses/expenses_table_model.h"

namespace {

QString rangeToggleStyle(bool open) {
  return open ? QStringLiteral(
                    "QPushButton { color: #2563EB; background: #EFF6FF; border: 1px solid #BFDBFE;"
                    " border-radius: 8px; padding: 8px 12px; }")
              : QStringLiteral(
                    "QPushButton { color: #111827; background: white; border: 1px solid #CBD5E1;"
                    " border-radius: 8px; padding: 8px 12px; }");
}

QFrame* tintedBox(const QString& name) {
  auto* box = new QFrame;
  box->setObjectName(name);
  // The selector names this one object. A plain QFrame rule would also reach the labels inside the
  // box, as QLabel is a QFrame, and draw a border round each.
  box->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F8FAFC; border: 1px solid #E5E7EB;"
                                    " border-radius: 8px; }")
                         .arg(name));
  return box;
}

QLabel* textLabel(const QString& text, const QString& name, QRgb color, int size = 14,
                  QFont::Weight weight = QFont::Normal) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setFont(posFont(size, weight));
  // QColor::name() gives the "#rrggbb" form that a style sheet accepts.
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                           .arg(PosColors::color(color).name()));
  return label;
}

// Out of the tree at once (so nothing finds it any more), deleted once the event that may
// have come from one of its buttons is over.
void discard(QWidget* widget) {
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

void clearLayout(QLayout* layout) {
  // Taking item 0 moves the rest up, so the loop ends when the layout is empty. The layout itself
  // stays and can be filled again.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) discard(widget);
    // A nested layout is its own item: its contents are cleared first, then the delete below frees
    // it.
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

}  // namespace

// The model belongs to the workspace and not to the ready page, so it outlives each rebuild and
// every new table is attached to the same one.
ExpensesWorkspace::ExpensesWorkspace(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      state_(context.repository.clock().now()),
      model_(new ExpensesTableModel(this)) {
  setObjectName(QStringLiteral("expensesWorkspace"));

  stack_ = new QStackedWidget;
  busyPage_ = new BusyIndicator;
  stack_->addWidget(busyPage_);

  auto* card = new SVCard(stack_);
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(16, 16, 16, 16);
  contentLayout->addWidget(card);
  contentLayout->addStretch();
  fillWithVerticalScroll(this, content, QStringLiteral("expensesScroll"));

  // A language change rebuilds the page from the state, so nothing chosen is lost.
  onLanguageChanged(this, [this] {
    // While loading there is no need to rebuild: the end of the load builds its page in the
    // language then in use.
    if (state_.phase() != LoadPhase::loading) showPhase();
  });
  // Must come last, since it shows the busy page at once and so needs the stack and that page to
  // exist.
  load();
}

void ExpensesWorkspace::load() {
  state_.beginLoad();
  showPhase();
  // The clock is read anew at each load, so a preset such as this month follows the date even when
  // the screen stays open for days.
  const DateRange range = state_.selectedRange(context_.repository.clock().now());
  // The first report of a session may still have to be built: that happens away from
  // the UI thread, and a newer load makes this one's answer go unused.
  runGuarded<DashboardReport>(
      this, loads_, context_.crashLog, context_.repository.loadDashboardReportApart(range.start, range.end),
      [this, generation = ++generation_](DashboardReport report) {
        // The rows are shown at the next turn of the event loop: reading the report and
        // building its widgets are two steps, neither of which holds the counter long.
        QTimer::singleShot(0, this, [this, generation, rows = std::move(report.expenseRows)]() mutable {
          // Checked here and not on arrival, because a newer load may start between the answer and
          // this turn of the loop.
          if (generation != generation_) return;
          state_.loadFinished(std::move(rows));
          showPhase();
        });
      },
      [this](const QString& message) {
        state_.loadFailed(message);
        showPhase();
      });
}

void ExpensesWorkspace::showPhase() {
  switch (state_.phase()) {
    case LoadPhase::loading: stack_->setCurrentWidget(busyPage_); return;
    case LoadPhase::failed: {
      // A second failure gets a fresh page with its own message. Losing its parent also takes the
      // old page out of the stack.
      if (failedPage_ != nullptr) discard(failedPage_);
      // The reason and a way to try again, instead of a dead end until the module is reopened.
      failedPage_ = new QWidget;
      failedPage_->setObjectName(QStringLiteral("expensesFailed"));
      auto* column = new QVBoxLayout(failedPage_);
      column->addWidget(new SVEmptyState(QStringLiteral("receipt_long"),
                                         svT(this, QStringLiteral("Expenses are not ready yet.")),
                                         state_.failure()));
      auto* retry = new SVButton(svT(this, QStringLiteral("Try again")), [this] { load(); },
                                 {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("refresh")});
      retry->setObjectName(QStringLiteral("retryLoad"));
      column->addWidget(retry, 0, Qt::AlignHCenter);
      stack_->addWidget(failedPage_);
      stack_->setCurrentWidget(failedPage_);
      return;
    }
    case LoadPhase::ready:
      // The page must exist before it is made current, as buildReadyPage() replaces the widget
      // readyPage_ points to.
      buildReadyPage();
      stack_->setCurrentWidget(readyPage_);
      return;
  }
}

void ExpensesWorkspace::buildReadyPage() {
  // The old page goes with all its children. The members that pointed into it are set again below,
  // before the refresh calls at the end use them.
  if (readyPage_ != nullptr) {
    stack_->removeWidget(readyPage_);
    discard(readyPage_);
  }
  readyPage_ = new QWidget;
  readyPage_->setObjectName(QStringLiteral("expensesReady"));
  auto* page = new QVBoxLayout(readyPage_);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(12);

  // Header: the count and total pill, then adding and refreshing.
  headerPill_ =
      textLabel(QString(), QStringLiteral("expensesHeaderPill"), PosColors::primary, 14, QFont::DemiBold);
  // This replaces the whole style that textLabel() set, colour included; the font stays, being set
  // apart from the style sheet.
  headerPill_->setStyleSheet(
      QStringLiteral("color: #1D4ED8; background: #EFF6FF; border: 1px solid #BFDBFE;"
                     " border-radius: 14px; padding: 4px 12px;"));
  auto* add = new SVButton(svT(this, QStringLiteral("Add expense")),
                           [this] { openExpenseDialog(std::nullopt); }, {.icon = QStringLiteral("add_card")});
  add->setObjectName(QStringLiteral("addExpense"));
  auto* refresh = new SVIconButton(
      QStringLiteral("refresh"), [this] { load(); }, svT(this, QStringLiteral("Refresh expenses")));
  refresh->setObjectName(QStringLiteral("refreshExpenses"));
  // The pill and the buttons spread apart; on a narrow screen the buttons wrap below.
  auto* buttons = new QWidget;
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addWidget(add);
  buttonRow->addWidget(refresh);
  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("expensesHeader"));
  // The filter lets eventFilter() follow the header's own width and stack its parts when they no
  // longer fit side by side.
  header_->installEventFilter(this);
  headerLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, header_);
  headerLayout_->setContentsMargins(0, 0, 0, 0);
  headerLayout_->addWidget(headerPill_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  // The stretch takes the spare width between the pill and the buttons. It is an item without a
  // widget, which eventFilter() allows for when it adds up the widths.
  headerLayout_->addStretch();
  headerLayout_->addWidget(buttons, 0, Qt::AlignRight);
  page->addWidget(header_);

  // Filters.
  filters_ = new QFrame;
  filters_->setObjectName(QStringLiteral("expenseFilters"));
  filters_->setStyleSheet(
      QStringLiteral("QFrame#expenseFilters { background: white; border: 1px solid #E5E7EB;"
                     " border-radius: 8px; }"));
  filters_->installEventFilter(this);
  filterLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, filters_);
  filterLayout_->setContentsMargins(12, 12, 12, 12);
  filterLayout_->setSpacing(10);
  // The field starts with the state's text, so a rebuild after a load or a language change keeps
  // the search.
  search_ = new SVInput({.text = state_.searchText(),
                         .hint = svT(this, QStringLiteral("Search vendor, description, category")),
                         .prefixIcon = QStringLiteral("search"),
                         .onChanged = [this](const QString& text) {
                           state_.setSearchText(text);
                           refreshReady();
                         }});
  search_->setObjectName(QStringLiteral("expenseSearch"));
  if (QLineEdit* edit = search_->lineEdit()) {
    // Connected once the field has been built, so cursor moves during its construction do not call
    // refreshReady() while much of the page is still to be made.
    connect(edit, &QLineEdit::cursorPositionChanged, this, [this] {
      state_.searchCursorMoved();
      refreshReady();
    });
  }
  rangeToggle_ = new QPushButton;
  rangeToggle_->setObjectName(QStringLiteral("rangeToggle"));
  rangeToggle_->setIcon(
      MaterialIcon::icon(QStringLiteral("calendar_month"), 18, PosColors::color(PosColors::icon)));
  rangeToggle_->setCursor(Qt::PointingHandCursor);
  // Opening the panel changes no rows, so only the toggle and the panel are redrawn and nothing is
  // loaded.
  connect(rangeToggle_, &QPushButton::clicked, this, [this] {
    state_.toggleRangePanel();
    refreshRangeToggle();
    refreshRangePanel();
  });
  // The items are keys, with "all" first; the first function below turns a key into its label, so
  // the state compares keys and not shown texts.
  QStringList categoryItems{ExpensesState::kAllCategories};
  categoryItems.append(expenseCategories());
  categoryFilter_ = SVSelectInput::create<QString>(
      categoryItems, state_.categoryFilter(), svT(this, QStringLiteral("Category")),
      [this](const QString& key) {
        return key == ExpensesState::kAllCategories ? svT(this, QStringLiteral("All")) : expenseLabel(key);
      },
      [this](const QString& key) {
        state_.setCategoryFilter(key);
        refreshReady();
      });
  categoryFilter_->setObjectName(QStringLiteral("expenseCategoryFilter"));
  QList<int> sortItems;
  // The select works on int here, so modes are cast on the way in and back again in both functions
  // below.
  for (ExpenseSortMode mode : kExpenseSortModes) sortItems.append(int(mode));
  sortFilter_ = SVSelectInput::create<int>(
      sortItems, int(state_.sortMode()), svT(this, QStringLiteral("Sort")),
      [this](const int& mode) { return svT(this, expenseSortName(ExpenseSortMode(mode))); },
      [this](const int& mode) {
        state_.setSortMode(ExpenseSortMode(mode));
        refreshReady();
      });
  sortFilter_->setObjectName(QStringLiteral("expenseSort"));
  page->addWidget(filters_);
  // This first call is also what puts the four controls into the layout. The frame may not have
  // its final width yet; eventFilter() lays them out again if the real width asks for the other
  // direction.
  layOutFilters();

  rangePanel_ = tintedBox(QStringLiteral("rangePanel"));
  // A layout made with a widget as parent installs itself there and is owned by it, so no pointer
  // is kept; refreshRangePanel() reaches it through layout().
  new FlowLayout(rangePanel_);
  rangePanel_->layout()->setContentsMargins(12, 12, 12, 12);
  page->addWidget(rangePanel_);

  totals_ = tintedBox(QStringLiteral("categoryTotals"));
  auto* totalsColumn = new QVBoxLayout(totals_);
  totalsColumn->setContentsMargins(12, 12, 12, 12);
  totalsColumn->addWidget(textLabel(svT(this, QStringLiteral("Category totals")),
                                    QStringLiteral("categoryTotalsTitle"), PosColors::text, 15,
                                    QFont::DemiBold));
  auto* pills = new QWidget;
  // refreshTotals() finds the container by this name, so both places must use the same text.
  pills->setObjectName(QStringLiteral("categoryTotalPills"));
  new FlowLayout(pills);
  totalsColumn->addWidget(pills);
  page->addWidget(totals_);

  // History: heading, the rows as a table or a list, and the pager.
  auto* history = new QWidget;
  auto* historyColumn = new QVBoxLayout(history);
  historyColumn->setContentsMargins(0, 0, 0, 0);
  historyColumn->setSpacing(8);
  auto* heading = new QHBoxLayout;
  heading->addWidget(textLabel(svT(this, QStringLiteral("Expense history")),
                               QStringLiteral("expenseHistoryTitle"), PosColors::text, 16, QFont::DemiBold));
  heading->addStretch();
  records_ = textLabel(QString(), QStringLiteral("expenseRecords"), PosColors::mutedText);
  heading->addWidget(records_);
  historyColumn->addLayout(heading);

  table_ = new QTableView;
  table_->setObjectName(QStringLiteral("expenseTable"));
  table_->setModel(model_);
  table_->verticalHeader()->hide();
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // refreshRows() makes the table as tall as its rows, so vertical scrolling is left to the page
  // around it.
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table_->setShowGrid(false);
  // The 52 is used again in refreshRows() for the table's height; the two must change together.
  table_->verticalHeader()->setDefaultSectionSize(52);
  table_->horizontalHeader()->setStretchLastSection(false);
  table_->horizontalHeader()->setMinimumSectionSize(90);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Follows the general call above, which would otherwise set this column to stretch too. It also
  // needs the model to be attached, as the header has no sections before that.
  table_->horizontalHeader()->setSectionResizeMode(ExpensesTableModel::action, QHeaderView::Fixed);
  table_->horizontalHeader()->resizeSection(ExpensesTableModel::action, 110);
  table_->horizontalHeader()->setStyleSheet(QStringLiteral(
      "QHeaderView::section { background: #F3F4F6; color: #374151; border: none; padding: 8px; }"));
  table_->setFrameShape(QFrame::NoFrame);
  // The headings are matched to columns by position and must keep the order of
  // ExpensesTableModel::Column.
  model_->setHeadings({svT(this, QStringLiteral("Date")), svT(this, QStringLiteral("Category")),
                       svT(this, QStringLiteral("Vendor")), svT(this, QStringLiteral("Description")),
                       svT(this, QStringLiteral("Payment")), svT(this, QStringLiteral("Amount")),
                       svT(this, QStringLiteral("Action"))});
  historyColumn->addWidget(table_);
  list_ = new QWidget;
  list_->setObjectName(QStringLiteral("expenseList"));
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);
  historyColumn->addWidget(list_);
  noRows_ = textLabel(svT(this, QStringLiteral("No expense found.")), QStringLiteral("noExpenseFound"),
                      PosColors::mutedText);
  noRows_->setAlignment(Qt::AlignCenter);
  noRows_->setMinimumHeight(64);
  historyColumn->addWidget(noRows_);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
  historyColumn->addWidget(divider);
  auto* pager = new QHBoxLayout;
  pager->addStretch();
  pageText_ = textLabel(QString(), QStringLiteral("expensePage"), PosColors::mutedText);
  pager->addWidget(pageText_);
  previous_ = new SVIconButton(
      QStringLiteral("chevron_left"),
      [this] {
        // The stored number moves first and refreshReady() then reads it back, together with the
        // state of both pager buttons.
        state_.previousPage();
        refreshReady();
      },
      svT(this, QStringLiteral("Previous page")));
  previous_->setObjectName(QStringLiteral("previousPage"));
  next_ = new SVIconButton(
      QStringLiteral("chevron_right"),
      [this] {
        state_.nextPage();
        refreshReady();
      },
      svT(this, QStringLiteral("Next page")));
  next_->setObjectName(QStringLiteral("nextPage"));
  pager->addWidget(previous_);
  pager->addWidget(next_);
  historyColumn->addLayout(pager);
  page->addWidget(new SVCard(history));

  stack_->addWidget(readyPage_);
  // The refresh calls stand at the end because they write to widgets made all through this method.
  refreshRangeToggle();
  refreshRangePanel();
  refreshReady();
}

void ExpensesWorkspace::layOutFilters() {
  if (filterLayout_ == nullptr) return;
  // Deleting the items taken out frees just the layout's wrappers; the controls remain children of
  // the frame and are added again below.
  const bool row = filters_->width() >= kFilterRowWidth;
  while (filterLayout_->count() > 0) delete filterLayout_->takeAt(0);
  filterLayout_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // In a row the search gets twice the share of each select: 800 shared pixels go 400, 200 and
  // 200, minimum sizes allowing. In a column the factors are 0, so no control is stretched in
  // height by them.
  filterLayout_->addWidget(search_, row ? 2 : 0);
  filterLayout_->addWidget(rangeToggle_, 0);
  filterLayout_->addWidget(categoryFilter_, row ? 1 : 0);
  filterLayout_->addWidget(sortFilter_, row ? 1 : 0);
  rangeToggle_->setSizePolicy(row ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (row) {
    // A fixed width sets both the minimum and the maximum, so the column case has to lift both or
    // the toggle would stay 150 wide.
    rangeToggle_->setFixedWidth(150);
  } else {
    rangeToggle_->setMinimumWidth(0);
    rangeToggle_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

void ExpensesWorkspace::refreshRangeToggle() {
  rangeToggle_->setText(svT(this, rangePresetName(state_.preset())));
  rangeToggle_->setStyleSheet(rangeToggleStyle(state_.rangePanelOpen()));
  rangeToggle_->setProperty("open", state_.rangePanelOpen());
}

void ExpensesWorkspace::refreshRangePanel() {
  rangePanel_->setVisible(state_.rangePanelOpen());
  QLayout* flow = rangePanel_->layout();
  // Emptied even when closing, so a closed panel holds no buttons and an opened one is filled from
  // the current preset and dates.
  clearLayout(flow);
  if (!state_.rangePanelOpen()) return;
  int index = 0;
  for (RangePreset preset : kRangePresets) {
    const bool current = preset == state_.preset();
    // The preset is captured by value, since the loop variable is gone by the time of the click.
    auto* button = new SVButton(svT(this, rangePresetName(preset)), [this, preset] { setRange(preset); },
                                {.variant = current ? SVButtonVariant::primary : SVButtonVariant::secondary});
    // The names count from 0 in the order of kRangePresets.
    button->setObjectName(QStringLiteral("rangePreset-%1").arg(index++));
    flow->addWidget(button);
  }
  auto* from =
      new SVButton(svT(this, QStringLiteral("From ") + dateLabel(state_.customDates().start)),
                   [this] { pickCustomDate(true); },
                   {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("calendar_today")});
  from->setObjectName(QStringLiteral("customStart"));
  auto* to = new SVButton(svT(this, QStringLiteral("To ") + dateLabel(state_.customDates().end)),
                          [this] { pickCustomDate(false); },
                          {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("event")});
  to->setObjectName(QStringLiteral("customEnd"));
  flow->addWidget(from);
  flow->addWidget(to);
}

void ExpensesWorkspace::refreshReady() {
  // There is nothing to write to until the first load has succeeded.
  if (readyPage_ == nullptr) return;
  headerPill_->setText(svT(this, state_.headerText()));
  records_->setText(svT(this, state_.recordsText()));
  pageText_->setText(svT(this, state_.pageText()));
  // Both questions go by the page shown, not the stored number: with one page of rows both buttons
  // are off, whatever page was stored.
  previous_->setEnabled(state_.canGoPrevious());
  next_->setEnabled(state_.canGoNext());
  refreshTotals();
  refreshRows();
}

void ExpensesWorkspace::refreshTotals() {
  const QList<ExpenseCategoryTotal> totals = state_.categoryTotals();
  // With no filtered rows the whole box goes, title included.
  totals_->setVisible(!totals.isEmpty());
  auto* pills = totals_->findChild<QWidget*>(QStringLiteral("categoryTotalPills"));
  // The old pills leave the tree before new ones with the same name are added, so a search by name
  // does not find both sets.
  clearLayout(pills->layout());
  for (const ExpenseCategoryTotal& total : totals) {
    auto* pill = new QFrame;
    pill->setObjectName(QStringLiteral("categoryTotalPill"));
    pill->setStyleSheet(
        QStringLiteral("QFrame#categoryTotalPill { background: white; border: 1px solid #E5E7EB;"
                       " border-radius: 14px; }"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    row->addWidget(textLabel(svT(this, expenseLabel(total.category)), QStringLiteral("categoryTotalLabel"),
                             PosColors::mutedText, 13));
    row->addWidget(textLabel(svT(this, money(total.total) + QStringLiteral(" (") +
                                           QString::number(total.count) + QStringLiteral(")")),
                             QStringLiteral("categoryTotalAmount"), PosColors::text, 13, QFont::DemiBold));
    pills->layout()->addWidget(pill);
  }
}

// Goes by the width of the whole window, not of this widget, so panels beside the workspace do not
// affect the choice.
bool ExpensesWorkspace::showsTable() const { return window()->width() >= kTableWidth; }

QWidget* ExpensesWorkspace::actionButtons(const ExpenseRow& row, int index) {
  auto* box = new QWidget;
  auto* buttons = new QHBoxLayout(box);
  buttons->setContentsMargins(4, 0, 4, 0);
  buttons->setSpacing(6);
  // The buttons keep a copy of the row, not its position, so they act on the right expense even if
  // the lists change before the click.
  auto* edit = new SVIconButton(
      QStringLiteral("edit"), [this, row] { openExpenseDialog(row); }, svT(this, QStringLiteral("Edit")));
  // The index is the row's place on its page, so the names start again at 0 on each page.
  edit->setObjectName(QStringLiteral("editExpense-%1").arg(index));
  auto* remove = new SVIconButton(
      QStringLiteral("delete_outline"), [this, row] { confirmDeleteExpense(row); },
      svT(this, QStringLiteral("Delete")));
  remove->setObjectName(QStringLiteral("deleteExpense-%1").arg(index));
  buttons->addWidget(edit);
  buttons->addWidget(remove);
  return box;
}

void ExpensesWorkspace::refreshRows() {
  const QList<ExpenseRow> rows = state_.pageRows();
  // Remembered so that resizeEvent() can tell when the other form is due.
  shownAsTable_ = showsTable();
  noRows_->setVisible(rows.isEmpty());
  // Done for both forms, so after a change to the table no hidden list rows are left with buttons
  // of the same names.
  clearLayout(listLayout_);
  if (shownAsTable_) {
    list_->hide();
    // Rows first, buttons after: the model reset removes the former buttons, and the new indexes
    // exist only once the rows are in.
    model_->setRows(rows);
    for (int i = 0; i < rows.size(); ++i)
      table_->setIndexWidget(model_->index(i, ExpensesTableModel::action), actionButtons(rows[i], i));
    table_->setVisible(!rows.isEmpty());
    // Room for the heading, the rows and a horizontal scroll bar: a full page of 20 rows takes 20
    // * 52 = 1040 pixels between the other two.
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + 52 * int(rows.size()) +
                           table_->horizontalScrollBar()->sizeHint().height());
    return;
  }
  table_->hide();
  // The hidden table gets the rows too; the reset removes the action buttons it held, which would
  // otherwise share their names with those of the list.
  model_->setRows(rows);
  list_->setVisible(!rows.isEmpty());
  for (int i = 0; i < rows.size(); ++i) {
    const ExpenseRow& row = rows[i];
    auto* entry = new QWidget;
    entry->setObjectName(QStringLiteral("expenseListRow"));
    auto* line = new QHBoxLayout(entry);
    line->setContentsMargins(0, 8, 0, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(expenseLabel(row.category), QStringLiteral("expenseListCategory"),
                               PosColors::text, 14, QFont::DemiBold));
    QStringList parts{dateLabel(row.date), expenseMethodLabel(row.paymentMethod)};
    // Missing and empty texts are left out rather than shown as a dash, so no separator stands
    // without a text after it.
    if (row.vendorName && !row.vendorName->isEmpty()) parts << *row.vendorName;
    if (row.description && !row.description->isEmpty()) parts << *row.description;
    auto* details = textLabel(parts.join(QStringLiteral(" - ")), QStringLiteral("expenseListDetails"),
                              PosColors::mutedText, 12);
    details->setWordWrap(true);
    texts->addWidget(details);
    // The factor gives the texts the spare width, which keeps the amount and the buttons at the
    // right edge.
    line->addLayout(texts, 1);
    line->addWidget(textLabel(money(row.amount), QStringLiteral("expenseListAmount"), PosColors::text, 14,
                              QFont::DemiBold));
    line->addWidget(actionButtons(row, i));
    listLayout_->addWidget(entry);
  }
}

void ExpensesWorkspace::setRange(RangePreset preset) {
  state_.setPreset(preset);
  // The presets' highlighting needs no refresh here, because the page is rebuilt when the load
  // ends.
  load();
}

void ExpensesWorkspace::pickCustomDate(bool start) {
  pickCustomRangeDate(this, context_.crashLog, context_.repository.clock().now(), state_.customDates(), start,
                      [this, start](const DateTime& day) {
                        if (start)
                          state_.pickCustomStart(day);
                        else
                          state_.pickCustomEnd(day);
                        load();
                      });
}

void ExpensesWorkspace::openExpenseDialog(const std::optional<ExpenseRow>& row) {
  // No success handler is given, as the coroutine confirms by itself through afterChange(); a
  // failure shows its message in a snack bar.
  runGuarded<void>(this, context_.crashLog, runExpenseDialog(row), {},
                   [this](const QString& message) { showSnack(this, message); });
}

void ExpensesWorkspace::confirmDeleteExpense(const ExpenseRow& row) {
  runGuarded<void>(this, context_.crashLog, runDelete(row), {},
                   [this](const QString& message) { showSnack(this, message); });
}

// The row is taken by value: the coroutine outlives the call that started it, and a reference
// could point to a row that is gone when the dialog closes.
QCoro::Task<void> ExpensesWorkspace::runExpenseDialog(std::optional<ExpenseRow> row) {
  QPointer<ExpensesWorkspace> self(this);
  QPointer<ExpenseFormDialog> dialog =
      new ExpenseFormDialog(row, context_.repository.clock(), context_.crashLog, this);
  const int result = co_await awaitDialog(dialog);
  // The workspace may be destroyed while the dialog is open, and the dialog, as its child, with
  // it. No member may be touched before this check.
  if (!self || !dialog) co_return;
  // Read before the dialog is given up for deletion. Cancelling also passes this way, so the
  // dialog is released in both cases.
  const ExpenseFormState::Submission submission = dialog->submission();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  // A refusal of the facade reaches the guard's error handler as its own sentence.
  qint64 pending = 0;
  // The type held by the submission decides between adding and updating; with neither, the
  // coroutine ends without a change or a confirmation.
  if (const auto* add = std::get_if<AddExpenseInput>(&submission)) {
    pending = context_.repository.addExpense(*add).pendingSyncCount;
  } else if (const auto* update = std::get_if<UpdateExpenseInput>(&submission)) {
    pending = context_.repository.updateExpense(*update).pendingSyncCount;
  } else {
    co_return;
  }
  // Kept as the last step, since the workspace may no longer exist when afterChange() returns.
  afterChange(QStringLiteral("Expense saved. Pending sync: ") + QString::number(pending));
}

QCoro::Task<void> ExpensesWorkspace::runDelete(ExpenseRow row) {
  QPointer<ExpensesWorkspace> self(this);
  QPointer<QDialog> dialog = makeDeleteExpenseDialog(row, this);
  const int result = co_await awaitDialog(dialog);
  // Checked before the dialog, because everything after it uses the workspace; the dialog has its
  // own check and may be gone already.
  if (!self) co_return;
  if (dialog) dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  // Reached on acceptance alone; closing the dialog in another way leaves the expense as it is.
  const qint64 pending = context_.repository.deleteExpense(row.expenseId).pendingSyncCount;
  afterChange(QStringLiteral("Expense deleted. Pending sync: ") + QString::number(pending));
}

void ExpensesWorkspace::afterChange(const QString& confirmation) {
  // The listeners told of the change may destroy this workspace, so it is checked again before
  // loading.
  QPointer<ExpensesWorkspace> self(this);
  context_.notifyDataChanged();
  if (!self) return;
  load();
  showSnack(this, svT(this, confirmation));
}

void ExpensesWorkspace::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rows are rebuilt just when the window crosses kTableWidth, not at each step of a resize. The
  // search field is not touched, so it keeps its text and focus.
  if (readyPage_ != nullptr && showsTable() != shownAsTable_) refreshRows();
}

bool ExpensesWorkspace::eventFilter(QObject* watched, QEvent* event) {
  // header_ points into the newest page, so a late resize of a discarded header does not match.
  if (watched == header_ && event->type() == QEvent::Resize) {
    // The three items have two gaps between them. A pill of 260 and buttons of 200 with a spacing
    // of 6 need 472: a width of 480 keeps the row, 460 stacks them.
    int needed = headerLayout_->spacing() * 2;
    for (int i = 0; i < headerLayout_->count(); ++i)
      if (QWidget* widget = headerLayout_->itemAt(i)->widget()) needed += widget->sizeHint().width();
    const auto direction = header_->width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (headerLayout_->direction() != direction) headerLayout_->setDirection(direction);
  }
  if (watched == filters_ && event->type() == QEvent::Resize) {
    const bool row = filters_->width() >= kFilterRowWidth;
    // Laid out again only when the direction has to change, so an ordinary resize does not take
    // the controls out and put them back.
    if (row != (filterLayout_->direction() == QBoxLayout::LeftToRight)) layOutFilters();
  }
  // The event is passed on after looking at it, so the header and the filter frame still handle
  // their own resize.
  return QWidget::eventFilter(watched, event);
}
