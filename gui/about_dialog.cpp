/* The About box. */
#include "about_dialog.h"

#include "dialog_templates.h"

#include <QPushButton>

// Builds the About box from its template and lets its OK button close it as accepted.
AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  buildDialog(*this, kAboutDialogTemplate);
  connect(qobject_cast<QPushButton*>(findControl(*this, kIdOk)), &QPushButton::clicked, this, &QDialog::accept);
}
