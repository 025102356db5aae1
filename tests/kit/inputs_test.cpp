/*
 * Checks the text and select inputs by building each one, laying it out through shown() and then
 * driving it with simulated keys or setText(). Results are read from two sides: the widget's own
 * state, such as frame height, floating label or current entry, and the values its callbacks put
 * into local variables. Those locals are declared before the widget whose callbacks refer to them,
 * so they outlive it.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

#include "app/kit/elided_label.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_input_frame.h"
#include "app/kit/sv_select_input.h"
#include "kit_fixture.h"

namespace {

class InputTest : public KitTest {};

TEST_F(InputTest, SingleLineFieldIsAtLeast54HighAndAMultiLineOneGrowsWithItsLines) {
  auto single = std::make_unique<SVInput>(SVInputOptions{.label = QStringLiteral("Name")});
  shown(single.get(), 320);
  ASSERT_NE(single->lineEdit(), nullptr);
  EXPECT_GE(single->frame()->height(), 54);

  auto notes = std::make_unique<SVInput>(SVInputOptions{.label = QStringLiteral("Notes"), .maxLines = 4});
  shown(notes.get(), 320);
  ASSERT_NE(notes->textEdit(), nullptr);
  const int oneLine = notes->frame()->height();
  EXPECT_GE(oneLine, 54);
  // Heights are read straight after setText(), with no event processing in between, so the frame
  // has to resize within that call. Seven and nine lines both exceed maxLines = 4 and must give
  // one height, while three lines must stay below it.
  notes->setText(QStringLiteral("one\ntwo\nthree"));
  const int threeLines = notes->frame()->height();
  EXPECT_GT(threeLines, oneLine);
  notes->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
  const int capped = notes->frame()->height();
  EXPECT_GT(capped, threeLines);
  notes->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
  EXPECT_EQ(notes->frame()->height(), capped);  // no taller than four lines
}

TEST_F(InputTest, TypingReportsEveryEditAndEnterSubmitsTheText) {
  QStringList changes;
  QString submitted;
  auto input = std::make_unique<SVInput>(SVInputOptions{
      .label = QStringLiteral("Search"),
      .onChanged = [&changes](const QString& text) { changes.append(text); },
      .onSubmitted = [&submitted](const QString& text) { submitted = text; },
  });
  shown(input.get(), 320);
  QTest::keyClicks(input->lineEdit(), QStringLiteral("dal"));
  QTest::keyClick(input->lineEdit(), Qt::Key_Return);
  // Each key reports the whole text so far, not just the new letter, and Return adds no fourth
  // entry.
  EXPECT_EQ(changes, (QStringList{QStringLiteral("d"), QStringLiteral("da"), QStringLiteral("dal")}));
  EXPECT_EQ(submitted, QStringLiteral("dal"));

  input->setText(QStringLiteral("rice"));  // set by the screen, not typed
  // setText() must not call onChanged, so the count stays at the three typed edits.
  EXPECT_EQ(changes.size(), 3);
  EXPECT_EQ(input->text(), QStringLiteral("rice"));
}

TEST_F(InputTest, LabelRestsInTheEmptyFieldAndTheHintShowsOnceItFloats) {
  auto input = std::make_unique<SVInput>(
      SVInputOptions{.label = QStringLiteral("Customer name"), .hint = QStringLiteral("Type a name")});
  shown(input.get(), 320);
  EXPECT_FALSE(input->frame()->labelFloats());
  // The placeholder stays empty while the label rests inside the field, since both would otherwise
  // occupy the same space.
  EXPECT_TRUE(input->lineEdit()->placeholderText().isEmpty());

  QTest::keyClicks(input->lineEdit(), QStringLiteral("A"));
  EXPECT_TRUE(input->frame()->labelFloats());
  EXPECT_EQ(input->lineEdit()->placeholderText(), QStringLiteral("Type a name"));

  // Without a label nothing competes for the space, so the hint is present from construction; this
  // input is never even shown.
  auto noLabel = std::make_unique<SVInput>(SVInputOptions{.hint = QStringLiteral("Search products")});
  EXPECT_EQ(noLabel->lineEdit()->placeholderText(), QStringLiteral("Search products"));
}

TEST_F(InputTest, HelpTextStandsUnderTheFieldOnAtMostTwoLines) {
  const QString help =
      QStringLiteral("Used for bill reminders on WhatsApp and for the credit ledger messages ") +
      QStringLiteral("that go out every week to every customer with a balance.");
  auto input = std::make_unique<SVInput>(SVInputOptions{.label = QStringLiteral("Mobile"), .help = help});
  ASSERT_TRUE(input->hasHeightForWidth());
  // The help text wraps, so the height depends on the width and has to be asked for at the same
  // 260 the widget gets.
  shown(input.get(), 260, input->heightForWidth(260));
  ASSERT_NE(input->helpLabel(), nullptr);
  // QRect::bottom() is the last row inside the frame, so a larger y means the two do not overlap.
  EXPECT_GT(input->helpLabel()->y(), input->frame()->geometry().bottom());
  const QStringList lines = input->helpLabel()->shownLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
}

TEST_F(InputTest, SelectCallsTheChangeActionWithTheItemAndIgnoresAnEmptyChoice) {
  QStringList chosen;
  // The formatter affects only the displayed text: the entry kg reads KG, while selectedItem() and
  // the change action keep the raw kg. The null QVariant at index 2 is the empty choice.
  auto select = std::make_unique<SVSelectInput>(
      QList<QVariant>{QStringLiteral("pcs"), QStringLiteral("kg"), QVariant(), QStringLiteral("litre")},
      QStringLiteral("kg"), QStringLiteral("Unit"),
      [](const QVariant& item) { return item.isNull() ? QStringLiteral("None") : item.toString().toUpper(); },
      [&chosen](const QVariant& item) { chosen.append(item.toString()); });
  shown(select.get(), 300);
  QComboBox* combo = select->comboBox();
  EXPECT_EQ(combo->currentText(), QStringLiteral("KG"));
  EXPECT_TRUE(select->frame()->labelFloats());
  EXPECT_GE(select->frame()->height(), 54);

  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);  // onto the empty entry: ignored
  EXPECT_TRUE(chosen.isEmpty());
  EXPECT_EQ(combo->currentText(), QStringLiteral("KG"));
  EXPECT_EQ(select->selectedItem(), QVariant(QStringLiteral("kg")));

  // Up starts from kg at index 1 and reaches pcs at index 0. Had the combo stayed on the empty
  // entry at index 2, the same key would have landed on kg.
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(chosen, QStringList{QStringLiteral("pcs")});
  EXPECT_EQ(select->selectedItem(), QVariant(QStringLiteral("pcs")));
}

TEST_F(InputTest, TypedSelectWorksOverPlainValues) {
  int chosen = 0;
  auto* select = SVSelectInput::create<int>(
      {5, 12, 18}, std::optional<int>(12), QStringLiteral("GST rate"),
      [](const int& rate) { return QStringLiteral("%1%").arg(rate); },
      [&chosen](const int& rate) { chosen = rate; });
  // create() hands back a raw pointer, so it gets an owner before any check can leave the test.
  std::unique_ptr<SVSelectInput> owner(select);
  shown(select, 300);
  EXPECT_EQ(select->comboBox()->currentText(), QStringLiteral("12%"));
  select->comboBox()->setFocus();
  QTest::keyClick(select->comboBox(), Qt::Key_Down);
  EXPECT_EQ(chosen, 18);
}

}  // namespace
