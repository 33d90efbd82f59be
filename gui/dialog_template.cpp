/* Widgets from dialog templates. */
#include "dialog_template.h"

#include "program_icon.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

// Turns a table of control rows into child widgets in one pass. buildDialog() sets the font first,
// measures the dialog units from it, then has makeControl() create each row's widget, which it
// styles, places and tags with a name. findControl() later searches for that same name, so both
// sides build it with controlName().
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kLetterCount = 52;
constexpr int kIconPixels = 32;

// Rounds to nearest, halves away from zero, for a positive denominator. The 64-bit product keeps
// the multiplication from overflowing. With 65 * 6 / 4 the product is 390, plus half of 4 gives
// 392, and the result is 98; -65 gives -98.
int mulDiv(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

/* The window system's own control metrics, so that captions fit the narrow
   rectangles dialog units give: slim button padding, a 13-pixel radio mark. */
class TemplateStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_ButtonMargin:
        return 2;
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
        return 13;
      case PM_RadioButtonLabelSpacing:
        return 4;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

// One style object serves all template widgets. QWidget::setStyle() does not take ownership, so
// the application is made its parent and deletes it; the first call therefore needs a live
// QApplication.
QStyle* templateStyle() {
  static QStyle* style = [] {
    auto* created = new TemplateStyle;
    created->setParent(qApp);
    return created;
  }();
  return style;
}

/* The object name that tags a control with its id. */
QString controlName(int id) { return QStringLiteral("control%1").arg(id); }

/* Labels never take mnemonics here (no buddies), so "&" always shows as typed. */
QWidget* makeControl(QDialog& dialog, const ControlTemplate& control, QButtonGroup*& radioGroup) {
  const QString text = control.text != nullptr ? QString::fromUtf8(control.text) : QString();
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(text, &dialog);
      button->setDefault(control.kind == ControlKind::DefPushButton);
      return button;
    }
    case ControlKind::StaticText: {
      auto* label = new QLabel(&dialog);
      label->setTextFormat(Qt::PlainText);
      label->setText(text);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (control.style & kStyleSunken) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        /* Text right inside the edge, as in a one-line status field. */
        label->setIndent(0);
      }
      return label;
    }
    case ControlKind::StaticIcon: {
      auto* label = new QLabel(&dialog);
      label->setPixmap(programIcon().pixmap(kIconPixels, kIconPixels));
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::EditBox:
      return new QLineEdit(text, &dialog);
    case ControlKind::DropDownList: {
      /* No text field: what the list shows is always the item the run uses. */
      auto* combo = new QComboBox(&dialog);
      combo->setEditable(false);
      return combo;
    }
    case ControlKind::GroupBox: {
      auto* group = new QGroupBox(text, &dialog);
      /* A frame only: clicks inside reach the controls it surrounds. */
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      return group;
    }
    case ControlKind::AutoRadio: {
      auto* radio = new QRadioButton(text, &dialog);
      // radioGroup belongs to buildDialog() and carries over from row to row, so a radio button
      // joins the group begun by the nearest earlier kStyleGroupStart row. Without separate
      // groups, radio buttons under one parent would all exclude each other.
      if (control.style & kStyleGroupStart || radioGroup == nullptr) radioGroup = new QButtonGroup(&dialog);
      radioGroup->addButton(radio);
      return radio;
    }
  }
  return nullptr;
}

}  // namespace

DialogUnits dialogBaseUnits(const QFont& font) {
  QFontMetrics metrics(font);
  int letters = metrics.horizontalAdvance(QString::fromLatin1(kLetters));
  // Adding half the letter count rounds the average: a total width of 338 gives (338 + 26) / 52 =
  // 7, where plain division would give 6.
  return {(letters + kLetterCount / 2) / kLetterCount, metrics.height()};
}

QRect mapDialogRect(DialogUnits units, int x, int y, int cx, int cy) {
  return QRect(mulDiv(x, units.cx, 4), mulDiv(y, units.cy, 8), mulDiv(cx, units.cx, 4), mulDiv(cy, units.cy, 8));
}

void buildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate) {
  dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
  // The font has to be in place before the units are measured, and the controls created later
  // inherit it.
  dialog.setFont(QFont(QString::fromUtf8(dialogTemplate.fontFace), dialogTemplate.pointSize));
  const DialogUnits units = dialogBaseUnits(dialog.font());
  dialog.setFixedSize(mapDialogRect(units, 0, 0, dialogTemplate.cx, dialogTemplate.cy).size());

  QButtonGroup* radioGroup = nullptr;
  for (const ControlTemplate& control : dialogTemplate.controls) {
    QWidget* widget = makeControl(dialog, control, radioGroup);
    // Set before the size hint below is taken, so that a combo box's field height is computed with
    // this style.
    widget->setStyle(templateStyle());
    QRect rect = mapDialogRect(units, control.x, control.y, control.cx, control.cy);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      /* The template's height is the dropped list's; the closed field keeps its own. */
      int fieldHeight = combo->sizeHint().height();
      int itemHeight = QFontMetrics(dialog.font()).height() + 2;
      // Whole rows that fit under the field, at least one. For a rectangle 174 pixels high, a
      // field of 20 and items of 14, this is 154 / 14 = 11.
      combo->setMaxVisibleItems(std::max(1, (rect.height() - fieldHeight) / itemHeight));
      rect.setHeight(fieldHeight);
    }
    widget->setGeometry(rect);
    // An explicitly hidden child stays hidden when the dialog is shown, until code shows it.
    if (control.style & kStyleHidden) widget->setHidden(true);
    if (control.style & kStyleDisabled) widget->setEnabled(false);
    // New siblings stack above older ones, and a group box may come after the controls it
    // surrounds, so it is sent to the back to keep its frame from covering them.
    if (control.kind == ControlKind::GroupBox) widget->lower();
    if (control.id != kNoControlId) widget->setObjectName(controlName(control.id));
  }
}

QWidget* findControl(const QDialog& dialog, int id) {
  // Only direct children are searched, so widgets nested inside a control are never matched.
  return dialog.findChild<QWidget*>(controlName(id), Qt::FindDirectChildrenOnly);
}
