/* The program's icon, drawn at start-up (16, 32 and 48 pixels): a grid of
   coloured pixels turning into a compressed run. Needs a QGuiApplication. */
#pragma once

class QIcon;

const QIcon& programIcon();
