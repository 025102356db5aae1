/*
 * A subclass constructor adds its inputs to the shared field layout and then calls finish(), which
 * wraps them in the scroll area, adds the error line and buttons, and sizes the dialog. Pressing
 * "Save" reaches the subclass's save(), which reads the inputs, validates them and either shows
 * the failure or stores result_ and accepts. The caller reads result() afterwards; it stays empty
 * when the dialog is cancelled.
 */
#include "features/customers/customer_dialogs.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "core/support/format_routines.h"
#include "features/customers/customer_form_rules.h"

namespace {

// Below this window width a dialog takes the window's width.
constexpr int kNarrowWindow = 480;
constexpr int kFieldGap = 12;
const QString kErrorRed = QStringLiteral("#DC2626");

}  // namespace

// The field layout exists from the start so subclasses can fill it, but it has no widget until
// finish() hands it to the scrolled body.
CustomerFormDialog::CustomerFormDialog(int width, QWidget* parent)
    : QDialog(parent), width_(width), fields_(new QVBoxLayout) {
  setModal(true);
  // Narrows the application-wide blocking that setModal(true) sets to the parent window and its
  // ancestors.
  setWindowModality(Qt::WindowModal);
  fields_->setContentsMargins(0, 8, 0, 0);
  fields_->setSpacing(kFieldGap);
}

// Appends the input to the layout, so the order of calls is the order on screen.
SVInput* CustomerFormDialog::addField(const QString& objectName, const QString& label, const QString& allowed,
                                      int maxLength, int lines, const QString& text) {
  SVInputOptions options;
  options.label = svT(parentWidget(), label);
  options.maxLines = lines;
  options.minLines = lines;
  options.maxLength = maxLength;
  options.text = text;
  // The pattern must match the whole text, so "[0-9]*" admits digits or nothing. It limits
  // characters, not the form of a number: "[0-9.]*" lets "1.2.3" through to save().
  if (!allowed.isEmpty()) options.validator = new QRegularExpressionValidator(QRegularExpression(allowed));
  auto* input = new SVInput(options);
  input->setObjectName(objectName);
  fields_->addWidget(input);
  return input;
}

// Must be the subclass constructor's last step: fields added later would land below the error line
// and miss the height calculation.
void CustomerFormDialog::finish(const QString& title) {
  // Keeps a name the subclass has already set.
  setObjectName(objectName().isEmpty() ? QStringLiteral("customerFormDialog") : objectName());
  QPalette white = palette();
  white.setColor(QPalette::Window, PosColors::color(PosColors::surface));
  setPalette(white);
  setAutoFillBackground(true);
  const QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  const int windowWidth = window != nullptr ? window->width() : width_ + 40;
  // With a width_ of 460, a window of 400 gives 384, a window of 290 gives the floor of 280, and a
  // window of 480 or more gives 460.
  setFixedWidth(windowWidth < kNarrowWindow ? std::max(280, windowWidth - 16) : width_);

  auto* titleLabel = new QLabel(svT(parentWidget(), title));
  titleLabel->setObjectName(QStringLiteral("dialogTitle"));
  titleLabel->setFont(posFont(PosTextStyle::titleLarge));

  // Created after the fields so that it sits below them, and hidden until showError() has a
  // message.
  error_ = new QLabel;
  error_->setObjectName(QStringLiteral("dialogError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color: %1;").arg(kErrorRed));
  error_->hide();
  fields_->addWidget(error_);
  fields_->addStretch();

  auto* body = new QWidget;
  body->setLayout(fields_);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  // setWidget() switches this on, so turning it off has to come afterwards for the dialog's white
  // to show through.
  body->setAutoFillBackground(false);

  auto* cancel = new SVButton(svT(parentWidget(), QStringLiteral("Cancel")), [this] { reject(); },
                              {.variant = SVButtonVariant::ghost});
  cancel->setObjectName(QStringLiteral("dialogCancel"));
  // The virtual call happens at the click, when the subclass is fully built, so it reaches the
  // subclass's version.
  auto* saveButton = new SVButton(svT(parentWidget(), QStringLiteral("Save")), [this] { save(); });
  saveButton->setObjectName(QStringLiteral("dialogSave"));
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  actions->addWidget(cancel);
  actions->addWidget(saveButton);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->addWidget(titleLabel);
  // Only the fields scroll and take spare height; the title and buttons stay in view.
  column->addWidget(scroll, 1);
  column->addLayout(actions);
  // Leaves 32 pixels of the parent window free, but does not go below 240.
  if (window != nullptr) setMaximumHeight(std::max(240, window->height() - 32));
  // The 140 allows for the title, buttons and margins around the fields. In a window 700 high the
  // limit is 668: fields of 300 give 440, and fields of 700 are held at 668 and scroll.
  resize(width(), std::min(body->sizeHint().height() + 140, maximumHeight()));
}

// Needs finish() to have run, since error_ is null before that. The dialog stays open with the
// typed values in place.
void CustomerFormDialog::showError(const QString& message) {
  error_->setText(svT(parentWidget(), message));
  error_->show();
}

CreateCustomerDialog::CreateCustomerDialog(const QString& recordLabel, QWidget* parent)
    : CustomerFormDialog(460, parent) {
  setObjectName(QStringLiteral("createCustomerDialog"));
  name_ = addField(QStringLiteral("customerName"), recordLabel + QStringLiteral(" name"));
  phone_ = addField(QStringLiteral("customerPhone"), QStringLiteral("Phone"), QStringLiteral("[0-9]*"), 10);
  email_ = addField(QStringLiteral("customerEmail"), QStringLiteral("Email"));
  address_ = addField(QStringLiteral("customerAddress"), QStringLiteral("Address"), {}, 0, 2);
  city_ = addField(QStringLiteral("customerCity"), QStringLiteral("City"));
  pincode_ =
      addField(QStringLiteral("customerPincode"), QStringLiteral("Pincode"), QStringLiteral("[0-9]*"), 6);
  gst_ = addField(QStringLiteral("customerGst"), QStringLiteral("GST Number"), QStringLiteral("[A-Za-z0-9]*"),
                  15);
  // Starts at "0", so a customer without an earlier balance needs no typing here.
  opening_ = addField(QStringLiteral("customerOpeningBalance"), QStringLiteral("Opening balance"),
                      QStringLiteral("[0-9.]*"), 0, 1, QStringLiteral("0"));
  finish(QStringLiteral("Add ") + recordLabel);
}

void CreateCustomerDialog::save() {
  // Read once, so the number that is validated is also the number that is stored.
  const double opening = readDecimalField(opening_->text());
  if (const auto failure = validateCustomer(name_->text(), phone_->text(), email_->text(), pincode_->text(),
                                            gst_->text(), opening)) {
    showError(*failure);
    return;
  }
  // The values are matched by position, so their order must follow the members of
  // CreateCustomerInput.
  result_ = CreateCustomerInput{name_->text(), phone_->text(),   email_->text(), address_->text(),
                                city_->text(), pincode_->text(), gst_->text(),   opening};
  accept();
}

// row_ is the dialog's own copy, so save() does not depend on the caller's row staying alive.
RecordPaymentDialog::RecordPaymentDialog(const CustomerCreditRow& row, QWidget* parent)
    : CustomerFormDialog(420, parent), row_(row) {
  setObjectName(QStringLiteral("recordPaymentDialog"));
  auto* name = new QLabel(row.name);
  name->setObjectName(QStringLiteral("paymentCustomerName"));
  name->setFont(posFont(PosTextStyle::titleMedium));
  auto* outstanding = new QLabel(svT(parent, QStringLiteral("Outstanding ") + money(row.outstandingBalance)));
  outstanding->setObjectName(QStringLiteral("paymentOutstanding"));
  outstanding->setProperty("textRole", QStringLiteral("muted"));
  fieldsLayout()->addWidget(name);
  fieldsLayout()->addWidget(outstanding);
  amount_ =
      addField(QStringLiteral("paymentAmount"), QStringLiteral("Amount received"), QStringLiteral("[0-9.]*"));
  notes_ = addField(QStringLiteral("paymentNotes"), QStringLiteral("Notes"), {}, 0, 2);

  // Shown as written; "Bank" records a card payment, and credit is not offered.
  auto* chips = new QHBoxLayout;
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const QList<std::tuple<QString, QString, LocalPaymentMethod>> methods{
      {QStringLiteral("Cash"), QStringLiteral("methodCash"), LocalPaymentMethod::cash},
      {QStringLiteral("UPI"), QStringLiteral("methodUpi"), LocalPaymentMethod::upi},
      {QStringLiteral("Bank"), QStringLiteral("methodBank"), LocalPaymentMethod::card}};
  for (const auto& [label, objectName, method] : methods) {
    auto* chip = new QPushButton(label);
    chip->setObjectName(objectName);
    chip->setCheckable(true);
    // Starts from method_, so the checked chip and the stored method agree at opening.
    // setChecked() does not emit clicked, so the loop leaves method_ alone.
    chip->setChecked(method == method_);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #CBD5E1; border-radius: 16px; padding: 6px 16px; background: white; "
        "}"
        "QPushButton:checked { background: #DBEAFE; border-color: #2563EB; color: #1D4ED8; }"));
    group->addButton(chip);
    // Each chip captures its own method by value, which outlives the local list.
    connect(chip, &QPushButton::clicked, this, [this, method] { method_ = method; });
    chips->addWidget(chip);
  }
  chips->addStretch();
  auto* chipRow = new QWidget;
  chipRow->setLayout(chips);
  // Removes the layout's default margins so the chips line up with the fields above.
  chips->setContentsMargins(0, 0, 0, 0);
  fieldsLayout()->addWidget(chipRow);
  finish(QStringLiteral("Collect payment"));
}

void RecordPaymentDialog::save() {
  const double amount = readDecimalField(amount_->text());
  // The amount is checked against the balance in row_, the same one shown at the top of the
  // dialog.
  if (const auto failure = validatePayment(amount, row_.outstandingBalance)) {
    showError(*failure);
    return;
  }
  result_ = RecordCustomerPaymentInput{row_.id, amount, method_, notes_->text()};
  accept();
}
