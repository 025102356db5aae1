/*
 * Builds the expense form and the delete confirmation, and leaves the saving and deleting to the
 * caller. Each input writes its edits straight into ExpenseFormState, while the method chips and
 * the date button are redrawn from that state after a change. Save submits the state: a refused
 * entry keeps the dialog open with the error shown, a valid one is stored as the submission and
 * accepts the dialog. The caller reads submission() after acceptance.
 */
#include "features/expenses/expense_form_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "app/toolkit/date_picker.h"
#include "app/toolkit/flow_layout.h"
#include "app/toolkit/guarded_task.h"
#include "core/reports/report_ranges.h"
#include "core/support/format_routines.h"
#include "core/support/text_routines.h"
#include "features/expenses/expenses_state.h"

namespace {

// showMethod() pairs these with chips_ by index, so the chips have to be created from this array,
// in its order and without skipping one.
constexpr LocalPaymentMethod kOfferedMethods[] = {LocalPaymentMethod::cash, LocalPaymentMethod::upi,
                                                  LocalPaymentMethod::card};

QString chipStyle() {
  return QStringLiteral(
      "QPushButton { border: 1px solid #CBD5E1; border-radius: 12px; padding: 6px 14px; background: white;"
      " color: #111827; }"
      "QPushButton:checked { background: #DBEAFE; border-color: #2563EB; color: #1D4ED8; }");
}

// Goes into the chip's object name, so a changed method label changes the name the chip is found
// by.
QString methodKey(LocalPaymentMethod method) { return expenseMethodLabel(method).toLower(); }

}  // namespace

// The clock and the crash log are kept as references and used again when the date picker opens, so
// both must outlive the dialog. The state is built before the widgets because they take their
// first values from it.
ExpenseFormDialog::ExpenseFormDialog(const std::optional<ExpenseRow>& row, const Clock& clock,
                                     const CrashLogService& crashLog, QWidget* parent)
    : QDialog(parent), state_(row, clock.now()), clock_(clock), crashLog_(crashLog) {
  setObjectName(QStringLiteral("expenseFormDialog"));
  setWindowTitle(svT(parent, state_.title()));
  setModal(true);

  auto* title = new QLabel(svT(parent, state_.title()));
  title->setObjectName(QStringLiteral("expenseFormTitle"));
  title->setFont(posFont(20, QFont::DemiBold));

  // The list shows labels, but the state receives the key behind the chosen one.
  auto* category = SVSelectInput::create<QString>(
      expenseCategories(), state_.category, svT(parent, QStringLiteral("Category")),
      [](const QString& key) { return expenseLabel(key); },
      [this](const QString& key) { state_.category = key; });
  category->setObjectName(QStringLiteral("expenseCategory"));

  // The pattern admits digits and dots only, which rules out signs, commas and exponents. It still
  // matches an empty text and "1.2.3"; submit() turns those back because they don't read as a
  // number.
  amount_ = new SVInput(
      {.text = state_.amountText,
       .label = svT(parent, QStringLiteral("Amount")),
       .validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this),
       .onChanged = [this](const QString& text) { state_.amountText = text; }});
  amount_->setObjectName(QStringLiteral("expenseAmount"));
  vendor_ = new SVInput({.text = state_.vendorText,
                         .label = svT(parent, QStringLiteral("Vendor name")),
                         .onChanged = [this](const QString& text) { state_.vendorText = text; }});
  vendor_->setObjectName(QStringLiteral("expenseVendor"));
  description_ = new SVInput({.text = state_.descriptionText,
                              .label = svT(parent, QStringLiteral("Description")),
                              .maxLines = 2,
                              .minLines = 2,
                              .onChanged = [this](const QString& text) { state_.descriptionText = text; }});
  description_->setObjectName(QStringLiteral("expenseDescription"));

  // The label is a text made once from the date, so chooseDate() has to set it again after a pick.
  date_ = new SVButton(dateLabel(state_.date), [this] { chooseDate(); },
                       {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("calendar_today")});
  date_->setObjectName(QStringLiteral("expenseDate"));

  auto* chipRow = new QWidget;
  auto* chipLayout = new FlowLayout(chipRow);
  for (LocalPaymentMethod method : kOfferedMethods) {
    auto* chip = new QPushButton(expenseMethodLabel(method));
    chip->setObjectName(QStringLiteral("expenseMethod-") + methodKey(method));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(chipStyle());
    // A checkable button toggles itself before it emits clicked, so a click on the chosen chip
    // would switch it off. Redrawing all chips from the state turns it back on and clears the
    // others. setChecked() doesn't emit clicked, so this can't call itself again.
    connect(chip, &QPushButton::clicked, this, [this, method] {
      state_.method = method;
      showMethod();
    });
    chipLayout->addWidget(chip);
    chips_.append(chip);
  }
  // Runs once all chips exist. For an edited expense on credit it leaves every chip unchecked.
  showMethod();

  error_ = new QLabel;
  error_->setObjectName(QStringLiteral("expenseError"));
  error_->setStyleSheet(QStringLiteral("color: #DC2626; font-size: 13px;"));
  error_->setWordWrap(true);
  error_->hide();

  auto* content = new QWidget;
  auto* form = new QVBoxLayout(content);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  form->addWidget(category);
  form->addSpacing(12);
  for (SVInput* input : {amount_, vendor_, description_}) {
    form->addWidget(input);
    form->addSpacing(12);
  }
  form->addWidget(date_, 0, Qt::AlignLeft);
  form->addSpacing(12);
  form->addWidget(chipRow);
  form->addSpacing(8);
  form->addWidget(error_);
  // Takes any spare height, so the fields stay together at the top.
  form->addStretch();

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("expenseFormScroll"));
  // Lets the content follow the width of the viewport. With the horizontal bar off, anything wider
  // would be cut, hence the minimum widths set below.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The second selector reaches through the viewport to the content, so both are painted white.
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea#expenseFormScroll, QScrollArea#expenseFormScroll > QWidget > QWidget"
                     " { background: white; }"));
  scroll->setWidget(content);

  auto* cancel = new SVButton(svT(parent, QStringLiteral("Cancel")), [this] { reject(); },
                              {.variant = SVButtonVariant::ghost});
  cancel->setObjectName(QStringLiteral("expenseCancel"));
  // Inside this initializer the plain name `save` is already the button, so the method needs
  // `this->`.
  auto* save = new SVButton(svT(parent, QStringLiteral("Save")), [this] { this->save(); });
  save->setObjectName(QStringLiteral("expenseSave"));
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  actions->addWidget(cancel);
  actions->addWidget(save);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(16);
  layout->addWidget(title);
  // Only the form scrolls and takes the spare height; the title and the buttons stay in view.
  layout->addWidget(scroll, 1);
  layout->addLayout(actions);

  // 460 px of content on a window of 480 px or more; narrower, as the window allows,
  // 12 px from its sides and 16 px from its top and bottom.
  const QWidget* window = parent != nullptr ? parent->window() : nullptr;
  const int windowWidth = window != nullptr ? window->width() : 1280;
  const int windowHeight = window != nullptr ? window->height() : 720;
  const int scrollBar = scroll->verticalScrollBar()->sizeHint().width();
  // The narrow case subtracts the 12 px on both sides, the dialog's own 24 px margins and the
  // scroll bar: a window of 400 with a bar of 16 leaves 400 - 24 - 48 - 16 = 312.
  const int contentWidth = windowWidth >= 480 ? 460 : std::max(200, windowWidth - 24 - 48 - scrollBar);
  content->setMinimumWidth(contentWidth);
  scroll->setMinimumWidth(contentWidth + scrollBar);
  // A short form gets just the height it needs, a long one scrolls: in a window 600 high the
  // minimum is at most 600 - 32 - 150 = 418.
  scroll->setMinimumHeight(std::min(content->sizeHint().height(), std::max(160, windowHeight - 32 - 150)));
  setMaximumSize(std::max(240, windowWidth - 24), std::max(240, windowHeight - 32));
}

void ExpenseFormDialog::showMethod() {
  for (qsizetype i = 0; i < chips_.size(); ++i)
    chips_[i]->setChecked(state_.isChipSelected(kOfferedMethods[i]));
}

void ExpenseFormDialog::chooseDate() {
  // Taken from the clock at each opening, so the bounds follow the current time even if the form
  // has been open for long.
  const DatePickerBounds bounds = rangeDatePickerBounds(clock_.now());
  runGuarded<std::optional<DateTime>>(this, crashLog_, pickDate(this, state_.date, bounds.first, bounds.last),
                                      [this](std::optional<DateTime> picked) {
                                        // Without a picked date, the state and the label keep the
                                        // old one.
                                        if (!picked) return;
                                        state_.date = *picked;
                                        date_->setLabel(dateLabel(state_.date));
                                      });
}

void ExpenseFormDialog::save() {
  // Stored on every try, so a refused Save leaves monostate here, the same as a form cancelled
  // before any Save.
  submission_ = state_.submit();
  if (std::holds_alternative<std::monostate>(submission_)) {
    // Shown as written in every language.
    error_->setText(state_.error());
    error_->show();
    return;
  }
  accept();
}

QString deleteExpenseQuestion(const ExpenseRow& row) {
  return QStringLiteral("Delete ") + expenseLabel(row.category) + QStringLiteral(" expense of ") +
         money(row.amount) + QStringLiteral("?");
}

// Returns the dialog without showing it; the caller opens it and acts on the result. A parent owns
// it, and without one the caller does.
QDialog* makeDeleteExpenseDialog(const ExpenseRow& row, QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("deleteExpenseDialog"));
  dialog->setWindowTitle(svT(parent, QStringLiteral("Delete expense")));
  auto* title = new QLabel(svT(parent, QStringLiteral("Delete expense")));
  title->setFont(posFont(20, QFont::DemiBold));
  // The finished question, with label and amount already filled in, is the text passed to svT().
  auto* question = new QLabel(svT(parent, deleteExpenseQuestion(row)));
  question->setObjectName(QStringLiteral("deleteExpenseQuestion"));
  question->setWordWrap(true);
  auto* cancel = new SVButton(svT(parent, QStringLiteral("Cancel")), [dialog] { dialog->reject(); },
                              {.variant = SVButtonVariant::ghost});
  cancel->setObjectName(QStringLiteral("deleteExpenseCancel"));
  auto* confirm = new SVButton(svT(parent, QStringLiteral("Delete")), [dialog] { dialog->accept(); },
                               {.variant = SVButtonVariant::danger});
  confirm->setObjectName(QStringLiteral("deleteExpenseConfirm"));
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(16);
  layout->addWidget(title);
  layout->addWidget(question);
  const QWidget* window = parent != nullptr ? parent->window() : nullptr;
  // 400 px, or less in a narrow window: 360 gives 336. Without a parent the width counts as 1280,
  // which gives 400.
  dialog->setMinimumWidth(std::min(400, (window != nullptr ? window->width() : 1280) - 24));
  layout->addLayout(actions);
  return dialog;
}
