/*
 * Builds one scrolling page with a setup card, a status line and a print queue card, and keeps it
 * in step with a plain state object. User input is written into state_, and refresh() then paints
 * the widgets from it, so state_ and not the widgets is the source of truth. Loading, saving and
 * dispatching set a busy flag, refresh, call the repository, store the summary that comes back and
 * refresh again. The filling_ flag marks the moments when code rather than the user changes a
 * control. Queue rows are rebuilt apart from refresh(), so a new summary needs both calls.
 */
#include "features/hardware/hardware_workspace.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <QCoroTask>

#include <utility>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_input.h"
#include "core/i18n/translations.h"
#include "core/offline/offline_repository.h"
#include "core/support/user_message.h"

namespace {

// Pixels: the column stops growing at 760, and below a window width of 520 the queue buttons are
// stacked.
constexpr int kMaxColumnWidth = 760;
constexpr int kStackButtonsBelow = 520;

QString colorName(QRgb color) { return PosColors::color(color).name(); }

// Size and weight go through the font and only the colour through the style sheet, so a caller may
// replace the style sheet, as plainChip() does, without losing the font. Word wrap is on by
// default, and callers with short fixed texts turn it off.
QLabel* textLabel(int pixels, QFont::Weight weight, QRgb color, const QString& objectName = {}) {
  auto* label = new QLabel;
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorName(color)));
  label->setWordWrap(true);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  return label;
}

// A checkable button outside any button group: nothing here makes the chips of a row exclude each
// other. That comes from refresh(), which checks the one matching the state and unchecks the rest.
QPushButton* choiceChip(const QString& text, const QString& objectName) {
  auto* chip = new QPushButton(text);
  chip->setObjectName(objectName);
  chip->setCheckable(true);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setStyleSheet(
      QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 6px 12px;"
                     " background: %2; color: %3; }"
                     "QPushButton:checked { border-color: %4; background: %5; color: %4; }")
          .arg(colorName(PosColors::outlinedBorder), colorName(PosColors::surface),
               colorName(PosColors::text), colorName(PosColors::primary),
               colorName(PosColors::primaryContainer)));
  return chip;
}

QLabel* plainChip(const QString& objectName) {
  QLabel* chip = textLabel(13, QFont::Medium, PosColors::text, objectName);
  chip->setWordWrap(false);
  // This replaces the style sheet set by textLabel(), so the text colour has to be given again.
  chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                     " padding: 5px 10px;")
                          .arg(colorName(PosColors::text), colorName(PosColors::pageBackground),
                               colorName(PosColors::border)));
  return chip;
}

QCheckBox* switchRow(const QString& objectName) {
  auto* box = new QCheckBox;
  box->setObjectName(objectName);
  box->setLayoutDirection(Qt::RightToLeft);  // the switch at the row's end
  box->setCursor(Qt::PointingHandCursor);
  QFont font = box->font();
  font.setPixelSize(14);
  box->setFont(font);
  return box;
}

// The dispatch and the summary read after it, as one step for the guarded runner.
struct DispatchOutcome {
  PrintDispatchResult result;
  HardwareSummary summary;
};

// A coroutine that holds the repository by reference, so the repository must outlive the whole
// dispatch and not just the call that starts it. The summary is read only after the dispatch has
// ended, so its counts and rows include what the dispatch changed. An exception from either step
// leaves through the task, and no half-filled outcome is returned.
QCoro::Task<DispatchOutcome> dispatchAndReload(OfflineRepository& repository, bool retry) {
  // Only the chosen branch is evaluated, so one dispatch is started, never both. The named task
  // lives in the coroutine's frame until the await is over.
  QCoro::Task<PrintDispatchResult> running =
      retry ? repository.retryFailedPrintJobs() : repository.dispatchPendingPrintJobs();
  PrintDispatchResult result = co_await running;
  co_return DispatchOutcome{std::move(result), repository.loadHardwareSummary()};
}

// Labels and values are paired by index, here and in the scanner arrays below, and the chip loops
// count to 3 and 2. Adding a choice means changing both arrays and the loop bound.
const char* connectionLabels[] = {"Bluetooth", "USB", "Windows"};
const HardwarePrinterConnection offeredConnections[] = {
    HardwarePrinterConnection::bluetooth, HardwarePrinterConnection::usb, HardwarePrinterConnection::windows};
const char* scannerLabels[] = {"USB/Bluetooth scanner", "Manual"};
const HardwareScannerMode offeredScannerModes[] = {HardwareScannerMode::keyboardWedge,
                                                   HardwareScannerMode::manual};

}  // namespace

// Builds the widgets once; later changes only fill, show or hide them, apart from the queue rows.
// The order of the addWidget calls is the order on the page: loading bar, setup, status line,
// queue.
HardwareWorkspace::HardwareWorkspace(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("hardwareWorkspace"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);

  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("hardwarePage"));
  auto* centring = new QHBoxLayout(page);
  centring->setContentsMargins(16, 16, 16, 16);
  auto* columnWidget = new QWidget;
  columnWidget->setMaximumWidth(kMaxColumnWidth);
  auto* column = new QVBoxLayout(columnWidget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  centring->addWidget(columnWidget);
  scroll->setWidget(page);

  auto* busy = new QProgressBar;
  // An equal minimum and maximum of 0 puts a QProgressBar in its busy mode, which moves without
  // showing a percentage.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setMaximumHeight(4);
  loadingCard_ = new SVCard(busy);
  loadingCard_->setObjectName(QStringLiteral("hardwareLoading"));
  column->addWidget(loadingCard_);

  buildSetupCard(column);
  statusLabel_ = textLabel(14, QFont::Medium, PosColors::primary, QStringLiteral("hardwareStatus"));
  column->addWidget(statusLabel_);
  buildQueueCard(column);
  column->addStretch(1);

  // Row subtitles are translated when a row is built and are not in translated_, so refresh()
  // alone would leave them in the old language.
  onLanguageChanged(this, [this] {
    rebuildQueueRows();
    refresh();
  });
  // Must come last: load() calls refresh(), which uses widgets of both cards and the status label
  // without null checks.
  load();
}

// Creates the controls for the stored profile and connects each to its field in state_. Nothing is
// filled in here: switches, chips and slider get their values from refresh(), and the two text
// fields from refillFields().
void HardwareWorkspace::buildSetupCard(QVBoxLayout* column) {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  QLabel* title = textLabel(18, QFont::DemiBold, PosColors::heading);
  // The label is still empty here; its text arrives when refresh() walks translated_.
  translated_.append({title, QStringLiteral("Printer and scanner")});
  layout->addWidget(title);

  enabledSwitch_ = switchRow(QStringLiteral("printerEnabled"));
  translated_.append({enabledSwitch_, QStringLiteral("Printer enabled")});
  connect(enabledSwitch_, &QCheckBox::toggled, this, [this](bool on) {
    // setChecked() emits toggled as well, so without this test a repaint would count as a user's
    // change. No refresh is needed after a real one, since the switch already shows its new value.
    if (filling_) return;
    state_.printerEnabled = on;
  });
  layout->addWidget(enabledSwitch_);

  QLabel* connectionTitle = textLabel(13, QFont::Medium, PosColors::mutedText);
  translated_.append({connectionTitle, QStringLiteral("Printer connection")});
  layout->addWidget(connectionTitle);
  auto* connectionRow = new QHBoxLayout;
  connectionRow->setSpacing(8);
  for (int i = 0; i < 3; ++i) {
    QPushButton* chip = choiceChip(QString::fromLatin1(connectionLabels[i]),
                                   QStringLiteral("connection_") + enumName(offeredConnections[i]));
    // clicked is not emitted by setChecked(), so this needs no filling_ test. The refresh matters
    // even when the chip was already chosen: the click has just unchecked it, and refresh() checks
    // it again.
    connect(chip, &QPushButton::clicked, this, [this, i] {
      state_.connection = offeredConnections[i];
      refresh();
    });
    connectionChips_.append(chip);
    connectionRow->addWidget(chip);
  }
  connectionRow->addStretch(1);
  layout->addLayout(connectionRow);

  SVInputOptions nameOptions;
  nameOptions.label = translateStorvella(QStringLiteral("Printer name"), context_.languageCode);
  nameOptions.prefixIcon = QStringLiteral("print");
  // Typing goes straight into the state without a refresh. refresh() does not write to the text
  // fields either, so the cursor is left alone while the user types.
  nameOptions.onChanged = [this](const QString& text) {
    if (!filling_) state_.printerName = text;
  };
  nameField_ = new SVInput(nameOptions);
  nameField_->setObjectName(QStringLiteral("printerName"));
  layout->addWidget(nameField_);

  SVInputOptions addressOptions;
  addressOptions.label = translateStorvella(QStringLiteral("Printer address"), context_.languageCode);
  addressOptions.prefixIcon = QStringLiteral("settings_ethernet");
  addressOptions.onChanged = [this](const QString& text) {
    if (!filling_) state_.printerAddress = text;
  };
  addressField_ = new SVInput(addressOptions);
  addressField_->setObjectName(QStringLiteral("printerAddress"));
  layout->addWidget(addressField_);

  QLabel* widthTitle = textLabel(13, QFont::Medium, PosColors::mutedText);
  translated_.append({widthTitle, QStringLiteral("Paper width")});
  layout->addWidget(widthTitle);
  auto* widthRow = new QHBoxLayout;
  widthSlider_ = new QSlider(Qt::Horizontal);
  widthSlider_->setObjectName(QStringLiteral("paperWidth"));
  widthSlider_->setRange(HardwareWorkspaceState::kMinPaperWidth, HardwareWorkspaceState::kMaxPaperWidth);
  // Single and page step move the slider from stop to stop with the keyboard, but dragging can
  // still give values in between, which the handler below rounds.
  widthSlider_->setSingleStep(HardwareWorkspaceState::kPaperWidthStep);
  widthSlider_->setPageStep(HardwareWorkspaceState::kPaperWidthStep);
  widthSlider_->setTickInterval(HardwareWorkspaceState::kPaperWidthStep);
  widthSlider_->setTickPosition(QSlider::TicksBelow);
  // Dragging to 37 stores 40, and refresh() then sets the slider itself to 40. That second
  // valueChanged arrives while filling_ is true and returns at once, which keeps the handler from
  // calling itself again and again.
  connect(widthSlider_, &QSlider::valueChanged, this, [this](int value) {
    if (filling_) return;
    state_.paperWidth = HardwareWorkspaceState::snapPaperWidth(value);
    refresh();
  });
  widthRow->addWidget(widthSlider_, 1);
  widthLabel_ = textLabel(14, QFont::Medium, PosColors::text, QStringLiteral("paperWidthLabel"));
  widthLabel_->setWordWrap(false);
  widthLabel_->setMinimumWidth(72);
  widthRow->addWidget(widthLabel_);
  layout->addLayout(widthRow);

  QLabel* scannerTitle = textLabel(13, QFont::Medium, PosColors::mutedText);
  translated_.append({scannerTitle, QStringLiteral("Scanner mode")});
  layout->addWidget(scannerTitle);
  auto* scannerRow = new QHBoxLayout;
  scannerRow->setSpacing(8);
  for (int i = 0; i < 2; ++i) {
    QPushButton* chip = choiceChip(QString::fromLatin1(scannerLabels[i]),
                                   QStringLiteral("scanner_") + enumName(offeredScannerModes[i]));
    // Works like the connection chips: state first, then refresh() to leave exactly the matching
    // chip checked.
    connect(chip, &QPushButton::clicked, this, [this, i] {
      state_.scannerMode = offeredScannerModes[i];
      refresh();
    });
    scannerChips_.append(chip);
    scannerRow->addWidget(chip);
  }
  scannerRow->addStretch(1);
  layout->addLayout(scannerRow);

  autoPrintSwitch_ = switchRow(QStringLiteral("autoPrint"));
  translated_.append({autoPrintSwitch_, QStringLiteral("Auto print after billing")});
  connect(autoPrintSwitch_, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_) return;
    state_.autoPrint = on;
  });
  layout->addWidget(autoPrintSwitch_);

  // The label given here is only a start value; refresh() swaps it with the saving text and
  // decides whether the button is enabled.
  saveButton_ =
      new SVButton(QStringLiteral("Save hardware settings"), [this] { save(); },
                   {.variant = SVButtonVariant::primary, .icon = QStringLiteral("save"), .fullWidth = true});
  saveButton_->setObjectName(QStringLiteral("saveHardware"));
  layout->addWidget(saveButton_);

  setupCard_ = new SVCard(body);
  setupCard_->setObjectName(QStringLiteral("hardwareSetup"));
  column->addWidget(setupCard_);
}

// Creates the count chips, the two dispatch buttons and an empty container for the job rows. The
// counts come from refresh(), the rows from rebuildQueueRows().
void HardwareWorkspace::buildQueueCard(QVBoxLayout* column) {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  QLabel* title = textLabel(18, QFont::DemiBold, PosColors::heading);
  translated_.append({title, QStringLiteral("Print queue")});
  layout->addWidget(title);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  pendingChip_ = plainChip(QStringLiteral("pendingCount"));
  failedChip_ = plainChip(QStringLiteral("failedCount"));
  sentChip_ = plainChip(QStringLiteral("sentCount"));
  chips->addWidget(pendingChip_);
  chips->addWidget(failedChip_);
  chips->addWidget(sentChip_);
  chips->addStretch(1);
  layout->addLayout(chips);

  // A plain QBoxLayout rather than a QHBoxLayout, kept in a member because resizeEvent() turns its
  // direction.
  queueButtons_ = new QBoxLayout(QBoxLayout::LeftToRight);
  QBoxLayout* buttons = queueButtons_;
  buttons->setSpacing(8);
  // Both buttons run the same dispatch path; the flag alone chooses between pending jobs and
  // failed ones.
  sendButton_ = new SVButton(QStringLiteral("Send pending"), [this] { runDispatch(false); },
                             {.variant = SVButtonVariant::primary, .icon = QStringLiteral("print")});
  sendButton_->setObjectName(QStringLiteral("sendPending"));
  retryButton_ = new SVButton(QStringLiteral("Retry failed"), [this] { runDispatch(true); },
                              {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("refresh")});
  retryButton_->setObjectName(QStringLiteral("retryFailed"));
  buttons->addWidget(sendButton_, 1);
  buttons->addWidget(retryButton_, 1);
  layout->addLayout(buttons);

  // The rows get their own layout, so that rebuildQueueRows() can empty it completely without
  // removing the title, chips or buttons. The label for an empty queue stays outside it for the
  // same reason.
  auto* rows = new QWidget;
  rowsLayout_ = new QVBoxLayout(rows);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(4);
  layout->addWidget(rows);
  emptyRows_ = textLabel(14, QFont::Normal, PosColors::mutedText, QStringLiteral("noPrintJobs"));
  translated_.append({emptyRows_, QStringLiteral("No print jobs yet.")});
  layout->addWidget(emptyRows_);

  queueCard_ = new SVCard(body);
  queueCard_->setObjectName(QStringLiteral("printQueue"));
  column->addWidget(queueCard_);
}

// Reads the summary in the calling thread and fills the card from it. On failure the error goes to
// the status line and the loading flag is dropped, so the setup card appears, but saving stays
// blocked until a load has worked.
void HardwareWorkspace::load() {
  state_.loading = true;
  state_.clearStatus();
  refresh();
  try {
    state_.applySummary(context_.repository.loadHardwareSummary());
    // Follows applySummary(), because it copies the name and address from the state into the
    // fields.
    refillFields();
  } catch (...) {
    state_.loadFailed(
        userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("HardwareWorkspace")));
  }
  // Runs after success and failure alike; with no summary it just leaves the list empty.
  rebuildQueueRows();
  refresh();
}

// Writes the setup values held in state_ and takes the returned summary as the new one. The test
// at the top also covers a call that does not come from the enabled button.
void HardwareWorkspace::save() {
  if (!state_.canSave()) return;
  state_.saving = true;
  state_.clearStatus();
  refresh();
  try {
    // Only the summary is replaced. applySummary() is not called, so the setup values stay as the
    // user left them rather than being read back from the stored profile.
    state_.summary = context_.repository.saveHardwareSetup(state_.setupInput());
    state_.saving = false;
    state_.setMessage(QStringLiteral("Hardware settings saved."));
    rebuildQueueRows();
    refresh();
    context_.notifyDataChanged();
  } catch (...) {
    // The flag must be lowered on this path too, or canSave() would stay false and the button
    // could not be used again.
    state_.saving = false;
    state_.setError(
        userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("HardwareWorkspace")));
    refresh();
  }
}

// Starts a dispatch and returns; the two callbacks finish the work later. The dispatching flag
// spans that time and blocks a second run from either button, so both callbacks have to clear it.
void HardwareWorkspace::runDispatch(bool retry) {
  if (!state_.canDispatch()) return;
  state_.dispatching = true;
  state_.clearStatus();
  refresh();
  runGuarded<DispatchOutcome>(
      this, context_.crashLog, dispatchAndReload(context_.repository, retry),
      [this](DispatchOutcome outcome) {
        // Moves only the summary out of the outcome; the result beside it is still whole when the
        // status line is made from it.
        state_.summary = std::move(outcome.summary);
        state_.dispatching = false;
        // A dispatch can end normally and still carry failed jobs, so the success callback may set
        // an error line as well.
        const HardwareWorkspaceState::StatusLine line =
            HardwareWorkspaceState::dispatchStatus(outcome.result);
        if (line.isError) {
          state_.setError(line.text);
        } else {
          state_.setMessage(line.text);
        }
        rebuildQueueRows();
        refresh();
        context_.notifyDataChanged();
      },
      [this](const QString& message) {
        state_.dispatching = false;
        state_.setError(message);
        refresh();
      });
}

// Follows the same steps as a load, but with a summary given by the caller and no repository call.
// The old status is cleared first, so passing no status leaves the line hidden.
void HardwareWorkspace::showSample(const HardwareSummary& summary,
                                   const std::optional<HardwareWorkspaceState::StatusLine>& status) {
  state_.applySummary(summary);
  state_.clearStatus();
  if (status) {
    if (status->isError) {
      state_.setError(status->text);
    } else {
      state_.setMessage(status->text);
    }
  }
  refillFields();
  rebuildQueueRows();
  refresh();
}

void HardwareWorkspace::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Side by side the two queue buttons would cut their words on a narrow window.
  queueButtons_->setDirection(width() < kStackButtonsBelow ? QBoxLayout::TopToBottom
                                                           : QBoxLayout::LeftToRight);
}

// The text fields are filled from the stored profile after a load only: a save keeps
// what was typed on screen.
void HardwareWorkspace::refillFields() {
  // While the flag is up, the fields' onChanged handlers do not write back into the state. It is a
  // plain bool and not a counter, so a stretch that sets it must not be nested in another one: the
  // inner one would clear it too early.
  filling_ = true;
  nameField_->setText(state_.printerName);
  addressField_->setText(state_.printerAddress);
  filling_ = false;
}

// Throws away the old rows and makes one for each recent job, in the order the summary gives. Call
// it whenever the summary or the language changes.
void HardwareWorkspace::rebuildQueueRows() {
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    // takeAt() hands over the layout item, and deleting that does not delete the widget it holds,
    // so both are deleted.
    delete item->widget();
    delete item;
  }
  if (!state_.summary) return;
  for (const PrintQueueRow& job : state_.summary->recentJobs) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("printJobRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    // The clock icon stands for any status other than synced or failed, in line with the "Pending"
    // text of queueRowSubtitle().
    QString icon = QStringLiteral("schedule");
    QRgb iconColor = PosColors::icon;
    if (job.status == LocalSyncStatus::synced) {
      icon = QStringLiteral("check_circle");
      iconColor = PosColors::secondary;
    } else if (job.status == LocalSyncStatus::failed) {
      icon = QStringLiteral("error");
      iconColor = PosColors::error;
    }
    auto* glyph = new QLabel(MaterialIcon::glyph(icon));
    glyph->setFont(MaterialIcon::font(22));
    glyph->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorName(iconColor)));
    line->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = textLabel(14, QFont::Medium, PosColors::text, QStringLiteral("printJobTitle"));
    title->setText(job.invoiceNumber);
    QLabel* subtitle = textLabel(12, QFont::Normal, PosColors::mutedText, QStringLiteral("printJobSubtitle"));
    subtitle->setText(svT(this, HardwareWorkspaceState::queueRowSubtitle(job)));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    QLabel* time = textLabel(12, QFont::Normal, PosColors::mutedText, QStringLiteral("printJobTime"));
    time->setWordWrap(false);
    time->setText(HardwareWorkspaceState::queueRowTime(job));
    line->addWidget(time);
    rowsLayout_->addWidget(row);
  }
}

// Brings the widgets in line with state_ and can be called at any time after construction. It
// changes no state, so calling it twice does no harm. The text fields and the job rows are left
// out on purpose: they have their own functions.
void HardwareWorkspace::refresh() {
  // Texts are looked up on every refresh: the screen may be built before it is placed
  // under the shell's language, and a language change refreshes it.
  for (const auto& [widget, english] : translated_) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(svT(this, english));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(svT(this, english));
    }
  }
  loadingCard_->setVisible(state_.loading);
  setupCard_->setVisible(!state_.loading);

  // The setters below emit the same signals as a user's change; the flag makes the handlers ignore
  // them until all controls are set.
  filling_ = true;
  enabledSwitch_->setChecked(state_.printerEnabled);
  autoPrintSwitch_->setChecked(state_.autoPrint);
  // At most one chip matches. Before a load the connection is the simulator, which has no chip, so
  // the whole row is unchecked.
  for (int i = 0; i < connectionChips_.size(); ++i)
    connectionChips_[i]->setChecked(state_.connection == offeredConnections[i]);
  for (int i = 0; i < scannerChips_.size(); ++i)
    scannerChips_[i]->setChecked(state_.scannerMode == offeredScannerModes[i]);
  // A stored width between the stops stays where it is until the slider moves.
  widthSlider_->setValue(state_.paperWidth);
  filling_ = false;
  widthLabel_->setText(QString::number(state_.paperWidth) + QStringLiteral(" chars"));

  saveButton_->setLabel(state_.saving ? QStringLiteral("Saving") : QStringLiteral("Save hardware settings"));
  saveButton_->setLoading(state_.saving);
  saveButton_->setEnabled(state_.canSave());

  const std::optional<HardwareWorkspaceState::StatusLine> status = state_.status();
  // With no status the label is hidden and keeps its old text, which is set anew before it is
  // shown again.
  statusLabel_->setVisible(status.has_value());
  if (status) {
    statusLabel_->setText(status->text);
    statusLabel_->setProperty("isError", status->isError);
    statusLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                    .arg(colorName(status->isError ? PosColors::error : PosColors::primary)));
  }

  // After a first load that failed there is no summary, so the queue card stays hidden and only
  // the setup card and the error are seen.
  queueCard_->setVisible(state_.summary.has_value() && !state_.loading);
  if (state_.summary) {
    pendingChip_->setText(
        svT(this, QStringLiteral("Pending ") + QString::number(state_.summary->pendingCount)));
    failedChip_->setText(svT(this, QStringLiteral("Failed ") + QString::number(state_.summary->failedCount)));
    sentChip_->setText(svT(this, QStringLiteral("Sent ") + QString::number(state_.summary->sentCount)));
    emptyRows_->setVisible(state_.summary->recentJobs.isEmpty());
  }
  sendButton_->setLabel(state_.dispatching ? QStringLiteral("Sending") : QStringLiteral("Send pending"));
  retryButton_->setLabel(svT(this, QStringLiteral("Retry failed")));
  // Both buttons follow the same rule, so a running retry also disables sending. The counts play
  // no part: the buttons stay enabled with 0 pending or failed jobs.
  sendButton_->setEnabled(state_.canDispatch());
  retryButton_->setEnabled(state_.canDispatch());
}
