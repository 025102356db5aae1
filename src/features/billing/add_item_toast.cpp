/*
 * Builds a card over the overlay for each item added and takes it down again. show() removes the
 * card that is up, lays out a new one, places it and starts a timer; the timer and the next show()
 * both end in dismiss(). A generation number ties each timer to its own card, and place() runs
 * again on overlay resizes, because the card sits in no layout that would do it.
 */
#include "features/billing/add_item_toast.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "core/support/timer_scheduler.h"
#include "features/billing/billing_workspace_state.h"

namespace {

constexpr int kSideMargin = 16;
constexpr int kTopMargin = 14;

}  // namespace

AddItemToaster::AddItemToaster(QWidget* overlay, TimerScheduler& scheduler)
    : QObject(overlay), overlay_(overlay), scheduler_(scheduler) {
  overlay_->installEventFilter(this);
}

// Defined here since the header only forward-declares ScheduledTimer, and the unique_ptr needs the
// full type to delete it.
AddItemToaster::~AddItemToaster() = default;

void AddItemToaster::show(const QString& itemName, double quantity) {
  dismiss();
  auto* toast = new QFrame(overlay_);
  toast->setObjectName(QStringLiteral("addItemToast"));
  // Clicks pass through the card to the screen under it.
  toast->setAttribute(Qt::WA_TransparentForMouseEvents);
  toast->setStyleSheet(
      QStringLiteral("#addItemToast { background: #166534; border-radius: 14px; }"
                     "#addItemToast QLabel { color: white; background: transparent; }"));
  auto* shadow = new QGraphicsDropShadowEffect(toast);
  shadow->setBlurRadius(18);
  shadow->setOffset(0, 4);
  shadow->setColor(QColor(0, 0, 0, 60));
  toast->setGraphicsEffect(shadow);

  auto* row = new QHBoxLayout(toast);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  QLabel* badge = MaterialIcon::label(QStringLiteral("check_circle"), 26, QColor(Qt::white), toast);
  row->addWidget(badge, 0, Qt::AlignVCenter);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  auto* title = new QLabel(svT(overlay_, QStringLiteral("Added to bill")), toast);
  title->setObjectName(QStringLiteral("addItemToastTitle"));
  title->setStyleSheet(QStringLiteral("font-weight: bold;"));
  lines->addWidget(title);
  auto* detail = new ElidedLabel(itemName + QStringLiteral(" • Qty ") + quantityText(quantity), toast->font(),
                                 QColor(Qt::white), 1, toast);
  detail->setObjectName(QStringLiteral("addItemToastDetail"));
  lines->addWidget(detail);
  row->addLayout(lines, 1);

  current_ = toast;
  place();
  toast->show();
  toast->raise();

  // Suppose card 1's callback still ran after show() had put up card 2: it holds 1, generation_ is
  // 2, and card 2 stays.
  const int generation = ++generation_;
  timer_ = scheduler_.once(kDuration, [this, generation] {
    if (generation == generation_) dismiss();
  });
}

bool AddItemToaster::eventFilter(QObject* watched, QEvent* event) {
  if (watched == overlay_ && event->type() == QEvent::Resize) place();
  return QObject::eventFilter(watched, event);
}

void AddItemToaster::place() {
  if (!current_) return;
  // An overlay 400 wide gives 400 - 32 = 368; one narrower than 32 gives 0, not a negative width.
  const int width = std::max(0, overlay_->width() - 2 * kSideMargin);
  current_->setGeometry(kSideMargin, kTopMargin, width, current_->sizeHint().height());
}

void AddItemToaster::dismiss() {
  // Deleted at once: the next toast must not stand beside it for a moment. Hidden first,
  // while its shadow still exists, so the area the shadow covered is repainted too.
  if (current_) current_->hide();
  delete current_.data();
  current_.clear();
}
