#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/message_box.h"

namespace platform::ui {
namespace {

// A form answers with its role as it stands: which form is the main one is settled only
// once the application has created its first form.
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(Form& form) : QAccessibleWidget(&form), form_(form) {}
  QAccessible::Role role() const override {
    return form_.App().MainForm() == &form_ ? QAccessible::Window : QAccessible::Dialog;
  }

 private:
  Form& form_;
};

QAccessibleInterface* WindowLibraryAccessible(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(Form::staticMetaObject.className())) {
    return new FormAccessible(*static_cast<Form*>(object));
  }
  if (class_name == QLatin1String(MessageBox::staticMetaObject.className())) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleRoles() { QAccessible::installFactory(&WindowLibraryAccessible); }

}  // namespace platform::ui
