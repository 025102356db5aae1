#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "app/kit/material_icon.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "app/settings_kit/settings_kit.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/billing/invoice_pdf.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_repository.h"
#include "core/offline/shell_snapshot.h"
#include "features/settings/settings_pages.h"
#include "support/workspace_world.h"

using M = LocalPaymentMethod;

namespace {

template <class T>
T* child(QWidget& parent, const QString& name) {
  T* found = parent.findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name.toStdString();
  return found;
}

// Lets the queued rebuilds run and the widgets they replaced go.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  settle();
}

template <class Page>
std::unique_ptr<Page> shown(WorkspaceWorld& world, int width = 1100, int height = 1400) {
  auto page = std::make_unique<Page>(world.context());
  page->resize(width, height);
  page->show();
  settle();
  return page;
}

LocalBusinessProfile stored(WorkspaceWorld& world) {
  return world.offline.repository.loadShellSnapshot()->businessProfile;
}

void storeProfile(WorkspaceWorld& world, const std::function<void(UpdateBusinessProfileInput&)>& change) {
  UpdateBusinessProfileInput input = settings_forms::inputFromProfile(stored(world));
  change(input);
  world.offline.repository.updateBusinessProfile(input);
}

QList<M> checkedChips(QWidget& page) {
  QList<M> on;
  for (M method : allPaymentMethods()) {
    auto* chip =
        child<QPushButton>(page, QStringLiteral("methodChip_") + settings_forms::paymentMethodLabel(method));
    if (chip != nullptr && chip->isChecked()) on.append(method);
  }
  return on;
}

QStringList defaultOptions(QWidget& page) {
  QStringList options;
  QComboBox* combo = child<SVSelectInput>(page, QStringLiteral("defaultMethod"))->comboBox();
  for (int i = 0; i < combo->count(); ++i) options.append(combo->itemText(i));
  return options;
}

void typeInto(SVInput* input, const QString& text) {
  ASSERT_NE(input, nullptr);
  QTest::keyClicks(input->editor(), text);
}

QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  QFile file(dir.filePath(QString::fromLatin1(name)));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return file.fileName();
}

// A picture file of one colour.
QString writePicture(const QTemporaryDir& dir, const char* name, QSize size, Qt::GlobalColor colour) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(colour);
  const QString path = dir.filePath(QString::fromLatin1(name));
  EXPECT_TRUE(picture.save(path, "PNG"));
  return path;
}

}  // namespace

// Chips keep one method at least and, once toggled, the order cash, UPI, card, credit;
// the default dropdown offers the enabled methods in list order; Save stores them.
TEST(SettingsWidgetsTest, PaymentChipsKeepOneMethodInTheFixedOrder) {
  WorkspaceWorld world;
  world.initializeBusiness();
  storeProfile(world, [](UpdateBusinessProfileInput& input) {
    input.enabledPaymentMethods = {M::credit, M::cash};
    input.defaultPaymentMethod = M::cash;
  });
  auto page = shown<InvoicePaymentSettingsPage>(world);
  EXPECT_EQ(checkedChips(*page), (QList{M::cash, M::credit}));
  EXPECT_EQ(defaultOptions(*page), (QStringList{"Credit", "Cash"}));  // as stored until toggled

  click(child<QPushButton>(*page, QStringLiteral("methodChip_UPI")));
  EXPECT_EQ(page->methods().enabled, (QList{M::cash, M::upi, M::credit}));
  EXPECT_EQ(defaultOptions(*page), (QStringList{"Cash", "UPI", "Credit"}));

  // Switching the default's method off moves the default to the first one left.
  click(child<QPushButton>(*page, QStringLiteral("methodChip_Cash")));
  click(child<QPushButton>(*page, QStringLiteral("methodChip_Credit")));
  EXPECT_EQ(page->methods().enabled, QList{M::upi});
  EXPECT_EQ(page->methods().shownDefault(), M::upi);
  // The last one cannot go: its chip stays selected.
  click(child<QPushButton>(*page, QStringLiteral("methodChip_UPI")));
  EXPECT_EQ(page->methods().enabled, QList{M::upi});
  EXPECT_EQ(checkedChips(*page), QList{M::upi});

  click(child<QPushButton>(*page, QStringLiteral("methodChip_Card")));
  click(child<SVButton>(*page, QStringLiteral("saveDetails")));
  EXPECT_EQ(stored(world).enabledPaymentMethods, (QList{M::upi, M::card}));
  EXPECT_EQ(stored(world).defaultPaymentMethod, M::upi);
  EXPECT_TRUE(child<QLabel>(*page, QStringLiteral("successNotice"))
                  ->text()
                  .startsWith(QStringLiteral("Invoice and payment settings saved. Waiting to back up: ")));
}

// A path typed by hand that is no image: the editor's preview says so, the path is
// kept as typed, and the invoice document refuses to draw it rather than read it as
// a picture; a real picture typed the same way is shown and drawn.
TEST(SettingsWidgetsTest, LogoEditorRefusesAHandTypedNonImagePath) {
  QTemporaryDir dir;
  const QString notes = writeFile(dir, "notes.png", QByteArray("these are notes, not a picture"));
  const QString logo = writePicture(dir, "logo.png", QSize(16, 16), Qt::darkBlue);

  struct Case {
    QString path;
    bool isImage;
  };
  for (const Case& c : {Case{notes, false}, Case{logo, true}}) {
    SCOPED_TRACE(c.path.toStdString());
    WorkspaceWorld world;
    world.initializeBusiness();
    auto page = shown<InvoicePaymentSettingsPage>(world);
    EXPECT_EQ(page->findChild<BusinessImagePreview*>(QStringLiteral("logoPreview")), nullptr);
    // Typing alone shows the preview: no Enter.
    typeInto(child<SVInput>(*page, QStringLiteral("logoField")), QStringLiteral(" ") + c.path);
    settle();
    auto* preview = child<BusinessImagePreview>(*page, QStringLiteral("logoPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->showsImage(), c.isImage);
    EXPECT_EQ(preview->label()->text(),
              c.isImage ? QString() : QStringLiteral("Preview unavailable. Save will still keep the path."));
    // The receipt preview follows the stored profile, not the field.
    EXPECT_EQ(page->findChild<BusinessImagePreview*>(QStringLiteral("receiptLogo")), nullptr);

    click(child<SVButton>(*page, QStringLiteral("saveDetails")));
    const std::optional<QString> saved = stored(world).logoUrl;
    EXPECT_EQ(saved, c.path);
    auto* receiptLogo = child<BusinessImagePreview>(*page, QStringLiteral("receiptLogo"));
    ASSERT_NE(receiptLogo, nullptr);
    EXPECT_EQ(receiptLogo->showsImage(), c.isImage);
    if (c.isImage) {
      EXPECT_EQ(invoice_pdf::loadImage(saved)->size(), QSize(16, 16));
    } else {
      EXPECT_THROW(invoice_pdf::loadImage(saved), InvoicePdfError);
    }
  }
}

// A pasted signature path shows its preview and the Remove button at once; emptying the
// field takes both away, and the field keeps what is typed all along.
TEST(SettingsWidgetsTest, APastedSignaturePathUpdatesTheEditorOnEveryChange) {
  QTemporaryDir dir;
  const QString signature = writePicture(dir, "sign.png", QSize(20, 10), Qt::darkGreen);
  WorkspaceWorld world;
  world.initializeBusiness();
  auto page = shown<InvoicePaymentSettingsPage>(world);
  auto* field = child<SVInput>(*page, QStringLiteral("signatureField"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(page->findChild<BusinessImagePreview*>(QStringLiteral("signaturePreview")), nullptr);
  EXPECT_FALSE(child<SVButton>(*page, QStringLiteral("removeSignature"))->isVisibleTo(page.get()));

  QGuiApplication::clipboard()->setText(signature);
  field->lineEdit()->setFocus();
  QTest::keySequence(field->lineEdit(), QKeySequence::Paste);
  settle();
  auto* preview = child<BusinessImagePreview>(*page, QStringLiteral("signaturePreview"));
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->showsImage());
  EXPECT_TRUE(child<SVButton>(*page, QStringLiteral("removeSignature"))->isVisibleTo(page.get()));
  EXPECT_EQ(field, child<SVInput>(*page, QStringLiteral("signatureField")));  // not rebuilt under the cursor

  QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);  // "sign.pn": no picture any more
  settle();
  EXPECT_FALSE(child<BusinessImagePreview>(*page, QStringLiteral("signaturePreview"))->showsImage());

  field->lineEdit()->selectAll();
  QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
  settle();
  EXPECT_EQ(page->findChild<BusinessImagePreview*>(QStringLiteral("signaturePreview")), nullptr);
  EXPECT_FALSE(child<SVButton>(*page, QStringLiteral("removeSignature"))->isVisibleTo(page.get()));
  EXPECT_TRUE(field->text().isEmpty());
}

// Every progress chip carries its icon beside its label: a tick for a filled item, an
// empty circle for a missing one.
TEST(SettingsWidgetsTest, BusinessProgressChipsKeepTheirIcons) {
  WorkspaceWorld world;
  world.initializeBusiness();
  storeProfile(world, [](UpdateBusinessProfileInput& input) {
    input.phone = QStringLiteral("9876543210");
    input.address.clear();
  });
  auto page = shown<BusinessSettingsPage>(world);
  const QList<QWidget*> chips = page->findChildren<QWidget*>(QStringLiteral("progressChip"));
  ASSERT_EQ(chips.size(), 6);
  QStringList done;
  for (QWidget* chip : chips) {
    auto* icon = chip->findChild<QLabel*>(QStringLiteral("progressChipIcon"));
    auto* text = chip->findChild<QLabel*>(QStringLiteral("progressChipText"));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(text, nullptr);
    const bool complete = chip->property("complete").toBool();
    const QString name = complete ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked");
    EXPECT_EQ(icon->text(), MaterialIcon::glyph(name)) << text->text().toStdString();
    EXPECT_EQ(icon->font().family(), MaterialIcon::font(16).family());
    EXPECT_TRUE(icon->isVisibleTo(page.get()));
    EXPECT_FALSE(text->text().contains(MaterialIcon::glyph(name)));
    if (complete) done << text->text();
  }
  EXPECT_EQ(done, (QStringList{"Business name", "Owner name", "Contact phone or email"}));
}

// A picked logo is copied into the assets folder and fills the field with a green
// note; the receipt keeps the stored logo until Save. A picked file that is no
// picture is refused in the red notice and the field stays as it was.
TEST(SettingsWidgetsTest, ChoosingALogoFillsTheFieldButNotTheReceipt) {
  QTemporaryDir dir;
  const QString picked = writePicture(dir, "shop.png", QSize(12, 12), Qt::darkRed);
  const QString notes = writeFile(dir, "notes.jpg", QByteArray("not a picture, only words here"));
  WorkspaceWorld world;
  world.initializeBusiness();
  auto page = shown<InvoicePaymentSettingsPage>(world);
  page->setAssetsFolder(dir.filePath(QStringLiteral("assets")));

  world.fileDialogs.queueAnswer(picked);
  click(child<SVButton>(*page, QStringLiteral("chooseLogo")));
  settle();
  EXPECT_EQ(child<QLabel>(*page, QStringLiteral("successNotice"))->text(),
            QStringLiteral("logo image selected. Save details to keep it."));
  const QString copy = child<SVInput>(*page, QStringLiteral("logoField"))->text();
  EXPECT_TRUE(copy.startsWith(dir.filePath(QStringLiteral("assets/logo_")))) << copy.toStdString();
  EXPECT_TRUE(child<BusinessImagePreview>(*page, QStringLiteral("logoPreview"))->showsImage());
  EXPECT_EQ(page->findChild<BusinessImagePreview*>(QStringLiteral("receiptLogo")), nullptr);
  EXPECT_EQ(stored(world).logoUrl, std::nullopt);

  world.fileDialogs.queueAnswer(notes);
  click(child<SVButton>(*page, QStringLiteral("chooseLogo")));
  settle();
  EXPECT_EQ(child<QLabel>(*page, QStringLiteral("errorNotice"))->text(),
            QStringLiteral("Only JPG, PNG, or WebP images allowed."));
  EXPECT_TRUE(child<QLabel>(*page, QStringLiteral("successNotice"))->text().isEmpty());
  EXPECT_EQ(child<SVInput>(*page, QStringLiteral("logoField"))->text(), copy);

  click(child<SVButton>(*page, QStringLiteral("saveDetails")));
  EXPECT_EQ(stored(world).logoUrl, copy);
  EXPECT_TRUE(child<BusinessImagePreview>(*page, QStringLiteral("receiptLogo"))->showsImage());
}

// Defaults from a profile without reminder settings, the chips, the switch and the
// template through real events, then what Save stores and how the page refills.
TEST(SettingsWidgetsTest, ReminderPageShowsDefaultsAndSavesTheForm) {
  WorkspaceWorld world;
  world.initializeBusiness();
  auto page = shown<CreditReminderSettingsPage>(world);
  auto* toggle = child<QWidget>(*page, QStringLiteral("autoReminders"))->findChild<QCheckBox*>();
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_TRUE(child<QPushButton>(*page, QStringLiteral("daysChip_15"))->isChecked());
  EXPECT_EQ(child<SVInput>(*page, QStringLiteral("reminderTemplate"))->text(),
            settings_forms::kDefaultReminderTemplate);

  // The selected chip stays selected when tapped again.
  click(child<QPushButton>(*page, QStringLiteral("daysChip_15")));
  EXPECT_TRUE(child<QPushButton>(*page, QStringLiteral("daysChip_15"))->isChecked());
  // The chip rebuilt the page: the switch is a new one.
  click(child<QWidget>(*page, QStringLiteral("autoReminders"))->findChild<QCheckBox*>());
  click(child<QPushButton>(*page, QStringLiteral("daysChip_30")));
  EXPECT_TRUE(child<QPushButton>(*page, QStringLiteral("daysChip_30"))->isChecked());
  EXPECT_FALSE(child<QPushButton>(*page, QStringLiteral("daysChip_15"))->isChecked());
  click(child<SVButton>(*page, QStringLiteral("saveReminders")));
  EXPECT_TRUE(stored(world).autoReminderEnabled);
  EXPECT_EQ(stored(world).reminderAfterDays, 30);
  EXPECT_EQ(stored(world).reminderTemplate, settings_forms::kDefaultReminderTemplate);
  EXPECT_TRUE(child<QLabel>(*page, QStringLiteral("successNotice"))
                  ->text()
                  .startsWith(QStringLiteral("Credit reminder settings saved. Waiting to back up: ")));

  // A cleared template is stored as none; the refill shows the default again.
  QWidget* editor = child<SVInput>(*page, QStringLiteral("reminderTemplate"))->editor();
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Delete);
  EXPECT_EQ(page->form().templateText, QString());
  click(child<SVButton>(*page, QStringLiteral("saveReminders")));
  EXPECT_EQ(stored(world).reminderTemplate, std::nullopt);
  EXPECT_EQ(child<SVInput>(*page, QStringLiteral("reminderTemplate"))->text(),
            settings_forms::kDefaultReminderTemplate);
}

TEST(SettingsWidgetsTest, StoredDaysOutsideTheChipsFailOnSave) {
  WorkspaceWorld world;
  world.initializeBusiness();
  // Stored around the form rules, as a profile pulled from elsewhere may be.
  OfflineDatabaseState state = *world.offline.store.load();
  state.businessProfile.reminderAfterDays = 10;
  world.offline.store.save(state);
  ASSERT_EQ(stored(world).reminderAfterDays, 10);
  auto page = shown<CreditReminderSettingsPage>(world);
  for (int days : {7, 15, 30})
    EXPECT_FALSE(child<QPushButton>(*page, QStringLiteral("daysChip_%1").arg(days))->isChecked()) << days;
  click(child<SVButton>(*page, QStringLiteral("saveReminders")));
  EXPECT_EQ(child<QLabel>(*page, QStringLiteral("errorNotice"))->text(),
            QStringLiteral("Reminder days must be 7, 15, or 30."));
  EXPECT_EQ(stored(world).reminderAfterDays, 10);
}

// While the facade stores, the save button is disabled and reads "Saving..."; a second
// press then starts nothing. Before a profile is loaded the button cannot be pressed.
TEST(SettingsWidgetsTest, SaveButtonsAreBusyWhileSaving) {
  struct Case {
    QString button;
    QString idle;
    std::function<std::unique_ptr<QWidget>(const WorkspaceContext&)> make;
  };
  const QList<Case> cases{
      {QStringLiteral("saveDetails"), QStringLiteral("Save details"),
       [](const WorkspaceContext& context) { return std::make_unique<InvoicePaymentSettingsPage>(context); }},
      {QStringLiteral("saveReminders"), QStringLiteral("Save reminders"),
       [](const WorkspaceContext& context) { return std::make_unique<CreditReminderSettingsPage>(context); }},
      {QStringLiteral("saveBusiness"), QStringLiteral("Save Business"),
       [](const WorkspaceContext& context) { return std::make_unique<BusinessSettingsPage>(context); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button.toStdString());
    WorkspaceWorld world;
    world.initializeBusiness();
    WorkspaceContext context = world.context();
    QWidget* page = nullptr;
    int saves = 0;
    bool busy = false;
    bool disabled = false;
    QString label;
    // The facade has stored and the page reports the change: the save is still running.
    context.dataChanged = [&] {
      ++saves;
      auto* button = page->findChild<SVButton*>(c.button);
      busy = button->isLoading();
      disabled = !button->isEnabled();
      label = button->accessibleName();
      QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    std::unique_ptr<QWidget> owned = c.make(context);
    page = owned.get();
    page->resize(1100, 1400);
    page->show();
    settle();
    click(child<SVButton>(*page, c.button));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(label, QStringLiteral("Saving..."));
    auto* after = child<SVButton>(*page, c.button);
    EXPECT_TRUE(after->isEnabled());
    EXPECT_FALSE(after->isLoading());
    EXPECT_EQ(after->accessibleName(), c.idle);
  }
  // Nothing stored yet: the invoices and reminders pages cannot save.
  WorkspaceWorld empty;
  auto invoices = shown<InvoicePaymentSettingsPage>(empty);
  EXPECT_FALSE(child<SVButton>(*invoices, QStringLiteral("saveDetails"))->isEnabled());
  auto reminders = shown<CreditReminderSettingsPage>(empty);
  EXPECT_FALSE(child<SVButton>(*reminders, QStringLiteral("saveReminders"))->isEnabled());
}

TEST(SettingsWidgetsTest, BackupTileCountsTheQueueAndOpensTheBackupCentre) {
  WorkspaceWorld world;
  world.initializeBusiness();
  world.offline.database.execute("DELETE FROM pos_sync_queue");
  int n = 0;
  const auto put = [&](LocalSyncStatus status, int count) {
    for (int i = 0; i < count; ++i) {
      LocalSyncQueueItem item;
      item.localId = QStringLiteral("sync-%1").arg(++n);
      item.operationType = QStringLiteral("create_customer");
      item.idempotencyKey = QStringLiteral("dev-%1").arg(n);
      item.status = status;
      item.createdAt = DateTime::fromSeconds(1'700'000'000 + n);
      drift_sync_queue::upsert(world.offline.database, item);
    }
  };
  put(LocalSyncStatus::pending, 3);
  put(LocalSyncStatus::failed, 1);
  put(LocalSyncStatus::synced, 12);
  auto page = shown<DataBackupSettingsPage>(world);
  auto* status = child<SettingsActionTile>(*page, QStringLiteral("backupStatusTile"));
  EXPECT_EQ(status->titleLabel()->text(), QStringLiteral("Cloud backup not connected"));
  EXPECT_EQ(status->subtitleLabel()->text(), QStringLiteral("Pending 3, issues 1, backed up 12."));
  click(status);
  EXPECT_EQ(world.syncStatusCalls, 1);

  // The reset tile only points to the profile menu.
  click(child<SettingsActionTile>(*page, QStringLiteral("deviceResetTile")));
  EXPECT_EQ(SnackBarHost::find(page.get())->lastMessage(),
            QStringLiteral("Use the profile menu danger action to reset this device data."));
  EXPECT_EQ(world.resetCalls, 0);
  EXPECT_EQ(world.offline.repository.loadSyncSummary().pendingCount, 3);

  // A change queued while the page is open (as a sync from the backup centre does)
  // shows in the counts without reopening the page.
  world.offline.repository.updateLanguagePreference(QStringLiteral("hi"));
  settle();
  EXPECT_EQ(child<SettingsActionTile>(*page, QStringLiteral("backupStatusTile"))->subtitleLabel()->text(),
            QStringLiteral("Pending 4, issues 1, backed up 12."));
}

// Side by side on a wide panel, bottoms aligned; the button under the dropdown on a
// narrow one, and back.
TEST(SettingsWidgetsTest, LanguageButtonGoesUnderTheDropdownOnANarrowPanel) {
  WorkspaceWorld world;
  world.initializeBusiness();
  auto page = shown<LanguageSettingsPage>(world, 1100, 700);
  for (int width : {1100, 600, 1100}) {
    SCOPED_TRACE(width);
    page->resize(width, 700);
    settle();
    QWidget* card = child<QWidget>(*page, QStringLiteral("languageCard"));
    QWidget* button = child<QWidget>(*page, QStringLiteral("language-save-button"));
    const QRect cardBox(card->mapTo(page.get(), QPoint()), card->size());
    const QRect buttonBox(button->mapTo(page.get(), QPoint()), button->size());
    if (width > 760) {
      EXPECT_GE(buttonBox.left(), cardBox.right() + 24);
      EXPECT_EQ(buttonBox.bottom(), cardBox.bottom());
    } else {
      EXPECT_GE(buttonBox.top(), cardBox.bottom() + 12);
      EXPECT_EQ(buttonBox.left(), cardBox.left());
    }
  }
}
