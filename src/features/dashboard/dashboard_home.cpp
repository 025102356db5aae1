/*
 * Loads the month's and today's figures with the newest invoices and draws them as a card grid on
 * wide windows or a single column with a floating button on narrow ones. load() moves state_
 * through its phases, and showPhase() throws the page away and builds it anew for the current
 * phase, also after a language change or a resize that needs another layout. Taps on the cards,
 * rows and shortcuts end in runAction(), which calls one of the openers or asks the context for a
 * module. The builders read the figures without a check, so they may run only in the ready phase.
 */
#include "features/dashboard/dashboard_home.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTimer>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_scroll_page.h"
#include "app/toolkit/busy_indicator.h"
#include "app/toolkit/flow_layout.h"
#include "core/offline/offline_repository.h"
#include "core/support/format_routines.h"

namespace {

// As many as a report lists; the home shows the newest four.
constexpr qsizetype kRecentInvoiceLimit = 8;

// Alpha 28 of 255 is about 11 % opacity, so the circle is a faint shade of its icon's colour.
QColor tint(QRgb color) {
  QColor light = PosColors::color(color);
  light.setAlpha(28);
  return light;
}

// A tinted circle holding an icon.
QLabel* roundIcon(const QString& name, QRgb color, int diameter, int iconSize) {
  auto* icon = MaterialIcon::label(name, iconSize, PosColors::color(color));
  icon->setFixedSize(diameter, diameter);
  icon->setAlignment(Qt::AlignCenter);
  // HexArgb writes the alpha into the style sheet; the plain name() would drop it and paint the
  // circle in the full colour. Half the diameter as radius makes the square a circle, for example
  // 16 px for a 32 px icon area.
  icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                          .arg(tint(color).name(QColor::HexArgb))
                          .arg(diameter / 2));
  return icon;
}

// Works on a copy, so the family and the other traits of the base font carry over and only size
// and weight differ.
QFont sized(const QFont& base, int pixels, QFont::Weight weight) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// The context lends only its font and does not become the parent; the layout that takes the label
// gives it one. The name is optional and, when given, identifies the label among the page's
// widgets.
ElidedLabel* line(QWidget* context, const QString& text, int pixels, QFont::Weight weight, QRgb color,
                  const QString& name = {}) {
  auto* label = new ElidedLabel(text, sized(context->font(), pixels, weight), PosColors::color(color));
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

// A plain area that reacts to a tap: the rows and metrics of the mobile home, which sit
// inside a card of their own and draw at most a grey line under themselves.
class TapArea final : public QWidget {
 public:
  // An empty callback is allowed: the release handler tests it before the call.
  TapArea(std::function<void()> onTap, bool underline) : onTap_(std::move(onTap)), underline_(underline) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acts on release and only inside the area, so a press can still be called off by dragging
    // away before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    if (!underline_) return;
    QPainter painter(this);
    painter.setPen(PosColors::color(PosColors::border));
    // The last pixel row is height() - 1; a line drawn at height() would fall outside the widget
    // and be clipped.
    painter.drawLine(0, height() - 1, width(), height() - 1);
  }

 private:
  std::function<void()> onTap_;
  bool underline_;
};

}  // namespace

// The page layout has to exist before load(), which draws the loading phase at once. A language
// change redraws from the figures already in state_ and reads nothing again.
DashboardHome::DashboardHome(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("dashboardHome"));
  auto* content = new QWidget;
  page_ = new QVBoxLayout(content);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(16);
  fillWithVerticalScroll(this, content, QStringLiteral("dashboardScroll"));
  onLanguageChanged(this, [this] { showPhase(); });
  load();
}

// May be called after the page is drawn: the buttons go through runAction(), which looks at these
// members at the time of the tap.
void DashboardHome::setOpeners(std::function<void()> newBill,
                               std::function<void(const QString& dateFilter)> history) {
  newBill_ = std::move(newBill);
  history_ = std::move(history);
}

// Both ranges come from the same now, so they cannot fall on different sides of midnight. A QCoro
// task starts running when it is called, which is why isReady() can tell straight away whether the
// month's report came without waiting. The repository is held by reference across the suspensions
// and must outlive the task.
QCoro::Task<DashboardFigures> DashboardHome::loadFigures(OfflineRepository& repository, DateTime now) {
  const DateRange month = dashboardMonthRange(now);
  const DateRange today = dashboardTodayRange(now);
  DashboardFigures figures;
  figures.recentInvoices = repository.loadNewestReportInvoices(kRecentInvoiceLimit);
  QCoro::Task<DashboardReport> monthReport = repository.loadDashboardReportApart(month.start, month.end);
  if (monthReport.isReady()) {
    // Read at once from a ready cache: today's at the next turn, so neither step holds
    // the counter for both.
    figures.month = co_await monthReport;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    figures.today = co_await repository.loadDashboardReportApart(today.start, today.end);
    co_return figures;
  }
  // Computed on a connection of its own while the cache is still to build: today's runs
  // beside it.
  QCoro::Task<DashboardReport> todayReport = repository.loadDashboardReportApart(today.start, today.end);
  // Both tasks are already running here, so awaiting the month first does not delay the start of
  // today's; the total wait is about that of the slower one.
  figures.month = co_await monthReport;
  figures.today = co_await todayReport;
  co_return figures;
}

// Serves the first load and the Retry button alike. The loading phase is drawn before the read
// starts, so the old page or the failure message is gone while the figures are fetched.
void DashboardHome::load() {
  state_.beginLoad();
  showPhase();
  runGuarded<DashboardFigures>(
      this, loads_, context_.crashLog, loadFigures(context_.repository, context_.repository.clock().now()),
      [this, generation = ++generation_](DashboardFigures figures) {
        // Drawn at the next turn of the event loop, so reading and drawing are two steps.
        QTimer::singleShot(0, this, [this, generation, figures = std::move(figures)]() mutable {
          if (generation != generation_) return;
          state_.loadFinished(std::move(figures));
          showPhase();
        });
      },
      [this](const QString& message) {
        state_.loadFailed(message);
        showPhase();
      });
}

// Folds the layout into one number: 0 for the mobile column, otherwise the count of metric
// columns. Comparing it with shownKind_ thus catches both a switch between the two layouts and a
// change in the number of columns.
int DashboardHome::layoutKind() const {
  const int available = width();
  return DashboardState::desktopLayout(available) ? DashboardState::metricColumns(available) : 0;
}

void DashboardHome::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds only when the kind changes, since most steps of a window drag keep it and the layouts
  // stretch by themselves. The loading and failure pages do not depend on the width.
  if (state_.phase() == DashboardState::Phase::ready && layoutKind() != shownKind_) showPhase();
  // Comes after the possible rebuild, which may have replaced or removed the button. It sits in no
  // layout, so it is placed by hand 16 px from the right and bottom edges: in a width of 400 a
  // button 120 wide goes to x = 264.
  if (floating_ != nullptr) {
    floating_->adjustSize();
    floating_->move(width() - floating_->width() - 16, height() - floating_->height() - 16);
    floating_->raise();
  }
}

// Leaves the page empty for the next build. It can run inside a click on one of the widgets it
// removes, as when Retry calls load(), so they are released with deleteLater() and not deleted on
// the spot.
void DashboardHome::clearPage() {
  while (QLayoutItem* item = page_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      // Detached at once, because deleteLater() acts only when control is back in the event loop;
      // until then a search by object name would find the old widget next to its replacement.
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    // The taken item belongs to the caller. Deleting it frees only the layout's entry, not the
    // widget; stretches have no widget and end here.
    delete item;
  }
  // The button is a child of this widget and not of the page layout, so the loop above does not
  // reach it. The null pointer tells resizeEvent() that there is nothing to place.
  if (floating_ != nullptr) {
    floating_->hide();
    floating_->deleteLater();
    floating_ = nullptr;
  }
}

// The one way to change what is on screen. It always starts from an empty page, so it can be
// called at any time and as often as needed, in whatever phase state_ is.
void DashboardHome::showPhase() {
  clearPage();
  switch (state_.phase()) {
    case DashboardState::Phase::loading: {
      auto* busy = new BusyIndicator;
      busy->setObjectName(QStringLiteral("dashboardLoading"));
      page_->addStretch();
      page_->addWidget(busy, 0, Qt::AlignCenter);
      page_->addStretch();
      // -1 equals no value of layoutKind(), marking that neither layout is on screen.
      shownKind_ = -1;
      return;
    }
    case DashboardState::Phase::failed: {
      auto* body = new QWidget;
      auto* column = new QVBoxLayout(body);
      auto* title = line(this, svT(this, QStringLiteral("Could not load the dashboard.")), 16,
                         QFont::DemiBold, PosColors::text, QStringLiteral("dashboardFailureTitle"));
      auto* message = new QLabel(state_.failure());
      message->setObjectName(QStringLiteral("dashboardFailure"));
      message->setWordWrap(true);
      message->setStyleSheet(QStringLiteral("color: #DC2626;"));
      auto* retry = new SVButton(svT(this, QStringLiteral("Retry")), [this] { load(); },
                                 {SVButtonVariant::primary, QStringLiteral("refresh")});
      retry->setObjectName(QStringLiteral("dashboardRetry"));
      column->addWidget(title);
      column->addWidget(message);
      column->addWidget(retry, 0, Qt::AlignLeft);
      page_->addWidget(new SVCard(body));
      page_->addStretch();
      shownKind_ = -1;
      return;
    }
    case DashboardState::Phase::ready: break;
  }
  // Stored before building, because buildDesktop() takes its column count from it and
  // resizeEvent() compares against it.
  shownKind_ = layoutKind();
  if (shownKind_ > 0) {
    buildDesktop();
  } else {
    buildMobile();
  }
}

// Three names are handled here; any other is passed on as the name of a module, such as "reports"
// or "catalog". An opener that was not set makes its tap do nothing.
void DashboardHome::runAction(const QString& action) {
  if (action == QLatin1String("newBill")) {
    if (newBill_) newBill_();
  } else if (action == QLatin1String("historyAll")) {
    if (history_) history_(QStringLiteral("all"));
  } else if (action == QLatin1String("historyToday")) {
    if (history_) history_(QStringLiteral("today"));
  } else {
    context_.requestModule(action);
  }
}

// Needs the ready phase and a shownKind_ above 0, as that number divides the card index below. The
// widgets are made without a parent and get one when they are added to a layout.
void DashboardHome::buildDesktop() {
  const DashboardFigures& figures = *state_.figures();
  auto* desktop = new QWidget;
  desktop->setObjectName(QStringLiteral("dashboardDesktop"));
  auto* column = new QVBoxLayout(desktop);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  const int columns = shownKind_;
  auto* grid = new QGridLayout;
  grid->setSpacing(DashboardState::kCardGap);
  int index = 0;
  for (const DashboardMetric& metric : dashboardMetrics(figures)) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(line(this, metric.label.toUpper(), 12, QFont::DemiBold, PosColors::mutedText));
    texts->addWidget(line(this, metric.value, 22, QFont::Bold, metric.valueColor,
                          QStringLiteral("metricValue_") + metric.key));
    texts->addStretch();
    row->addLayout(texts, 1);
    row->addWidget(roundIcon(metric.icon, metric.iconColor, 32, 18), 0, Qt::AlignTop);
    SVCardOptions options;
    options.variant = SVCardVariant::elevated;
    options.height = 101;
    auto* card = new SVCard(body, options);
    card->setObjectName(QStringLiteral("metric_") + metric.key);
    // Fills row by row: with 3 columns, index 4 goes to row 1, column 1.
    grid->addWidget(card, index / columns, index % columns);
    ++index;
  }
  // Equal stretch gives the columns the same share of the width, whatever the length of their
  // texts.
  for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
  column->addLayout(grid);

  int alertIndex = 0;
  for (const DashboardAlert& alert : dashboardAlerts(figures)) {
    const bool danger = alert.tone == DashboardAlert::Tone::danger;
    auto* box = new QWidget;
    // The number makes the name unique, and the style sheet below selects by it, so the border and
    // background apply to this box and are not inherited by the labels and the button inside.
    box->setObjectName(QStringLiteral("dashboardAlert_") + QString::number(alertIndex++));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(danger ? QStringLiteral("#%1 { background: #FEF2F2; border: 1px solid #FECACA; "
                                               "border-radius: 8px; }")
                                    .arg(box->objectName())
                              : QStringLiteral("#%1 { background: #FFFBEB; border: 1px solid #FDE68A; "
                                               "border-radius: 8px; }")
                                    .arg(box->objectName()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 8, 8);
    const QRgb color = danger ? DashboardColors::red : DashboardColors::amber;
    row->addWidget(
        MaterialIcon::label(danger ? QStringLiteral("error_outline") : QStringLiteral("warning_amber"), 20,
                            PosColors::color(color)));
    auto* message = line(this, alert.message, 14, QFont::Medium, color, QStringLiteral("alertMessage"));
    row->addWidget(message, 1);
    // Copied for the lambda, which runs long after this loop and must not refer to the loop's
    // alert.
    const QString target = alert.target;
    auto* action =
        new SVButton(alert.actionLabel, [this, target] { runAction(target); }, {SVButtonVariant::ghost});
    action->setObjectName(QStringLiteral("alertAction"));
    row->addWidget(action);
    column->addWidget(box);
  }

  auto* rail = new QWidget;
  rail->setObjectName(QStringLiteral("dashboardQuickActions"));
  auto* flow = new FlowLayout(rail, 12, 12);
  // Holds plain literals, turned into QString where they are used. The target is a name for
  // runAction(): "newBill" calls the opener, the other three ask for a module.
  struct Quick {
    const char* target;
    const char* label;
    const char* icon;
    QRgb color;
  };
  for (const Quick& quick :
       {Quick{"newBill", "New Invoice", "receipt_long", DashboardColors::blue},
        Quick{"catalog", "Add Stock", "inventory_2", DashboardColors::amber},
        Quick{"expenses", "Add Expense", "account_balance_wallet", DashboardColors::green},
        Quick{"reports", "View Reports", "bar_chart", DashboardColors::purple}}) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(roundIcon(QString::fromLatin1(quick.icon), quick.color, 26, 16));
    row->addWidget(line(this, QString::fromLatin1(quick.label), 14, QFont::Medium, PosColors::text), 1);
    const QString target = QString::fromLatin1(quick.target);
    SVCardOptions options;
    options.variant = SVCardVariant::elevated;
    options.padding = 8;
    options.width = 170;
    options.height = 48;
    // The whole card is the tap target, so the icon and the label inside need no handlers of their
    // own.
    options.onTap = [this, target] { runAction(target); };
    auto* card = new SVCard(body, options);
    // The same names as every road to these modules carries elsewhere on the home.
    card->setObjectName(QStringLiteral("dashboardShortcut_") + target);
    flow->addWidget(card);
  }
  column->addWidget(rail);
  // Takes up the spare height, which keeps the cards together at the top of a tall window.
  column->addStretch();
  page_->addWidget(desktop);
}

// Needs the ready phase, like the desktop layout. The clock is read again on each build, so the
// activity rows are made for the time of drawing and not that of loading.
void DashboardHome::buildMobile() {
  const DashboardFigures& figures = *state_.figures();
  const DateTime now = context_.repository.clock().now();
  auto* mobile = new QWidget;
  mobile->setObjectName(QStringLiteral("dashboardMobile"));
  auto* column = new QVBoxLayout(mobile);
  // The bottom margin leaves free space at the end of the scrolled page, so that the last rows can
  // be moved clear of the floating button.
  column->setContentsMargins(0, 0, 0, 96);
  column->setSpacing(14);

  // Greeting.
  auto* header = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  const QString owner = context_.profile.ownerName;
  names->addWidget(line(this, svT(this, QStringLiteral("Hello, ") + owner), 20, QFont::Bold,
                        PosColors::heading, QStringLiteral("dashboardGreeting")));
  auto* business = new QHBoxLayout;
  business->setSpacing(2);
  business->addWidget(line(this, context_.profile.businessName, 13, QFont::Normal, PosColors::mutedText));
  business->addWidget(
      MaterialIcon::label(QStringLiteral("keyboard_arrow_down"), 16, PosColors::color(PosColors::mutedText)));
  business->addStretch();
  names->addLayout(business);
  header->addLayout(names, 1);
  auto* avatar = new QLabel(initials(owner));
  avatar->setObjectName(QStringLiteral("dashboardAvatar"));
  avatar->setFixedSize(40, 40);
  avatar->setAlignment(Qt::AlignCenter);
  // The radius is half of the fixed 40 px size, which makes the label a circle.
  avatar->setStyleSheet(
      QStringLiteral("background: #DBEAFE; color: #1D4ED8; border-radius: 20px; font-weight: 600;"));
  header->addWidget(avatar);
  column->addLayout(header);

  // Today's business.
  {
    auto* body = new QWidget;
    auto* card = new QVBoxLayout(body);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(12);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(
        line(this, svT(this, QStringLiteral("Today's Business")), 14, QFont::Medium, PosColors::mutedText));
    left->addWidget(line(this, money(figures.todaySales()), 26, QFont::Bold, PosColors::heading,
                         QStringLiteral("todaySales")));
    top->addLayout(left, 1);
    auto* todayButton = new SVButton(svT(this, QStringLiteral("Today")),
                                     [this] { runAction(QStringLiteral("historyToday")); },
                                     {SVButtonVariant::secondary, QStringLiteral("keyboard_arrow_down")});
    todayButton->setObjectName(QStringLiteral("todayButton"));
    top->addWidget(todayButton, 0, Qt::AlignTop);
    card->addLayout(top);
    auto* chips = new QHBoxLayout;
    auto* live = new QWidget;
    live->setObjectName(QStringLiteral("liveToday"));
    live->setAttribute(Qt::WA_StyledBackground);
    live->setStyleSheet(QStringLiteral("#liveToday { background: #DCFCE7; border-radius: 12px; }"));
    auto* liveRow = new QHBoxLayout(live);
    liveRow->setContentsMargins(8, 3, 10, 3);
    liveRow->setSpacing(4);
    liveRow->addWidget(
        MaterialIcon::label(QStringLiteral("trending_up"), 14, PosColors::color(DashboardColors::green)));
    liveRow->addWidget(
        line(this, svT(this, QStringLiteral("Live today")), 12, QFont::Medium, DashboardColors::green));
    chips->addWidget(live);
    chips->addStretch();
    chips->addWidget(line(this,
                          svT(this, QString::number(figures.todayInvoiceCount()) + QStringLiteral(" bills")),
                          13, QFont::Medium, PosColors::mutedText, QStringLiteral("todayBills")));
    card->addLayout(chips);
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(8);
    // Taken once, since both the text and the colour of the profit entry depend on it. A profit of
    // exactly 0 is shown in green.
    const double profit = figures.monthProfit();
    struct Metric {
      const char* key;
      const char* label;
      QString value;
      const char* icon;
      QRgb iconColor;
      QRgb valueColor;
      const char* action;
    };
    // Sales is today's figure and opens today's history; expense and profit are the month's and
    // open the reports.
    const Metric entries[] = {
        {"sales", "Sales", money(figures.todaySales()), "shopping_cart", DashboardColors::green,
         DashboardColors::nearBlack, "historyToday"},
        {"expense", "Expense", money(figures.monthExpenses()), "arrow_downward", DashboardColors::red,
         DashboardColors::nearBlack, "reports"},
        {"profit", "Profit", money(profit), "account_balance_wallet", DashboardColors::indigo,
         profit >= 0 ? DashboardColors::green : DashboardColors::red, "reports"},
    };
    bool first = true;
    for (const Metric& entry : entries) {
      // A divider goes before each entry but the first, so three entries get two lines and none
      // stands at the outer edges.
      if (!first) {
        auto* divider = new QWidget;
        divider->setFixedSize(1, 72);
        divider->setAttribute(Qt::WA_StyledBackground);
        divider->setStyleSheet(QStringLiteral("background: #E5E7EB;"));
        metrics->addWidget(divider);
      }
      first = false;
      auto* metricBody = new QWidget;
      auto* metricColumn = new QVBoxLayout(metricBody);
      metricColumn->setContentsMargins(0, 0, 0, 0);
      metricColumn->setSpacing(4);
      metricColumn->addWidget(roundIcon(QString::fromLatin1(entry.icon), entry.iconColor, 28, 16), 0,
                              Qt::AlignHCenter);
      auto* label = line(this, QString::fromLatin1(entry.label), 12, QFont::Normal, PosColors::mutedText);
      label->setAlignment(Qt::AlignHCenter);
      metricColumn->addWidget(label);
      auto* value = line(this, entry.value, 14, QFont::DemiBold, entry.valueColor,
                         QStringLiteral("mobileMetricValue_") + QLatin1String(entry.key));
      value->setAlignment(Qt::AlignHCenter);
      metricColumn->addWidget(value);
      const QString action = QString::fromLatin1(entry.action);
      // No underline here, because the dividers separate the metrics. The action is captured by
      // value and stays valid after the loop.
      auto* tap = new TapArea([this, action] { runAction(action); }, false);
      auto* tapLayout = new QVBoxLayout(tap);
      tapLayout->setContentsMargins(2, 4, 2, 4);
      tapLayout->addWidget(metricBody);
      tap->setObjectName(QStringLiteral("mobileMetric_") + QLatin1String(entry.key));
      // The stretch shares the width equally among the metrics, while the dividers keep their
      // fixed 1 px.
      metrics->addWidget(tap, 1);
    }
    card->addLayout(metrics);
    SVCardOptions options;
    options.variant = SVCardVariant::elevated;
    auto* todayCard = new SVCard(body, options);
    todayCard->setObjectName(QStringLiteral("todayBusinessCard"));
    column->addWidget(todayCard);
  }

  // Recent activity.
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(
      line(this, svT(this, QStringLiteral("Recent Activity")), 16, QFont::DemiBold, PosColors::heading), 1);
  auto* viewAll =
      new SVButton(svT(this, QStringLiteral("View All")), [this] { runAction(QStringLiteral("historyAll")); },
                   {SVButtonVariant::ghost, QStringLiteral("arrow_forward")});
  viewAll->setObjectName(QStringLiteral("activityViewAll"));
  titleRow->addWidget(viewAll);
  column->addLayout(titleRow);
  auto* rowsBody = new QWidget;
  auto* rows = new QVBoxLayout(rowsBody);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Keeps the object names apart when several rows have the same key: the rows end in _0, _1, _2
  // in the order shown.
  int rowIndex = 0;
  for (const ActivityRow& activity : activityRows(figures, now)) {
    auto* rowBody = new QWidget;
    auto* row = new QHBoxLayout(rowBody);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    row->addWidget(roundIcon(activity.icon, activity.iconColor, 36, 18));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        line(this, activity.title, 14, QFont::Medium, PosColors::text, QStringLiteral("activityTitle")));
    texts->addWidget(line(this, activity.subtitle, 12, QFont::Normal, PosColors::mutedText,
                          QStringLiteral("activitySubtitle")));
    row->addLayout(texts, 1);
    auto* trailing = new QLabel(activity.trailing);
    trailing->setObjectName(QStringLiteral("activityTrailing"));
    trailing->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600;").arg(PosColors::color(activity.trailingColor).name()));
    row->addWidget(trailing);
    row->addWidget(
        MaterialIcon::label(QStringLiteral("chevron_right"), 18, PosColors::color(PosColors::icon)));
    const QString action = activity.action;
    // Here the line is on, as the rows follow each other without spacing and have no other
    // separator.
    auto* tap = new TapArea([this, action] { runAction(action); }, true);
    auto* tapLayout = new QVBoxLayout(tap);
    tapLayout->setContentsMargins(8, 2, 8, 2);
    tapLayout->addWidget(rowBody);
    tap->setObjectName(QStringLiteral("activity_%1_%2").arg(activity.key).arg(rowIndex++));
    // A lower bound and not a fixed height, so a row can still grow with larger fonts.
    tap->setMinimumHeight(60);
    rows->addWidget(tap);
  }
  SVCardOptions listOptions;
  listOptions.variant = SVCardVariant::elevated;
  listOptions.padding = 6;
  column->addWidget(new SVCard(rowsBody, listOptions));
  // Added below the list card, which is there in either case.
  if (!figures.hasActivity()) {
    auto* hint =
        new QLabel(svT(this, QStringLiteral("Start with a new invoice to see today's live activity here.")));
    hint->setObjectName(QStringLiteral("activityHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #6B7280;"));
    column->addWidget(hint);
  }
  column->addStretch();
  page_->addWidget(mobile);

  // Its parent is this widget and not the scrolled content, so it stays in its corner while the
  // page moves beneath it.
  auto* fab = new SVButton(
      svT(this, QStringLiteral("New Bill")), [this] { runAction(QStringLiteral("newBill")); },
      {SVButtonVariant::primary, QStringLiteral("add")}, this);
  fab->setObjectName(QStringLiteral("dashboardNewBill"));
  // Remembered so that resizeEvent() can move the button and clearPage() can remove it.
  floating_ = fab;
  // The size has to be settled first, because the position is worked out from the button's width
  // and height.
  fab->adjustSize();
  fab->move(width() - fab->width() - 16, height() - fab->height() - 16);
  // A child added to a widget that is already visible stays hidden until it is shown, and raise()
  // puts it above the scroll area that covers the same space.
  fab->show();
  fab->raise();
}
