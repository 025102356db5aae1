/*
 * Exercises help and support logic without a user interface: FAQ search, the email, bug and rating
 * forms, the texts they produce, and the legal documents. Most tests build one state object from
 * an onboarding profile, optionally load a shop snapshot or crash records, fill in fields and
 * compare the resulting text exactly. The email and bug forms follow a submit-then-finish order: a
 * submit answers refused, send or ignored, and after send the test reports the outcome itself
 * through the matching finish call. Banner text and field contents are then checked to see what
 * the outcome kept or cleared.
 */
#include <gtest/gtest.h>

#include "core/support/app_config.h"
#include "core/support/format_routines.h"
#include "features/support/help_support_state.h"
#include "features/support/legal_content.h"
#include "support/scoped_env.h"

namespace {

// Fills in only the two names, so the fallback identity has to show a dash for the phone.
OnboardingProfile onboarding() {
  OnboardingProfile profile;
  profile.businessName = QStringLiteral("Gupta Stores");
  profile.ownerName = QStringLiteral("Ravi Gupta");
  return profile;
}

// Uses names that differ from the onboarding profile, so a text built from the wrong source fails
// its comparison. The flag decides only whether the cloud session counts as connected.
ShellSnapshot storedShop(bool connected) {
  ShellSnapshot snapshot;
  snapshot.businessProfile.businessName = QStringLiteral("Sharma Kirana");
  snapshot.businessProfile.ownerName = QStringLiteral("Asha");
  snapshot.businessProfile.phone = QStringLiteral("9000000009");
  snapshot.deviceProfile.deviceId = QStringLiteral("device-7");
  snapshot.deviceProfile.counterCode = QStringLiteral("B2");
  snapshot.cloudSession.baseUrl = QStringLiteral("http://127.0.0.1:9");
  snapshot.cloudSession.isConnected = connected;
  return snapshot;
}

// Five records, newest first, as the crash log hands them back.
QList<CrashLogRecord> fiveCrashes() {
  // The loop counts down so that the newest record comes first: i = 5 gives "Error 5" on 5 April
  // from "app", i = 4 gives "Error 4" on 4 April from "sync". Tests that take a prefix or a tail
  // of this list depend on that order.
  QList<CrashLogRecord> records;
  for (int i = 5; i >= 1; --i) {
    records.append({i % 2 == 0 ? QStringLiteral("sync") : QStringLiteral("app"),
                    QStringLiteral("Error %1").arg(i), QStringLiteral("trace"),
                    DateTime::utc(2025, 4, i, 8, 30, 0)});
  }
  return records;
}

// Expected identity after storedShop(true) is loaded. It has no trailing newline, so tests append
// whatever follows with its own leading newline.
const QString kLoadedIdentity = QStringLiteral(
    "Business: Sharma Kirana\nOwner: Asha\nPhone: 9000000009\nDevice: device-7\nCounter: B2\n"
    "Online account: connected");
// Expected identity before any snapshot is loaded. The names come from the onboarding profile,
// while the phone, device, counter and account lines show fixed defaults.
const QString kFallbackIdentity = QStringLiteral(
    "Business: Gupta Stores\nOwner: Ravi Gupta\nPhone: -\nDevice: not initialized\nCounter: A1\n"
    "Online account: not connected");

// The query is trimmed and matched without regard to case, as a substring of question or answer. A
// blank query returns the whole list, and the comparison also fixes the order of the entries.
TEST(HelpFaqTest, SearchRunsOnTheEnglishQuestionAndAnswer) {
  const struct {
    const char* query;
    QStringList questions;
  } cases[] = {
      {"",
       {"How do I create a bill?", "How do I update business details?",
        "Why are WhatsApp reminders not sending?", "How do I add staff?"}},
      {"    ",
       {"How do I create a bill?", "How do I update business details?",
        "Why are WhatsApp reminders not sending?", "How do I add staff?"}},
      {"STAFF", {"How do I add staff?"}},
      {"  invoice ", {"How do I create a bill?"}},  // only in the answer
      {"whatsapp", {"Why are WhatsApp reminders not sending?"}},
      {"settings > business", {"How do I update business details?"}},
      {"बिल", {}},  // a translated word finds nothing
      {"refund", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    QStringList found;
    for (const HelpFaqEntry& entry : filterHelpFaqs(QString::fromUtf8(c.query))) found.append(entry.question);
    EXPECT_EQ(found, c.questions);
  }
}

// Covers both sides of setLoaded: before it the onboarding profile supplies the names, afterwards
// the snapshot replaces them in the identity lines and the chat message alike.
TEST(HelpSupportStateTest, IdentityFallsBackToTheOnboardingProfileWithoutAState) {
  HelpSupportState state(onboarding());
  EXPECT_EQ(state.identityLines(), kFallbackIdentity);
  EXPECT_EQ(state.localDataStatus(), "Unavailable");
  EXPECT_EQ(state.cloudStatus(), "Not connected");
  EXPECT_EQ(state.chatMessage(), "Hi, I need help with Storvella. My business: Gupta Stores");

  state.setLoaded(storedShop(true));
  EXPECT_EQ(state.identityLines(), kLoadedIdentity);
  EXPECT_EQ(state.localDataStatus(), "Loaded");
  EXPECT_EQ(state.cloudStatus(), "Connected");
  EXPECT_EQ(state.chatMessage(), "Hi, I need help with Storvella. My business: Sharma Kirana");

  // A stored profile without a phone still says so with a dash.
  ShellSnapshot noPhone = storedShop(false);
  noPhone.businessProfile.phone.reset();
  state.setLoaded(noPhone);
  EXPECT_TRUE(state.identityLines().contains("\nPhone: -\n"));
  EXPECT_TRUE(state.identityLines().endsWith("Online account: not connected"));
}

// The limit is inclusive and counts trimmed characters: "  123456789  " is 13 characters long but
// leaves nine and is refused, while ten digits in the same padding are sent.
TEST(HelpSupportStateTest, EmailNeedsTenCharactersAfterTrimming) {
  const struct {
    const char* message;
    SupportSubmit step;
  } cases[] = {
      {"", SupportSubmit::refused},
      {"          ", SupportSubmit::refused},
      {"  123456789  ", SupportSubmit::refused},  // nine after trimming
      {"  1234567890  ", SupportSubmit::send},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh state for each case keeps an earlier banner or a running send from affecting the
    // next one.
    HelpSupportState state(onboarding());
    state.setEmailMessage(QString::fromUtf8(c.message));
    EXPECT_EQ(state.submitEmail(), c.step);
    if (c.step == SupportSubmit::refused) {
      EXPECT_EQ(state.banner(), "Please write at least a short message before sending.");
      EXPECT_FALSE(state.emailSending());
    } else {
      EXPECT_TRUE(state.banner().isEmpty());
      EXPECT_TRUE(state.emailSending());
      // A second tap while it runs starts nothing.
      EXPECT_EQ(state.submitEmail(), SupportSubmit::ignored);
    }
  }
}

// The request body holds just the subject and the trimmed message, whereas the text for copying
// also carries the identity lines. The body is compared as dumped text, so the key order matters
// too.
TEST(HelpSupportStateTest, EmailBodyAndCopiedText) {
  HelpSupportState state(onboarding());
  state.setLoaded(storedShop(true));
  state.setSubject(QStringLiteral("Billing Question"));
  state.setEmailMessage(QStringLiteral("  The printer stops halfway.\n"));
  EXPECT_EQ(state.emailBody().dump(),
            R"({"subject":"Billing Question","message":"The printer stops halfway."})");
  EXPECT_EQ(state.emailPayload(),
            QStringLiteral("Subject: Billing Question\n\nThe printer stops halfway.\n\n") + kLoadedIdentity);
  // A blank message can still be copied, with a placeholder line in its place, although
  // submitEmail would refuse it.
  state.setEmailMessage(QStringLiteral("   "));
  EXPECT_EQ(state.emailPayload(), QStringLiteral("Subject: Billing Question\n\nMessage: Please describe your "
                                                 "issue here.\n\n") +
                                      kLoadedIdentity);
}

// Only a successful send clears the message and closes the form. After a failure or when offline
// both stay, so the user's words are not lost.
TEST(HelpSupportStateTest, EachOutcomeOfASupportEmailSetsItsBanner) {
  const struct {
    SupportOutcome outcome;
    const char* banner;
    bool keepsMessage;
  } cases[] = {
      {SupportOutcome::sent, "Support email sent successfully.", false},
      {SupportOutcome::failed, "Unable to send the support email right now. Message copied instead.", true},
      {SupportOutcome::offline, "Support email message copied. Share it with support.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.banner);
    HelpSupportState state(onboarding());
    state.selectSection(HelpSupportSection::email);
    ASSERT_TRUE(state.emailFormOpen());
    state.setEmailMessage(QStringLiteral("Please call me back"));
    // The send has to be under way before finishEmail reports its outcome, so the test stops here
    // if the submit is not accepted.
    ASSERT_EQ(state.submitEmail(), SupportSubmit::send);
    state.finishEmail(c.outcome);
    EXPECT_EQ(state.banner(), c.banner);
    EXPECT_FALSE(state.emailSending());
    EXPECT_EQ(state.emailMessage().isEmpty(), !c.keepsMessage);
    EXPECT_EQ(state.emailFormOpen(), c.keepsMessage);
  }
}

// Five records go in, but the report lists only errors 5, 4 and 3. Fields are trimmed, and an
// expectation left empty stays an empty string. A missing screenshot is null in the body but a
// dash in the text.
TEST(HelpSupportStateTest, BugReportBodyAndTextWithTheThreeNewestCrashes) {
  HelpSupportState state(onboarding());
  state.setLoaded(storedShop(true));
  state.setCrashRecords(fiveCrashes());
  state.setWhatHappened(QStringLiteral("  Checkout froze "));
  state.setWhichPage(QStringLiteral(" Billing"));
  EXPECT_EQ(state.bugBody().dump(),
            R"({"what_happened":"Checkout froze","what_expected":"","page":"Billing","screenshot_url":null,)"
            R"("browser_info":"Storvella POS Windows"})");
  EXPECT_EQ(
      state.bugReportPayload(),
      QStringLiteral("Storvella bug report\nWhat happened: Checkout froze\nExpected: \nScreen: Billing\n"
                     "Screenshot: -\n\n") +
          kLoadedIdentity +
          QStringLiteral("\nRecent local crashes:\n"
                         "- 2025-04-05T08:30:00.000Z [app] Error 5\n"
                         "- 2025-04-04T08:30:00.000Z [sync] Error 4\n"
                         "- 2025-04-03T08:30:00.000Z [app] Error 3"));

  // Only the file's name travels, never its folder.
  state.chooseScreenshot(QStringLiteral("/home/shop/Pictures/frozen till.png"));
  EXPECT_EQ(state.bugBody()["screenshot_url"], "attachment:frozen till.png");
  EXPECT_TRUE(state.bugReportPayload().contains("\nScreenshot: frozen till.png\n"));

  // Without crash records the heading disappears as well, so the report ends directly with the
  // identity lines.
  state.setCrashRecords({});
  EXPECT_FALSE(state.bugReportPayload().contains("Recent local crashes:"));
  EXPECT_TRUE(state.bugReportPayload().endsWith(kLoadedIdentity));
}

// Walks one state through refusal, failure, retry, success and an offline finish, so each step
// starts from what the previous one left behind.
TEST(HelpSupportStateTest, BugSubmitNeedsWhatHappenedAndASuccessClearsTheForm) {
  HelpSupportState state(onboarding());
  state.selectSection(HelpSupportSection::bug);
  // Filling in the expected result does not make up for a blank description of what happened.
  state.setWhatHappened(QStringLiteral("   "));
  state.setWhatExpected(QStringLiteral("A receipt"));
  EXPECT_EQ(state.submitBug(), SupportSubmit::refused);
  EXPECT_EQ(state.banner(), "Please describe what happened.");

  state.setWhatHappened(QStringLiteral("No receipt"));
  state.chooseScreenshot(QStringLiteral("/tmp/a.png"));
  ASSERT_EQ(state.submitBug(), SupportSubmit::send);
  // The first submit is still running, so this one is ignored until finishBug ends it.
  EXPECT_EQ(state.submitBug(), SupportSubmit::ignored);
  state.finishBug(SupportOutcome::failed);
  EXPECT_EQ(state.banner(), "Unable to submit the bug report right now. Report copied instead.");
  EXPECT_EQ(state.whatHappened(), "No receipt");
  EXPECT_EQ(state.screenshotName(), "a.png");

  // The failure kept the fields and ended the running submit, so the same report can be sent again
  // without retyping.
  ASSERT_EQ(state.submitBug(), SupportSubmit::send);
  state.finishBug(SupportOutcome::sent);
  EXPECT_EQ(state.banner(), "Bug report submitted successfully.");
  EXPECT_TRUE(state.whatHappened().isEmpty());
  EXPECT_TRUE(state.whatExpected().isEmpty());
  EXPECT_FALSE(state.screenshotName().has_value());
  EXPECT_FALSE(state.bugFormOpen());

  // Success closed the form, yet a submit is still accepted once there is a new description; it
  // does not depend on the form being open.
  state.setWhatHappened(QStringLiteral("Again"));
  ASSERT_EQ(state.submitBug(), SupportSubmit::send);
  state.finishBug(SupportOutcome::offline);
  EXPECT_EQ(state.banner(), "Bug report copied. Share it with support.");
}

// Counts are zero until a load supplies them, and the crash block is left out when there are no
// records.
TEST(HelpSupportStateTest, SupportDetailsCountTheStoredRecords) {
  HelpSupportState state(onboarding());
  // Dropping the first three of the five records leaves errors 2 and 1, still newest first.
  state.setCrashRecords(fiveCrashes().mid(3));
  EXPECT_EQ(state.supportBundle(),
            QStringLiteral("Storvella support details\n") + kFallbackIdentity +
                QStringLiteral("\nProducts: 0\nCustomers: 0\nInvoices: 0\nRecent crashes:\n"
                               "- 2025-04-02T08:30:00.000Z [sync] Error 2\n"
                               "- 2025-04-01T08:30:00.000Z [app] Error 1"));
  state.setCrashRecords({});
  state.setLoaded(storedShop(true), {.products = 50000, .customers = 1200, .invoices = 500000});
  EXPECT_EQ(state.supportBundle(),
            QStringLiteral("Storvella support details\n") + kLoadedIdentity +
                QStringLiteral("\nProducts: 50000\nCustomers: 1200\nInvoices: 500000"));
}

// Ratings outside the accepted range are ignored rather than clamped: after 4, neither 0 nor 6
// changes the value.
TEST(HelpSupportStateTest, RatingTextAndStars) {
  HelpSupportState state(onboarding());
  EXPECT_EQ(state.ratingText(),
            QStringLiteral("Storvella rating\nRating: -\nFeedback: -\n\n") + kFallbackIdentity);
  state.setRating(4);
  state.setRating(0);  // no way back to none
  state.setRating(6);
  state.setRatingFeedback(QStringLiteral("  Quick billing  "));
  EXPECT_EQ(state.rating(), 4);
  EXPECT_EQ(state.ratingText(),
            QStringLiteral("Storvella rating\nRating: 4\nFeedback: Quick billing\n\n") + kFallbackIdentity);
  // Copying sets the banner but keeps the feedback. The field still has its outer blanks, because
  // trimming happens only while the rating text is built.
  state.ratingCopied();
  EXPECT_EQ(state.banner(), "Feedback copied. Share it with support.");
  EXPECT_EQ(state.ratingFeedback(), "  Quick billing  ");
}

// The threshold itself already counts as wide: 819 is narrow, 820 is not.
TEST(HelpSupportStateTest, TheLayoutTurnsWideAt820) {
  EXPECT_FALSE(HelpSupportState::isWide(819));
  EXPECT_TRUE(HelpSupportState::isWide(820));
}

// Copied text runs title, then each section heading with its paragraph. The subtitle is left out:
// the terms document has one, checked at the end, but its copied text does not contain it.
TEST(LegalContentTest, CopiedTextsOfTheThreeDocuments) {
  // Has to be set before legalContent is called, since the refund text takes its support contact
  // from this variable.
  ScopedEnv email("STORVELLA_SUPPORT_EMAIL", "help@127.0.0.1");
  EXPECT_EQ(
      legalContent(LegalDocumentKind::privacy).copyText(),
      "Privacy Policy\n\nInformation we collect\nWe collect account, business, and operational data needed "
      "to provide the service.\n\nHow we use it\nThe information is used to operate the product, improve "
      "reliability, and support your account.");
  EXPECT_EQ(
      legalContent(LegalDocumentKind::terms).copyText(),
      "Terms of Use\n\nUse of service\nYou agree to use Storvella only for lawful business purposes and to "
      "keep account credentials secure.\n\nAvailability\nWe aim to keep the service available, but "
      "maintenance and third-party failures can affect uptime.");
  const LegalContent refund = legalContent(LegalDocumentKind::refund);
  EXPECT_FALSE(refund.subtitle.has_value());
  EXPECT_EQ(refund.copyText(),
            "Refund Policy\n\nSupport contact\nFor billing or refund questions, contact help@127.0.0.1.");
  EXPECT_EQ(legalContent(LegalDocumentKind::terms).subtitle, "Use of service, security, and availability");
}

}  // namespace
