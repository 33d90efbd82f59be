/* PreviewWindow: the last image of the dialog's last run, opened from the
   context menu's Preview item. The source and what the display shows side
   by side, at natural size: tiny images scaled up by a whole factor with
   nearest-neighbour (each pixel a block), huge ones scaled down to fit, both
   over a checkerboard where they are transparent. Below them the format
   name, the size, the largest channel error and the PSNR. When no image can
   be shown it says why. Built once from the run's record (last_conversion.h);
   Esc or the close box end it. */
#pragma once

#include "last_conversion.h"

#include <QDialog>

class PreviewWindow : public QDialog {
  Q_OBJECT

public:
  explicit PreviewWindow(const LastRun& run, QWidget* parent = nullptr);
};
