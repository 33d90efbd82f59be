/* AboutDialog: the About box, built from its template; OK, Esc or the close
   box end it. */
#pragma once

#include <QDialog>

class AboutDialog : public QDialog {
  Q_OBJECT

public:
  explicit AboutDialog(QWidget* parent = nullptr);
};
