/* A dialog described as data: caption, size and font, and its controls with
   id, kind, text, position and size in dialog units and start state, in tab
   order. buildDialog() turns one into Qt widgets at absolute positions (no
   layouts), so the controls sit where the units put them. Dialog units
   become pixels by the font: x = dlu * cx / 4, y = dlu * cy / 8, where cx is
   the rounded average width of the 52 letters A-Z a-z and cy the font height. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class QDialog;
class QFont;
class QRect;
class QWidget;

enum class ControlKind : uint8_t {
  PushButton,
  DefPushButton,
  StaticText,     /* ampersands shown as typed */
  StaticIcon,     /* the program icon */
  EditBox,
  DropDownList,   /* a pick-only list, no typing field; the height is the dropped list's */
  GroupBox,
  AutoRadio,
};

enum ControlStyle : uint8_t {
  kStyleNone = 0,
  kStyleHidden = 1,
  kStyleDisabled = 2,
  kStyleGroupStart = 4,  /* a radio button that starts a new exclusive group */
  kStyleSunken = 8,
};

inline constexpr int kNoControlId = -1;

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;   /* UTF-8 */
  int x, y, cx, cy;
  unsigned style;
};

/* Texts are written as UTF-8 in the source and must reach Qt as those bytes. */
static_assert(sizeof "ゴ" == 4 && "ゴ"[0] == '\xE3', "texts must compile to UTF-8");

struct DialogTemplate {
  const char* caption;
  int cx, cy;
  const char* fontFace;
  int pointSize;
  std::span<const ControlTemplate> controls;
};

struct DialogUnits {
  int cx;
  int cy;
};

DialogUnits dialogBaseUnits(const QFont& font);

/* Rounded like the window system's MulDiv. */
QRect mapDialogRect(DialogUnits units, int x, int y, int cx, int cy);

/* Sets caption, font and fixed client size of dialog and creates every
   control as its child, owned by the dialog; findControl() finds those
   with an id. */
void buildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate);

/* The control built with this id, or nullptr; the caller casts it once to
   the type its template row makes. */
QWidget* findControl(const QDialog& dialog, int id);
