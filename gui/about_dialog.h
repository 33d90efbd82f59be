/* CAboutDlg: the About box, built from its template; OK, Esc or the close
   box end it. */
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT

public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
