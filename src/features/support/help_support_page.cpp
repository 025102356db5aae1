/*
 * Builds the help page from one state object, state_, and draws it again from scratch whenever a
 * choice changes what it shows. The constructor fills the state from the repository and the crash
 * log, then rebuild() makes either a menu beside one section or a single stacked column. Input
 * fields write their text straight into the state, so what was typed survives a rebuild. Both
 * forms pass through sendOrCopy(), which posts the request and falls back to the clipboard. Chat,
 * phone and rating actions only copy text.
 */
#include "features/support/help_support_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "app/toolkit/clipboard_actions.h"
#include "app/toolkit/file_dialogs.h"
#include "app/toolkit/guarded_task.h"
#include "core/offline/offline_repository.h"
#include "core/support/app_config.h"
#include "core/support/storvella_support_config.h"
#include "core/support/user_message.h"
#include "features/support/support_labels.h"
#include "features/support/support_request.h"

namespace {

const QColor kBlue(0x25, 0x63, 0xEB);
const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kGrey(0x64, 0x74, 0x8B);
const QColor kDark(0x0F, 0x17, 0x2A);

constexpr int kMenuWidth = 280;
constexpr int kSectionMaxWidth = 980;

// Zero margins let nested columns line up edge to edge; the spacing passed in is the gap between
// the rows.
QVBoxLayout* columnOf(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// A section's panel: a standard card with its title (shown as written) above the body.
QWidget* titledPanel(const QString& objectName, const QString& title, const QList<QWidget*>& children) {
  auto* body = new QWidget;
  QVBoxLayout* column = columnOf(body, 12);
  // The support menu and the two FAQ panels pass an empty title, which leaves the heading out
  // altogether instead of keeping a blank line.
  if (!title.isEmpty()) {
    auto* heading = supportLabel(title, 16, QFont::Medium, kDark, false);
    heading->setObjectName(QStringLiteral("panelTitle"));
    column->addWidget(heading);
  }
  // The panels create their rows without a parent; adding them to the layout makes body their
  // parent, so the order of the list is also the order on screen.
  for (QWidget* child : children) column->addWidget(child);
  auto* card = new SVCard(body);
  card->setObjectName(objectName);
  return card;
}

// The text is shown exactly as given, so the caller translates it first. Good means a green badge,
// anything else an amber one.
QLabel* badge(const QString& text, bool good) {
  auto* label = new QLabel(text);
  label->setObjectName(QStringLiteral("statusValue"));
  label->setFont(posFont(12, QFont::Medium));
  label->setStyleSheet(
      good ? QStringLiteral("QLabel { background: #DCFCE7; color: #166534; border-radius: 10px; "
                            "padding: 2px 10px; }")
           : QStringLiteral("QLabel { background: #FEF3C7; color: #92400E; border-radius: 10px; "
                            "padding: 2px 10px; }"));
  return label;
}

}  // namespace

// load() has to run before rebuild(), since the panels read their text, status and form values
// from state_. layout_ is created once here and stays for the life of the page; only the content
// widget inside it is replaced.
HelpSupportPage::HelpSupportPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context), state_(context.profile), layout_(columnOf(this, 0)) {
  setObjectName(QStringLiteral("helpSupportPage"));
  load();
  rebuild();
}

// The two reads have separate try blocks so that a failing repository does not keep the crash
// records from being loaded, nor the other way round.
void HelpSupportPage::load() {
  // A failed read leaves the page working without the state (or without crash lines).
  try {
    std::optional<ShellSnapshot> snapshot = context_.repository.loadShellSnapshot();
    // Counts are read only when there is a snapshot; without one, default counts go along with the
    // empty snapshot. If this read throws, setLoaded() is skipped, so the snapshot just read is
    // dropped too.
    const LocalRecordCounts counts = snapshot ? context_.repository.loadRecordCounts() : LocalRecordCounts{};
    state_.setLoaded(std::move(snapshot), counts);
  } catch (...) {
    (void)userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("HelpSupportPage"));
  }
  try {
    state_.setCrashRecords(context_.crashLog.recent());
  } catch (...) {
    // An unreadable crash log counts as an empty one, and the error goes no further.
    state_.setCrashRecords({});
  }
}

// Gives the session held in the snapshot that load() took, not a fresh read. Without a snapshot
// there is no session, and sendOrCopy() passes that on to the request as it is.
std::optional<LocalCloudSession> HelpSupportPage::storedSession() const {
  if (!state_.snapshot()) return std::nullopt;
  return state_.snapshot()->cloudSession;
}

void HelpSupportPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds only when the width crosses the limit between the layouts. Doing it on each resize
  // step would throw away the widgets constantly, along with the focus and any opened FAQ answers.
  if (HelpSupportState::isWide(event->size().width()) != wide_) rebuild();
}

// Replaces the whole content with widgets made from the current state. Anything kept only in a
// widget is lost, such as keyboard focus or an opened FAQ answer, so a value that must last
// belongs in state_.
void HelpSupportPage::rebuild() {
  // Set first because the branches below and the next resizeEvent() both rely on it. In the
  // constructor the page may not have its final width yet; a later resize then corrects the
  // choice.
  wide_ = HelpSupportState::isWide(width());
  if (content_ != nullptr) {
    // A button of the old content may be what called us: it goes after its handler.
    content_->hide();
    // Taking the old content out of the page also takes it out of layout_, so it holds no space
    // while it waits to be deleted.
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  // The old list layout goes away with the old content. The pointer stays null unless faqPanels()
  // runs again below, and refillFaqs() checks for that.
  faqList_ = nullptr;
  content_ = new QWidget(this);
  QVBoxLayout* column = columnOf(content_, 16);
  if (QWidget* shownBanner = banner()) column->addWidget(shownBanner);
  if (wide_) {
    auto* row = new QWidget(content_);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);
    QWidget* menu = menuPanel();
    // The menu keeps 280 pixels and the section takes the rest. In a page 1400 wide, 280 and the
    // gap of 16 leave 1104, so the section stops at its limit of 980.
    menu->setFixedWidth(kMenuWidth);
    rowLayout->addWidget(menu, 0, Qt::AlignTop);
    QWidget* section = activeSection();
    section->setMaximumWidth(kSectionMaxWidth);
    // It fills the width up to its limit; what is left stays empty on the right.
    rowLayout->addWidget(section, 1, Qt::AlignTop);
    rowLayout->addStretch(0);
    column->addWidget(row);
  } else {
    // The narrow layout does not look at the selected section: the FAQs, contact rows and status
    // are shown together, and the two forms appear between them while open. The rating form
    // belongs to the wide layout only.
    for (QWidget* panel : faqPanels()) column->addWidget(panel);
    column->addWidget(contactPanel());
    if (state_.emailFormOpen()) column->addWidget(emailPanel());
    if (state_.bugFormOpen()) column->addWidget(bugPanel());
    column->addWidget(statusPanel());
  }
  // Takes up the spare height, so that short content stays at the top instead of being spread over
  // the page.
  column->addStretch();
  layout_->addWidget(content_);
  // A child made while its parent is already on screen starts out hidden. During construction the
  // page is not shown yet, and this merely lets the content appear together with it.
  content_->show();
}

// Returns null when the state has no banner text, and rebuild() then adds no row for it.
QWidget* HelpSupportPage::banner() {
  if (state_.banner().isEmpty()) return nullptr;
  auto* label = supportLabel(svT(this, state_.banner()), 14, QFont::Normal, kBlue, true);
  label->setObjectName(QStringLiteral("helpBanner"));
  label->setStyleSheet(QStringLiteral("QLabel { background: #EFF6FF; border-radius: 8px; padding: 12px; }"));
  return label;
}

// ---- Menu and contact rows ----

QWidget* HelpSupportPage::menuRow(const QString& key, const QString& icon, const QString& label,
                                  const QColor& accent, bool selected, std::function<void()> onTap) {
  // Makes one tappable row for both the wide menu and the narrow contact panel. The accent colours
  // just the leading icon; selection turns the label and the chevron blue.
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(MaterialIcon::label(icon, 20, accent));
  auto* text = supportLabel(svT(this, label), 14, QFont::Medium, selected ? kBlue : kDark, false);
  row->addWidget(text, 1);
  row->addWidget(MaterialIcon::label(QStringLiteral("chevron_right"), 20, selected ? kBlue : kGrey));
  auto* card = new SVCard(body, {.variant = SVCardVariant::compact, .onTap = std::move(onTap)});
  // The key "faq" gives the name "supportRow-faq". The menu and the contact panel share keys such
  // as "email", which does not clash because a build contains one or the other.
  card->setObjectName(QStringLiteral("supportRow-") + key);
  card->setProperty("selected", selected);
  return card;
}

// In this menu the e-mail and bug rows switch the section on the right, while the same rows in
// contactPanel() open and close a form below. Chat and call are plain actions, so they are never
// marked as selected.
QWidget* HelpSupportPage::menuPanel() {
  using S = HelpSupportSection;
  const S section = state_.section();
  // Translation comes before upper-casing, so that svT() receives the text as it is written here.
  auto* header =
      supportLabel(svT(this, QStringLiteral("Help & Support")).toUpper(), 12, QFont::DemiBold, kGrey, false);
  QList<QWidget*> rows{header};
  rows << menuRow(QStringLiteral("faq"), QStringLiteral("help_outline"), QStringLiteral("FAQs"), kBlue,
                  section == S::faq, [this] { selectSection(S::faq); });
  rows << menuRow(QStringLiteral("chat"), QStringLiteral("chat"), QStringLiteral("Chat Support"), kGreen,
                  false, [this] { copyChatLink(); });
  rows << menuRow(QStringLiteral("call"), QStringLiteral("call"), QStringLiteral("Call Support"), kGreen,
                  false, [this] { copyPhoneLink(); });
  rows << menuRow(QStringLiteral("email"), QStringLiteral("mail_outline"), QStringLiteral("Email Support"),
                  kBlue, section == S::email, [this] { selectSection(S::email); });
  rows << menuRow(QStringLiteral("status"), QStringLiteral("monitor_heart"), QStringLiteral("System Status"),
                  kBlue, section == S::status, [this] { selectSection(S::status); });
  rows << menuRow(QStringLiteral("bug"), QStringLiteral("bug_report"), QStringLiteral("Report a Bug"), kRed,
                  section == S::bug, [this] { selectSection(S::bug); });
  rows << menuRow(QStringLiteral("rate"), QStringLiteral("star_outline"), QStringLiteral("Rate Storvella"),
                  kAmber, section == S::rate, [this] { selectSection(S::rate); });
  return titledPanel(QStringLiteral("supportMenu"), {}, rows);
}

QWidget* HelpSupportPage::contactPanel() {
  QList<QWidget*> rows;
  rows << menuRow(QStringLiteral("chat"), QStringLiteral("chat"), QStringLiteral("Chat Support"), kGreen,
                  false, [this] { copyChatLink(); });
  rows << menuRow(QStringLiteral("call"), QStringLiteral("call"), QStringLiteral("Call Support"), kGreen,
                  false, [this] { copyPhoneLink(); });
  // The row is highlighted while its form is open. The toggle changes only the state; the form
  // itself appears or goes when rebuild() reads emailFormOpen().
  rows << menuRow(QStringLiteral("email"), QStringLiteral("mail_outline"), QStringLiteral("Email Support"),
                  kBlue, state_.emailFormOpen(), [this] {
                    state_.toggleEmailForm();
                    rebuild();
                  });
  rows << menuRow(QStringLiteral("bug"), QStringLiteral("bug_report"), QStringLiteral("Report a Bug"), kRed,
                  state_.bugFormOpen(), [this] {
                    state_.toggleBugForm();
                    rebuild();
                  });
  return titledPanel(QStringLiteral("contactSupport"), QStringLiteral("Contact Support"), rows);
}

// Returns a new widget without a parent, which rebuild() then places in the row. The FAQ section
// consists of two panels, so it needs a column of its own to count as one widget.
QWidget* HelpSupportPage::activeSection() {
  switch (state_.section()) {
    case HelpSupportSection::faq: {
      auto* both = new QWidget;
      QVBoxLayout* column = columnOf(both, 16);
      for (QWidget* panel : faqPanels()) column->addWidget(panel);
      return both;
    }
    case HelpSupportSection::email: return emailPanel();
    case HelpSupportSection::status: return statusPanel();
    case HelpSupportSection::bug: return bugPanel();
    case HelpSupportSection::rate: return ratePanel();
  }
  // Reached only if the section holds a value outside the cases above; the status panel needs no
  // input and serves as the fallback.
  return statusPanel();
}

void HelpSupportPage::selectSection(HelpSupportSection section) {
  state_.selectSection(section);
  rebuild();
}

// The link is built at the moment of the tap, so it carries the chat message as the state gives it
// then. It is copied, not opened.
void HelpSupportPage::copyChatLink() {
  copyToClipboard(this, StorvellaSupportConfig::whatsAppUrl(state_.chatMessage()),
                  QStringLiteral("WhatsApp support link copied."));
}

void HelpSupportPage::copyPhoneLink() {
  copyToClipboard(this, StorvellaSupportConfig::supportPhoneLink(), QStringLiteral("Support phone copied."));
}

// ---- FAQ ----

QList<QWidget*> HelpSupportPage::faqPanels() {
  auto* intro =
      supportLabel(svT(this, QStringLiteral("Search common questions, contact support, check service "
                                            "status, and report issues from one place.")),
                   14, QFont::Normal, kGrey, false);
  // Typing refills just the list below. A full rebuild() here would replace this very field after
  // each letter and lose the focus and the cursor position.
  auto* search = new SVInput({.text = state_.faqQuery(),
                              .hint = svT(this, QStringLiteral("Search help articles")),
                              .prefixIcon = QStringLiteral("search"),
                              .onChanged = [this](const QString& text) {
                                state_.setFaqQuery(text);
                                refillFaqs();
                              }});
  search->setObjectName(QStringLiteral("faqSearch"));
  auto* list = new QWidget;
  // faqList_ must be set before refillFaqs() runs, as that method does nothing while it is null.
  // The call right after this fills the list with the query kept from before.
  faqList_ = columnOf(list, 8);
  refillFaqs();
  return {titledPanel(QStringLiteral("faqSearchPanel"), {}, {intro, search}),
          titledPanel(QStringLiteral("faqListPanel"), {}, {list})};
}

// Empties the list and fills it again from the filtered entries. New tiles start closed, so an
// answer that was open closes when the search text changes.
void HelpSupportPage::refillFaqs() {
  if (faqList_ == nullptr) return;
  // takeAt() returns null once the layout is empty, which ends the loop. It hands over the layout
  // item but not the widget inside, so the two are disposed of separately.
  while (QLayoutItem* item = faqList_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  const QList<HelpFaqEntry> entries = state_.filteredFaqs();
  if (entries.isEmpty()) {
    auto* empty = new SVEmptyState(QStringLiteral("search_off"),
                                   svT(this, QStringLiteral("No matching help article found.")));
    empty->setObjectName(QStringLiteral("faqEmpty"));
    faqList_->addWidget(empty);
    return;
  }
  for (const HelpFaqEntry& entry : entries) {
    auto* body = new QWidget;
    QVBoxLayout* column = columnOf(body, 6);
    auto* head = new QWidget(body);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    auto* question = supportLabel(svT(this, entry.question), 14, QFont::Medium, kDark, false);
    question->setObjectName(QStringLiteral("faqQuestion"));
    row->addWidget(question, 1);
    auto* arrow = MaterialIcon::label(QStringLiteral("expand_more"), 20, kGrey);
    row->addWidget(arrow);
    column->addWidget(head);
    auto* answer = supportLabel(svT(this, entry.answer), 14, QFont::Normal, kGrey);
    answer->setObjectName(QStringLiteral("faqAnswer"));
    // Hidden explicitly, because otherwise the answer would appear together with the tile around
    // it.
    answer->setVisible(false);
    column->addWidget(answer);
    // The handler keeps plain pointers to two labels that sit inside the tile it belongs to. The
    // arrow is chosen after the answer has been switched, so it shows the new position.
    auto* tile = new SVCard(
        body, {.variant = SVCardVariant::compact, .onTap = [answer, arrow] {
                 answer->setVisible(!answer->isVisible());
                 arrow->setText(MaterialIcon::glyph(answer->isVisible() ? QStringLiteral("expand_less")
                                                                        : QStringLiteral("expand_more")));
               }});
    tile->setObjectName(QStringLiteral("faqEntry"));
    // Holds the question untranslated, so a tile can be identified the same way in any language.
    tile->setProperty("question", entry.question);
    faqList_->addWidget(tile);
  }
}

// ---- Status ----

QWidget* HelpSupportPage::statusPanel() {
  // Read once and used both as the row's value and in the comparisons below, which recognise the
  // contact row by this text.
  const QString phone = StorvellaSupportConfig::supportPhoneDisplay();
  const std::pair<QString, QString> rows[] = {
      {QStringLiteral("Local POS data"), state_.localDataStatus()},
      {QStringLiteral("Cloud account"), state_.cloudStatus()},
      {QStringLiteral("Support contact"), phone},
  };
  QList<QWidget*> children;
  for (const auto& [label, value] : rows) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(supportLabel(svT(this, label), 14, QFont::Normal, kDark, false), 1);
    // The check uses the untranslated value, since a translated "Connected" would no longer match.
    // A cloud status of "Connected" is green, and any text besides these three is amber.
    const bool good =
        value == QLatin1String("Loaded") || value == QLatin1String("Connected") || value == phone;
    // The phone number is shown as it is; the status words go through translation only now, after
    // the check.
    row->addWidget(badge(value == phone ? value : svT(this, value), good));
    line->setObjectName(QStringLiteral("statusRow"));
    line->setProperty("value", value);
    children << line;
  }
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
  children << divider;
  children << supportLabel(
      svT(this, QStringLiteral("App version")) + QStringLiteral(": v") + AppConfig::appVersion(), 13,
      QFont::Normal, kGrey);
  children << supportLabel(svT(this, QStringLiteral("Last updated")) + QStringLiteral(": ") +
                               svT(this, QStringLiteral("Latest stable build")),
                           13, QFont::Normal, kGrey);
  return titledPanel(QStringLiteral("statusPanel"), QStringLiteral("System Status"), children);
}

// ---- Support e-mail ----

QWidget* HelpSupportPage::emailPanel() {
  auto* note = supportLabel(svT(this, QStringLiteral("Replies usually arrive within one business day.")), 14,
                            QFont::Normal, kGrey, false);
  // The subject is stored as one of the untranslated choices; the first function only translates
  // it for display, and the second writes the picked one to the state.
  auto* subject = SVSelectInput::create<QString>(
      HelpSupportState::emailSubjects(), state_.subject(), svT(this, QStringLiteral("Subject")),
      [this](const QString& value) { return svT(this, value); },
      [this](const QString& value) { state_.setSubject(value); });
  subject->setObjectName(QStringLiteral("emailSubject"));
  // Locked while a request is on its way. The rebuild at the end of sendOrCopy() makes a new
  // field, which is enabled again once sending is over.
  subject->setEnabled(!state_.emailSending());
  auto* message = new SVInput({.text = state_.emailMessage(),
                               .label = svT(this, QStringLiteral("Explain what you need help with.")),
                               .maxLines = 6,
                               .minLines = 4,
                               .onChanged = [this](const QString& text) { state_.setEmailMessage(text); }});
  message->setObjectName(QStringLiteral("emailMessage"));
  const bool sending = state_.emailSending();
  // While sending, the button gets an empty handler, so another click cannot start a second
  // request.
  auto* submit = new SVButton(svT(this, sending ? QStringLiteral("Sending...") : QStringLiteral("Submit")),
                              sending ? std::function<void()>() : [this] { submitEmail(); },
                              {SVButtonVariant::primary, {}, sending});
  submit->setObjectName(QStringLiteral("emailSubmit"));
  auto* submitRow = new QWidget;
  auto* row = new QHBoxLayout(submitRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(submit);
  row->addStretch();
  return titledPanel(QStringLiteral("emailPanel"), QStringLiteral("Email Support"),
                     {note, subject, message, submitRow});
}

// The argument state_.submitEmail() runs before sendOrCopy() begins and decides how far it goes.
// The member pointers let the e-mail and bug forms share that one path.
void HelpSupportPage::submitEmail() {
  sendOrCopy(state_.submitEmail(), HelpSupportState::kEmailPath, &HelpSupportState::emailBody,
             &HelpSupportState::emailPayload, QStringLiteral("Support email message copied."),
             &HelpSupportState::finishEmail);
}

// Posts one support request; whatever keeps it from the cloud, its text goes to the
// clipboard instead.
void HelpSupportPage::sendOrCopy(SupportSubmit step, const QString& path,
                                 Json (HelpSupportState::*body)() const,
                                 QString (HelpSupportState::*payload)() const, const QString& copiedText,
                                 void (HelpSupportState::*finish)(SupportOutcome)) {
  // An ignored step ends without even a redraw. A refused one is redrawn, so the page shows what
  // the state now holds, but nothing is posted.
  if (step == SupportSubmit::ignored) return;
  // Draws the form in its sending state before the request starts, which changes the button's
  // label and takes away its handler.
  rebuild();
  if (step == SupportSubmit::refused) return;
  // The session and the body are taken now, as arguments of the request, while the clipboard text
  // is made only if it is needed at the end.
  runGuarded<SupportOutcome>(this, context_.crashLog,
                             sendSupportRequest(context_.cloudClient, context_.sessionManager,
                                                context_.crashLog, storedSession(), path, (state_.*body)()),
                             [this, payload, copiedText, finish](SupportOutcome outcome) {
                               // For a failed e-mail this copies emailPayload() with "Support
                               // email message copied.", then calls finishEmail(). The copy must
                               // come first, so that nothing finish changes in the state can alter
                               // the copied text.
                               if (outcome != SupportOutcome::sent)
                                 copyToClipboard(this, (state_.*payload)(), copiedText);
                               (state_.*finish)(outcome);
                               // Brings the form out of its sending state and shows whatever the
                               // finish step left behind, including a banner.
                               rebuild();
                             });
}

// ---- Bug report ----

QWidget* HelpSupportPage::bugPanel() {
  // Makes one labelled field of the form. With lines at 3 it starts three lines high and may grow
  // to 5; with 1 it stays a single line.
  const auto input = [this](const char* name, const char* label, const QString& text, int lines,
                            std::function<void(const QString&)> onChanged) {
    auto* field = new SVInput({.text = text,
                               .label = svT(this, QString::fromUtf8(label)),
                               .maxLines = lines > 1 ? 5 : 1,
                               .minLines = lines,
                               .onChanged = std::move(onChanged)});
    field->setObjectName(QString::fromLatin1(name));
    return field;
  };
  QList<QWidget*> children;
  children << input("bugWhatHappened", "What happened?", state_.whatHappened(), 3,
                    [this](const QString& text) { state_.setWhatHappened(text); });
  children << input("bugWhatExpected", "What did you expect to happen?", state_.whatExpected(), 3,
                    [this](const QString& text) { state_.setWhatExpected(text); });
  children << input("bugWhichPage", "Which page were you on?", state_.whichPage(), 1,
                    [this](const QString& text) { state_.setWhichPage(text); });
  // Once a screenshot is chosen, the button shows its name in place of the prompt. Choosing again
  // replaces the earlier one through chooseScreenshot().
  auto* attach =
      new SVButton(state_.screenshotName().value_or(svT(this, QStringLiteral("Attach screenshot"))),
                   [this] { pickScreenshot(); }, {SVButtonVariant::secondary, QStringLiteral("attach_file")});
  attach->setObjectName(QStringLiteral("bugAttach"));
  auto* details =
      new SVButton(svT(this, QStringLiteral("Copy device details")), [this] { copySupportDetails(); },
                   {SVButtonVariant::ghost, QStringLiteral("content_copy")});
  details->setObjectName(QStringLiteral("bugCopyDetails"));
  const bool sending = state_.bugSending();
  auto* submit = new SVButton(
      svT(this, sending ? QStringLiteral("Submitting bug report...") : QStringLiteral("Submit")),
      sending ? std::function<void()>() : [this] { submitBug(); }, {SVButtonVariant::primary, {}, sending});
  submit->setObjectName(QStringLiteral("bugSubmit"));
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(attach);
  row->addWidget(details);
  row->addStretch();
  children << buttons;
  auto* submitRow = new QWidget;
  auto* submitLayout = new QHBoxLayout(submitRow);
  submitLayout->setContentsMargins(0, 0, 0, 0);
  submitLayout->addWidget(submit);
  submitLayout->addStretch();
  children << submitRow;
  return titledPanel(QStringLiteral("bugPanel"), QStringLiteral("Report a Bug"), children);
}

void HelpSupportPage::pickScreenshot() {
  runGuarded<std::optional<QString>>(
      this, context_.crashLog,
      context_.fileDialogs.openFile(this, QStringLiteral("Choose a screenshot"),
                                    QStringLiteral("Images (*.jpg *.jpeg *.png *.webp)")),
      [this](std::optional<QString> path) {
        // No path means no file was picked, and an earlier choice is then left as it was.
        if (!path) return;
        state_.chooseScreenshot(*path);
        // The attach button takes its label from the state when it is built, so the new name needs
        // a rebuild to show.
        rebuild();
      });
}

// Sets nothing the panels are built from, so no rebuild follows.
void HelpSupportPage::copySupportDetails() {
  copyToClipboard(this, state_.supportBundle(), QStringLiteral("Support details copied."));
}

void HelpSupportPage::submitBug() {
  sendOrCopy(state_.submitBug(), HelpSupportState::kBugPath, &HelpSupportState::bugBody,
             &HelpSupportState::bugReportPayload, QStringLiteral("Bug report copied."),
             &HelpSupportState::finishBug);
}

// ---- Rating ----

QWidget* HelpSupportPage::ratePanel() {
  auto* note = supportLabel(svT(this, QStringLiteral("Share a rating or feedback to help us improve.")), 14,
                            QFont::Normal, kGrey, false);
  auto* stars = new QWidget;
  auto* row = new QHBoxLayout(stars);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // A rating of 3 fills stars 1 to 3 and leaves 4 and 5 as outlines; a rating below 1 fills none.
  for (int n = 1; n <= 5; ++n) {
    const bool filled = state_.rating() >= n;
    auto* star = new QPushButton(stars);
    star->setObjectName(QStringLiteral("ratingStar-%1").arg(n));
    star->setToolTip(QString::number(n));
    star->setFlat(true);
    star->setCursor(Qt::PointingHandCursor);
    star->setIcon(
        MaterialIcon::icon(filled ? QStringLiteral("star") : QStringLiteral("star_border"), 32, kAmber));
    star->setIconSize(QSize(32, 32));
    star->setFixedSize(40, 40);
    star->setProperty("filled", filled);
    // The number is captured by value, since n moves on with the loop and each star has to keep
    // its own. The click redraws the panel, because the icons are chosen while the stars are
    // built.
    connect(star, &QPushButton::clicked, this, [this, n] {
      state_.setRating(n);
      rebuild();
    });
    row->addWidget(star);
  }
  row->addStretch();
  auto* feedback =
      new SVInput({.text = state_.ratingFeedback(),
                   .label = svT(this, QStringLiteral("Feedback")),
                   .maxLines = 5,
                   .minLines = 3,
                   .onChanged = [this](const QString& text) { state_.setRatingFeedback(text); }});
  feedback->setObjectName(QStringLiteral("ratingFeedback"));
  auto* submit = new SVButton(svT(this, QStringLiteral("Submit")), [this] { submitRating(); });
  submit->setObjectName(QStringLiteral("ratingSubmit"));
  auto* submitRow = new QWidget;
  auto* submitLayout = new QHBoxLayout(submitRow);
  submitLayout->setContentsMargins(0, 0, 0, 0);
  submitLayout->addWidget(submit);
  submitLayout->addStretch();
  return titledPanel(QStringLiteral("ratePanel"), QStringLiteral("Rate Storvella"),
                     {note, stars, feedback, submitRow});
}

// A rating is not posted anywhere from here; its text only goes to the clipboard. It is copied
// before ratingCopied() updates the state, so the copy holds what the user entered.
void HelpSupportPage::submitRating() {
  copyToClipboard(this, state_.ratingText(), QStringLiteral("Feedback copied."));
  state_.ratingCopied();
  rebuild();
}
