#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

// The language of a widget subtree. The shell places one scope over its content; the
// loading screen, the sign-in gate and onboarding sit outside any scope and so stay
// English.
//
// Reading the language:
//   label->setText(svT(this, "Stock"));    // the table entry of the nearest scope's language
//   AppLanguageScope::languageOf(this);    // "en", "hi", "mr" or "gu"
//
// Following a change without being rebuilt:
//   bindText(label, "Stock");                                    // sets it now and after each change
//   onLanguageChanged(this, [this] { relabel(); });              // any re-label of your own
//   connect(AppLanguageScope::of(this), &AppLanguageScope::languageChanged, ...);  // rebuild yourself
//
// A binding belongs to its widget (it goes when the widget goes) and finds its scope
// when it runs, so a widget may be bound before it is put into the scope; when it is
// first shown or moved under another parent it re-labels if its language differs from
// the one it last applied. Setting the code a scope already has changes nothing.
// Everything here runs on the UI thread.
class AppLanguageScope : public QObject {
  Q_OBJECT

 public:
  // Places a scope over root and every widget below it (dialogs parented there
  // included). The scope is a child of root and goes with it.
  AppLanguageScope(QWidget* root, const QString& languageCode);
  ~AppLanguageScope() override;

  QWidget* root() const { return root_; }
  // The normalised code: "en", "hi", "mr" or "gu".
  const QString& languageCode() const { return code_; }
  // Re-labels every binding below root that this scope governs, then emits
  // languageChanged; a code that normalises to the current one does nothing.
  void setLanguageCode(const QString& languageCode);

  // While one lives, a widget built without a parent (a part made first and put into
  // its screen's layout afterwards) counts as inside `scope`: a screen built for the
  // scope reads its language in its constructors. Nested uses restore the outer one.
  class Building {
   public:
    explicit Building(AppLanguageScope* scope);
    ~Building();
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

   private:
    AppLanguageScope* previous_;
  };

  // The nearest scope at or above context; without one, the scope being built for (see
  // Building); null when there is neither.
  static AppLanguageScope* of(const QWidget* context);
  // The language of the nearest scope, "en" without one.
  static QString languageOf(const QWidget* context);

 signals:
  void languageChanged(const QString& languageCode);

 private:
  QWidget* root_;
  QString code_;
};

// text in the language of context's scope (translateStorvella), text itself in English.
QString svT(const QWidget* context, const QString& text);

// Calls relabel whenever the language at widget's place changes (not now: the caller
// has just set its texts). widget must not be null.
void onLanguageChanged(QWidget* widget, std::function<void()> relabel);

// Sets the translated text now and again after every change of language.
void bindText(QLabel* label, const QString& english);
void bindText(QAbstractButton* button, const QString& english);
