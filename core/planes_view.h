/* The planes of a conversion as the verify library reads them (its
   ConvertedImage, a view): the caller keeps the planes alive while the view
   is used. */
#pragma once

#include <cstdint>

#include "converted_image.h"
#include "convert.h"

namespace core {

/* littleBitOrder and colour are the run's: the packed planes' bit order and
   the record's colour (RGB565 for "-8", 0xRRGGBB for "-888_C"). */
inline ConvertedImage convertedView(const Planes& planes, bool littleBitOrder, uint32_t colour) {
  ConvertedImage view;
  view.format = planes.geometry.format;
  view.width = planes.width;
  view.height = planes.height;
  view.rowUnits = planes.geometry.rowUnits;
  view.rowBytes = planes.geometry.rowBytes;
  if (planes.image) view.image = {planes.image.get(), static_cast<size_t>(planes.imageSize)};
  if (planes.alpha) view.alpha = {planes.alpha.get(), static_cast<size_t>(planes.alphaSize)};
  view.littleBitOrder = littleBitOrder;
  view.colour = colour;
  return view;
}

}  // namespace core
