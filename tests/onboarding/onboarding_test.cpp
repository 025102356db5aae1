/*
 * Checks how an onboarding profile is built and how the onboarding screen collects it. One test
 * calls the state class directly with account profiles. The others show a real widget, find its
 * children by object name, and drive it with keystrokes, clicks or direct calls to the state's
 * complete(). Profiles come out through a completion callback, which can record them, throw or
 * stay suspended, so the tests can look at the screen before, during and after a save.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QFuture>
#include <QLabel>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include <QCoroFuture>

#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "core/values/state_error.h"
#include "features/onboarding/onboarding_screen.h"
#include "support/run_task.h"

namespace {

// The phone is padded with spaces and the email is blank on purpose: the state must pass the phone
// on as it is, while the locked view trims it and leaves the blank email out.
OnboardingProfile accountProfile(BusinessTemplate businessTemplate, const QString& categoryLabel) {
  OnboardingProfile profile;
  profile.businessType = BusinessType::wholesale;
  profile.categoryLabel = categoryLabel;
  profile.businessTemplate = businessTemplate;
  profile.businessName = QStringLiteral("Kesari Traders");
  profile.ownerName = QStringLiteral("Jatin Kesari");
  profile.phone = QStringLiteral(" 9876543210 ");
  profile.email = QStringLiteral("   ");
  profile.city = QStringLiteral("Pune");
  profile.state = QStringLiteral("Maharashtra");
  return profile;
}

// The screen with a completion that records the profile and fails when told to.
struct OnboardingWorld {
  explicit OnboardingWorld(std::optional<OnboardingProfile> initial = std::nullopt) {
    // Giving a profile also locks the shop details; without one the screen starts with editable
    // fields.
    const bool locked = initial.has_value();
    screen = std::make_unique<OnboardingScreen>(
        [this](OnboardingProfile profile) -> QCoro::Task<> {
          // Recorded before the throw, so a failed attempt counts in `saved` too.
          saved.push_back(profile);
          if (failWith) throw StateError(*failWith);
          co_return;
        },
        std::move(initial), locked);
    screen->resize(1280, 720);
    screen->show();
  }
  template <class T>
  T* find(const char* name) {
    // processEvents() alone may leave objects passed to deleteLater() alive, so the deferred
    // deletes are flushed explicitly. Without that, a field the screen has just removed could
    // still be found and the nullptr checks would fail.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return screen->findChild<T*>(QString::fromLatin1(name));
  }
  void type(const char* field, const QString& text) {
    auto* input = find<SVInput>(field);
    ASSERT_NE(input, nullptr) << field;
    // keyClicks() adds to the text already there, and the tests type into the same field more than
    // once.
    input->lineEdit()->clear();
    QTest::keyClicks(input->lineEdit(), text);
  }
  void chooseCategory(const QString& label) {
    QComboBox* combo = find<SVSelectInput>("categorySelect")->comboBox();
    const int index = combo->findText(label);
    ASSERT_GE(index, 0) << label.toStdString();
    combo->setCurrentIndex(index);
    // Qt emits activated() for a user's choice but not for setCurrentIndex(), so it is emitted by
    // hand to imitate picking the row.
    combo->activated(index);
  }
  void pressStart() { QTest::mouseClick(find<SVButton>("startButton"), Qt::LeftButton); }
  // A missing label and an empty one both give an empty string; a test that needs to tell them
  // apart calls find() itself.
  QString message(const char* name) {
    auto* label = find<QLabel>(name);
    return label != nullptr ? label->text() : QString();
  }

  std::vector<OnboardingProfile> saved;
  std::optional<QString> failWith;
  // Declared last so it is destroyed first: its callback uses `saved` and `failWith` through
  // `this`.
  std::unique_ptr<OnboardingScreen> screen;
};

TEST(OnboardingRules, CategoriesDecideTheTemplateAndAProposedProfileSelectsTheFirstRowOfItsTemplate) {
  const QList<BusinessCategoryOption>& rows = OnboardingState::categories();
  ASSERT_EQ(rows.size(), 33);
  EXPECT_EQ(rows.first().label, QStringLiteral("Kirana / Grocery"));
  EXPECT_EQ(rows.last().businessTemplate, BusinessTemplate::customOther);
  // `selected` is the row the state must land on; `custom` is the free text it must keep, empty
  // when the account's label is dropped.
  struct Case {
    BusinessTemplate businessTemplate;
    const char* categoryLabel;
    const char* selected;
    const char* custom;
  };
  // A general retail account labelled "General Store" lands on "Hardware", its template's first
  // row. With customOther the label survives as custom text: "Tea Stall" selects "Other" and keeps
  // "Tea Stall".
  const Case cases[] = {
      {BusinessTemplate::generalRetail, "General Store", "Hardware", ""},
      {BusinessTemplate::service, "Salon / Spa", "Restaurant / Food", ""},
      {BusinessTemplate::garmentSizeColor, "Textile", "Garment / Clothing", ""},
      {BusinessTemplate::wholesaleDistributor, "Packaging", "Building Material", ""},
      {BusinessTemplate::customOther, "Tea Stall", "Other", "Tea Stall"},
  };
  for (const Case& c : cases) {
    OnboardingState state({}, accountProfile(c.businessTemplate, QString::fromUtf8(c.categoryLabel)), true);
    EXPECT_EQ(state.category().label, QString::fromUtf8(c.selected)) << c.categoryLabel;
    EXPECT_EQ(state.customCategory(), QString::fromUtf8(c.custom)) << c.categoryLabel;
    EXPECT_EQ(state.businessType(), BusinessType::wholesale);
    const OnboardingProfile built = state.buildProfile();
    // An empty `custom` starts with the terminating zero, so the selected row's label is expected;
    // otherwise the custom text is.
    EXPECT_EQ(built.categoryLabel, QString::fromUtf8(c.custom[0] ? c.custom : c.selected));
    EXPECT_EQ(built.businessTemplate, c.businessTemplate);
    // The account's contact details travel on unchanged.
    EXPECT_EQ(built.phone, QStringLiteral(" 9876543210 "));
    EXPECT_EQ(built.city, QStringLiteral("Pune"));
  }
}

TEST(OnboardingScreenTest, StartsOnRetailAndKiranaAndChecksTheVisibleFields) {
  OnboardingWorld world;
  EXPECT_EQ(world.screen->state().businessType(), BusinessType::retail);
  EXPECT_EQ(world.find<SVSelectInput>("categorySelect")->comboBox()->currentText(),
            QStringLiteral("Kirana / Grocery"));
  EXPECT_EQ(world.message("templateName"), QStringLiteral("Template: Grocery / Kirana"));
  EXPECT_FALSE(world.find<QLabel>("templateChip")->text().isEmpty());
  EXPECT_EQ(world.find<SVInput>("customCategoryField"), nullptr);

  // One letter between spaces is refused with the same message as a blank name would get.
  world.type("businessNameField", QStringLiteral(" K "));
  world.type("ownerNameField", QStringLiteral("  "));
  world.pressStart();
  EXPECT_EQ(world.message("businessNameFieldMessage"), QStringLiteral("Enter business name"));
  EXPECT_EQ(world.message("ownerNameFieldMessage"), QStringLiteral("Enter owner name"));
  EXPECT_TRUE(world.saved.empty());

  // "Other" asks for a category of its own.
  world.chooseCategory(QStringLiteral("Other"));
  // The other two fields are valid this time, so the one-letter category alone holds the save
  // back.
  world.type("customCategoryField", QStringLiteral("T"));
  world.type("businessNameField", QStringLiteral("  Kesari Traders "));
  world.type("ownerNameField", QStringLiteral("Jatin"));
  world.pressStart();
  EXPECT_EQ(world.message("customCategoryFieldMessage"), QStringLiteral("Enter a category name"));
  EXPECT_TRUE(world.saved.empty());

  world.type("customCategoryField", QStringLiteral(" Tea Stall "));
  world.pressStart();
  ASSERT_EQ(world.saved.size(), 1u);
  EXPECT_EQ(world.saved[0].categoryLabel, QStringLiteral("Tea Stall"));
  EXPECT_EQ(world.saved[0].businessTemplate, BusinessTemplate::customOther);
  EXPECT_EQ(world.saved[0].businessName, QStringLiteral("Kesari Traders"));
  // No account profile was given, so there is no phone to carry over.
  EXPECT_FALSE(world.saved[0].phone.has_value());

  // Leaving "Other" hides the field and saves the chosen row.
  world.chooseCategory(QStringLiteral("Bakery"));
  EXPECT_EQ(world.find<SVInput>("customCategoryField"), nullptr);
  world.pressStart();
  ASSERT_EQ(world.saved.size(), 2u);
  // The "Tea Stall" typed earlier must not leak into this save.
  EXPECT_EQ(world.saved[1].categoryLabel, QStringLiteral("Bakery"));
  EXPECT_EQ(world.saved[1].businessTemplate, BusinessTemplate::groceryKirana);
}

TEST(OnboardingScreenTest, LockedShopDetailsShowOnlyWhatTheAccountHolds) {
  OnboardingWorld world(accountProfile(BusinessTemplate::service, QStringLiteral("Salon / Spa")));
  EXPECT_EQ(world.find<SVInput>("businessNameField"), nullptr);
  EXPECT_EQ(world.message("lockedBusiness"), QStringLiteral("Kesari Traders"));
  EXPECT_EQ(world.message("lockedPhone"), QStringLiteral("9876543210"));
  EXPECT_EQ(world.find<QLabel>("lockedEmail"), nullptr);  // blank
  world.pressStart();
  ASSERT_EQ(world.saved.size(), 1u);
  // The account said "Salon / Spa", but the service template's first row is what gets selected and
  // saved.
  EXPECT_EQ(world.saved[0].categoryLabel, QStringLiteral("Restaurant / Food"));
  EXPECT_EQ(world.saved[0].state, QStringLiteral("Maharashtra"));
}

TEST(OnboardingScreenTest, AFailedCompletionShowsTheCleanedMessageAndMayBeRepeated) {
  OnboardingWorld world(accountProfile(BusinessTemplate::groceryKirana, QStringLiteral("Kirana / Grocery")));
  world.failWith = QStringLiteral("Enter cloud URL, email, and password.");
  world.pressStart();
  EXPECT_EQ(world.message("onboardingErrorText"), QStringLiteral("Enter cloud URL, email, and password."));
  EXPECT_FALSE(world.screen->state().saving());
  EXPECT_TRUE(world.find<SVButton>("startButton")->isEnabled());
  world.failWith.reset();
  world.pressStart();
  // Two entries, the refused attempt and the repeat, which shows that the failure left the screen
  // able to save again.
  EXPECT_EQ(world.saved.size(), 2u);
}

TEST(OnboardingScreenTest, WhileSavingEveryInputWaitsAndASecondPressIsIgnored) {
  // The completion awaits this promise, so the save stays in progress until finish() is called
  // below.
  std::unique_ptr<QPromise<void>> gate = std::make_unique<QPromise<void>>();
  gate->start();
  int calls = 0;
  OnboardingScreen screen(
      [&](OnboardingProfile) -> QCoro::Task<> {
        ++calls;
        QFuture<void> opened = gate->future();
        co_await opened;
      },
      accountProfile(BusinessTemplate::groceryKirana, QStringLiteral("Kirana / Grocery")), true);
  screen.resize(500, 800);
  screen.show();
  // A QCoro task starts running at once, up to its first suspension, so the completion has already
  // been entered when this returns.
  QCoro::Task<> first = screen.state().complete();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* start = screen.findChild<SVButton*>(QStringLiteral("startButton"));
  EXPECT_FALSE(start->isEnabled());
  EXPECT_FALSE(screen.findChild<SVSelectInput*>(QStringLiteral("categorySelect"))->isEnabled());
  // Calling the state directly bypasses the disabled button, so this tests the state's own guard
  // against a second save.
  QCoro::Task<> second = screen.state().complete();
  EXPECT_EQ(calls, 1);
  // `first` cannot complete while the gate is closed, so this must come before runTask().
  gate->finish();
  runTask(std::move(first));
  EXPECT_FALSE(screen.state().saving());
}

}  // namespace
