/* The About box. */
#include "about_dialog.h"

#include "dialog_templates.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  auto controls = buildDialog(*this, kAboutDialogTemplate);
  connect(static_cast<QPushButton*>(controls.at(kIdOk)), &QPushButton::clicked, this, &QDialog::accept);
}
