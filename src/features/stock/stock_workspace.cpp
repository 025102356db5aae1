/*
 * Runs the stock screen: it loads the catalogue, draws the filtered page of products or the
 * service list, and carries out adding, editing, adjusting, history, import and export. What is
 * shown lives in state_; a flow changes state_ and then calls refresh(), or refreshList() when
 * only the counts, rows and pager can differ. The flows are coroutines that may outlive the
 * widget, so after an await they check a QPointer to it before using its members. Slow catalogue
 * and file work runs on worker threads over copied data, while repository writes run on the UI
 * thread with ownWrite_ set around them.
 */
#include "features/stock/stock_workspace.h"

#include <QCoroFuture>
#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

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
#include "app/toolkit/bottom_sheet.h"
#include "app/toolkit/file_dialogs.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/offline/data_changes.h"
#include "core/offline/offline_repository.h"
#include "core/stock/inventory_import_export_service.h"
#include "core/storage/image_asset_files.h"
#include "core/storage/whole_file_writer.h"
#include "core/support/user_message.h"
#include "core/values/clock.h"
#include "core/values/state_error.h"
#include "features/stock/adjust_stock_dialog.h"
#include "features/stock/import_preview_dialog.h"
#include "features/stock/product_dialog.h"
#include "features/stock/product_form_rules.h"
#include "features/stock/stock_history_sheet.h"

namespace {

// One instance that lives until the program ends, so a reference handed to a dialog stays valid
// however long the dialog is open.
const Clock& wallClock() {
  static const SystemClock clock;
  return clock;
}

// The style sheet gets its colours through QColor::name(), which drops the alpha byte: 0xFFB45309
// becomes "#b45309". The text is left empty for refreshList() to fill.
QLabel* pill(const QString& objectName, QRgb foreground, QRgb background, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; padding: 4px 10px; "
                     "font-weight: 600; }")
          .arg(QColor::fromRgba(foreground).name(), QColor::fromRgba(background).name()));
  return label;
}

// The spinner the loading card shows.
class Spinner final : public QWidget {
 public:
  explicit Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(36, 36);
    // A tick every 40 ms turns the ring 12 degrees, so a full turn takes 30 ticks or 1.2 seconds.
    startTimer(40);
  }

 protected:
  void timerEvent(QTimerEvent*) override {
    angle_ = (angle_ + 12) % 360;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The inset of 3 pixels on each side leaves a 30 by 30 square for the ring, so its stroke is
    // not cut off at the widget's edge.
    ProgressRing::paint(painter, QRectF(rect()).adjusted(3, 3, -3, -3), PosColors::color(PosColors::primary),
                        angle_, 3);
  }

 private:
  int angle_ = 0;
};

// Reads every product off the UI thread and prepares it for filtering there too.
QCoro::Task<std::shared_ptr<StockCatalog>> readCatalog(OfflineRepository& repository) {
  QList<StockListItem> items = co_await repository.searchStockItemsApart();
  // The list is moved into the worker, so a large catalogue isn't copied on its way there. The
  // future gets a name of its own before it is awaited.
  QFuture<std::shared_ptr<StockCatalog>> building = QtConcurrent::run(&StockCatalog::build, std::move(items));
  co_return co_await building;
}

}  // namespace

// The widgets must exist before load(true) runs, because that call draws the loading card at once
// through refresh(). The service template is settled here for the life of the screen and decides
// what load() reads and which card refresh() shows.
StockWorkspace::StockWorkspace(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      isService_(context.profile.businessTemplate == BusinessTemplate::service) {
  setObjectName(QStringLiteral("stockWorkspace"));
  build();
  onLanguageChanged(this, [this] {
    // Widgets are removed with deleteLater() because deleting one right here would change the
    // children() list while the loop walks it.
    for (QObject* child : children()) {
      // An open dialog stays: its flow is still waiting for it.
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget != nullptr && qobject_cast<QDialog*>(widget) == nullptr) widget->deleteLater();
    }
    // The old layout has to go at once: Qt doesn't install a second layout on a widget that still
    // has one, and build() creates a new one. State survives the rebuild, so search text, filters
    // and page stay as they were.
    delete layout();
    build();
    refresh();
  });
  // A change made elsewhere (a pull from the cloud, another screen) reloads quietly; this
  // screen's own changes reload in their flows.
  connect(&context_.changes, &DataChanges::stockChanged, this, [this] {
    // ownWrite_ mutes the signal while one of this screen's writes is running. A load that shows
    // the progress card mutes it as well, since its result is about to replace the list anyway.
    // The reload passes false, so the current list stays visible until the new one is ready.
    if (!ownWrite_ && !state_.loading) QCoro::Task<void> running = load(false);
  });
  // A QCoro task starts at once and goes on after its handle is destroyed, so the local variable
  // merely takes the return value. The same pattern starts the other flows from plain callbacks.
  QCoro::Task<void> running = load(true);
}

QString StockWorkspace::text(const QString& english) const { return svT(this, english); }

// Creates the three cards that refresh() switches between: loading, service catalogue and stock
// list. It runs at start and again after a language change, so it must reset or replace the widget
// pointers kept in members. pager_ is cleared first because refreshList() deletes whatever it
// points to, and the old pager already goes away with its holder.
void StockWorkspace::build() {
  // A rebuild drops the old widgets with their holders.
  pager_ = nullptr;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);

  auto* progressContent = new QWidget();
  auto* progressLayout = new QVBoxLayout(progressContent);
  progressLayout->addStretch();
  progressLayout->addWidget(new Spinner(progressContent), 0, Qt::AlignCenter);
  progressLayout->addStretch();
  progress_ = new SVCard(progressContent);
  progress_->setObjectName(QStringLiteral("stockLoading"));
  stack_->addWidget(progress_);

  serviceHolder_ = new QWidget();
  auto* serviceLayout = new QVBoxLayout(serviceHolder_);
  serviceLayout->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(serviceHolder_);

  auto* mainContent = new QWidget();
  auto* mainLayout = new QVBoxLayout(mainContent);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(12);
  mainLayout->addWidget(buildHeader());
  mainLayout->addWidget(buildToolbar());
  error_ = new QLabel(mainContent);
  error_->setObjectName(QStringLiteral("stockError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color: %1;").arg(PosColors::color(PosColors::error).name()));
  mainLayout->addWidget(error_);
  // An inner stack swaps the rows for the empty panel while the header, toolbar and error line
  // stay in view, so a search without hits can still be changed.
  listStack_ = new QStackedWidget(mainContent);
  list_ = new StockListView(
      context_.profile.businessTemplate,
      [this](StockAction action, const StockListItem& item) { runAction(action, item); }, listStack_);
  empty_ = makeStockEmptyPanel([this] { QCoro::Task<void> running = showAddProductDialog(); }, listStack_);
  listStack_->addWidget(list_);
  listStack_->addWidget(empty_);
  mainLayout->addWidget(listStack_, 1);
  pagerHolder_ = new QWidget(mainContent);
  auto* pagerLayout = new QVBoxLayout(pagerHolder_);
  pagerLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->addWidget(pagerHolder_);
  main_ = new SVCard(mainContent);
  main_->setObjectName(QStringLiteral("stockCard"));
  stack_->addWidget(main_);
}

// Builds both header forms at once and shows one of them, so a resize merely switches visibility.
// The buttons that start file operations are gathered in fileButtons_, which lets refresh()
// disable them together; the "Add product" buttons are left out and stay usable during an export.
QWidget* StockWorkspace::buildHeader() {
  auto* holder = new QWidget();
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  // After a rebuild the list would otherwise still point to buttons of the old header, and
  // refresh() would call into them.
  fileButtons_.clear();

  // From 820 wide: title, the file buttons and "Add product" on one row.
  wideHeader_ = new QWidget(holder);
  auto* wide = new QHBoxLayout(wideHeader_);
  wide->setContentsMargins(0, 0, 0, 0);
  wide->addWidget(MaterialIcon::label(QStringLiteral("inventory_2"), 26, PosColors::color(PosColors::primary),
                                      wideHeader_));
  auto* title = new QLabel(text(QStringLiteral("Stock records")), wideHeader_);
  title->setFont(posFont(PosTextStyle::titleLarge));
  wide->addWidget(title);
  wide->addStretch();
  const QList<std::pair<QString, std::function<void()>>> fileActions{
      {QStringLiteral("Template"), [this] { QCoro::Task<void> running = downloadImportTemplate(); }},
      {QStringLiteral("Import"), [this] { QCoro::Task<void> running = importInventory(); }},
      {QStringLiteral("Export"), [this] { QCoro::Task<void> running = chooseInventoryExport(); }}};
  for (const auto& [label, action] : fileActions) {
    auto* button = new SVButton(text(label), action, {.variant = SVButtonVariant::secondary}, wideHeader_);
    // The object name is made from the English label, so it stays the same in each language:
    // "fileTemplate", "fileImport" and "fileExport".
    button->setObjectName(QStringLiteral("file") + label);
    fileButtons_ << button;
    wide->addWidget(button);
  }
  auto* add = new SVButton(
      text(QStringLiteral("Add product")), [this] { QCoro::Task<void> running = showAddProductDialog(); },
      {.icon = QStringLiteral("add")}, wideHeader_);
  add->setObjectName(QStringLiteral("addProduct"));
  wide->addWidget(add);
  holderLayout->addWidget(wideHeader_);

  // Below 820: the title on its own line, then "Add product" and the actions sheet button.
  compactHeader_ = new QWidget(holder);
  auto* compact = new QVBoxLayout(compactHeader_);
  compact->setContentsMargins(0, 0, 0, 0);
  auto* titleRow = new QHBoxLayout();
  titleRow->addWidget(MaterialIcon::label(QStringLiteral("inventory_2"), 24,
                                          PosColors::color(PosColors::primary), compactHeader_));
  titleRow->addWidget(
      new ElidedLabel(text(QStringLiteral("Stock records")), posFont(PosTextStyle::titleLarge),
                      PosColors::color(PosColors::heading), 1, compactHeader_),
      1);
  compact->addLayout(titleRow);
  auto* buttons = new QHBoxLayout();
  auto* compactAdd = new SVButton(
      text(QStringLiteral("Add product")), [this] { QCoro::Task<void> running = showAddProductDialog(); },
      {.icon = QStringLiteral("add"), .fullWidth = true}, compactHeader_);
  compactAdd->setObjectName(QStringLiteral("addProductCompact"));
  buttons->addWidget(compactAdd, 1);
  auto* more = new SVIconButton(
      QStringLiteral("more_horiz"), [this] { QCoro::Task<void> running = showInventoryActionsSheet(); },
      text(QStringLiteral("More inventory actions")), compactHeader_);
  more->setObjectName(QStringLiteral("moreInventoryActions"));
  fileButtons_ << more;
  buttons->addWidget(more);
  compact->addLayout(buttons);
  holderLayout->addWidget(compactHeader_);
  // A rebuild can happen during a file operation, so the new buttons take over its state instead
  // of starting enabled.
  for (QWidget* button : fileButtons_) button->setEnabled(!state_.fileOperationRunning);
  // The visibility is set here as well as in resizeEvent(), because a rebuild at an unchanged size
  // need not bring a resize event.
  const bool isWide = width() >= kWideFrom;
  wideHeader_->setVisible(isWide);
  compactHeader_->setVisible(!isWide);
  return holder;
}

// Builds the count pills, the search field, the filter button and an empty filter panel. The pill
// texts come from refreshList() and the panel's dropdowns from refresh(), so nothing here depends
// on loaded data except the search text, which is restored from state_.
QWidget* StockWorkspace::buildToolbar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("stockToolbar"));
  bar->setStyleSheet(
      QStringLiteral("QWidget#stockToolbar { background: %1; border: 1px solid %2; border-radius: 8px; }")
          .arg(PosColors::color(PosColors::pageBackground).name(),
               PosColors::color(PosColors::border).name()));
  auto* layout = new QVBoxLayout(bar);
  auto* strip = new QHBoxLayout();
  productsPill_ = pill(QStringLiteral("productsPill"), PosColors::heading, PosColors::border, bar);
  lowPill_ = pill(QStringLiteral("lowPill"), 0xFFB45309, 0xFFFEF3C7, bar);
  outPill_ = pill(QStringLiteral("outPill"), PosColors::error, 0xFFFEE2E2, bar);
  shown_ = pill(QStringLiteral("shownCount"), PosColors::mutedText, PosColors::surface, bar);
  strip->addWidget(productsPill_);
  strip->addWidget(lowPill_);
  strip->addWidget(outPill_);
  strip->addStretch();
  strip->addWidget(shown_);
  layout->addLayout(strip);

  auto* searchRow = new QHBoxLayout();
  search_ = new SVInput({.text = state_.searchText(),
                         .hint = text(QStringLiteral("Search by product name or HSN")),
                         .prefixIcon = QStringLiteral("search"),
                         .onChanged =
                             [this](const QString& value) {
                               // Typing calls refreshList() rather than refresh(), so a keystroke
                               // updates counts, rows and pager without rebuilding the filter
                               // dropdowns.
                               state_.setSearchText(value);
                               refreshList();
                             }},
                        bar);
  search_->setObjectName(QStringLiteral("stockSearch"));
  searchRow->addWidget(search_, 1);
  filters_ = new QToolButton(bar);
  filters_->setObjectName(QStringLiteral("stockFilters"));
  filters_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  filters_->setMinimumHeight(40);
  connect(filters_, &QToolButton::clicked, this, [this] {
    state_.filterPanelOpen = !state_.filterPanelOpen;
    refresh();
  });
  searchRow->addWidget(filters_);
  layout->addLayout(searchRow);

  filterPanel_ = new QWidget(bar);
  filterPanel_->setObjectName(QStringLiteral("stockFilterPanel"));
  new QHBoxLayout(filterPanel_);
  filterPanel_->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(filterPanel_);
  return bar;
}

void StockWorkspace::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Guards against a resize that arrives before build() has made the two headers.
  if (wideHeader_ == nullptr) return;
  const bool isWide = width() >= kWideFrom;
  wideHeader_->setVisible(isWide);
  compactHeader_->setVisible(!isWide);
}

// Brings the widgets in line with state_ and can be called after any change to it. Loading takes
// precedence over everything else, so an error stored while state_.loading is still set stays
// hidden behind the progress card. The service template ends at its own card, and the stock branch
// finishes with refreshList().
void StockWorkspace::refresh() {
  if (state_.loading) {
    stack_->setCurrentWidget(progress_);
    return;
  }
  if (isService_) {
    QLayout* serviceLayout = serviceHolder_->layout();
    // takeAt() hands over the layout item but not its widget, which still belongs to its parent.
    // Both are deleted, or the previous card would stay in the holder beside the new one.
    while (QLayoutItem* item = serviceLayout->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    serviceLayout->addWidget(makeServiceCatalogCard(state_.services, serviceHolder_));
    stack_->setCurrentWidget(serviceHolder_);
    return;
  }
  stack_->setCurrentWidget(main_);
  for (QWidget* button : fileButtons_) button->setEnabled(!state_.fileOperationRunning);
  error_->setVisible(state_.errorText.has_value());
  error_->setText(state_.errorText.value_or(QString()));

  const bool open = state_.filterPanelOpen;
  filters_->setText(text(state_.filtersButtonText()));
  filters_->setIcon(MaterialIcon::icon(open ? QStringLiteral("filter_alt") : QStringLiteral("filter_list"),
                                       18, PosColors::color(open ? PosColors::primary : PosColors::icon)));
  filters_->setStyleSheet(
      open ? QStringLiteral("QToolButton { border: 1px solid %1; background: %2; color: %1; "
                            "border-radius: 8px; padding: 4px 10px; }")
                 .arg(PosColors::color(PosColors::primary).name(),
                      PosColors::color(PosColors::paleSelection).name())
           : QStringLiteral("QToolButton { border: 1px solid %1; background: white; border-radius: 8px; "
                            "padding: 4px 10px; }")
                 .arg(PosColors::color(PosColors::outlinedBorder).name()));
  filters_->setProperty("highlighted", open);

  QLayout* panel = filterPanel_->layout();
  // The dropdowns are thrown away on each refresh and built again only while the panel is open, so
  // their choices and current values come straight from state_.
  while (QLayoutItem* item = panel->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  filterPanel_->setVisible(open);
  if (open) {
    const QList<QVariant> tabs{static_cast<int>(StockTab::all), static_cast<int>(StockTab::low)};
    auto* status = new SVSelectInput(
        tabs, static_cast<int>(state_.tab()), text(QStringLiteral("Status")),
        [this](const QVariant& tab) {
          return tab.toInt() == static_cast<int>(StockTab::low) ? text(state_.lowStockChoiceText())
                                                                : text(QStringLiteral("All products"));
        },
        [this](const QVariant& tab) {
          state_.setTab(static_cast<StockTab>(tab.toInt()));
          // refresh() deletes this very dropdown, whose callback is still running. Queuing the
          // call lets the callback return first, and Qt drops it if the workspace is destroyed
          // before then. The category and sort dropdowns do the same.
          QMetaObject::invokeMethod(
              this, [this] { refresh(); }, Qt::QueuedConnection);
        },
        filterPanel_);
    status->setObjectName(QStringLiteral("statusDropdown"));
    // The empty string comes first and stands for no category filter; the label function shows it
    // as "All categories".
    QList<QVariant> categories{QString()};
    for (const QString& category : product_form::categories()) categories << category;
    auto* category = new SVSelectInput(
        categories, state_.category(), text(QStringLiteral("Category")),
        [this](const QVariant& value) {
          return value.toString().isEmpty() ? text(QStringLiteral("All categories")) : value.toString();
        },
        [this](const QVariant& value) {
          state_.setCategory(value.toString());
          QMetaObject::invokeMethod(
              this, [this] { refresh(); }, Qt::QueuedConnection);
        },
        filterPanel_);
    category->setObjectName(QStringLiteral("categoryDropdown"));
    const QList<QVariant> sorts{static_cast<int>(StockSort::name), static_cast<int>(StockSort::stockAsc),
                                static_cast<int>(StockSort::price)};
    auto* sort = new SVSelectInput(
        sorts, static_cast<int>(state_.sort()), text(QStringLiteral("Sort")),
        [this](const QVariant& value) {
          switch (static_cast<StockSort>(value.toInt())) {
            case StockSort::stockAsc: return text(QStringLiteral("Stock"));
            case StockSort::price: return text(QStringLiteral("Price"));
            case StockSort::name: break;
          }
          return text(QStringLiteral("Name"));
        },
        [this](const QVariant& value) {
          state_.setSort(static_cast<StockSort>(value.toInt()));
          QMetaObject::invokeMethod(
              this, [this] { refresh(); }, Qt::QueuedConnection);
        },
        filterPanel_);
    sort->setObjectName(QStringLiteral("sortDropdown"));
    panel->addWidget(status);
    panel->addWidget(category);
    panel->addWidget(sort);
  }
  refreshList();
}

// Updates what depends on search, filters and page: the pills, the filter button's text, the rows
// and the pager. The view receives just the current page, not the whole filtered list.
void StockWorkspace::refreshList() {
  if (productsPill_ == nullptr) return;
  productsPill_->setText(QString::number(state_.productCount()) + QLatin1Char(' ') +
                         text(QStringLiteral("Products")));
  lowPill_->setText(QString::number(state_.lowCount()) + QLatin1Char(' ') + text(QStringLiteral("Low")));
  outPill_->setText(QString::number(state_.outCount()) + QLatin1Char(' ') + text(QStringLiteral("Out")));
  shown_->setText(text(state_.shownText()));
  filters_->setText(text(state_.filtersButtonText()));
  const bool any = state_.filteredCount() > 0;
  listStack_->setCurrentWidget(any ? static_cast<QWidget*>(list_) : empty_);
  list_->setRows(state_.pagedItems());
  // The pager is built anew because its summary and its usable buttons change with the page.
  // pager_ is set to null straight away, since the early return below would otherwise leave a
  // dangling pointer for the next call to delete.
  delete pager_;
  pager_ = nullptr;
  if (!any) return;
  SVPaginationBarOptions options{.summary = text(state_.pagerText()),
                                 .previousTooltip = text(QStringLiteral("Previous page")),
                                 .nextTooltip = text(QStringLiteral("Next page"))};
  // A callback is set only when there is a page to go to, so on the first page onPrevious stays
  // unset and on the last page onNext does.
  if (state_.hasPreviousPage()) {
    options.onPrevious = [this] {
      state_.previousPage();
      // Queued because refreshList() deletes the pager whose button is being handled.
      QMetaObject::invokeMethod(
          this, [this] { refreshList(); }, Qt::QueuedConnection);
    };
  }
  if (state_.hasNextPage()) {
    options.onNext = [this] {
      state_.nextPage();
      QMetaObject::invokeMethod(
          this, [this] { refreshList(); }, Qt::QueuedConnection);
    };
  }
  pager_ = new SVPaginationBar(options, pagerHolder_);
  pager_->setObjectName(QStringLiteral("stockPager"));
  pagerHolder_->layout()->addWidget(pager_);
}

// Starts the flow for a row's action. The flows take the item by value, so each keeps its own copy
// while its dialog is open, even if a reload replaces the rows in the meantime.
void StockWorkspace::runAction(StockAction action, const StockListItem& item) {
  switch (action) {
    case StockAction::add:
    case StockAction::reduce: {
      QCoro::Task<void> running = showAdjustDialog(item, action == StockAction::reduce);
      return;
    }
    case StockAction::history: {
      QCoro::Task<void> running = showStockHistory(item);
      return;
    }
    case StockAction::edit: {
      QCoro::Task<void> running = showEditProductDialog(item);
      return;
    }
  }
}

// The message shows only once state_.loading is false, so a caller that has set it must clear it
// first. The text stays until the next load, adjustment or file operation resets it.
void StockWorkspace::showFailure(const QString& message) {
  state_.errorText = message;
  refresh();
}

// Reads the catalogue, or the services for that template, and redraws. Several loads may overlap;
// the number taken from loads_ lets just the latest one store its result. Failures are caught here
// and become the error text, so a caller awaiting load() goes on normally, and a failed read
// leaves the previous catalogue in place.
QCoro::Task<void> StockWorkspace::load(bool showProgress) {
  QPointer<StockWorkspace> self(this);
  const int number = loads_.begin();
  state_.errorText.reset();
  if (showProgress) {
    state_.loading = true;
    refresh();
  }
  // These references are taken before the await, because the workspace and its context_ may be
  // gone when the coroutine resumes.
  OfflineRepository& repository = context_.repository;
  const CrashLogService& crashLog = context_.crashLog;
  try {
    if (isService_) {
      const std::optional<OfflineDatabaseState> stored = repository.load();
      state_.services = stored ? stored->services : QList<LocalServiceItem>();
    } else {
      std::shared_ptr<StockCatalog> catalog = co_await readCatalog(repository);
      // A load that has been overtaken leaves without clearing state_.loading, so the newer load's
      // progress card stays until that one finishes.
      if (!self || !loads_.isCurrent(number)) co_return;
      state_.setCatalog(std::move(catalog));
    }
  } catch (...) {
    const QString message =
        userMessageOf(std::current_exception(), crashLog, QStringLiteral("StockWorkspace"));
    if (!self || !loads_.isCurrent(number)) co_return;
    state_.errorText = message;
  }
  state_.loading = false;
  refresh();
}

// Tells the rest of the app first and then shows the message. The caller must already have updated
// state_, as no reload is started here.
void StockWorkspace::afterChange(const QString& snack) {
  context_.notifyDataChanged();
  showSnack(this, snack);
}

// Asks for a product, stores it and reloads the whole catalogue. The form is read before the
// dialog is released, and its input is dropped unless the dialog was accepted.
QCoro::Task<void> StockWorkspace::showAddProductDialog() {
  QPointer<StockWorkspace> self(this);
  auto* dialog = new ProductDialog(
      context_.profile.businessTemplate, std::nullopt,
      {context_.fileDialogs, image_assets::documentsFolder(QStringLiteral("product_images")), wallClock()},
      this);
  const int result = co_await awaitDialog(dialog);
  if (!self || !dialog) co_return;
  const AddProductInput input = dialog->form().addInput();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  // A copy of the context, so the notification below still goes out if the screen is closed during
  // the reload.
  WorkspaceContext context = context_;
  try {
    // Set just around the write, so that a change signal raised during it doesn't start a second
    // load beside the one below. The handler clears it too, or a failed write would leave the
    // screen deaf to later changes.
    ownWrite_ = true;
    const AddProductResult saved = context.repository.addProduct(input);
    ownWrite_ = false;
    co_await load(true);
    // Comes before the check of self on purpose: the product is stored by now, and others need to
    // hear of it even when this screen is gone. The message needs the widget and therefore waits
    // for the check.
    context.notifyDataChanged();
    if (!self) co_return;
    showSnack(this,
              text(QStringLiteral("Product saved offline. Pending sync: %1").arg(saved.pendingSyncCount)));
  } catch (...) {
    if (self) {
      ownWrite_ = false;
      showFailure(
          userMessageOf(std::current_exception(), context.crashLog, QStringLiteral("StockWorkspace")));
    }
  }
}

// Follows the same path as adding, but gives the dialog the existing item and stores its
// updateInput(). The full reload is needed because an edit may change fields that searching,
// sorting and filtering use.
QCoro::Task<void> StockWorkspace::showEditProductDialog(StockListItem item) {
  QPointer<StockWorkspace> self(this);
  auto* dialog = new ProductDialog(
      context_.profile.businessTemplate, item,
      {context_.fileDialogs, image_assets::documentsFolder(QStringLiteral("product_images")), wallClock()},
      this);
  const int result = co_await awaitDialog(dialog);
  if (!self || !dialog) co_return;
  const UpdateProductInput input = dialog->form().updateInput();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  WorkspaceContext context = context_;
  try {
    ownWrite_ = true;
    const UpdateProductResult saved = context.repository.updateProduct(input);
    ownWrite_ = false;
    co_await load(true);
    context.notifyDataChanged();
    if (!self) co_return;
    showSnack(this,
              text(QStringLiteral("Product updated offline. Pending sync: %1").arg(saved.pendingSyncCount)));
  } catch (...) {
    if (self) {
      ownWrite_ = false;
      showFailure(
          userMessageOf(std::current_exception(), context.crashLog, QStringLiteral("StockWorkspace")));
    }
  }
}

// Gets a draft from the dialog and hands it to adjust(). The dialog is held by a QPointer because
// it may be destroyed during the wait, and then there is no draft to read.
QCoro::Task<void> StockWorkspace::showAdjustDialog(StockListItem item, bool reduce) {
  QPointer<StockWorkspace> self(this);
  QPointer<AdjustStockDialog> dialog = new AdjustStockDialog(item, reduce, this);
  const int result = co_await awaitDialog(dialog);
  if (!self || !dialog) co_return;
  const StockAdjustmentDraft draft = dialog->draft();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  adjust(item, draft);
}

// Stores the signed quantity with the joined reason: a draft of -5, "damage" and " broken seal "
// is written as -5 with "damage: broken seal". It runs without an await, so the workspace needs no
// guard here.
void StockWorkspace::adjust(const StockListItem& item, const StockAdjustmentDraft& draft) {
  try {
    ownWrite_ = true;
    const AdjustStockResult adjusted =
        context_.repository.adjustStock({item.id, draft.quantity, draft.reasonWithNotes()});
    ownWrite_ = false;
    // The adjustment changed this one product's stock and nothing else, so the list
    // takes the stored figure instead of reading the whole catalogue again.
    state_.errorText.reset();
    state_.setStock(item.id, adjusted.currentStock);
    refresh();
    afterChange(text(QStringLiteral("Stock updated to %1. Pending sync: %2")
                         .arg(quantityText(adjusted.currentStock))
                         .arg(adjusted.pendingSyncCount)));
  } catch (...) {
    ownWrite_ = false;
    showFailure(userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("StockWorkspace")));
  }
}

// The ledger is read before the first await, so a failure can still be shown on this widget and no
// sheet opens. After the await only the guarded sheet pointer is used, which is why no pointer to
// the workspace is kept.
QCoro::Task<void> StockWorkspace::showStockHistory(StockListItem item) {
  QList<StockLedgerRow> rows;
  try {
    rows = context_.repository.loadStockLedger(item.id);
  } catch (...) {
    showFailure(userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("StockWorkspace")));
    co_return;
  }
  QPointer<StockHistorySheet> sheet = new StockHistorySheet(item, rows, this);
  co_await awaitDialog(sheet);
  if (sheet) sheet->deleteLater();
}

// ---- inventory files ----

namespace {

// In Qt's filter syntax the patterns in brackets are separated by spaces. Import takes both
// formats under one entry, while each export offers just its own extension.
const QString csvFilter = QStringLiteral("CSV file (*.csv)");
const QString excelFilter = QStringLiteral("Excel workbook (*.xlsx)");
const QString importFilter = QStringLiteral("Inventory import (*.xlsx *.csv)");

// The outcome of a step run off the UI thread: its value, or the sentence to show.
template <typename T>
struct Apart {
  std::optional<T> value;
  QString error;
};

// A plain function, not a coroutine: the flows below await the future it returns.
template <typename T, typename F>
QFuture<Apart<T>> runApart(F work) {
  return QtConcurrent::run([work = std::move(work)]() -> Apart<T> {
    try {
      return {work(), {}};
    } catch (...) {
      return {std::nullopt, userMessageOf(std::current_exception())};
    }
  });
}

// Called on a worker by saveInventoryFile(). The write error is rethrown as a StateError with a
// lead-in: a reason of "disk full" reads "The file could not be saved: disk full".
void saveExportFile(const QString& path, const QByteArray& bytes) {
  // Written beside the target and renamed over it, so a failed save leaves any old file whole.
  try {
    writeWholeFile(path, bytes);
  } catch (const FileWriteError& error) {
    throw StateError(QStringLiteral("The file could not be saved: ") + error.reason());
  }
}

}  // namespace

// Marks the start or end of a template, import or export operation and redraws, which disables or
// enables the file buttons. Starting also removes the error of an earlier attempt. Paths that end
// in showFailure() set the flag directly instead, since that call redraws anyway.
void StockWorkspace::setFileOperationRunning(bool running) {
  state_.fileOperationRunning = running;
  if (running) state_.errorText.reset();
  refresh();
}

// Shows one button per entry and returns the chosen index, or -1 when the sheet is dismissed. An
// entry holds, in this order, the icon name, the title, the explanation and the button's object
// name; title and explanation are translated here, so callers pass English.
QCoro::Task<int> StockWorkspace::chooseFromSheet(const QList<QStringList>& entries,
                                                 const QString& objectName) {
  QPointer<BottomSheet> sheet = new BottomSheet(this, 0.4);
  sheet->setObjectName(objectName);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(16, 20, 16, 16);
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const QStringList& entry = entries.at(i);
    auto* button = new QToolButton(sheet);
    button->setObjectName(entry.value(3));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(MaterialIcon::icon(entry.value(0), 24, PosColors::color(PosColors::primary)));
    button->setIconSize(QSize(24, 24));
    button->setText(text(entry.value(1)) + u'\n' + text(entry.value(2)));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(56);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px; }"));
    connect(button, &QToolButton::clicked, sheet, [sheet, i] {
      // The index is shifted by one because 0 is QDialog's result for a rejected dialog. The first
      // button therefore ends with 1, and the subtraction at the end turns that back into 0.
      if (sheet) sheet->done(int(i) + 1);
    });
    layout->addWidget(button);
  }
  layout->addStretch();
  const int result = co_await awaitDialog(sheet);
  if (sheet) sheet->deleteLater();
  co_return result - 1;
}

// The compact header's way to the three file actions. The tests below go by position, so entries
// and tests must keep the same order.
QCoro::Task<void> StockWorkspace::showInventoryActionsSheet() {
  QPointer<StockWorkspace> self(this);
  // Built before the await: a braced list inside a coroutine's call trips the compiler.
  QList<QStringList> entries;
  entries << QStringList{"description", "Download template", "Share or save the Excel sample file",
                         "inventoryActionTemplate"}
          << QStringList{"upload_file", "Import inventory", "Upload Excel or CSV file",
                         "inventoryActionImport"}
          << QStringList{"download", "Export inventory", "Share Excel or CSV export",
                         "inventoryActionExport"};
  const QString sheetName = QStringLiteral("inventoryActionsSheet");
  const int chosen = co_await chooseFromSheet(entries, sheetName);
  // The flag is checked again after the wait, because another file operation may have begun while
  // the sheet was open.
  if (!self || chosen < 0 || state_.fileOperationRunning) co_return;
  if (chosen == 0) co_await downloadImportTemplate();
  if (chosen == 1) co_await importInventory();
  if (chosen == 2) co_await chooseInventoryExport();
}

// Lets the user pick the format and then passes on to the matching export. It doesn't set the
// running flag itself; saveInventoryFile() does, and it would return at once if the flag were
// already set.
QCoro::Task<void> StockWorkspace::chooseInventoryExport() {
  QPointer<StockWorkspace> self(this);
  if (state_.fileOperationRunning) co_return;
  QList<QStringList> entries;
  entries << QStringList{"table_chart", "Excel workbook", "Export inventory as .xlsx", "exportXlsx"}
          << QStringList{"text_snippet", "CSV file", "Export inventory as .csv", "exportCsv"};
  const QString sheetName = QStringLiteral("inventoryExportSheet");
  const int chosen = co_await chooseFromSheet(entries, sheetName);
  if (!self || chosen < 0 || state_.fileOperationRunning) co_return;
  if (chosen == 0) co_await exportInventoryXlsx();
  if (chosen == 1) co_await exportInventoryCsv();
}

QCoro::Task<void> StockWorkspace::exportInventoryCsv() {
  // Exports the whole catalogue, whatever search, filter or page is showing. The QList copy shares
  // its data, so it costs little and gives the worker a list that a reload can't change.
  const QList<StockListItem> products = state_.catalog().items;
  const std::function<QByteArray()> build = [products] {
    return InventoryImportExportService().buildInventoryCsv(products).toUtf8();
  };
  const QString name =
      InventoryImportExportService::proposedExportName(QDate::currentDate(), QStringLiteral("csv"));
  const QString confirmation = QStringLiteral("Inventory CSV export saved.");
  co_await saveInventoryFile(build, name, csvFilter, confirmation);
}

// Differs from the CSV export in the builder, file extension and dialog filter; it works on the
// same kind of catalogue copy.
QCoro::Task<void> StockWorkspace::exportInventoryXlsx() {
  const QList<StockListItem> products = state_.catalog().items;
  const std::function<QByteArray()> build = [products] {
    return InventoryImportExportService().buildInventoryXlsx(products);
  };
  const QString name =
      InventoryImportExportService::proposedExportName(QDate::currentDate(), QStringLiteral("xlsx"));
  const QString confirmation = QStringLiteral("Inventory Excel export saved.");
  co_await saveInventoryFile(build, name, excelFilter, confirmation);
}

// The template doesn't depend on the loaded products, so nothing is copied from state_ and the
// proposed name carries no date.
QCoro::Task<void> StockWorkspace::downloadImportTemplate() {
  const std::function<QByteArray()> build = [] { return InventoryImportExportService().buildTemplateXlsx(); };
  const QString name = QStringLiteral("storvella-inventory-template.xlsx");
  const QString confirmation = QStringLiteral("Sample template saved.");
  co_await saveInventoryFile(build, name, excelFilter, confirmation);
}

// The arguments are the caller's named values, which outlive this await: temporaries
// in an awaited call are not safe with this compiler's coroutines.
QCoro::Task<void> StockWorkspace::saveInventoryFile(const std::function<QByteArray()>& build,
                                                    const QString& proposedName, const QString& filter,
                                                    const QString& confirmation) {
  QPointer<StockWorkspace> self(this);
  if (state_.fileOperationRunning) co_return;
  setFileOperationRunning(true);
  FileDialogs& dialogs = context_.fileDialogs;
  const QString caption = text(QStringLiteral("Export inventory"));
  const std::optional<QString> path = co_await dialogs.saveFile(this, caption, proposedName, filter);
  if (!self) co_return;
  // No path means the user cancelled, so the flow ends without a message.
  if (!path) {
    setFileOperationRunning(false);
    co_return;
  }
  // Building and writing 50,000 products takes long enough to freeze the window.
  const QString target = *path;
  QFuture<Apart<bool>> saving = runApart<bool>([build, target] {
    // build() finishes before writing starts, so an error while building doesn't touch the target
    // file. The true returned afterwards merely gives Apart a value to hold.
    saveExportFile(target, build());
    return true;
  });
  const Apart<bool> saved = co_await saving;
  // If the screen was closed meanwhile, the file has still been written and there is just no
  // widget left to report on.
  if (!self) co_return;
  state_.fileOperationRunning = false;
  if (saved.value) {
    refresh();
    showSnack(this, text(confirmation));
  } else {
    showFailure(saved.error);
  }
}

// Goes through four steps: choose a file, plan the import on a worker, let the user look over the
// plan, and apply it. Nothing is stored before the preview is accepted. The running flag stays up
// through all of them, including the preview and the final reload.
QCoro::Task<void> StockWorkspace::importInventory() {
  QPointer<StockWorkspace> self(this);
  if (state_.fileOperationRunning) co_return;
  setFileOperationRunning(true);
  WorkspaceContext context = context_;
  const QString caption = text(QStringLiteral("Import inventory"));
  const std::optional<QString> path = co_await context.fileDialogs.openFile(this, caption, importFilter);
  if (!self) co_return;
  if (!path) {
    setFileOperationRunning(false);
    co_return;
  }
  const QStringList categories = product_form::categories();
  // The plan is made against this copy of the catalogue as it was when the file was chosen.
  const QList<StockListItem> products = state_.catalog().items;
  const QString source = *path;
  QFuture<Apart<InventoryImportPlan>> planning =
      runApart<InventoryImportPlan>([categories, products, source] {
        return InventoryImportExportService().planImportFile(categories, products, source);
      });
  const Apart<InventoryImportPlan> planned = co_await planning;
  if (!self) co_return;
  if (!planned.value) {
    state_.fileOperationRunning = false;
    showFailure(planned.error);
    co_return;
  }
  QPointer<ImportPreviewDialog> dialog = new ImportPreviewDialog(*planned.value, categories, this);
  const int result = co_await awaitDialog(dialog);
  if (!self) co_return;
  // deleteLater() acts only when control is back in the event loop, so the dialog can still be
  // read below, where no await comes in between.
  if (dialog) dialog->deleteLater();
  if (result != QDialog::Accepted || !dialog) {
    setFileOperationRunning(false);
    co_return;
  }
  // Takes the plan back from the dialog instead of the one it was opened with, so what the dialog
  // holds at acceptance is what gets applied.
  const InventoryImportPlan plan = dialog->plan();
  // The apply writes through the facade's connection on this thread (about 0.3 s for
  // 5,000 rows): the loading card is drawn first so the wait shows.
  state_.loading = true;
  refresh();
  // repaint() paints immediately, whereas update() would wait for the event loop, which the apply
  // below is about to block.
  repaint();
  try {
    ownWrite_ = true;
    const InventoryImportApplyResult applied = context.repository.applyProductImport(plan);
    ownWrite_ = false;
    co_await load(true);
    context.notifyDataChanged();
    if (!self) co_return;
    // The reload drew the buttons while the flag was still set, so a second refresh is needed to
    // enable them.
    state_.fileOperationRunning = false;
    refresh();
    showSnack(this, text(QStringLiteral("Import saved: %1 created, %2 updated, %3 skipped. Pending sync: %4")
                             .arg(applied.created)
                             .arg(applied.updated)
                             .arg(applied.skipped)
                             .arg(applied.pendingSyncCount)));
  } catch (...) {
    if (self) {
      ownWrite_ = false;
      state_.fileOperationRunning = false;
      // Without this, showFailure() would leave the progress card up and the error message would
      // stay behind it.
      state_.loading = false;
      showFailure(
          userMessageOf(std::current_exception(), context.crashLog, QStringLiteral("StockWorkspace")));
    }
  }
}
