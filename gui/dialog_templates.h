/* The program's two dialogs as data: the main dialog (102) and the About box
   (100), with their control ids. */
#pragma once

#include "dialog_template.h"

/* Holds the layout of both dialogs as constant tables, which buildDialog() reads row by row. An id
   ties a row to the code that uses its widget: it becomes the widget's object name, and
   findControl() searches for that. Ids must therefore be unique within a dialog, while rows that
   need no lookup carry kNoControlId. */
enum ControlId : int {
  kIdOk = 1,
  kIdAbout = 1001,
  kIdFormatList = 1004,
  kIdDirectorySet = 1005,
  kIdConvertStart = 1006,
  kIdCompressionList = 1007,
  kIdColourBox = 1008,
  kIdNestList = 1010,
  kIdColourLabel = 1011,
  kIdStatusLine = 1012,
  kIdBmp = 1013,
  kIdDirectoryBox = 1016,
  kIdPng = 1017,
  kIdDitherOff = 1018,
  kIdDitherOn = 1019,
  kIdBinary = 1023,
  kIdDitheringGroup = 1024,
  kIdCompressionGroup = 1025,
  kIdEndian = 1026,
};

/* The dialogs' font, which the application substitutes. */
inline constexpr char kDialogFontFace[] = "ＭＳ Ｐゴシック";
/* In points, not pixels. Dialog units are measured from the font, so changing the face or this
   size rescales every position and the dialog itself. */
inline constexpr int kDialogFontPoints = 9;

/* Row order matters: it gives the tab order, and each radio row joins the group of the last
   kStyleGroupStart row before it, so BMP must stay ahead of PNG and OFF ahead of ON. The numbers
   are x, y, width and height in dialog units. With units of 6 by 12 pixels, "Directory Set" lands
   at x 315, y 98 and measures 69 by 23. */
static constexpr ControlTemplate kMainDialogControls[] = {
    {kIdDirectorySet, ControlKind::PushButton, "Directory Set", 210, 65, 46, 15, kStyleNone},
    {kIdConvertStart, ControlKind::PushButton, "Convert Start", 197, 94, 66, 26, kStyleNone},
    {kIdStatusLine, ControlKind::StaticText, "", 4, 127, 258, 10, kStyleSunken},
    {kIdAbout, ControlKind::PushButton, "about", 241, 1, 22, 12, kStyleNone},
    {kIdDirectoryBox, ControlKind::EditBox, "", 10, 65, 196, 15, kStyleDisabled},
    {kIdFormatList, ControlKind::DropDownList, "", 9, 27, 79, 116, kStyleNone},
    {kIdCompressionGroup, ControlKind::GroupBox, "Compression", 4, 90, 120, 30, kStyleNone},
    {kIdCompressionList, ControlKind::DropDownList, "", 9, 100, 67, 55, kStyleNone},
    {kIdColourBox, ControlKind::EditBox, "", 96, 99, 25, 14, kStyleHidden},
    {kIdColourLabel, ControlKind::StaticText, "Color", 78, 103, 17, 10, kStyleHidden},
    {kIdBmp, ControlKind::AutoRadio, "BMP", 97, 23, 25, 9, kStyleGroupStart},
    {kIdPng, ControlKind::AutoRadio, "PNG", 97, 36, 25, 9, kStyleNone},
    {kNoControlId, ControlKind::GroupBox, "Input Conversion Format", 4, 11, 125, 39, kStyleNone},
    {kIdDitherOff, ControlKind::AutoRadio, "OFF", 141, 23, 24, 8, kStyleGroupStart},
    {kIdDitherOn, ControlKind::AutoRadio, "ON", 141, 37, 23, 8, kStyleNone},
    {kIdDitheringGroup, ControlKind::GroupBox, "Ditherning", 134, 12, 45, 39, kStyleNone},
    {kNoControlId, ControlKind::GroupBox, "Entry Directory", 184, 12, 78, 39, kStyleNone},
    {kIdNestList, ControlKind::DropDownList, "", 190, 29, 40, 54, kStyleNone},
    {kNoControlId, ControlKind::StaticText, "Nest", 236, 31, 19, 10, kStyleNone},
    {kNoControlId, ControlKind::GroupBox, "Binary", 167, 90, 28, 30, kStyleNone},
    {kIdBinary, ControlKind::PushButton, "OFF", 171, 100, 20, 15, kStyleNone},
    {kNoControlId, ControlKind::GroupBox, "Select Directory Name", 4, 55, 258, 30, kStyleNone},
    {kNoControlId, ControlKind::GroupBox, "Endian", 128, 90, 35, 30, kStyleNone},
    {kIdEndian, ControlKind::PushButton, "BIG", 132, 100, 27, 15, kStyleNone},
};

/* The template keeps only a span over the table above, whose static storage keeps the rows valid.
   At units of 6 by 12 pixels, 267 by 146 becomes a fixed area of 401 by 219. */
static constexpr DialogTemplate kMainDialogTemplate = {
    "Pixorant&RLE TOOL Ver.2.2", 267, 146, kDialogFontFace, kDialogFontPoints, kMainDialogControls};

/* Only the OK button has an id, so it is the one control here that findControl() can return. The
   icon row's null text is turned into an empty string by makeControl(). */
static constexpr ControlTemplate kAboutDialogControls[] = {
    {kNoControlId, ControlKind::StaticIcon, nullptr, 11, 17, 20, 20, kStyleNone},
    {kNoControlId, ControlKind::StaticText, "Pixorant & RLE TOOL Ver.2.2", 34, 13, 144, 8, kStyleNone},
    {kNoControlId, ControlKind::StaticText, "Image converter for embedded displays", 34, 24, 148, 10, kStyleNone},
    {kIdOk, ControlKind::DefPushButton, "OK", 178, 7, 50, 14, kStyleNone},
    {kNoControlId, ControlKind::StaticText, "with the Vantrel run-length codec", 34, 35, 148, 10, kStyleNone},
};

static constexpr DialogTemplate kAboutDialogTemplate = {
    "About", 235, 55, kDialogFontFace, kDialogFontPoints, kAboutDialogControls};
