/*
 * Builds the settings pages for the business, invoices and payments, credit reminders,
 * notifications, language and backup. The three profile pages follow one path: load() reads a
 * snapshot, fills the form once, input callbacks or a final read bring edits back into it, and
 * save() writes it to the repository, reads it again and announces the change. Notification
 * preferences come from the cloud instead, through guarded tasks. Several pages rebuild their
 * widgets from the form after a change, and queue that rebuild when it would delete the control
 * whose signal is still running.
 */
#include "features/settings/settings_pages.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "app/settings_kit/settings_kit.h"
#include "app/toolkit/beside_or_below.h"
#include "app/toolkit/file_dialogs.h"
#include "app/toolkit/flow_layout.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/data_changes.h"
#include "core/offline/offline_repository.h"
#include "core/offline/shell_snapshot.h"
#include "core/security/pos_session_manager.h"
#include "core/storage/image_asset_files.h"
#include "core/support/text_routines.h"
#include "core/support/user_message.h"

using namespace settings_forms;

namespace {

// Turns a failed read into an empty result, so that a page can still be built. Callers have to
// handle the missing snapshot, which for the forms means default values.
std::optional<ShellSnapshot> snapshotOf(const WorkspaceContext& context) {
  try {
    return context.repository.loadShellSnapshot();
  } catch (...) {
    (void)userMessageOf(std::current_exception(), context.crashLog, QStringLiteral("SettingsPage"));
    return std::nullopt;
  }
}

// Makes content fill owner. A widget takes only one layout, so owner must not have one yet; the
// constructors return before this call when the role is refused.
QWidget* pageFrame(QWidget* owner, QWidget* content) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  return content;
}

QWidget* rightAligned(QWidget* widget) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->addStretch();
  layout->addWidget(widget);
  return row;
}

QLabel* plainLabel(const QString& text, int pixelSize, const QString& color, bool medium = false) {
  return settingsLabel(text, pixelSize, color, medium ? QFont::Medium : QFont::Normal);
}

// A form field's box in a flow: as wide as the form wants it where there is room,
// narrower on a small window instead of pushing the page past the window's edge.
class FieldBox final : public QWidget {
 public:
  // The maximum width stops a wide row from stretching the field beyond the width it asked for.
  FieldBox(QWidget* field, int width, QWidget* parent) : QWidget(parent), width_(width) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    setMaximumWidth(width);
  }
  QSize sizeHint() const override { return {width_, QWidget::sizeHint().height()}; }
  // Lets a box shrink to 160 px, or to its own width if that is smaller. A 360 px field and the
  // 732 px address field can thus both go down to 160.
  QSize minimumSizeHint() const override {
    return {std::min(width_, 160), QWidget::minimumSizeHint().height()};
  }

 private:
  int width_;
};

// The count is appended directly, so the sentence has to end with its own space: 3 pending changes
// give "Settings saved. Waiting to back up: 3". The sentence is read as Latin-1.
QString savedMessage(const char* sentence, qint64 pending) {
  return QString::fromLatin1(sentence) + QString::number(pending);
}

}  // namespace

// ---- Image preview ----

BusinessImagePreview::BusinessImagePreview(const QString& source, QSize size, const QString& fallbackText,
                                           QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), size_(size), fallbackText_(fallbackText) {
  setObjectName(QStringLiteral("businessImagePreview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label_);
  // Without a fallback text the label is a fixed box that holds an icon or the picture. With one,
  // only the height is fixed, so that the sentence can use the full width.
  if (fallbackText.isEmpty())
    label_->setFixedSize(size);
  else
    setFixedHeight(size.height());
  const QString trimmed = source.trimmed();
  // Shown before any reading starts. A slow, failed or rejected image needs no further step, since
  // the fallback is already in place.
  showFallback();
  if (image_assets::isFetchableImageAddress(trimmed)) {
    // The manager is a child of the preview and owns the reply, so deleting the preview also ends
    // a download that is still running.
    auto* network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(trimmed)};
    // Redirects are followed, except from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
      // Stops a transfer as soon as it passes the limit, without waiting for its end. abort()
      // makes the reply finish with an error, which the handler below ignores.
      if (received > image_assets::kMaxImageBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
      // The reply is still emitting its signal here, so it is deleted later and not at once.
      reply->deleteLater();
      if (reply->error() != QNetworkReply::NoError) return;
      const QByteArray bytes = reply->readAll();
      // The size is checked again on the complete data, and the leading bytes must look like a
      // supported image before any decoding is tried.
      if (bytes.size() <= image_assets::kMaxImageBytes && image_assets::hasValidMagicBytes(bytes))
        showBytes(bytes);
    });
  } else if (auto bytes = image_assets::readCheckedLocalImage(trimmed)) {
    showBytes(*bytes);
  }
}

// Has two looks: the translated sentence when one was given, otherwise a small image icon in a
// tinted box. The showsImage_ flag is cleared so that it tells the two states of the preview
// apart.
void BusinessImagePreview::showFallback() {
  showsImage_ = false;
  label_->setPixmap({});
  if (!fallbackText_.isEmpty()) {
    label_->setText(svT(this, fallbackText_));
    label_->setStyleSheet(
        QStringLiteral("color: #64748B; background: white; border-radius: 8px; padding: 8px;"));
    return;
  }
  label_->setAlignment(Qt::AlignCenter);
  label_->setPixmap(MaterialIcon::icon(QStringLiteral("image"), 22, QColor(0x25, 0x63, 0xEB)).pixmap(22, 22));
  label_->setStyleSheet(
      QStringLiteral("background: #EFF6FF; border: 1px solid #BFDBFE; border-radius: 8px;"));
}

void BusinessImagePreview::showBytes(const QByteArray& bytes) {
  QPixmap pixmap;
  // Data that cannot be decoded leaves the label as it was, which is the fallback set by the
  // constructor.
  if (!pixmap.loadFromData(bytes)) return;
  showsImage_ = true;
  label_->setText({});
  label_->setStyleSheet(QStringLiteral("background: white; border-radius: 8px;"));
  label_->setAlignment(fallbackText_.isEmpty() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  // Fits the picture into the box without distorting it: 1000 x 500 in a 280 x 96 box becomes 192
  // x 96. Pictures smaller than the box are enlarged in the same way.
  label_->setPixmap(pixmap.scaled(size_, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// ---- Business settings ----

BusinessSettingsPage::BusinessSettingsPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      page_(new SettingsPage({}, {}, {}, false)),
      notices_(new SettingsNotices) {
  setObjectName(QStringLiteral("businessSettingsPage"));
  pageFrame(this, page_);
  auto* progressHolder = new QWidget;
  // A fixed place above the notices for the progress panel, which showProgress() replaces as a
  // whole.
  progressSlot_ = new QVBoxLayout(progressHolder);
  progressSlot_->setContentsMargins(0, 0, 0, 0);
  page_->addSection(progressHolder);
  page_->addSection(notices_);

  auto* fields = new QWidget;
  auto* flow = new FlowLayout(fields, 12, 12);
  // Adds one input and records it in inputs_. The order of these calls is the order in which
  // fillInputs() and readInputs() walk their own lists, so a field added, moved or removed here
  // needs the same change in both.
  const auto field = [&](const QString& key, const QString& label, int width, int lines) {
    auto* input = settingsTextInput(label, {}, lines, {}, nullptr);
    input->setObjectName(key);
    flow->addWidget(new FieldBox(input, width, fields));
    inputs_.append({key, input});
  };
  field(QStringLiteral("businessName"), QStringLiteral("Business name"), 360, 1);
  field(QStringLiteral("ownerName"), QStringLiteral("Owner name"), 360, 1);
  field(QStringLiteral("phone"), QStringLiteral("Business phone (optional)"), 360, 1);
  field(QStringLiteral("email"), QStringLiteral("Business email (optional)"), 360, 1);
  field(QStringLiteral("gstNumber"), QStringLiteral("GST number (optional)"), 360, 1);
  field(QStringLiteral("city"), QStringLiteral("City"), 360, 1);
  // The state has a place of its own instead of an entry in inputs_, because its dropdown is
  // created anew whenever the options may have changed.
  stateSlot_ = new QWidget;
  new QVBoxLayout(stateSlot_);
  stateSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(new FieldBox(stateSlot_, 360, fields));
  field(QStringLiteral("pincode"), QStringLiteral("Pincode"), 360, 1);
  // 732 is two fields of 360 and the gap of 12 between them, so the address lines up with a row of
  // two.
  field(QStringLiteral("address"), QStringLiteral("Business address"), 732, 3);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(fields);
  save_ = new SVButton(QStringLiteral("Save Business"), [this] { save(); }, {.icon = QStringLiteral("save")});
  save_->setObjectName(QStringLiteral("saveBusiness"));
  column->addWidget(rightAligned(save_));
  page_->addSection(
      settingsPanel(QStringLiteral("Business Settings"),
                    QStringLiteral("Maintain shop identity, GST, contact, and address details."), body));
  // Comes after all fields are built, since it writes into inputs_ and stateSlot_.
  load();
}

// Fills the form from the profile only once. Later calls, such as the one after a save, refresh
// loaded_ and the progress panel but leave the inputs as they are. If the snapshot cannot be read,
// the inputs show the form's defaults, and filled_ stays false so that a later successful load can
// still fill them.
void BusinessSettingsPage::load() {
  const auto snapshot = snapshotOf(context_);
  loaded_ = snapshot ? std::optional(snapshot->businessProfile) : std::nullopt;
  if (loaded_ && !filled_) {
    form_ = BusinessSettingsForm::filledFrom(*loaded_);
    filled_ = true;
    fillInputs();
  } else if (!filled_) {
    fillInputs();
  }
  showProgress();
}

// Writes form_ into the widgets; the list must match the order in which the constructor added the
// inputs.
void BusinessSettingsPage::fillInputs() {
  const QList<QString> values{form_.businessName, form_.ownerName, form_.phone,   form_.email,
                              form_.gstNumber,    form_.city,      form_.pincode, form_.address};
  for (int i = 0; i < inputs_.size(); ++i) inputs_[i].second->setText(values[i]);
  // On the first call there is no dropdown yet, findChild() gives null and the delete does
  // nothing. Later the old one goes, since its options may include an unmatched state that no
  // longer applies.
  delete stateSlot_->findChild<SettingsDropdownInput*>();
  auto* dropdown = new SettingsDropdownInput(
      form_.state, stateOptions(form_.state), [this](const QString& chosen) { form_.state = chosen; },
      stateSlot_);
  stateSlot_->layout()->addWidget(dropdown);
}

// The counterpart of fillInputs(), with the same order. The state is not read here, because the
// dropdown's callback writes it to form_ when it is chosen.
void BusinessSettingsPage::readInputs() {
  QList<QString*> targets{&form_.businessName, &form_.ownerName, &form_.phone,   &form_.email,
                          &form_.gstNumber,    &form_.city,      &form_.pincode, &form_.address};
  for (int i = 0; i < inputs_.size(); ++i) *targets[i] = inputs_[i].second->text();
}

// Replaces the whole progress panel. It judges loaded_, the stored profile, and not the text being
// typed, so the figures move only after a save; without a stored profile the onboarding data is
// used.
void BusinessSettingsPage::showProgress() {
  delete progress_;
  const ProfileCompletion completion = profileCompletion(loaded_, context_.profile);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* bar = new QWidget(body);
  bar->setObjectName(QStringLiteral("progressBar"));
  bar->setProperty("percent", completion.percent);
  bar->setFixedHeight(8);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(0);
  auto* filled = new QWidget(bar);
  filled->setStyleSheet(QStringLiteral("background: #2563EB; border-radius: 4px;"));
  auto* rest = new QWidget(bar);
  rest->setStyleSheet(QStringLiteral("background: #E2E8F0; border-radius: 4px;"));
  // The percentage serves as the stretch factor: 67 percent gives the two parts 67 and 33, so the
  // bar scales with the panel without any width being computed.
  barLayout->addWidget(filled, completion.percent);
  barLayout->addWidget(rest, 100 - completion.percent);
  // At either end one part has a stretch of 0; hiding it takes it out of the layout, so no sliver
  // of it remains.
  if (completion.percent == 0) filled->hide();
  if (completion.percent == 100) rest->hide();
  column->addWidget(bar);
  auto* chips = new QWidget(body);
  auto* flow = new FlowLayout(chips, 8, 8);
  for (const QString& item : kCompletionItems) {
    // The label itself is the key, so the entries of missing must be the very texts of
    // kCompletionItems.
    const bool done = !completion.missing.contains(item);
    // The icon is drawn in its own font beside the text: one label would show the
    // glyph's code point in the text font.
    const QColor ink = done ? QColor(0x15, 0x80, 0x3D) : QColor(0x47, 0x55, 0x69);
    auto* chip = new QFrame(chips);
    chip->setObjectName(QStringLiteral("progressChip"));
    chip->setStyleSheet(done ? QStringLiteral("#progressChip { background: #DCFCE7; border-radius: 12px; }")
                             : QStringLiteral("#progressChip { background: #F1F5F9; border-radius: 12px; }"));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(8, 4, 10, 4);
    chipRow->setSpacing(4);
    QLabel* icon = MaterialIcon::label(
        done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"), 16, ink, chip);
    icon->setObjectName(QStringLiteral("progressChipIcon"));
    icon->setProperty("iconName",
                      done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"));
    chipRow->addWidget(icon);
    auto* text = new QLabel(item, chip);
    text->setObjectName(QStringLiteral("progressChipText"));
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink.name()));
    chipRow->addWidget(text);
    chip->setProperty("complete", done);
    flow->addWidget(chip);
  }
  column->addWidget(chips);
  progress_ = settingsPanel(QStringLiteral("Business profile progress"),
                            QStringLiteral("%1 of 6 setup items complete").arg(completion.completed()), body);
  progress_->setObjectName(QStringLiteral("profileProgress"));
  progressSlot_->addWidget(progress_);
}

// Writes the form in one synchronous call. The inputs are read first, because they have no change
// callback and form_ still holds older values until then.
void BusinessSettingsPage::save() {
  if (save_->isLoading()) return;
  readInputs();
  save_->setLoading(true);
  save_->setLabel(QStringLiteral("Saving..."));
  notices_->clear();
  try {
    const qint64 pending = context_.repository.updateBusinessProfile(form_.toInput());
    notices_->setSuccess(savedMessage("Settings saved. Waiting to back up: ", pending));
    // Reads the profile back for the progress panel before other parts of the app are told about
    // the change.
    load();
    context_.notifyDataChanged();
  } catch (...) {
    notices_->setError(
        userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("BusinessSettings")));
  }
  // Reached after success and failure alike, since the catch block swallows the exception;
  // otherwise isLoading() would block each later save.
  save_->setLoading(false);
  save_->setLabel(QStringLiteral("Save Business"));
}

// ---- Invoices and payments ----

InvoicePaymentSettingsPage::InvoicePaymentSettingsPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      assetsFolder_(image_assets::documentsFolder(QStringLiteral("business_assets"))) {
  setObjectName(QStringLiteral("invoicePaymentSettingsPage"));
  // load() touches only the form values, so it can run before any widget exists.
  load();
  // A refused role ends here, with page_ not created.
  if (showSettingsRefusal(this, PosModule::invoicePaymentSettings, context.role)) return;
  page_ = new SettingsPage(QStringLiteral("Invoices & Payments"),
                           QStringLiteral("Receipt branding, signature, UPI, and share settings"),
                           QStringLiteral("receipt_long"), true);
  pageFrame(this, page_);
  notices_ = new SettingsNotices;
  page_->addSection(notices_);
  rebuild();
}

// Renews loaded_ on each call but overwrites the edited values only while filled_ is false. save()
// clears that flag first, so that the page then shows what was really stored.
void InvoicePaymentSettingsPage::load() {
  const auto snapshot = snapshotOf(context_);
  loaded_ = snapshot ? std::optional(snapshot->businessProfile) : std::nullopt;
  if (loaded_ && !filled_) fill();
}

// Needs loaded_ to be set, as it is dereferenced throughout; load() checks this before the call.
void InvoicePaymentSettingsPage::fill() {
  upiId_ = loaded_->upiId.value_or(QString());
  logoUrl_ = loaded_->logoUrl.value_or(QString());
  signatureUrl_ = loaded_->signatureUrl.value_or(QString());
  methods_ = PaymentMethodsForm::filledFrom(*loaded_);
  filled_ = true;
}

// Builds everything below the notices from the form values, so edits survive as long as each input
// writes them back. It must not run directly from a signal of one of these controls, because it
// removes them; the callbacks queue it instead.
void InvoicePaymentSettingsPage::rebuild() {
  if (page_ == nullptr) return;
  // The notices stay the first section; a rebuild only replaces what follows them.
  page_->clearSections(1);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* upi =
      settingsTextInput(QStringLiteral("UPI ID"), upiId_, 1, [this](const QString& text) { upiId_ = text; });
  upi->setObjectName(QStringLiteral("upiId"));
  column->addWidget(upi);
  column->addWidget(methodsEditor());
  column->addWidget(assetEditor(true));
  column->addWidget(assetEditor(false));
  // Without a loaded profile the button gets no action, as there would be nothing to take the
  // other profile fields from; save() checks for this as well.
  save_ = new SVButton(saving_ ? QStringLiteral("Saving...") : QStringLiteral("Save details"),
                       loaded_ ? std::function<void()>([this] { this->save(); }) : nullptr,
                       {.icon = QStringLiteral("save"), .loading = saving_});
  save_->setObjectName(QStringLiteral("saveDetails"));
  column->addWidget(rightAligned(save_));
  page_->addSection(settingsPanel(
      QStringLiteral("Invoice & payment details"),
      QStringLiteral("These details appear on receipts, payment shares, and invoice documents."), body));
  page_->addSection(receiptPreview());
}

// Builds the chips that switch methods on and off and the dropdown for the default. Both work on
// methods_, so the form's rules decide the outcome and the widgets only show it.
QWidget* InvoicePaymentSettingsPage::methodsEditor() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(
      plainLabel(QStringLiteral("Accepted payment methods"), 14, QStringLiteral("#0F172A"), true));
  column->addWidget(
      plainLabel(QStringLiteral("Billing will show only these methods. One method must stay enabled."), 13,
                 QStringLiteral("#64748B")));
  auto* chips = new QHBoxLayout;
  for (LocalPaymentMethod method : allPaymentMethods()) {
    auto* chip = new QPushButton(paymentMethodLabel(method), content);
    chip->setObjectName(QStringLiteral("methodChip_") + paymentMethodLabel(method));
    chip->setCheckable(true);
    chip->setChecked(methods_.enabled.contains(method));
    chip->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #CBD5E1; border-radius: 14px; padding: 4px 14px; "
                       "background: white; } QPushButton:checked { background: #DBEAFE; "
                       "border-color: #2563EB; color: #1D4ED8; }"));
    connect(chip, &QPushButton::clicked, this, [this, method](bool on) {
      // A checkable button has already flipped itself by now, while toggle() may refuse to switch
      // off the last method. The rebuild brings chip and form together again: the last chip, once
      // clicked, comes back checked.
      methods_.toggle(method, on);
      QMetaObject::invokeMethod(
          this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    chips->addWidget(chip);
  }
  chips->addStretch();
  column->addLayout(chips);
  // Offers only the enabled methods, which is why a chip click has to rebuild it too. Choosing a
  // default needs no rebuild, since the method is already in the list.
  auto* dropdown = SVSelectInput::create<LocalPaymentMethod>(
      methods_.enabled, methods_.shownDefault(), QStringLiteral("Default payment method"),
      [](const LocalPaymentMethod& method) { return paymentMethodLabel(method); },
      [this](const LocalPaymentMethod& method) { methods_.setDefault(method); }, content);
  dropdown->setObjectName(QStringLiteral("defaultMethod"));
  column->addWidget(dropdown);
  return new SVCard(content, {.variant = SVCardVariant::compact});
}

// Builds the same editor for the logo and for the signature, with the flag choosing texts, names
// and the value to edit.
QWidget* InvoicePaymentSettingsPage::assetEditor(bool logo) {
  // Refers to the member itself and not to a local copy, so the callbacks below can go on using it
  // after this method has returned.
  QString& field = logo ? logoUrl_ : signatureUrl_;
  const QString title = logo ? QStringLiteral("Receipt logo") : QStringLiteral("Invoice signature");
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addWidget(MaterialIcon::label(logo ? QStringLiteral("image") : QStringLiteral("draw"), 18,
                                      QColor(0x25, 0x63, 0xEB), content));
  auto* texts = new QVBoxLayout;
  texts->addWidget(plainLabel(title, 14, QStringLiteral("#0F172A"), true));
  texts->addWidget(plainLabel(logo ? QStringLiteral("Used on invoice branding and business card.")
                                   : QStringLiteral("Used on invoice and payment documents."),
                              13, QStringLiteral("#64748B")));
  head->addLayout(texts, 1);
  auto* remove = new SVButton(svT(this, QStringLiteral("Remove")),
                              [this, &field] {
                                // Clears only the form's value; the stored profile keeps its path
                                // until the details are saved. The rebuild is queued because it
                                // deletes this very button.
                                field.clear();
                                QMetaObject::invokeMethod(
                                    this, [this] { rebuild(); }, Qt::QueuedConnection);
                              },
                              {.variant = SVButtonVariant::ghost, .icon = QStringLiteral("delete")});
  remove->setObjectName(logo ? QStringLiteral("removeLogo") : QStringLiteral("removeSignature"));
  remove->setVisible(!field.trimmed().isEmpty());
  head->addWidget(remove);
  column->addLayout(head);
  // The preview and the Remove button follow every change of the text in place: the
  // field keeps its cursor while a path is typed or pasted.
  auto* previewSlot = new QWidget(content);
  auto* previewColumn = new QVBoxLayout(previewSlot);
  previewColumn->setContentsMargins(0, 0, 0, 0);
  const QString previewName = logo ? QStringLiteral("logoPreview") : QStringLiteral("signaturePreview");
  // Brings the preview area in line with a text: any old preview goes, and a blank text hides both
  // the area and the Remove button. It captures its widgets and the name by value, as it is also
  // called later from the input.
  const auto showPreview = [this, previewSlot, previewColumn, previewName, remove](const QString& text) {
    while (QLayoutItem* item = previewColumn->takeAt(0)) {
      // Deleted at once, since the call comes from the text input and not from the preview. This
      // also ends the download of an address that has been typed further in the meantime.
      delete item->widget();
      delete item;
    }
    const bool shown = !text.trimmed().isEmpty();
    remove->setVisible(shown);
    previewSlot->setVisible(shown);
    if (!shown) return;
    auto* preview = new BusinessImagePreview(
        text, QSize(280, 96),
        svT(this, QStringLiteral("Preview unavailable. Save will still keep the path.")), previewSlot);
    preview->setObjectName(previewName);
    previewColumn->addWidget(preview);
  };
  auto* rowHolder = new BesideOrBelow(520, content);
  QBoxLayout* row = rowHolder->row();
  SVInputOptions options;
  options.text = field;
  options.label = svT(this, title + QStringLiteral(" image path or URL"));
  options.help = svT(this, QStringLiteral("Choose local JPG, PNG, or WebP up to 5MB."));
  options.onChanged = [&field, showPreview](const QString& text) {
    // The value is stored together with the new preview, so a later rebuild or save uses the text
    // on screen.
    field = text;
    showPreview(text);
  };
  auto* input = new SVInput(options, rowHolder);
  input->setObjectName(logo ? QStringLiteral("logoField") : QStringLiteral("signatureField"));
  row->addWidget(input, 1);
  // The task is not waited for; the coroutine goes on once the dialog answers and reports through
  // the notices.
  auto* choose = new SVButton(svT(this, QStringLiteral("Choose image")),
                              [this, logo] { QCoro::Task<void> picking = pickAsset(logo); },
                              {.icon = QStringLiteral("upload")});
  choose->setObjectName(logo ? QStringLiteral("chooseLogo") : QStringLiteral("chooseSignature"));
  row->addWidget(choose, 0, Qt::AlignTop | Qt::AlignLeft);
  column->addWidget(rowHolder);
  column->addWidget(previewSlot);
  // The first run, for the value the page was opened with; later runs come from typing.
  showPreview(field);
  return new SVCard(content, {.variant = SVCardVariant::compact});
}

// Draws a sample receipt from loaded_, not from the values being edited, so changes appear in it
// only after a save. The invoice number and the total are fixed sample texts.
QWidget* InvoicePaymentSettingsPage::receiptPreview() {
  const LocalBusinessProfile profile = loaded_.value_or(LocalBusinessProfile{});
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("receiptBox"));
  box->setStyleSheet(
      QStringLiteral("#receiptBox { background: white; border: 1px solid #E2E8F0; border-radius: 8px; }"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 16, 16, 16);
  const QString logo = profile.logoUrl.value_or(QString()).trimmed();
  if (!logo.isEmpty()) {
    auto* thumb = new BusinessImagePreview(logo, QSize(60, 60), {}, box);
    thumb->setObjectName(QStringLiteral("receiptLogo"));
    column->addWidget(thumb, 0, Qt::AlignHCenter);
  }
  // Before a profile is loaded the names come from onboarding. A loaded profile with a blank name
  // does not fall back to onboarding but shows the placeholder.
  QString name = (loaded_ ? profile.businessName : context_.profile.businessName).trimmed();
  QString owner = (loaded_ ? profile.ownerName : context_.profile.ownerName).trimmed();
  auto* nameLabel = plainLabel(name.isEmpty() ? QStringLiteral("Business name") : name, 16,
                               QStringLiteral("#0F172A"), true);
  nameLabel->setAlignment(Qt::AlignHCenter);
  column->addWidget(nameLabel);
  auto* ownerLabel =
      plainLabel(owner.isEmpty() ? QStringLiteral("Owner name") : owner, 13, QStringLiteral("#334155"));
  ownerLabel->setAlignment(Qt::AlignHCenter);
  column->addWidget(ownerLabel);
  column->addSpacing(12);
  QList<std::pair<QString, QString>> lines{
      {QStringLiteral("Invoice"), QStringLiteral("INV-2026-0001")},
      {QStringLiteral("Payment"), QStringLiteral("UPI / Cash / Card / Credit")}};
  // The UPI line is left out when there is no ID, instead of showing an empty value.
  if (!profile.upiId.value_or(QString()).isEmpty()) lines.append({QStringLiteral("UPI"), *profile.upiId});
  lines.append({QStringLiteral("Total"), QStringLiteral("₹1,250")});
  for (const auto& [label, value] : lines) {
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(svT(this, label), 13, QStringLiteral("#64748B")));
    auto* valueLabel = plainLabel(svT(this, value), 13, QStringLiteral("#0F172A"), true);
    valueLabel->setAlignment(Qt::AlignRight);
    row->addWidget(valueLabel);
    column->addLayout(row);
  }
  column->addSpacing(12);
  const QString signature = profile.signatureUrl.value_or(QString()).trimmed();
  if (signature.isEmpty()) {
    // Keeps room for a signature above the caption when there is no image.
    column->addSpacing(32);
  } else {
    auto* thumb = new BusinessImagePreview(signature, QSize(54, 54), {}, box);
    thumb->setObjectName(QStringLiteral("receiptSignature"));
    column->addWidget(thumb, 0, Qt::AlignRight);
  }
  // The underscore is needed because signed is a C++ keyword.
  auto* signed_ =
      plainLabel(svT(this, QStringLiteral("Authorized signature")), 12, QStringLiteral("#64748B"));
  signed_->setAlignment(Qt::AlignRight);
  column->addWidget(signed_);
  auto* body = new QWidget;
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box);
  outer->addWidget(plainLabel(
      svT(this, QStringLiteral("Logo and signature appear in invoice PDF when stored as local image "
                               "files. UPI appears on UPI receipts and payment share text.")),
      12, QStringLiteral("#64748B")));
  return settingsPanel(QStringLiteral("Receipt preview"),
                       QStringLiteral("How invoice and payment details will appear to customers"), body);
}

// Lets the user choose an image, copies it into the assets folder and puts the path of the copy
// into the form. The profile does not change until save().
QCoro::Task<void> InvoicePaymentSettingsPage::pickAsset(bool logo) {
  // The page may be closed while the dialog is open. What is needed afterwards is fetched into
  // locals before the wait, and self tells whether the page still exists.
  QPointer<InvoicePaymentSettingsPage> self(this);
  FileDialogs& dialogs = context_.fileDialogs;
  const QString folder = assetsFolder_;
  const Clock& clock = context_.repository.clock();
  const QString prefix = logo ? QStringLiteral("logo") : QStringLiteral("signature");
  const std::optional<QString> picked = co_await dialogs.openFile(
      this, svT(this, QStringLiteral("Choose image")), image_assets::chooserFilter(QStringLiteral("Images")));
  // No file chosen, or no page left: nothing is touched, neither the form nor the notices.
  if (!picked || !self) co_return;
  try {
    const QString copy = image_assets::copyPickedImage(*picked, folder, prefix, clock);
    (logo ? logoUrl_ : signatureUrl_) = copy;
    // Each outcome empties the opposite notice first, so an error from an earlier try does not
    // stay beside a success, or the other way round.
    notices_->setError({});
    notices_->setSuccess(prefix + QStringLiteral(" image selected. Save details to keep it."));
  } catch (const image_assets::ImagePickRefused& refused) {
    notices_->setSuccess({});
    notices_->setError(refused.message());
  } catch (const image_assets::ImageFileError& failed) {
    notices_->setSuccess({});
    notices_->setError(QStringLiteral("Unable to select image: ") + failed.message());
  } catch (const std::exception& failed) {
    notices_->setSuccess({});
    notices_->setError(QStringLiteral("Unable to select image: ") + QString::fromUtf8(failed.what()));
  }
  // Queued: with a chooser that answers at once this still runs inside the button's click.
  QMetaObject::invokeMethod(
      this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Sends the whole profile with five fields replaced. The rest comes from loaded_, so names,
// address and reminder settings go back as they were read.
void InvoicePaymentSettingsPage::save() {
  if (!loaded_ || saving_) return;
  UpdateBusinessProfileInput input = inputFromProfile(*loaded_);
  input.upiId = upiId_;
  input.logoUrl = logoUrl_;
  input.signatureUrl = signatureUrl_;
  input.enabledPaymentMethods = methods_.enabled;
  // Uses the default as shown, so the saved default is one of the enabled methods even if the
  // stored one was not.
  input.defaultPaymentMethod = methods_.shownDefault();
  saving_ = true;
  save_->setLoading(true);
  save_->setLabel(QStringLiteral("Saving..."));
  notices_->clear();
  try {
    const qint64 pending = context_.repository.updateBusinessProfile(input);
    notices_->setSuccess(savedMessage("Invoice and payment settings saved. Waiting to back up: ", pending));
    // Makes load() take the form from the stored profile again, including anything the repository
    // may have changed while saving.
    filled_ = false;
    load();
    context_.notifyDataChanged();
  } catch (...) {
    notices_->setError(
        userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("InvoiceSettings")));
  }
  saving_ = false;
  save_->setLoading(false);
  save_->setLabel(QStringLiteral("Save details"));
  // Queued because this runs inside the click of the save button, which the rebuild replaces. It
  // is also what brings the saved values into the receipt preview.
  QMetaObject::invokeMethod(
      this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// ---- Credit reminders ----

CreditReminderSettingsPage::CreditReminderSettingsPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("creditReminderSettingsPage"));
  load();
  if (showSettingsRefusal(this, PosModule::reminderSettings, context.role)) return;
  page_ = new SettingsPage(QStringLiteral("Credit Reminders"),
                           QStringLiteral("Reminder timing and copy for overdue credit customers"),
                           QStringLiteral("notifications_active"), true);
  pageFrame(this, page_);
  notices_ = new SettingsNotices;
  page_->addSection(notices_);
  rebuild();
}

void CreditReminderSettingsPage::load() {
  const auto snapshot = snapshotOf(context_);
  loaded_ = snapshot ? std::optional(snapshot->businessProfile) : std::nullopt;
  // Later calls renew loaded_ without overwriting edits, unless save() has reset filled_ before.
  if (loaded_ && !filled_) {
    form_ = ReminderForm::filledFrom(*loaded_);
    filled_ = true;
  }
}

// Builds the rules panel from form_. The switch and the template write straight into it, while a
// day chip also needs a rebuild to update its neighbours.
void CreditReminderSettingsPage::rebuild() {
  if (page_ == nullptr) return;
  // The notices stay the first section; a rebuild only replaces what follows them.
  page_->clearSections(1);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* toggle = settingsSwitchRow(
      QStringLiteral("Auto reminders"), QStringLiteral("Prepare reminder copy for overdue credit customers."),
      form_.enabled, [this](bool on) { form_.enabled = on; }, true, body);
  toggle->setObjectName(QStringLiteral("autoReminders"));
  column->addWidget(toggle);
  auto* sendAfter = plainLabel({}, 14, QStringLiteral("#0F172A"), true);
  bindText(sendAfter, QStringLiteral("Send after"));
  column->addWidget(sendAfter);
  auto* chips = new QHBoxLayout;
  // The chips offer three values, but the stored number may be another one. With 10 days no chip
  // is checked, and 10 is kept and saved until a chip is clicked.
  for (int days : {7, 15, 30}) {
    auto* chip = new QPushButton(svT(this, QStringLiteral("%1 days").arg(days)), body);
    chip->setObjectName(QStringLiteral("daysChip_%1").arg(days));
    chip->setCheckable(true);
    chip->setChecked(form_.days == days);
    chip->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #CBD5E1; border-radius: 14px; padding: 4px 14px; "
                       "background: white; } QPushButton:checked { background: #DBEAFE; "
                       "border-color: #2563EB; color: #1D4ED8; }"));
    connect(chip, &QPushButton::clicked, this, [this, days] {
      // Clicking the checked chip unchecks the button but leaves the value unchanged; the queued
      // rebuild then shows it checked again.
      form_.days = days;
      QMetaObject::invokeMethod(
          this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    chips->addWidget(chip);
  }
  chips->addStretch();
  column->addLayout(chips);
  auto* templateInput = settingsTextInput(QStringLiteral("Reminder template"), form_.templateText, 4,
                                          [this](const QString& text) { form_.templateText = text; });
  templateInput->setObjectName(QStringLiteral("reminderTemplate"));
  column->addWidget(templateInput);
  auto* hint = plainLabel({}, 12, QStringLiteral("#64748B"));
  bindText(hint, QStringLiteral("Placeholders: {customerName}, {amount}, {businessName}"));
  column->addWidget(hint);
  save_ = new SVButton(saving_ ? QStringLiteral("Saving...") : QStringLiteral("Save reminders"),
                       loaded_ ? std::function<void()>([this] { this->save(); }) : nullptr,
                       {.icon = QStringLiteral("save"), .loading = saving_});
  save_->setObjectName(QStringLiteral("saveReminders"));
  column->addWidget(rightAligned(save_));
  page_->addSection(settingsPanel(
      QStringLiteral("Reminder rules"),
      QStringLiteral("Used by Credit Ledger reminder copy and future automated customer reminders."), body));
}

// Follows the same steps as the invoice page. The form's toInput() takes the untouched fields from
// loaded_, hence the check for a loaded profile first.
void CreditReminderSettingsPage::save() {
  if (!loaded_ || saving_) return;
  saving_ = true;
  save_->setLoading(true);
  save_->setLabel(QStringLiteral("Saving..."));
  notices_->clear();
  try {
    const qint64 pending = context_.repository.updateBusinessProfile(form_.toInput(*loaded_));
    notices_->setSuccess(savedMessage("Credit reminder settings saved. Waiting to back up: ", pending));
    // The form is filled again from what was stored. After a failure this line is not reached, and
    // the edits stay in the form for another try.
    filled_ = false;
    load();
    context_.notifyDataChanged();
  } catch (...) {
    notices_->setError(
        userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("ReminderSettings")));
  }
  saving_ = false;
  save_->setLoading(false);
  save_->setLabel(QStringLiteral("Save reminders"));
  QMetaObject::invokeMethod(
      this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// ---- Notification preferences ----

NotificationSettingsPage::NotificationSettingsPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("notificationSettingsPage"));
  column_->setContentsMargins(0, 0, 0, 0);
  const bool isRefused = settingsRefusal(PosModule::notificationSettings, context.role).has_value();
  if (isRefused) {
    column_->addWidget(new RoleRestrictedPanel(
        *settingsRefusal(PosModule::notificationSettings, context.role), context.role, this));
  } else {
    auto* spinner = new QLabel(QStringLiteral("…"), this);
    spinner->setAlignment(Qt::AlignCenter);
    // The placeholder is kept as content_, so the first answer, good or bad, deletes it in the
    // same way as any later content.
    content_ = spinner;
    column_->addWidget(spinner);
  }
  // The load runs for every role; a refused one never sees its outcome.
  runGuarded<CloudNotificationPreferences>(
      this, load_, context.crashLog, fetch(),
      [this, isRefused](CloudNotificationPreferences preferences) {
        if (isRefused) return;
        edited_ = preferences;
        rebuild();
      },
      [this, isRefused](const QString&) {
        if (!isRefused) showUnavailable();
      });
}

// Gets the preferences in two steps: restore the full session from secure storage, then ask the
// cloud with it. A missing connection ends the task with an exception and not with empty
// preferences, which could be mistaken for real settings.
QCoro::Task<CloudNotificationPreferences> NotificationSettingsPage::fetch() {
  const auto snapshot = snapshotOf(context_);
  if (!snapshot || !snapshot->cloudSession.isConnected || context_.cloudClient == nullptr)
    throw std::runtime_error("Cloud sync is not connected.");
  // Taken into a local before the first wait, because members must not be read after it until the
  // page is known to exist.
  CloudSyncGateway* client = context_.cloudClient;
  QPointer<NotificationSettingsPage> self(this);
  QCoro::Task<LocalCloudSession> restoring =
      context_.sessionManager.restoreSecureSession(snapshot->cloudSession);
  LocalCloudSession session = co_await restoring;
  // Checked again after the restore: the snapshot may say connected while no cookie comes back,
  // and then there is nothing to sign the request with.
  if (!session.isConnected || session.authCookie.isEmpty())
    throw std::runtime_error("Cloud sync is not connected.");
  // A page closed while secure storage answered asks the cloud for nothing.
  if (!self) co_return CloudNotificationPreferences{};
  // Kept for save(), which sends its request with the same session.
  session_ = session;
  QCoro::Task<CloudNotificationPreferences> fetching = client->fetchNotificationPreferences(session);
  co_return co_await fetching;
}

// Replaces the spinner with a page that explains why there are no controls. edited_ stays empty in
// this case, so save() and rebuild() would do nothing.
void NotificationSettingsPage::showUnavailable() {
  delete content_;
  // The button belonged to the content just deleted, so its pointer must not be used any more.
  save_ = nullptr;
  auto* page =
      new SettingsPage(QStringLiteral("Notifications"), QStringLiteral("Category controls and quiet hours"),
                       QStringLiteral("tune"), true, this);
  page->addSection(settingsPanel(
      QStringLiteral("Cloud connection required"),
      QStringLiteral("Connect online backup to load and save notification preferences"),
      new SVEmptyState(QStringLiteral("cloud_off"), QStringLiteral("Preferences unavailable"),
                       QStringLiteral("Local critical alerts still work on this device while offline."))));
  page->setObjectName(QStringLiteral("preferencesUnavailable"));
  content_ = page;
  column_->addWidget(page);
}

// Takes over a changed copy and redraws. Missing quiet hours get the times the tiles already show,
// 22:00 and 07:00, so that what is saved agrees with what is on screen. The rebuild is queued
// because the switch that was flipped is part of the content it deletes.
void NotificationSettingsPage::update(const CloudNotificationPreferences& preferences) {
  CloudNotificationPreferences next = preferences;
  if (!next.quietHoursStart) next.quietHoursStart = QStringLiteral("22:00");
  if (!next.quietHoursEnd) next.quietHoursEnd = QStringLiteral("07:00");
  edited_ = next;
  QMetaObject::invokeMethod(
      this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Draws the preferences anew from edited_ and does nothing before the first answer has arrived.
// The old content is deleted at once, so callers inside one of its signals have to queue this
// call, as update() does.
void NotificationSettingsPage::rebuild() {
  if (!edited_) return;
  delete content_;
  const CloudNotificationPreferences p = *edited_;
  auto* page = new SettingsPage(QStringLiteral("Notifications"),
                                QStringLiteral("Alert categories, quiet hours, and critical overrides"),
                                QStringLiteral("tune"), true, this);
  auto* categories = new QWidget;
  auto* list = new QVBoxLayout(categories);
  list->setContentsMargins(0, 0, 0, 0);
  // Adds one switch row tied to one field by a member pointer, so that a single handler serves all
  // the flags.
  const auto flag = [&](QVBoxLayout* into, const char* key, const char* title, const char* subtitle,
                        bool value, bool CloudNotificationPreferences::*member) {
    auto* row = settingsSwitchRow(
        QString::fromLatin1(title), QString::fromLatin1(subtitle), value,
        [this, member](bool on) {
          // Starts from the current edited_ and not from p, the copy made at build time, so a
          // change made since then is not undone.
          CloudNotificationPreferences next = *edited_;
          next.*member = on;
          update(next);
        },
        false);
    row->setObjectName(QString::fromLatin1(key));
    into->addWidget(row);
  };
  using P = CloudNotificationPreferences;
  flag(list, "lowStockEnabled", "Low stock", "Inventory alerts when products fall below minimum stock",
       p.lowStockEnabled, &P::lowStockEnabled);
  flag(list, "syncFailedEnabled", "Sync failures", "Cloud backup and sync errors that need attention",
       p.syncFailedEnabled, &P::syncFailedEnabled);
  flag(list, "backupFailedEnabled", "Backup failures", "Local backup failure alerts when backup actions fail",
       p.backupFailedEnabled, &P::backupFailedEnabled);
  flag(list, "announcementEnabled", "Announcements", "Storvella notices and maintenance messages",
       p.announcementEnabled, &P::announcementEnabled);
  flag(list, "updateAvailableEnabled", "App updates", "New Android or Windows release alerts",
       p.updateAvailableEnabled, &P::updateAvailableEnabled);
  page->addSection(settingsPanel(QStringLiteral("Alert categories"),
                                 QStringLiteral("Choose which non-critical alerts this user receives"),
                                 categories));
  auto* quiet = new QWidget;
  auto* quietList = new QVBoxLayout(quiet);
  quietList->setContentsMargins(0, 0, 0, 0);
  flag(quietList, "quietHoursEnabled", "Enable quiet hours", "Critical alerts can still bypass",
       p.quietHoursEnabled, &P::quietHoursEnabled);
  auto* times = new QHBoxLayout;
  // One pass for the start tile and one for the end. A missing time is shown as its default
  // without being written to edited_.
  for (bool start : {true, false}) {
    const QString value = start ? p.quietHoursStart.value_or(QStringLiteral("22:00"))
                                : p.quietHoursEnd.value_or(QStringLiteral("07:00"));
    auto* tile = new QPushButton(
        QStringLiteral("%1\n%2").arg(start ? QStringLiteral("Start") : QStringLiteral("End"), value));
    tile->setObjectName(start ? QStringLiteral("quietStart") : QStringLiteral("quietEnd"));
    tile->setIcon(MaterialIcon::icon(QStringLiteral("schedule"), 18, QColor(0x25, 0x63, 0xEB)));
    tile->setMinimumHeight(48);
    connect(tile, &QPushButton::clicked, this, [this, start] { pickTime(start); });
    times->addWidget(tile, 1);
  }
  quietList->addLayout(times);
  flag(quietList, "criticalBypassQuietHours", "Critical alerts bypass quiet hours",
       "Recommended for sync failure and billing lock alerts", p.criticalBypassQuietHours,
       &P::criticalBypassQuietHours);
  save_ = new SVButton(QStringLiteral("Save"), [this] { this->save(); },
                       {.icon = QStringLiteral("save"), .loading = saving_});
  save_->setObjectName(QStringLiteral("savePreferences"));
  quietList->addWidget(rightAligned(save_));
  page->addSection(settingsPanel(QStringLiteral("Quiet hours"),
                                 QStringLiteral("Pause non-critical push alerts during selected hours"),
                                 quiet));
  content_ = page;
  column_->addWidget(page);
}

// Opens a small dialog for one end of the quiet hours. Needs edited_ to be set, which holds
// because the tiles exist only after rebuild() has drawn it.
void NotificationSettingsPage::pickTime(bool start) {
  const CloudNotificationPreferences current = *edited_;
  // The parser clamps its result, so the editor gets a valid time for any stored text: "7:5" opens
  // as 07:05, "25:70" as 23:59.
  const ClockTime at = parseTime(start ? current.quietHoursStart.value_or(QStringLiteral("22:00"))
                                       : current.quietHoursEnd.value_or(QStringLiteral("07:00")));
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("timePicker"));
  // The dialog frees itself when closed, whether it was accepted or cancelled.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(dialog);
  auto* edit = new QTimeEdit(QTime(at.hour, at.minute), dialog);
  edit->setObjectName(QStringLiteral("timeEdit"));
  edit->setDisplayFormat(QStringLiteral("HH:mm"));
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  connect(dialog, &QDialog::accepted, this, [this, edit, start] {
    if (!edited_) return;
    // Reads the preferences again, since they may have changed while the dialog was open; only the
    // chosen end is replaced. Cancelling does not come here.
    CloudNotificationPreferences next = *edited_;
    const QString text = formatTime({edit->time().hour(), edit->time().minute()});
    (start ? next.quietHoursStart : next.quietHoursEnd) = text;
    update(next);
  });
  // open() returns at once, so the result arrives through the accepted signal and not as a return
  // value.
  dialog->open();
}

// Sends the preferences with the session found by fetch(). The saving_ flag stops a second request
// while one is under way, and both callbacks have to clear it before they redraw, as rebuild()
// reads it for the button.
void NotificationSettingsPage::save() {
  if (!edited_ || saving_) return;
  if (context_.cloudClient == nullptr) {
    showSnack(this, QStringLiteral("Cloud sync is not connected."));
    return;
  }
  saving_ = true;
  // Flipped in place: the button is still inside its click when this runs.
  if (save_ != nullptr) save_->setLoading(true);
  CloudSyncGateway* client = context_.cloudClient;
  runGuarded<CloudNotificationPreferences>(
      this, context_.crashLog, client->saveNotificationPreferences(*edited_, session_),
      [this](CloudNotificationPreferences reply) {
        saving_ = false;
        // The reply of the service becomes the new state, so the switches show what it accepted
        // and not merely what was sent.
        edited_ = reply;
        rebuild();
        showSnack(this, QStringLiteral("Notification preferences saved."));
      },
      [this](const QString& message) {
        saving_ = false;
        // The edits are still in edited_, so the page comes back with them and the user can try
        // again.
        rebuild();
        showSnack(this, message);
      });
}

// ---- Language ----

LanguageSettingsPage::LanguageSettingsPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("languageSettingsPage"));
  // Sets only selected_ at this point, as the dropdown does not exist yet; its index is set
  // further down.
  load();
  if (showSettingsRefusal(this, PosModule::languageSettings, context.role)) return;
  auto* page = new SettingsPage({}, {}, {}, false);
  pageFrame(this, page);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  notices_ = new SettingsNotices(body);
  column->addWidget(notices_);
  auto* cardBody = new QWidget;
  auto* field = new QVBoxLayout(cardBody);
  field->setContentsMargins(0, 0, 0, 0);
  auto* label = plainLabel({}, 12, QStringLiteral("#475569"));
  label->setWordWrap(false);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  bindText(label, QStringLiteral("App Language"));
  field->addWidget(label);
  dropdown_ = new QComboBox(cardBody);
  dropdown_->setObjectName(QStringLiteral("language-dropdown"));
  dropdown_->setStyleSheet(
      QStringLiteral("QComboBox { background: white; border-radius: 8px; }"
                     "QComboBox::drop-down { border: none; width: 28px; }"
                     "QComboBox::down-arrow { image: none; width: 0; height: 0; }"));
  // The kit's chevron in place of the platform arrow.
  auto* arrowRow = new QHBoxLayout(dropdown_);
  arrowRow->setContentsMargins(0, 0, 8, 0);
  arrowRow->addStretch();
  QLabel* arrow = MaterialIcon::label(QStringLiteral("expand_more"), 20, QColor(0x47, 0x55, 0x69), dropdown_);
  // Lets clicks on the chevron fall through to the dropdown below it.
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  arrowRow->addWidget(arrow);

  const QList<std::pair<QString, QString>> options{{QStringLiteral("en"), QStringLiteral("English")},
                                                   {QStringLiteral("hi"), QStringLiteral("हिंदी")},
                                                   {QStringLiteral("mr"), QStringLiteral("मराठी")},
                                                   {QStringLiteral("gu"), QStringLiteral("ગુજરાતી")}};
  for (const auto& [code, name] : options) {
    // The code travels as item data, and selection goes by it, so the visible names and their
    // order can change freely. The names are not translated.
    dropdown_->addItem(name, code);
    dropdown_->setItemData(dropdown_->count() - 1, QStringLiteral("language-option-") + code,
                           Qt::AccessibleDescriptionRole);
  }
  // findData() gives -1 for a code that is not offered, which becomes 0 and selects English.
  dropdown_->setCurrentIndex(std::max(0, dropdown_->findData(selected_)));
  // activated comes only from a choice by the user, so setting the index from code does not lead
  // back into choose().
  connect(dropdown_, &QComboBox::activated, this,
          [this](int index) { choose(dropdown_->itemData(index).toString()); });
  field->addWidget(dropdown_);
  auto* card = new SVCard(cardBody, {.variant = SVCardVariant::compact, .padding = 12});
  card->setObjectName(QStringLiteral("languageCard"));
  card->setMaximumWidth(720);
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  save_ = new SVButton(svT(this, QStringLiteral("Save Language")), [this] { save(); },
                       {.icon = QStringLiteral("save")});
  onLanguageChanged(save_, [this] {
    // While a save is running the label reads "Saving language...", and the language switch that
    // save() asks for must not overwrite it. save() sets the translated label itself at the end.
    if (!save_->isLoading()) save_->setLabel(svT(this, QStringLiteral("Save Language")));
  });
  save_->setObjectName(QStringLiteral("language-save-button"));
  save_->setFixedWidth(170);
  row_ = new QBoxLayout(QBoxLayout::LeftToRight);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->addWidget(card, 1);
  row_->addWidget(save_, 0, Qt::AlignBottom);
  row_->addStretch(0);
  column->addLayout(row_);
  column->addSpacing(24);
  auto* note = plainLabel({}, 13, QStringLiteral("#64748B"));
  bindText(note, QStringLiteral("When you save, Storvella will use the selected language on this device."));
  column->addWidget(note);
  panel_ = settingsPanel(
      QStringLiteral("App Language"),
      QStringLiteral(
          "Navigation, reports, and AI action suggestions will follow this language for your business."),
      body);
  // The panel's width decides the arrangement, and its resize events arrive here through
  // eventFilter().
  panel_->installEventFilter(this);
  page->addSection(panel_);
  arrange();
}

// Only looks at the event and passes it on, so the panel still handles its own resize.
bool LanguageSettingsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_ && event->type() == QEvent::Resize) arrange();
  return QWidget::eventFilter(watched, event);
}

// Puts the button beside the card from a panel width of 760 px and below it under that. It relies
// on the row holding the card at index 0, the button at 1 and, if present, the stretch at 2.
void LanguageSettingsPage::arrange() {
  const bool wide = panel_->width() >= 760;
  const QBoxLayout::Direction direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  // Skips resizes that do not cross the limit. The row starts out horizontal, so the property is
  // needed to let the first call through and set spacing and alignment.
  if (row_->direction() == direction && row_->property("arranged").toBool()) return;
  row_->setProperty("arranged", true);
  // A trailing stretch keeps the button beside the capped dropdown card on a wide panel.
  if (row_->count() > 2) delete row_->takeAt(2);
  row_->setDirection(direction);
  row_->setSpacing(wide ? 24 : 12);
  row_->setAlignment(save_, wide ? Qt::AlignBottom : Qt::AlignLeft);
  if (wide) row_->addStretch(0);
}

// Takes the stored language, or English when the snapshot cannot be read. Once filled_ is set, a
// choice made by the user is not overwritten.
void LanguageSettingsPage::load() {
  const auto snapshot = snapshotOf(context_);
  if (filled_) return;
  selected_ =
      snapshot ? normalizeLanguageCode(snapshot->businessProfile.preferredLanguage) : QStringLiteral("en");
  filled_ = true;
  if (dropdown_ != nullptr) dropdown_->setCurrentIndex(std::max(0, dropdown_->findData(selected_)));
}

// Changes only the selection on this page; the app's language follows at save(). Old notices are
// cleared because they spoke of an earlier choice.
void LanguageSettingsPage::choose(const QString& code) {
  selected_ = normalizeLanguageCode(code);
  filled_ = true;
  if (notices_ != nullptr) notices_->clear();
  if (dropdown_ != nullptr) dropdown_->setCurrentIndex(std::max(0, dropdown_->findData(selected_)));
}

void LanguageSettingsPage::save() {
  const QString code = normalizeLanguageCode(selected_);
  selected_ = code;
  notices_->clear();
  save_->setLoading(true);
  save_->setLabel(QStringLiteral("Saving language..."));
  dropdown_->setEnabled(false);
  try {
    context_.repository.updateLanguagePreference(code);
    notices_->setSuccess(QStringLiteral("Language saved on this device."));
    // Asked for only after the repository has stored the code. If storing throws, this line is
    // skipped and the app stays in its old language.
    context_.requestLanguage(code);
  } catch (...) {
    notices_->setError(
        userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("LanguageSettings")));
  }
  // The loading state ends before the label is set, and the label is translated now, after a
  // possible switch, so it appears in the new language.
  save_->setLoading(false);
  save_->setLabel(svT(this, QStringLiteral("Save Language")));
  dropdown_->setEnabled(true);
}

// ---- Data and backup ----

DataBackupSettingsPage::DataBackupSettingsPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("dataBackupSettingsPage"));
  // Returns before the connections below are made, so showStatus() does not run without column_.
  if (showSettingsRefusal(this, PosModule::dataBackupSettings, context.role)) return;
  auto* page = new SettingsPage(QStringLiteral("Data & Backup"),
                                QStringLiteral("Cloud backup, sync status, and local data safety"),
                                QStringLiteral("cloud_sync"), true);
  pageFrame(this, page);
  auto* body = new QWidget;
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  // This tile resets nothing; a click only tells the user where the reset is found.
  auto* reset = new SettingsActionTile(
      QStringLiteral("phonelink_erase"), QStringLiteral("Device data reset"),
      QStringLiteral(
          "Reset stays in the account danger action so backup settings cannot accidentally wipe this POS."),
      QStringLiteral("Profile menu"), [this] {
        showSnack(this, QStringLiteral("Use the profile menu danger action to reset this device data."));
      });
  reset->setObjectName(QStringLiteral("deviceResetTile"));
  column_->addWidget(reset);
  page->addSection(settingsPanel(QStringLiteral("Backup center"), {}, body));
  showStatus();
  // The page stays while the backup centre runs a sync over it: the counts follow the
  // queue instead of staying as they were when the page was opened.
  const auto refresh = [this] {
    QMetaObject::invokeMethod(
        this, [this] { showStatus(); }, Qt::QueuedConnection);
  };
  // The page is the context object, so the connections end with it. Queuing lets the sender finish
  // its work before the summary is read.
  connect(&context.changes, &DataChanges::syncQueueChanged, this, refresh);
  connect(&context.changes, &DataChanges::syncAttemptFinished, this, refresh);
}

// Reads the summary and puts a new status tile in place of the old one. If reading fails, summary
// stays empty, and the tile shows the unconnected look with the waiting sentence.
void DataBackupSettingsPage::showStatus() {
  std::optional<LocalSyncSummary> summary;
  try {
    summary = context_.repository.loadSyncSummary();
  } catch (...) {
    (void)userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("DataBackupSettings"));
  }
  const bool connected = summary && summary->isConnected;
  // The tile's callback holds its own copy of the context and does not use the page.
  WorkspaceContext context = context_;
  auto* status = new SettingsActionTile(
      connected ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"),
      connected ? QStringLiteral("Cloud backup connected") : QStringLiteral("Cloud backup not connected"),
      syncSummaryLine(summary), QStringLiteral("Open backup center"),
      [context] { context.requestSyncStatus(); });
  status->setObjectName(QStringLiteral("backupStatusTile"));
  // The old tile vanishes at once but is deleted in a later turn of the event loop. Its object
  // name is cleared so that a search by name finds only the new tile.
  if (status_ != nullptr) {
    status_->hide();
    status_->setObjectName({});
    status_->deleteLater();
  }
  status_ = status;
  // Index 0 keeps the status above the reset tile, which was added first.
  column_->insertWidget(0, status);
}
