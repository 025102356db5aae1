#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/diagnostics/crash_log_service.h"
#include "core/offline/shell_snapshot.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/values/json.h"

// The help page's sections, in the order of its menu.
enum class HelpSupportSection { faq, email, status, bug, rate };

struct HelpFaqEntry {
  QString question;
  QString answer;
};

// The four questions the page answers, in their order.
const QList<HelpFaqEntry>& helpFaqs();
// The entries whose English question or answer contains the query (trimmed, any case);
// a blank query keeps them all.
QList<HelpFaqEntry> filterHelpFaqs(const QString& query);

// What a help request needs to go online: the stored session with the cookie from
// secure storage laid over it.
enum class SupportOutcome {
  offline,  // no usable session: the text is copied for the user to pass on
  sent,
  failed,  // the cloud refused or could not be reached: the text is copied instead
};

// What happens after a tap on Submit.
enum class SupportSubmit {
  refused,  // the form is incomplete; the banner says what is missing
  send,     // try the cloud (or copy when the session cannot be used)
  ignored,  // a request of this form is still running
};

// The help and support page without its widgets: what it read when it opened, the
// forms, the banner, and every text it copies or sends. The page reads the local state
// and the crash log once when it opens; nothing here reloads them.
class HelpSupportState {
 public:
  explicit HelpSupportState(OnboardingProfile profile) : profile_(std::move(profile)) {}

  // ---- What the page read when it opened ----
  // None: nothing is stored (or it could not be read); the page then works without it.
  void setLoaded(std::optional<ShellSnapshot> snapshot, LocalRecordCounts counts = {});
  void setCrashRecords(QList<CrashLogRecord> records) { crashRecords_ = std::move(records); }
  bool hasState() const { return snapshot_.has_value(); }
  const std::optional<ShellSnapshot>& snapshot() const { return snapshot_; }
  // The stored session may be tried online: a state is loaded and its session is
  // marked connected (the cookie is looked for only when a request is sent).
  bool mayTryOnline() const { return snapshot_ && snapshot_->cloudSession.isConnected; }

  // ---- Navigation ----
  HelpSupportSection section() const { return section_; }
  // A menu row of the wide layout: opening the e-mail or bug section also opens that
  // form for the narrow layout.
  void selectSection(HelpSupportSection section);
  bool emailFormOpen() const { return emailFormOpen_; }
  bool bugFormOpen() const { return bugFormOpen_; }
  // The narrow layout's contact rows toggle their forms.
  void toggleEmailForm() { emailFormOpen_ = !emailFormOpen_; }
  void toggleBugForm() { bugFormOpen_ = !bugFormOpen_; }
  // The page's width decides its layout: the menu beside a section from this width on.
  static constexpr int kWideLayoutWidth = 820;
  static bool isWide(int width) { return width >= kWideLayoutWidth; }

  // ---- FAQ ----
  void setFaqQuery(const QString& query) { faqQuery_ = query; }
  const QString& faqQuery() const { return faqQuery_; }
  QList<HelpFaqEntry> filteredFaqs() const { return filterHelpFaqs(faqQuery_); }

  // ---- Banner ----
  const QString& banner() const { return banner_; }

  // ---- Status and identity ----
  QString localDataStatus() const;  // "Loaded" / "Unavailable"
  QString cloudStatus() const;      // "Connected" / "Not connected"
  // The six lines that say who asks: business, owner, phone, device, counter, account.
  QString identityLines() const;
  QString businessName() const;
  // The message of the chat link.
  QString chatMessage() const;

  // ---- Support e-mail ----
  static const QStringList& emailSubjects();
  const QString& subject() const { return subject_; }
  void setSubject(const QString& subject) { subject_ = subject; }
  const QString& emailMessage() const { return emailMessage_; }
  void setEmailMessage(const QString& message) { emailMessage_ = message; }
  bool emailSending() const { return emailSending_; }
  SupportSubmit submitEmail();
  Json emailBody() const;
  QString emailPayload() const;
  // After the request: the banner, the form and the busy flag.
  void finishEmail(SupportOutcome outcome);

  // ---- Bug report ----
  const QString& whatHappened() const { return whatHappened_; }
  const QString& whatExpected() const { return whatExpected_; }
  const QString& whichPage() const { return whichPage_; }
  void setWhatHappened(const QString& text) { whatHappened_ = text; }
  void setWhatExpected(const QString& text) { whatExpected_ = text; }
  void setWhichPage(const QString& text) { whichPage_ = text; }
  const std::optional<QString>& screenshotName() const { return screenshotName_; }
  // Keeps only the file's name: the picture itself never leaves the counter.
  void chooseScreenshot(const QString& filePath);
  bool bugSending() const { return bugSending_; }
  SupportSubmit submitBug();
  Json bugBody() const;
  QString bugReportPayload() const;
  QString supportBundle() const;
  void finishBug(SupportOutcome outcome);

  // ---- Rating ----
  int rating() const { return rating_; }
  // 1 to 5; anything else is ignored, so a rating cannot go back to none.
  void setRating(int stars);
  const QString& ratingFeedback() const { return ratingFeedback_; }
  void setRatingFeedback(const QString& text) { ratingFeedback_ = text; }
  QString ratingText() const;
  void ratingCopied();

  static inline const QString kEmailPath = QStringLiteral("/api/support/email");
  static inline const QString kBugPath = QStringLiteral("/api/support/report-bug");

 private:
  // Up to three of the newest crash records, one line each, under `heading`; empty
  // without records.
  QStringList crashLines(const QString& heading) const;

  OnboardingProfile profile_;
  std::optional<ShellSnapshot> snapshot_;
  LocalRecordCounts counts_;
  QList<CrashLogRecord> crashRecords_;

  HelpSupportSection section_ = HelpSupportSection::faq;
  bool emailFormOpen_ = false;
  bool bugFormOpen_ = false;
  QString faqQuery_;
  QString banner_;

  QString subject_ = QStringLiteral("General Help");
  QString emailMessage_;
  bool emailSending_ = false;

  QString whatHappened_;
  QString whatExpected_;
  QString whichPage_;
  std::optional<QString> screenshotName_;
  bool bugSending_ = false;

  int rating_ = 0;
  QString ratingFeedback_;
};
