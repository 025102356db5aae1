/*
 * Checks how widgets find their language and follow its changes. A lookup climbs from a widget
 * through its parents to the nearest AppLanguageScope, and without one the answer is English.
 * bindText and onLanguageChanged tie a label or callback to that scope, and setLanguageCode then
 * drives the relabelling and the languageChanged signal. The last test covers the fonts, which
 * belong to the whole application and change with the scope's language as well.
 */
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "app/i18n/language_scope.h"
#include "app/kit/pos_theme.h"

namespace {

// A shell-like frame: a scope over the content, a button that switches the language
// the way the language settings do, and a label that follows it.
struct ScopedFrame {
  // Declared first because the initialisers below pass window.get() as the parent. The window owns
  // the scope, the label and the button, so the raw pointers are valid only while it lives.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  AppLanguageScope* scope = new AppLanguageScope(window.get(), QStringLiteral("en"));
  QLabel* title = new QLabel(window.get());
  QPushButton* switcher = new QPushButton(window.get());
  // Read at the moment of the click, so a test can set another code before each clickSwitch().
  QString nextCode = QStringLiteral("gu");

  ScopedFrame() {
    auto* layout = new QVBoxLayout(window.get());
    title->setObjectName(QStringLiteral("title"));
    switcher->setObjectName(QStringLiteral("switchLanguage"));
    layout->addWidget(title);
    layout->addWidget(switcher);
    bindText(title, QStringLiteral("Dashboard"));
    bindText(switcher, QStringLiteral("Save Language"));
    // The lambda captures this, so a ScopedFrame must stay where it was built: a copied or moved
    // frame would leave the button reading the old object's fields.
    QObject::connect(switcher, &QPushButton::clicked, scope, [this] { scope->setLanguageCode(nextCode); });
    window->show();
  }

  // Looks the label up by name rather than through the title pointer, so the text is that of the
  // widget now in the window, even if a relabel had replaced it.
  QString titleText() const { return window->findChild<QLabel*>(QStringLiteral("title"))->text(); }
  void clickSwitch() {
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("switchLanguage")), Qt::LeftButton);
  }
};

// A null widget is accepted too, so text can be translated before any widget exists.
TEST(AppLanguageScope, WithoutAScopeEveryTextIsEnglish) {
  QWidget window;
  QLabel label(&window);
  EXPECT_EQ(AppLanguageScope::languageOf(&label), "en");
  EXPECT_EQ(AppLanguageScope::languageOf(nullptr), "en");
  EXPECT_EQ(AppLanguageScope::of(&label), nullptr);
  EXPECT_EQ(svT(&label, QStringLiteral("Dashboard")), "Dashboard");
  EXPECT_EQ(svT(nullptr, QStringLiteral("Dashboard")), "Dashboard");
}

TEST(AppLanguageScope, TheNearestScopeDecidesAndItsCodeIsNormalised) {
  QWidget window;
  new AppLanguageScope(&window, QStringLiteral(" HI "));
  auto* content = new QWidget(&window);
  // The label sits two levels below content, under a plain widget, so the lookup has to climb past
  // parents that carry no scope.
  auto* deep = new QLabel(new QWidget(content));
  auto* dialog = new QDialog(content);  // a dialog over the shell follows its language
  auto* inner = new QWidget(content);
  auto* innerScope = new AppLanguageScope(inner, QStringLiteral("mr"));
  auto* innerLabel = new QLabel(inner);

  EXPECT_EQ(AppLanguageScope::languageOf(&window), "hi");
  EXPECT_EQ(AppLanguageScope::languageOf(deep), "hi");
  EXPECT_EQ(svT(deep, QStringLiteral("Credit")), "उधार");
  EXPECT_EQ(svT(dialog, QStringLiteral("Credit")), "उधार");
  EXPECT_EQ(AppLanguageScope::of(innerLabel), innerScope);
  EXPECT_EQ(svT(innerLabel, QStringLiteral("Add Stock")), "स्टॉक जोडा");
  // The key must match in case: Marathi has a row for "Add Stock" but none for "Add stock", so the
  // English text comes back.
  EXPECT_EQ(svT(innerLabel, QStringLiteral("Add stock")), "Add stock");

  // innerScope and innerLabel are deleted along with their parent and must not be used after this
  // line.
  delete inner;  // its scope goes with it
  EXPECT_EQ(AppLanguageScope::languageOf(content), "hi");
}

TEST(AppLanguageScope, ALanguageChangeRelabelsBoundWidgetsWithoutRebuildingThem) {
  ScopedFrame frame;
  QLabel* const title = frame.title;
  EXPECT_EQ(frame.titleText(), "Dashboard");
  QSignalSpy changes(frame.scope, &AppLanguageScope::languageChanged);

  frame.clickSwitch();
  // The same pointer as before the switch shows that the label was given a new text, not replaced
  // by a new widget.
  EXPECT_EQ(frame.window->findChild<QLabel*>(QStringLiteral("title")), title);
  EXPECT_EQ(frame.titleText(), "ડેશબોર્ડ");
  EXPECT_EQ(frame.switcher->text(), "ભાષા સેવ કરો");
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).toString(), "gu");

  frame.nextCode = QStringLiteral("en");
  frame.clickSwitch();
  EXPECT_EQ(frame.titleText(), "Dashboard");
  EXPECT_EQ(changes.count(), 2);
}

TEST(AppLanguageScope, TheSameCodeAgainChangesNothing) {
  ScopedFrame frame;
  int relabels = 0;
  // Registering does not run the callback: the count is 1 after the first switch, not 2.
  onLanguageChanged(frame.title, [&relabels] { ++relabels; });
  frame.clickSwitch();
  EXPECT_EQ(relabels, 1);
  // The spy starts after the real change to Gujarati, so it counts only the repeats. Each of them
  // normalises to "gu", the code already set.
  QSignalSpy changes(frame.scope, &AppLanguageScope::languageChanged);

  for (const char* same : {"gu", " GU", "Gu\n"}) {
    frame.nextCode = QString::fromLatin1(same);
    frame.clickSwitch();
  }
  EXPECT_EQ(relabels, 1);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(frame.titleText(), "ડેશબોર્ડ");
}

TEST(AppLanguageScope, AWidgetBoundBeforeItJoinsTheScopeCatchesUp) {
  ScopedFrame frame;
  frame.scope->setLanguageCode(QStringLiteral("hi"));
  auto* late = new QPushButton;  // built without a parent, as a layout will adopt it
  late->setObjectName(QStringLiteral("late"));
  bindText(late, QStringLiteral("Cancel"));
  EXPECT_EQ(late->text(), "Cancel");
  // The window already has this layout, so adding the button gives it the window as parent at
  // once, and that change of parent makes the binding look up its language again.
  frame.window->layout()->addWidget(late);
  EXPECT_EQ(frame.window->findChild<QPushButton*>(QStringLiteral("late"))->text(), "रद्द करें");

  // A whole panel built apart re-labels its parts when it is first shown.
  auto* panel = new QWidget;
  // Only the panel changes parent when it is added. The label inside keeps its own parent and so
  // stays English until it is shown.
  auto* part = new QLabel(panel);
  bindText(part, QStringLiteral("Close"));
  frame.window->layout()->addWidget(panel);
  EXPECT_EQ(part->text(), "Close");
  panel->show();
  EXPECT_EQ(part->text(), "बंद करें");
}

TEST(AppLanguageScope, ANestedScopeKeepsItsOwnLanguageWhenTheOuterOneChanges) {
  ScopedFrame frame;
  auto* inner = new QWidget(frame.window.get());
  new AppLanguageScope(inner, QStringLiteral("mr"));
  auto* innerLabel = new QLabel(inner);
  bindText(innerLabel, QStringLiteral("Stock"));
  int innerRelabels = 0;
  // Registered after the first binding, so the count would show even a relabel that left the
  // Marathi text as it was.
  onLanguageChanged(innerLabel, [&innerRelabels] { ++innerRelabels; });
  EXPECT_EQ(innerLabel->text(), "स्टॉक");

  frame.clickSwitch();
  EXPECT_EQ(frame.titleText(), "ડેશબોર્ડ");
  EXPECT_EQ(innerLabel->text(), "स्टॉक");
  EXPECT_EQ(innerRelabels, 0);
}

// A screen may rebuild part of itself when the language changes; bindings on the
// widgets it deletes must not run afterwards.
TEST(AppLanguageScope, ARelabelThatDeletesOtherBoundWidgetsIsSafe) {
  ScopedFrame frame;
  auto* panel = new QWidget(frame.window.get());
  // QPointer turns null when its label is deleted, so the callback can run again without deleting
  // twice, and the test can see that the rows are gone.
  std::vector<QPointer<QLabel>> rows;
  for (int i = 0; i < 5; ++i) {
    auto* row = new QLabel(panel);
    bindText(row, QStringLiteral("Stock"));
    rows.emplace_back(row);
  }
  onLanguageChanged(frame.title, [&rows] {
    for (auto& row : rows) delete row.data();
  });
  frame.clickSwitch();
  for (const auto& row : rows) EXPECT_TRUE(row.isNull());
  EXPECT_EQ(frame.titleText(), "ડેશબોર્ડ");
}

// A Qt message handler is a plain function pointer and cannot capture, so the count has to live
// outside the test.
int openTypeWarnings = 0;

void countOpenTypeWarnings(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.contains(QStringLiteral("OpenType support missing"))) ++openTypeWarnings;
}

// A window in an Indian language puts its script's face first, so Qt finds it at once
// for that script's texts instead of trying Inter's shaping, failing and warning again
// each time it resolves a font; English goes back to Inter first.
TEST(LanguageFonts, AnIndianLanguagePutsItsScriptFaceFirst) {
  ensurePosFonts();
  const struct {
    const char* code;
    const char* firstFamily;
    const char* sample;
  } cases[] = {{"hi", "Noto Sans Devanagari", "स्टॉक रिकॉर्ड 25"},
               {"mr", "Noto Sans Devanagari", "साठा नोंदी"},
               {"gu", "Noto Sans Gujarati", "સ્ટોક રેકોર્ડ 25"}};
  for (const auto& c : cases) {
    // A new window and scope for each language, both gone at the end of the round, so one case's
    // scope does not decide the next one's fonts.
    QWidget root;
    auto* scope = new AppLanguageScope(&root, QString::fromLatin1(c.code));
    EXPECT_EQ(posFontFamilies().value(0), QString::fromLatin1(c.firstFamily)) << c.code;
    EXPECT_EQ(QApplication::font().families().value(0), QString::fromLatin1(c.firstFamily)) << c.code;
    openTypeWarnings = 0;
    // While installed, the handler swallows every other Qt message, so the previous one is put
    // back before the checks.
    const QtMessageHandler previous = qInstallMessageHandler(countOpenTypeWarnings);
    for (int size = 11; size <= 30; ++size) {  // each size is a font resolved anew
      QFontMetrics(posFont(size, QFont::Medium)).horizontalAdvance(QString::fromUtf8(c.sample));
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(openTypeWarnings, 0) << c.code;
    scope->setLanguageCode(QStringLiteral("en"));
    EXPECT_EQ(posFontFamilies().value(0), QStringLiteral("Inter")) << c.code;
  }
}

}  // namespace
