#include "app/i18n/language_scope.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/kit/pos_theme.h"
#include "core/i18n/translations.h"
#include "core/support/text_routines.h"

namespace {

// Scopes by the widget they cover. svT runs for nearly every visible text, so the walk
// up the parents costs one hash probe per level. Widgets live on the UI thread only.
QHash<const QWidget*, AppLanguageScope*>& scopesByRoot() {
  static QHash<const QWidget*, AppLanguageScope*> scopes;
  return scopes;
}

// One re-label callback, owned by the widget it serves. It remembers the language it
// last applied so a widget that changes place, or is first shown, in another language
// catches up, and a repeated code does nothing.
class LanguageBinding : public QObject {
  Q_OBJECT

 public:
  LanguageBinding(QWidget* widget, std::function<void()> relabel)
      : QObject(widget),
        widget_(widget),
        relabel_(std::move(relabel)),
        applied_(AppLanguageScope::languageOf(widget)) {
    widget->installEventFilter(this);
  }

  QWidget* widget() const { return widget_; }

  void refresh() {
    const QString code = AppLanguageScope::languageOf(widget_);
    if (code == applied_) return;
    applied_ = code;
    relabel_();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange))
      refresh();
    return false;
  }

 private:
  QWidget* widget_;
  std::function<void()> relabel_;
  QString applied_;
};

// The scope a screen is being built for (AppLanguageScope::Building).
QPointer<AppLanguageScope>& buildingScope() {
  static QPointer<AppLanguageScope> scope;
  return scope;
}

}  // namespace

AppLanguageScope::Building::Building(AppLanguageScope* scope) : previous_(buildingScope()) {
  buildingScope() = scope;
}

AppLanguageScope::Building::~Building() { buildingScope() = previous_; }

AppLanguageScope::AppLanguageScope(QWidget* root, const QString& languageCode)
    : QObject(root), root_(root), code_(normalizeLanguageCode(languageCode)) {
  scopesByRoot().insert(root, this);
  usePosFontsForLanguage(code_);
}

AppLanguageScope::~AppLanguageScope() {
  auto& scopes = scopesByRoot();
  const auto found = scopes.constFind(root_);
  if (found != scopes.cend() && *found == this) scopes.erase(found);
  // Without a scope the screens are English again (the sign-in gate, onboarding).
  if (scopes.isEmpty() && !QCoreApplication::closingDown()) usePosFontsForLanguage(QStringLiteral("en"));
}

void AppLanguageScope::setLanguageCode(const QString& languageCode) {
  const QString code = normalizeLanguageCode(languageCode);
  if (code == code_) return;
  code_ = code;
  usePosFontsForLanguage(code_);
  // A callback may delete widgets (a screen rebuilding a part), so each binding is
  // checked again before it runs.
  QList<QPointer<LanguageBinding>> bindings;
  for (LanguageBinding* binding : root_->findChildren<LanguageBinding*>()) bindings.append(binding);
  for (const QPointer<LanguageBinding>& binding : bindings) {
    // A nested scope governs its own subtree.
    if (binding && of(binding->widget()) == this) binding->refresh();
  }
  emit languageChanged(code_);
}

AppLanguageScope* AppLanguageScope::of(const QWidget* context) {
  const auto& scopes = scopesByRoot();
  if (scopes.isEmpty()) return nullptr;
  for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
    const auto found = scopes.constFind(widget);
    if (found != scopes.cend()) return *found;
  }
  return buildingScope();
}

QString AppLanguageScope::languageOf(const QWidget* context) {
  const AppLanguageScope* scope = of(context);
  return scope ? scope->code_ : QStringLiteral("en");
}

QString svT(const QWidget* context, const QString& text) {
  return translateStorvella(text, AppLanguageScope::languageOf(context));
}

void onLanguageChanged(QWidget* widget, std::function<void()> relabel) {
  new LanguageBinding(widget, std::move(relabel));
}

void bindText(QLabel* label, const QString& english) {
  label->setText(svT(label, english));
  onLanguageChanged(label, [label, english] { label->setText(svT(label, english)); });
}

void bindText(QAbstractButton* button, const QString& english) {
  button->setText(svT(button, english));
  onLanguageChanged(button, [button, english] { button->setText(svT(button, english)); });
}

#include "language_scope.moc"
