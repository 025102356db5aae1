/*
 * Builds a fixed error page: a column at most 420 wide, centred both ways, with an icon, a title,
 * the caller's message, a hint and a button that is handed the retry callback. The constructor
 * does everything and the class keeps no state of its own.
 */
#include "app/root/load_failed_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/material_icon.h"
#include "app/kit/sv_button.h"

LoadFailedScreen::LoadFailedScreen(const QString& message, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("loadFailedScreen"));
  // A QWidget subclass paints a stylesheet background only with this attribute. The selector below
  // must match the object name, and it keeps the background off the child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#loadFailedScreen { background: #F8FAFC; }"));

  auto* column = new QWidget(this);
  column->setMaximumWidth(420);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);

  QLabel* icon = MaterialIcon::label(QStringLiteral("error_outline"), 48, QColor(0xDC, 0x26, 0x26), column);
  layout->addWidget(icon, 0, Qt::AlignHCenter);

  auto* title = new QLabel(QStringLiteral("Storvella could not start"), column);
  title->setObjectName(QStringLiteral("loadFailedTitle"));
  QFont titleFont = title->font();
  titleFont.setPixelSize(22);
  titleFont.setWeight(QFont::Bold);
  title->setFont(titleFont);
  title->setStyleSheet(QStringLiteral("color: #0F172A;"));
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);

  auto* text = new QLabel(message, column);
  text->setObjectName(QStringLiteral("loadFailedMessage"));
  // A long message wraps inside the column's maximum width instead of being cut.
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  // Lets the user select the message and copy it.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setStyleSheet(QStringLiteral("color: #334155;"));
  layout->addWidget(text);

  auto* hint =
      new QLabel(QStringLiteral("The details are in the crash log. Try again, or restart the computer "
                                "if it keeps happening."),
                 column);
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignCenter);
  hint->setStyleSheet(QStringLiteral("color: #64748B;"));
  layout->addWidget(hint);
  layout->addSpacing(12);

  // retry is moved into the button here, so it is empty or unspecified afterwards.
  auto* button = new SVButton(QStringLiteral("Retry"), std::move(retry), {}, column);
  button->setObjectName(QStringLiteral("loadFailedRetry"));
  layout->addWidget(button, 0, Qt::AlignHCenter);

  auto* outer = new QVBoxLayout(this);
  // The equal stretches above and below share the spare height, which centres the column
  // vertically.
  outer->addStretch();
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch();
}
