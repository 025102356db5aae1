/*
 * Builds a card with a heading and the given fields stacked below it. sectionBody() creates the
 * content widget, and the SVCard base takes it as its child.
 */
#include "app/kit/sv_form_section.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/pos_theme.h"

namespace {

QWidget* sectionBody(const QString& title, const QList<QWidget*>& children) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* heading = new QLabel(title, content);
  heading->setObjectName(QStringLiteral("svFormSectionTitle"));
  heading->setProperty("textRole", QStringLiteral("heading"));
  heading->setFont(posFont(16, QFont::Medium));
  heading->setWordWrap(true);
  QPalette palette = heading->palette();
  palette.setColor(QPalette::WindowText, PosColors::color(PosColors::heading));
  heading->setPalette(palette);
  column->addWidget(heading);
  column->addSpacing(16);
  for (QWidget* child : children) column->addWidget(child);
  return content;
}

}  // namespace

// The base class is built before body_, so child() is already set here. The cast relies on
// sectionBody() using a QVBoxLayout; with another layout type bodyLayout() would return null.
SVFormSection::SVFormSection(const QString& title, const QList<QWidget*>& children, QWidget* parent)
    : SVCard(sectionBody(title, children),
             {.variant = SVCardVariant::standard, .padding = 16, .cornerRadius = 8}, parent),
      body_(qobject_cast<QVBoxLayout*>(child()->layout())) {}
