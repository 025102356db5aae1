/*
 * Loads the dashboard report of the chosen period and draws the page for the state that load is
 * in: a busy ring, a failure with a retry button, or the period bar above the report cards.
 * ReportsState holds the period, the phase and the report, and showPhase() throws the widgets away
 * and builds them again from it. A handler therefore changes state_ first, then calls load() when
 * the period changed or showPhase() when only the look did. An answer is applied one event loop
 * turn after it arrives, and only if no newer load has begun.
 */
#include "features/reports/reports_workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_scroll_page.h"
#include "app/toolkit/busy_indicator.h"
#include "app/toolkit/date_picker.h"
#include "app/toolkit/flow_layout.h"
#include "core/offline/offline_repository.h"
#include "core/support/text_routines.h"
#include "features/reports/report_cards.h"

namespace {

QString periodToggleStyle(bool open) {
  return open ? QStringLiteral(
                    "QPushButton { color: #2563EB; background: #EFF6FF; border: 1px solid #BFDBFE;"
                    " border-radius: 8px; padding: 8px 12px; }")
              : QStringLiteral(
                    "QPushButton { color: #111827; background: white; border: 1px solid #CBD5E1;"
                    " border-radius: 8px; padding: 8px 12px; }");
}

QString rangeButtonStyle(bool current) {
  return current ? QStringLiteral(
                       "QPushButton { color: white; background: #2563EB; border: 1px solid #2563EB;"
                       " border-radius: 18px; padding: 6px 14px; }")
                 : QStringLiteral(
                       "QPushButton { color: #0F172A; background: white; border: 1px solid #CBD5E1;"
                       " border-radius: 18px; padding: 6px 14px; }");
}

// The two custom date buttons: side by side from 560 px, one above the other below.
class DateButtons final : public QWidget {
 public:
  // Starts stacked and lets the first resize event pick the direction. Both buttons have stretch
  // 1, so side by side they share the width.
  explicit DateButtons(QWidget* first, QWidget* second)
      : layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    layout_->addWidget(first, 1);
    layout_->addWidget(second, 1);
  }

 protected:
  // Goes by the width of this widget, not of the window: at 559 px the buttons stand one above the
  // other, at 560 px side by side.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const auto direction = width() >= 560 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != direction) layout_->setDirection(direction);
  }

 private:
  QBoxLayout* layout_;
};

}  // namespace

ReportsWorkspace::ReportsWorkspace(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context), state_(context.repository.clock().now()) {
  setObjectName(QStringLiteral("reportsWorkspace"));
  auto* content = new QWidget;
  page_ = new QVBoxLayout(content);
  page_->setContentsMargins(16, 16, 16, 16);
  page_->setSpacing(12);
  fillWithVerticalScroll(this, content, QStringLiteral("reportsScroll"));
  // Texts are translated while the widgets are built, so a language change rebuilds the page from
  // the current state without loading again.
  onLanguageChanged(this, [this] { showPhase(); });
  // Comes last because load() draws at once through showPhase(), which needs page_.
  load();
}

// Starts a load for the selected period; the constructor, the retry button, a preset click and a
// picked date all end here. The busy card is drawn before the work begins.
void ReportsWorkspace::load() {
  state_.beginLoad();
  showPhase();
  // The range is worked out from the clock at each load, not when the preset was chosen, so a
  // retry after midnight starts from the new date.
  const DateRange range = state_.selectedRange(context_.repository.clock().now());
  // Built away from the UI thread while the report cache is not ready; a newer period's
  // load makes this answer go unused.
  runGuarded<DashboardReport>(
      this, loads_, context_.crashLog, context_.repository.loadDashboardReportApart(range.start, range.end),
      [this, generation = ++generation_](DashboardReport report) {
        // The cards are built at the next turn of the event loop: reading the report and
        // building its cards are two steps, neither of which holds the counter long.
        QTimer::singleShot(0, this, [this, generation, report = std::move(report)]() mutable {
          // A click may have started another load while this answer waited for its turn. If report
          // 3 is waiting when load 4 begins, generation_ is 4 and report 3 is dropped, instead of
          // replacing the busy card with figures of the old period.
          if (generation != generation_) return;
          state_.loadFinished(std::move(report));
          showPhase();
        });
      },
      [this](const QString& message) {
        state_.loadFailed(message);
        showPhase();
      });
}

// Empties the layout completely, including the trailing stretch from showPhase(), which is an item
// without a widget.
void ReportsWorkspace::clearPage() {
  while (QLayoutItem* item = page_->takeAt(0)) {
    // Out of the tree at once, deleted once the click that may have led here is over.
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    // takeAt() hands the item to the caller, and deleting an item does not delete its widget, so
    // the two are disposed of separately.
    delete item;
  }
}

// Draws the page anew for the current phase. It reads state_ and changes nothing in it, so it may
// be called at any time after page_ exists.
void ReportsWorkspace::showPhase() {
  clearPage();
  switch (state_.phase()) {
    case ReportsState::Phase::loading: {
      auto* busy = new SVCard(new BusyIndicator);
      busy->setObjectName(QStringLiteral("reportsLoading"));
      page_->addWidget(busy);
      break;
    }
    case ReportsState::Phase::failed: {
      // The reason and a way to try again, instead of a dead end until the module is reopened.
      auto* body = new QWidget;
      auto* column = new QVBoxLayout(body);
      auto* title = new QLabel(svT(this, QStringLiteral("Reports are not ready yet.")));
      title->setObjectName(QStringLiteral("reportsNotReady"));
      title->setFont(posFont(16, QFont::DemiBold));
      title->setAlignment(Qt::AlignCenter);
      auto* reason = new QLabel(state_.failure());
      reason->setObjectName(QStringLiteral("reportsFailure"));
      reason->setWordWrap(true);
      reason->setAlignment(Qt::AlignCenter);
      reason->setStyleSheet(QStringLiteral("color: #6B7280;"));
      auto* retry = new SVButton(svT(this, QStringLiteral("Try again")), [this] { load(); },
                                 {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("refresh")});
      retry->setObjectName(QStringLiteral("retryLoad"));
      column->addWidget(title);
      column->addWidget(reason);
      column->addWidget(retry, 0, Qt::AlignHCenter);
      auto* card = new SVCard(body);
      card->setObjectName(QStringLiteral("reportsFailed"));
      page_->addWidget(card);
      break;
    }
    case ReportsState::Phase::ready:
      page_->addWidget(buildPeriodBar());
      // The report is dereferenced without a check, so the ready phase must not be entered before
      // state_ holds one.
      page_->addWidget(new ReportCards(*state_.report(), this));
      break;
  }
  page_->addStretch();
}

// Builds the toggle button and, while the panel is open, the presets below it. The open flag and
// the preset live in state_, so they outlast the rebuild that each click causes.
QWidget* ReportsWorkspace::buildPeriodBar() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* top = new QHBoxLayout;
  auto* toggle = new QPushButton(svT(this, rangePresetName(state_.preset())));
  toggle->setObjectName(QStringLiteral("periodToggle"));
  toggle->setProperty("open", state_.periodPanelOpen());
  toggle->setIcon(
      MaterialIcon::icon(QStringLiteral("calendar_month"), 18,
                         PosColors::color(state_.periodPanelOpen() ? PosColors::primary : PosColors::icon)));
  toggle->setStyleSheet(periodToggleStyle(state_.periodPanelOpen()));
  toggle->setCursor(Qt::PointingHandCursor);
  connect(toggle, &QPushButton::clicked, this, [this] {
    state_.togglePeriodPanel();
    showPhase();
  });
  top->addWidget(toggle);
  auto* caption = new QLabel(svT(this, QStringLiteral("Report period")));
  caption->setStyleSheet(QStringLiteral("color: #6B7280;"));
  top->addWidget(caption);
  top->addStretch();
  column->addLayout(top);
  if (state_.periodPanelOpen()) {
    auto* presets = new QWidget;
    presets->setObjectName(QStringLiteral("periodPanel"));
    auto* flow = new FlowLayout(presets);
    int index = 0;
    for (RangePreset preset : kRangePresets) {
      auto* button = new QPushButton(svT(this, rangePresetName(preset)));
      button->setObjectName(QStringLiteral("reportPreset-%1").arg(index++));
      button->setProperty("current", preset == state_.preset());
      button->setStyleSheet(rangeButtonStyle(preset == state_.preset()));
      button->setCursor(Qt::PointingHandCursor);
      // The preset is captured by value because the loop variable is gone by the time of the
      // click.
      connect(button, &QPushButton::clicked, this, [this, preset] { setRange(preset); });
      flow->addWidget(button);
    }
    column->addWidget(presets);
    // The two date buttons exist only for the custom preset, and their labels are the dates held
    // in state_ at the time of the build.
    if (state_.preset() == RangePreset::custom) {
      auto* from = new SVButton(dateLabel(state_.customDates().start), [this] { pickCustomDate(true); },
                                {.variant = SVButtonVariant::secondary,
                                 .icon = QStringLiteral("calendar_today"),
                                 .fullWidth = true});
      from->setObjectName(QStringLiteral("reportCustomStart"));
      auto* to = new SVButton(dateLabel(state_.customDates().end), [this] { pickCustomDate(false); },
                              {.variant = SVButtonVariant::secondary,
                               .icon = QStringLiteral("calendar_today"),
                               .fullWidth = true});
      to->setObjectName(QStringLiteral("reportCustomEnd"));
      column->addWidget(new DateButtons(from, to));
    }
  }
  auto* card = new SVCard(body);
  card->setObjectName(QStringLiteral("periodBar"));
  return card;
}

// Choosing a preset leaves the open flag alone, so the panel is still open when the new report is
// shown.
void ReportsWorkspace::setRange(RangePreset preset) {
  state_.setPreset(preset);
  load();
}

// Nothing changes until the picker calls back with a day; start tells which end of the range that
// day replaces. Each picked end loads at once, so changing both ends takes two loads.
void ReportsWorkspace::pickCustomDate(bool start) {
  pickCustomRangeDate(this, context_.crashLog, context_.repository.clock().now(), state_.customDates(), start,
                      [this, start](const DateTime& day) {
                        if (start)
                          state_.pickCustomStart(day);
                        else
                          state_.pickCustomEnd(day);
                        load();
                      });
}
