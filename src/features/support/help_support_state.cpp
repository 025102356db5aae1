/*
 * Builds the texts and JSON bodies that the help page copies or sends, and keeps the state of its
 * two forms and its rating. setLoaded supplies the snapshot and counts; without a snapshot the
 * texts fall back to the onboarding profile or to fixed words. Each form passes through a submit
 * call, which checks the input and raises a busy flag, and a finish call, which lowers it. A
 * caller that was told `send` must call the matching finish function, or later submits of that
 * form are ignored. The forms and the rating share one banner, so a newer message replaces the
 * last one.
 */
#include "features/support/help_support_state.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Fills the copied e-mail text when the message is blank; the JSON body does not use it.
const QString kMessagePlaceholder = QStringLiteral("Message: Please describe your issue here.");
// Bug reports quote at most this many crash records, the newest first.
constexpr int kQuotedCrashes = 3;
// Counted after trimming, so "  Need help  " has 9 characters and is refused, while "Need help!"
// has 10 and passes.
constexpr int kMinimumEmailLength = 10;

}  // namespace

const QList<HelpFaqEntry>& helpFaqs() {
  // Built at the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const QList<HelpFaqEntry> entries{
      {QStringLiteral("How do I create a bill?"),
       QStringLiteral("Open Billing, tap New Invoice, add products, and save the invoice.")},
      {QStringLiteral("How do I update business details?"),
       QStringLiteral("Go to Settings > Business Settings and save the updated information.")},
      {QStringLiteral("Why are WhatsApp reminders not sending?"),
       QStringLiteral(
           "WhatsApp reminders need a configured WhatsApp integration and a valid customer phone number.")},
      {QStringLiteral("How do I add staff?"),
       QStringLiteral("Open Staff and create a manager or cashier account from your Storvella account.")},
  };
  return entries;
}

QList<HelpFaqEntry> filterHelpFaqs(const QString& query) {
  // Both sides are lowercased before they are compared: " STAFF " becomes "staff" and finds only
  // the entry about adding staff.
  const QString needle = query.trimmed().toLower();
  // A blank needle would match every entry anyway; this returns the shared list without building a
  // new one.
  if (needle.isEmpty()) return helpFaqs();
  QList<HelpFaqEntry> matches;
  for (const HelpFaqEntry& entry : helpFaqs()) {
    // Always the English texts, whatever language the page shows them in.
    if (entry.question.toLower().contains(needle) || entry.answer.toLower().contains(needle))
      matches.append(entry);
  }
  return matches;
}

void HelpSupportState::setLoaded(std::optional<ShellSnapshot> snapshot, LocalRecordCounts counts) {
  snapshot_ = std::move(snapshot);
  // Without a snapshot the counts go back to their defaults, so supportBundle never quotes numbers
  // from a state that was not loaded.
  counts_ = snapshot_ ? counts : LocalRecordCounts{};
}

void HelpSupportState::selectSection(HelpSupportSection section) {
  section_ = section;
  // Only opens the form. Moving on to another section leaves it open until it is toggled or a
  // request is sent successfully.
  if (section == HelpSupportSection::email) emailFormOpen_ = true;
  if (section == HelpSupportSection::bug) bugFormOpen_ = true;
}

QString HelpSupportState::localDataStatus() const {
  return snapshot_ ? QStringLiteral("Loaded") : QStringLiteral("Unavailable");
}

QString HelpSupportState::cloudStatus() const {
  // Reads the flag stored in the session, not the network; identityLines uses the same test, so
  // the two agree.
  return mayTryOnline() ? QStringLiteral("Connected") : QStringLiteral("Not connected");
}

QString HelpSupportState::businessName() const {
  // The stored profile wins; the onboarding profile serves only when no snapshot is loaded. An
  // empty stored name is returned as it is.
  return snapshot_ ? snapshot_->businessProfile.businessName : profile_.businessName;
}

QString HelpSupportState::chatMessage() const {
  return QStringLiteral("Hi, I need help with Storvella. My business: ") + businessName();
}

QString HelpSupportState::identityLines() const {
  // The owner follows the same fallback as businessName. The phone does not: it shows "-" both
  // without a snapshot and when the stored profile has none.
  const QString owner = snapshot_ ? snapshot_->businessProfile.ownerName : profile_.ownerName;
  const QString phone =
      snapshot_ ? snapshot_->businessProfile.phone.value_or(QStringLiteral("-")) : QStringLiteral("-");
  const QString device = snapshot_ ? snapshot_->deviceProfile.deviceId : QStringLiteral("not initialized");
  const QString counter = snapshot_ ? snapshot_->deviceProfile.counterCode : QStringLiteral("A1");
  const QString account = mayTryOnline() ? QStringLiteral("connected") : QStringLiteral("not connected");
  // Shared by the e-mail, bug, support and rating texts, so a change here shows in all of them.
  // The join leaves no line break at the end.
  return QStringList{QStringLiteral("Business: ") + businessName(),
                     QStringLiteral("Owner: ") + owner,
                     QStringLiteral("Phone: ") + phone,
                     QStringLiteral("Device: ") + device,
                     QStringLiteral("Counter: ") + counter,
                     QStringLiteral("Online account: ") + account}
      .join(QLatin1Char('\n'));
}

QStringList HelpSupportState::crashLines(const QString& heading) const {
  // Returns before the heading is added, so a text without crashes does not end in a heading with
  // nothing under it.
  if (crashRecords_.isEmpty()) return {};
  QStringList lines{heading};
  // Nothing is sorted here: "newest first" rests on the order given to setCrashRecords. With five
  // records the first three are quoted, and with two mid() simply returns both.
  for (const CrashLogRecord& record : crashRecords_.mid(0, kQuotedCrashes)) {
    // One arg() call with three values fills the places in a single pass, so a "%1" inside an
    // error text is not replaced by a later value.
    lines.append(QStringLiteral("- %1 [%2] %3")
                     .arg(record.createdAt.toUtc().toIso8601(), record.source, record.error));
  }
  return lines;
}

// ---- Support e-mail ----

const QStringList& HelpSupportState::emailSubjects() {
  // The first entry is also the initial subject_; keep the two equal so that the form starts on a
  // listed subject.
  static const QStringList subjects{QStringLiteral("General Help"), QStringLiteral("Billing Question"),
                                    QStringLiteral("Technical Issue"), QStringLiteral("Feature Request")};
  return subjects;
}

SupportSubmit HelpSupportState::submitEmail() {
  // A second tap while a request runs changes nothing, not even the banner.
  if (emailSending_) return SupportSubmit::ignored;
  if (emailMessage_.trimmed().size() < kMinimumEmailLength) {
    banner_ = QStringLiteral("Please write at least a short message before sending.");
    return SupportSubmit::refused;
  }
  // Raised before the caller starts its request, so a tap that comes in between is already
  // ignored. Only finishEmail lowers it.
  emailSending_ = true;
  banner_.clear();
  return SupportSubmit::send;
}

Json HelpSupportState::emailBody() const {
  // Carries the subject and the trimmed message only; the identity lines go into the copied text,
  // not into this body.
  return Json{{"subject", subject_.toStdString()}, {"message", emailMessage_.trimmed().toStdString()}};
}

QString HelpSupportState::emailPayload() const {
  const QString message = emailMessage_.trimmed();
  // The empty strings become blank lines in the join, which set the message apart from the subject
  // and the identity lines.
  return QStringList{QStringLiteral("Subject: ") + subject_, QString(),
                     message.isEmpty() ? kMessagePlaceholder : message, QString(), identityLines()}
      .join(QLatin1Char('\n'));
}

void HelpSupportState::finishEmail(SupportOutcome outcome) {
  // Lowered for every outcome, so the form can be submitted again after a failure too.
  emailSending_ = false;
  switch (outcome) {
    case SupportOutcome::sent:
      // Only a sent message is cleared. After `failed` or `offline` the text and the open form
      // stay, so the user can try again; the chosen subject stays in every case.
      emailMessage_.clear();
      emailFormOpen_ = false;
      banner_ = QStringLiteral("Support email sent successfully.");
      return;
    case SupportOutcome::failed:
      banner_ = QStringLiteral("Unable to send the support email right now. Message copied instead.");
      return;
    case SupportOutcome::offline:
      banner_ = QStringLiteral("Support email message copied. Share it with support.");
      return;
  }
}

// ---- Bug report ----

void HelpSupportState::chooseScreenshot(const QString& filePath) {
  // "C:/shots/till.png" is kept as "till.png". An empty path, or one ending in a slash, gives an
  // empty name and leaves the earlier choice in place.
  const QString name = QFileInfo(filePath).fileName();
  if (!name.isEmpty()) screenshotName_ = name;
}

SupportSubmit HelpSupportState::submitBug() {
  if (bugSending_) return SupportSubmit::ignored;
  // The only required field; the expected result, the page and the screenshot may stay empty.
  if (whatHappened_.trimmed().isEmpty()) {
    banner_ = QStringLiteral("Please describe what happened.");
    return SupportSubmit::refused;
  }
  bugSending_ = true;
  banner_.clear();
  return SupportSubmit::send;
}

Json HelpSupportState::bugBody() const {
  Json body{{"what_happened", whatHappened_.trimmed().toStdString()},
            {"what_expected", whatExpected_.trimmed().toStdString()},
            {"page", whichPage_.trimmed().toStdString()}};
  // The key is present either way: "attachment:till.png" for a chosen file, JSON null without one.
  // Only the name travels, so the value is not a link to a picture.
  body["screenshot_url"] =
      screenshotName_ ? Json(("attachment:" + *screenshotName_).toStdString()) : Json(nullptr);
  body["browser_info"] = "Storvella POS Windows";
  return body;
}

QString HelpSupportState::bugReportPayload() const {
  // Empty text fields leave their label with nothing after it; only a missing screenshot is
  // written as "-".
  QStringList lines{QStringLiteral("Storvella bug report"),
                    QStringLiteral("What happened: ") + whatHappened_.trimmed(),
                    QStringLiteral("Expected: ") + whatExpected_.trimmed(),
                    QStringLiteral("Screen: ") + whichPage_.trimmed(),
                    QStringLiteral("Screenshot: ") + screenshotName_.value_or(QStringLiteral("-")),
                    QString(),
                    identityLines()};
  // crashLines returns an empty list without records, and appending that adds no line.
  lines.append(crashLines(QStringLiteral("Recent local crashes:")));
  return lines.join(QLatin1Char('\n'));
}

QString HelpSupportState::supportBundle() const {
  // The counts are zero when no state was loaded, in step with the fallback values in the identity
  // lines.
  QStringList lines{QStringLiteral("Storvella support details"), identityLines(),
                    QStringLiteral("Products: %1").arg(counts_.products),
                    QStringLiteral("Customers: %1").arg(counts_.customers),
                    QStringLiteral("Invoices: %1").arg(counts_.invoices)};
  lines.append(crashLines(QStringLiteral("Recent crashes:")));
  return lines.join(QLatin1Char('\n'));
}

void HelpSupportState::finishBug(SupportOutcome outcome) {
  bugSending_ = false;
  switch (outcome) {
    case SupportOutcome::sent:
      // Everything typed goes only after success, so a failed or offline report can be sent again
      // as it stands.
      whatHappened_.clear();
      whatExpected_.clear();
      whichPage_.clear();
      screenshotName_.reset();
      bugFormOpen_ = false;
      banner_ = QStringLiteral("Bug report submitted successfully.");
      return;
    case SupportOutcome::failed:
      banner_ = QStringLiteral("Unable to submit the bug report right now. Report copied instead.");
      return;
    case SupportOutcome::offline:
      banner_ = QStringLiteral("Bug report copied. Share it with support.");
      return;
  }
}

// ---- Rating ----

void HelpSupportState::setRating(int stars) {
  // 0 or 6 leaves the earlier rating untouched.
  if (stars >= 1 && stars <= 5) rating_ = stars;
}

QString HelpSupportState::ratingText() const {
  const QString feedback = ratingFeedback_.trimmed();
  return QStringList{
      QStringLiteral("Storvella rating"),
      QStringLiteral("Rating: ") + (rating_ > 0 ? QString::number(rating_) : QStringLiteral("-")),
      QStringLiteral("Feedback: ") + (feedback.isEmpty() ? QStringLiteral("-") : feedback), QString(),
      identityLines()}
      .join(QLatin1Char('\n'));
}

void HelpSupportState::ratingCopied() { banner_ = QStringLiteral("Feedback copied. Share it with support."); }
