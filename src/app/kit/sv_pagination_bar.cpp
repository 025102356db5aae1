/*
 * Builds a one-row pager: a wrapping summary text that takes the spare width, then the two arrow
 * buttons. All the work happens in the constructor, which moves the two callbacks out of the
 * options and into the buttons.
 */
#include "app/kit/sv_pagination_bar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/kit/pos_theme.h"
#include "app/kit/sv_icon_button.h"

SVPaginationBar::SVPaginationBar(SVPaginationBarOptions options, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  summary_ = new QLabel(options.summary, this);
  summary_->setObjectName(QStringLiteral("svPaginationSummary"));
  summary_->setProperty("textRole", QStringLiteral("muted"));
  summary_->setFont(posFont(13, QFont::Normal));
  // palette() gives a read-only reference, so a copy is changed and set back.
  summary_->setWordWrap(true);
  QPalette palette = summary_->palette();
  palette.setColor(QPalette::WindowText, PosColors::color(PosColors::mutedText));
  summary_->setPalette(palette);
  row->addWidget(summary_, 1);
  previous_ = new SVIconButton(QStringLiteral("chevron_left"), std::move(options.onPrevious),
                               options.previousTooltip, this);
  previous_->setObjectName(QStringLiteral("svPreviousPage"));
  next_ =
      new SVIconButton(QStringLiteral("chevron_right"), std::move(options.onNext), options.nextTooltip, this);
  next_->setObjectName(QStringLiteral("svNextPage"));
  row->addWidget(previous_);
  row->addWidget(next_);
}
